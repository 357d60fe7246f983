/*
 * Decodes the first frame of a GIF held in a byte array into a premultiplied ARGB canvas.
 * FirstFrame opens the bytes through giflib, walks the records up to the first image descriptor,
 * noting the transparent index, and checks the frame can be filled. readGifCanvasSize uses it only
 * for the canvas size. decodeGifPicture allocates the canvas, builds a palette, writes the frame's
 * rows in stored order, then fills the background around them when there is no transparency. The
 * byte array must outlive each FirstFrame, since giflib reads it through m_input.
 */
#include "platform/gdiplus_gif.h"

#include "platform/encoded_limits.h"
#include "platform/environment.h"
#include "platform/gif_input.h"
#include "platform/gdiplus_pixels.h"
#include "platform/image_memory.h"


#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace winstub {

namespace {

constexpr uint32_t opaqueBlack = 0xFF000000u;

uint32_t opaque(const GifColorType& colour)
{
    // Alpha 0xFF, red in bits 16–23, green in 8–15, blue in 0–7: colour (1, 2, 3) gives
    // 0xFF010203.
    return opaqueBlack | uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
}

// An open stream read up to its first frame's descriptor.
class FirstFrame {
public:
    explicit FirstFrame(const QByteArray& bytes)
        : m_input{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), 0}
    {
        int error = 0;
        // giflib reads the header and logical screen here through gifRead; on failure m_gif is
        // null and found() stays false.
        m_gif.reset(DGifOpen(&m_input, gifRead, &error));
        // The order matters: frameReadable reads the image descriptor that only reachFrame loads.
        m_found = m_gif && reachFrame() && frameReadable();
    }

    bool found() const { return m_found; }
    GifFileType* gif() const { return m_gif.get(); }
    const GifImageDesc& frame() const { return m_gif->Image; }
    const ColorMapObject* colours() const { return frame().ColorMap ? frame().ColorMap : m_gif->SColorMap; }
    int transparentIndex() const { return m_transparent; }
    // Computed in 64 bits so Left + Width cannot overflow. A screen 100 wide with a frame at Left
    // 90, Width 20 gives 110.
    int64_t width() const { return std::max<int64_t>(m_gif->SWidth, int64_t(frame().Left) + frame().Width); }
    int64_t height() const { return std::max<int64_t>(m_gif->SHeight, int64_t(frame().Top) + frame().Height); }

private:
    // The last graphic control extension before the frame gives its transparent index.
    bool reachFrame()
    {
        for (;;) {
            GifRecordType record;
            if (DGifGetRecordType(m_gif.get(), &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE)
                return false;
            if (record == IMAGE_DESC_RECORD_TYPE)
                return DGifGetImageDesc(m_gif.get()) != GIF_ERROR;
            if (record != EXTENSION_RECORD_TYPE)
                continue;
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(m_gif.get(), &code, &block) == GIF_ERROR)
                return false;
            // block[0] is the sub-block's length, and four bytes are needed to reach the flags
            // (block[1]) and the index (block[4]). Flag bit 0 says whether the index is used. A
            // later extension overrides an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                m_transparent = (block[1] & 1) ? int(block[4]) : -1;
            // The remaining sub-blocks are consumed so the next record type is read from the next
            // record.
            while (block) {
                if (DGifGetExtensionNext(m_gif.get(), &block) == GIF_ERROR)
                    return false;
            }
        }
    }

    bool frameReadable() const
    {
        const GifImageDesc& image = frame();
        return colours() && image.Width > 0 && image.Height > 0 && image.Left >= 0 && image.Top >= 0
            && !gifFrameDataMissing(image.Width, image.Height, m_input.size - m_input.position);
    }

    GifInput m_input;
    std::unique_ptr<GifFileType, GifCloser> m_gif;
    int m_transparent = -1;
    bool m_found = false;
};

bool canvasAllowed(int64_t width, int64_t height)
{
    // Four bytes per pixel. Both sides are capped first, so the product fits in 64 bits.
    return width <= INT32_MAX && height <= INT32_MAX && pixelMemoryAllowed(uint64_t(width) * uint64_t(height) * 4);
}

// The frame's rows in the order they are stored: four passes when interlaced.
std::vector<int> storedRowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(size_t(height));
    // In stored order, height 5 interlaced gives rows 0, 4, 2, 1, 3.
    static constexpr int passStart[4] = {0, 4, 2, 1};
    static constexpr int passStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        for (int y = interlaced ? passStart[pass] : 0; y < height; y += interlaced ? passStep[pass] : 1)
            order.push_back(y);
    }
    return order;
}

} // namespace

bool readGifCanvasSize(const QByteArray& bytes, QSize& size)
{
    const FirstFrame first(bytes);
    if (!first.found() || first.width() > INT32_MAX || first.height() > INT32_MAX)
        return false;
    size = QSize(int(first.width()), int(first.height()));
    return true;
}

GpStatus decodeGifPicture(const QByteArray& bytes, QImage& result)
{
    result = QImage();
    const FirstFrame first(bytes);
    if (!first.found())
        return OutOfMemory;
    if (!canvasAllowed(first.width(), first.height()))
        return OutOfMemory;
    const bool transparentCanvas = first.transparentIndex() >= 0;
    QImage canvas = imageMemoryImage(int(first.width()), int(first.height()), QImage::Format_ARGB32_Premultiplied,
                                     transparentCanvas ? ImageMemory::Sparse : ImageMemory::Uninitialized);
    if (canvas.isNull())
        return OutOfMemory;

    // Indexes past the table read as black.
    std::array<uint32_t, 256> palette;
    palette.fill(opaqueBlack);
    const ColorMapObject* colours = first.colours();
    for (int i = 0; i < std::min(colours->ColorCount, 256); ++i)
        palette[size_t(i)] = opaque(colours->Colors[i]);
    // Index zero becomes the premultiplied transparent pixel.
    if (transparentCanvas && first.transparentIndex() < 256)
        palette[size_t(first.transparentIndex())] = 0;

    const GifImageDesc& frame = first.frame();
    std::vector<GifPixelType> line(size_t(frame.Width));
    // Records which frame rows were written, so the background fill leaves them alone.
    std::vector<bool> decoded(size_t(frame.Height), false);
    for (const int y : storedRowOrder(frame.Height, frame.Interlace)) {
        // A row the codes end inside is left to the canvas: which of its pixels giflib wrote
        // before it failed is not known.
        if (DGifGetLine(first.gif(), line.data(), frame.Width) == GIF_ERROR)
            break;
        // The frame fits on the canvas: width() and height() include Left + Width and Top +
        // Height, and both offsets are non-negative.
        auto* row = reinterpret_cast<uint32_t*>(canvas.scanLine(frame.Top + y)) + frame.Left;
        for (int x = 0; x < frame.Width; ++x)
            row[x] = palette[line[size_t(x)]];
        decoded[size_t(y)] = true;
    }

    if (!transparentCanvas) {
        // The background colour wherever the frame wrote nothing.
        const ColorMapObject* screenColours = first.gif()->SColorMap ? first.gif()->SColorMap : colours;
        const int background = first.gif()->SBackGroundColor;
        const uint32_t ground = background < screenColours->ColorCount ? opaque(screenColours->Colors[background])
                                                                       : opaqueBlack;
        for (int y = 0; y < canvas.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(canvas.scanLine(y));
            const int frameRow = y - frame.Top;
            // A decoded row keeps its frame pixels and only its margins get the background. Every
            // other canvas row is filled whole.
            if (frameRow >= 0 && frameRow < frame.Height && decoded[size_t(frameRow)]) {
                std::fill(row, row + frame.Left, ground);
                std::fill(row + frame.Left + frame.Width, row + canvas.width(), ground);
            } else {
                std::fill(row, row + canvas.width(), ground);
            }
        }
    }
    result = std::move(canvas);
    return Ok;
}

} // namespace winstub
