// The system picture loader's decoders. Each one checks the declared size against the
// pixel-memory cap before it allocates, and decodes straight into the rows of a DIB section.

#include "platform/bmp_bitfields.h"
#include "platform/bmp_indexed.h"
#include "platform/bmp_run_length.h"
#include "platform/encoded_limits.h"
#include "platform/environment.h"
#include "platform/gif_input.h"
#include "platform/gdi_objects.h"
#include "platform/jpeg_decode.h"
#include "platform/picture_objects.h"
#include "platform/qt_picture_reader.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace winstub {

namespace {

struct ByteSource {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool startsWith(std::initializer_list<uint8_t> prefix) const
    {
        if (size < prefix.size())
            return false;
        return std::equal(prefix.begin(), prefix.end(), data);
    }
    unsigned readWord(size_t offset) const
    {
        return offset + 2 <= size ? unsigned(data[offset]) | unsigned(data[offset + 1]) << 8 : 0;
    }
};

HBITMAP addBitmap(std::unique_ptr<BitmapObject> bitmap)
{
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
}

bool pixelsAllowed(int64_t width, int64_t height, int64_t bytesPerPixel)
{
    return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX
        && pixelMemoryAllowed(uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel));
}

// ---- GIF -------------------------------------------------------------------------------------

// The first frame as an 8-bpp DIB whose pixel values are the frame's palette indexes, with the
// frame's colour table; the canvas is the logical screen, grown to hold the frame if needed.
HBITMAP decodeGif(const ByteSource& source, int& transparentIndex)
{
    transparentIndex = -1;
    GifInput input{source.data, source.size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, gifRead, &error));
    if (!gif)
        return 0;
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return 0;
        if (record == TERMINATE_RECORD_TYPE)
            return 0;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return 0;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? int(block[4]) : -1;
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return 0;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return 0;
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!map || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
            return 0;
        if (gifFrameDataMissing(frame.Width, frame.Height, input.size - input.position))
            return 0;
        const int64_t canvasWidth = std::max<int64_t>(gif->SWidth, int64_t(frame.Left) + frame.Width);
        const int64_t canvasHeight = std::max<int64_t>(gif->SHeight, int64_t(frame.Top) + frame.Height);
        // Around a smaller frame the canvas shows the background index; a background of 0 is
        // the zeroed memory itself, so a large screen costs no pass of its own. giflib writes into
        // rows that are defined before it does: filled with the background, or zeroed.
        const bool framed = canvasWidth != frame.Width || canvasHeight != frame.Height;
        const bool backgroundToFill = framed && gif->SBackGroundColor != 0;
        const ImageMemory::Contents contents = backgroundToFill ? ImageMemory::Uninitialized
            : framed                                            ? ImageMemory::Sparse
                                                                : ImageMemory::Zeroed;
        auto bitmap = std::make_unique<BitmapObject>();
        if (!pixelsAllowed(canvasWidth, canvasHeight, 1)
            || !bitmap->allocate(int32_t(canvasWidth), int32_t(canvasHeight), 8, false, contents))
            return 0;
        bitmap->colorTable.resize(size_t(map->ColorCount));
        for (int i = 0; i < map->ColorCount; ++i)
            bitmap->colorTable[size_t(i)] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
        if (backgroundToFill) {
            for (int32_t y = 0; y < bitmap->height; ++y)
                std::memset(bitmap->deviceRow(y), gif->SBackGroundColor, size_t(bitmap->width));
        }
        // Interlaced frames arrive in four passes; rows go to their display position.
        static constexpr int passStart[4] = {0, 4, 2, 1};
        static constexpr int passStep[4] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? passStart[pass] : 0;
            const int step = frame.Interlace ? passStep[pass] : 1;
            for (int y = start; y < frame.Height; y += step) {
                uint8_t* row = bitmap->deviceRow(frame.Top + y) + frame.Left;
                if (DGifGetLine(gif.get(), row, frame.Width) == GIF_ERROR)
                    return 0;
            }
        }
        transparentIndex = transparent;
        return addBitmap(std::move(bitmap));
    }
}

// ---- BMP and icons through Qt ----------------------------------------------------------------

// A Qt reader's picture, within the pixel-memory cap; null when the reader or the cap refuses it.
QImage readWithQt(QtPictureReader& qt)
{
    const QSize size = qt.reader().size();
    if (!qt.isOpen() || (size.isValid() && !pixelsAllowed(size.width(), size.height(), 4)))
        return QImage();
    QImage image = qt.read();
    return !image.isNull() && pixelsAllowed(image.width(), image.height(), 4) ? image : QImage();
}

QByteArray viewOf(const ByteSource& source)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(source.data), qsizetype(source.size));
}

// The BMPs decoded here rather than by Qt's reader, the platform's way: the runs of a run-length
// file into rows that start zeroed, every pixel of an uncompressed indexed one.
HBITMAP decodeOwnBmp(const ByteSource& source)
{
    const std::optional<BmpHeader> runLength = runLengthBmpHeader(source.data, source.size);
    const std::optional<BmpHeader> indexed = runLength ? runLength : indexedBmpHeader(source.data, source.size);
    const BmpHeader& header = *indexed;
    auto bitmap = std::make_unique<BitmapObject>();
    if (!pixelsAllowed(header.width, header.rows(), 4)
        || !bitmap->allocate(int32_t(header.width), int32_t(header.rows()), 32, false,
                             runLength ? ImageMemory::Sparse : ImageMemory::Uninitialized))
        return 0;
    const auto rowAt = [&](int32_t y) { return reinterpret_cast<uint32_t*>(bitmap->deviceRow(y)); };
    const bool decoded = runLength ? decodeRunLengthBmp(header, source.data, source.size, rowAt, 0)
                                   : decodeIndexedBmp(header, source.data, source.size, rowAt, 0);
    return decoded ? addBitmap(std::move(bitmap)) : 0;
}

HBITMAP decodeBmp(const ByteSource& source)
{
    // A 100-byte header can declare 64 MiB of rows.
    if (bmpRowsMissing(source.data, source.size))
        return 0;
    if (runLengthBmpHeader(source.data, source.size) || indexedBmpHeader(source.data, source.size))
        return decodeOwnBmp(source);
    QImage image;
    bool inImageMemory = false;
    if (std::optional<QImage> sixteenBit = decodeSixteenBitBmp(source.data, source.size)) {
        image = std::move(*sixteenBit);
    } else {
        const QByteArray bytes = viewOf(source);
        QtPictureReader qt(bytes, "bmp");
        image = readWithQt(qt);
        if (image.isNull())
            return 0;
        inImageMemory = qt.readIntoImageMemory();
    }
    // Qt's pictures are held with the bitmap they are copied into, so the load counts them.
    const ImageMemoryCharge decoded(inImageMemory ? 0 : size_t(std::max<qsizetype>(image.sizeInBytes(), 0)));
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const ImageMemoryCharge converted(rgb.constBits() == image.constBits() ? 0 : size_t(std::max<qsizetype>(rgb.sizeInBytes(), 0)));
    auto bitmap = std::make_unique<BitmapObject>();
    if (rgb.isNull() || !bitmap->allocate(rgb.width(), rgb.height(), 32, false, ImageMemory::Uninitialized))
        return 0;
    // A BMP's own alpha is not part of what GDI draws from it.
    for (int32_t y = 0; y < bitmap->height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        auto* out = reinterpret_cast<uint32_t*>(bitmap->deviceRow(y));
        for (int32_t x = 0; x < bitmap->width; ++x)
            out[x] = in[x] & 0x00FFFFFFu;
    }
    return addBitmap(std::move(bitmap));
}

// The entry the platform picks for an icon picture: the first of the standard 32 x 32 size,
// else the first entry.
int chooseIconEntry(const ByteSource& source)
{
    const unsigned count = source.readWord(4);
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * size_t(i);
        if (entry + 16 > source.size)
            break;
        if (source.data[entry] == 32 && source.data[entry + 1] == 32)
            return int(i);
    }
    return 0;
}

HICON decodeIcon(const ByteSource& source)
{
    // Qt reads a PNG entry with a libpng that allocates whatever a chunk claims, and makes the
    // entry's picture before its data are read.
    if (iconPngEntryRunsPastEnd(source.data, source.size) || iconPngEntryDataMissing(source.data, source.size))
        return 0;
    const bool isIcon = source.readWord(2) == 1;
    const int entry = chooseIconEntry(source);
    const QByteArray bytes = viewOf(source);
    QtPictureReader qt(bytes, "ico");
    if (entry > 0 && !qt.reader().jumpToImage(entry))
        return 0;
    QImage image = readWithQt(qt);
    if (image.isNull())
        return 0;
    image = image.convertToFormat(QImage::Format_ARGB32);
    auto icon = std::make_unique<IconObject>();
    if (image.isNull() || !icon->allocate(image.width(), image.height(), true))
        return 0;
    icon->isIcon = isIcon;
    if (!isIcon) {
        const size_t field = 6 + 16 * size_t(entry);
        icon->hotspotX = source.readWord(field + 4);
        icon->hotspotY = source.readWord(field + 6);
    }
    // Qt folds the AND mask into alpha; only partial alpha marks a 32-bit icon.
    bool partialAlpha = false;
    for (int y = 0; y < image.height() && !partialAlpha; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t alpha = in[x] >> 24;
            if (alpha != 0 && alpha != 255) {
                partialAlpha = true;
                break;
            }
        }
    }
    icon->hasAlpha = partialAlpha;
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const size_t at = size_t(y) * size_t(image.width()) + size_t(x);
            const bool transparent = (in[x] >> 24) == 0;
            icon->andMask[at] = transparent ? 1 : 0;
            if (partialAlpha)
                icon->colour[at] = in[x];
            else
                icon->colour[at] = transparent ? 0 : (in[x] & 0x00FFFFFFu);
        }
    }
    return HandleTable::instance().add(ObjectKind::Icon, std::move(icon));
}

EncodedJpeg copiedJpeg(const uint8_t* data, size_t size)
{
    ImageMemory copy = ImageMemory::allocate(size, ImageMemory::Uninitialized);
    if (copy)
        std::memcpy(copy.data(), data, size);
    return EncodedJpeg(std::move(copy));
}

} // namespace

IPicture* loadPictureFromBytes(const uint8_t* data, size_t size, IStream* stream, uint64_t offset)
{
    const ByteSource source{data, size};
    if (!data || size < 4)
        return nullptr;
    try {
        if (source.startsWith({'B', 'M'})) {
            const HBITMAP bitmap = decodeBmp(source);
            return bitmap ? createPicture(PICTYPE_BITMAP, bitmap, true) : nullptr;
        }
        if (source.startsWith({0xFF, 0xD8})) {
            int32_t width = 0;
            int32_t height = 0;
            if (!readJpegSize(data, size, width, height))
                return nullptr;
            EncodedJpeg encoded = stream ? EncodedJpeg(stream, offset, size) : copiedJpeg(data, size);
            return encoded.held() ? createJpegPicture(std::move(encoded), width, height) : nullptr;
        }
        if (source.startsWith({'G', 'I', 'F', '8'})) {
            int transparentIndex = -1;
            const HBITMAP bitmap = decodeGif(source, transparentIndex);
            return bitmap ? createPicture(PICTYPE_BITMAP, bitmap, true, transparentIndex) : nullptr;
        }
        if (source.startsWith({0, 0, 1, 0}) || source.startsWith({0, 0, 2, 0})) {
            const HICON icon = decodeIcon(source);
            return icon ? createPicture(PICTYPE_ICON, icon, true) : nullptr;
        }
    } catch (const std::bad_alloc&) {
    }
    // PNG, TIFF, TGA, metafile bytes and the rest: WMF/EMF bytes are not decoded on Linux.
    return nullptr;
}

} // namespace winstub
