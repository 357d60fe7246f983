/*
 * Builds test inputs and surfaces for the picture tests. ByteStream serves a byte vector through
 * the stream interface, loadPicture feeds it to OleLoadPicture, and SurfaceDC registers a bitmap
 * and a device context that selects it, so Render has a target whose pixels can be read back. The
 * encoders write JPEG through a libjpeg helper and GIF through giflib, and build BMP and icon
 * files byte by byte. BMP and icon pixels are given top-down and packed into padded rows by
 * packRow.
 */
#include "picture_fixtures.h"

#include "support/gif_reference.h"
#include "tools/support/jpeg_reference.h"
#include "support/little_endian.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace winstub;
using littleendian::putDword;
using littleendian::putWord;

namespace fixtures {

ByteStream::ByteStream(Bytes bytes)
    : m_bytes(std::move(bytes))
{
}

uint32_t ByteStream::AddRef()
{
    // The reference count starts from whatever m_references holds on construction; Release deletes
    // the object when the count reaches zero.
    return ++m_references;
}

uint32_t ByteStream::Release()
{
    const uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ByteStream::Read(void* buffer, uint32_t count, uint32_t* read)
{
    // The position may lie past the end after a Seek, in which case nothing is available and Read
    // still succeeds with zero bytes.
    const uint64_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const uint32_t taken = uint32_t(std::min<uint64_t>(available, count));
    if (taken)
        std::memcpy(buffer, m_bytes.data() + m_position, taken);
    m_position += taken;
    if (read)
        *read = taken;
    return S_OK;
}

// The stream is read-only; writes and resizing fail.
HRESULT ByteStream::Write(const void*, uint32_t, uint32_t*)
{
    return E_FAIL;
}

HRESULT ByteStream::Seek(int64_t move, DWORD origin, uint64_t* newPosition)
{
    // Any origin other than SET or CUR is measured from the end of the bytes.
    const int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(m_position) : int64_t(m_bytes.size());
    // Negative targets are refused and the position is left unchanged; positions past the end are
    // allowed.
    if (base + move < 0)
        return E_INVALIDARG;
    m_position = uint64_t(base + move);
    if (newPosition)
        *newPosition = m_position;
    return S_OK;
}

HRESULT ByteStream::SetSize(uint64_t)
{
    return E_FAIL;
}

HRESULT ByteStream::GetSize(uint64_t* size)
{
    *size = m_bytes.size();
    return S_OK;
}

IPicturePtr loadPicture(const Bytes& bytes, HRESULT* hr)
{
    auto* stream = new ByteStream(bytes);
    void* out = nullptr;
    const HRESULT result = OleLoadPicture(stream, 0, FALSE, IID_IPicture, &out);
    // OleLoadPicture has finished with the stream, so this fixture drops its reference.
    stream->Release();
    if (hr)
        *hr = result;
    // out stays null when loading fails, so the returned pointer then tests false.
    return IPicturePtr::adopt(static_cast<IPicture*>(out));
}

SurfaceDC::SurfaceDC(int width, int height, uint16_t bitCount)
{
    auto bitmap = std::make_unique<BitmapObject>();
    // The pixels start zeroed, so tests can tell untouched destination pixels apart.
    bitmap->allocate(width, height, bitCount, false, winstub::ImageMemory::Zeroed);
    m_bitmap = HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
    auto context = std::make_unique<DeviceContextObject>();
    context->bitmap = m_bitmap;
    m_dc = HandleTable::instance().add(ObjectKind::DeviceContext, std::move(context));
    // The bitmap and context refer to each other, as a bitmap selected into a memory DC would.
    bitmapObject(m_bitmap)->selectedInto = m_dc;
}

SurfaceDC::~SurfaceDC()
{
    // The context goes first because it still refers to the bitmap.
    HandleTable::instance().remove(m_dc, ObjectKind::DeviceContext);
    HandleTable::instance().remove(m_bitmap, ObjectKind::Bitmap);
}

BitmapObject& SurfaceDC::bitmap() const
{
    return *bitmapObject(m_bitmap);
}

const uint8_t* SurfaceDC::pixel(int x, int y) const
{
    // Only whole-byte depths are addressed; at 32 bpp each pixel is 4 bytes, at 24 bpp 3.
    return bitmap().deviceRow(y) + x * (bitmap().bitCount / 8);
}

void SurfaceDC::fill(uint8_t value) const
{
    // Covers every byte the bitmap owns, including row padding and the fourth byte of 32 bpp
    // pixels.
    std::memset(bitmap().bits(), value, bitmap().byteCount());
}

Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality)
{
    const size_t rowBytes = size_t(width) * size_t(components);
    return jpegreference::encode(width, height, components, quality, false, [&](int y, uint8_t* row) {
        // The source image is top-down with no row padding, so row y starts at y x width x
        // components.
        std::memcpy(row, pixels.data() + size_t(y) * rowBytes, rowBytes);
    });
}

Bytes decodeJpegReference(const Bytes& jpeg, int& width, int& height)
{
    return jpegreference::decode(jpeg, JCS_RGB, width, height);
}

namespace {

ColorMapObject* makeMap(const std::vector<Rgb>& colours)
{
    // giflib colour maps must have a power-of-two size of at least 2; for example 3 colours give a
    // 4-entry map whose last entry is black.
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    std::vector<GifColorType> entries(size_t(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i)
        entries[i] = GifColorType{colours[i].r, colours[i].g, colours[i].b};
    return GifMakeMapObject(size, entries.data());
}

} // namespace

Bytes encodeGif(int screenWidth, int screenHeight, const std::vector<Rgb>& globalColours,
                const std::vector<GifFrame>& frames)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifreference::appendOutput, &error);
    // true selects GIF89, which the graphics control extension needs.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = globalColours.empty() ? nullptr : makeMap(globalColours);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global);
    for (const GifFrame& frame : frames) {
        // The extension is written only for frames that ask for transparency or set
        // controlExtension.
        if (frame.transparentIndex >= 0 || frame.controlExtension) {
            GraphicsControlBlock control{};
            control.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
            GifByteType extension[4];
            EGifGCBToExtension(&control, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        }
        ColorMapObject* local = frame.localColours.empty() ? nullptr : makeMap(frame.localColours);
        EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlace, local);
        // Rows are written in the order the format stores them, which for interlaced frames
        // differs from top-down order, while frame.indexes stays top-down.
        for (int y : gifreference::storedRowOrder(frame.height, frame.interlace))
            EGifPutLine(gif, const_cast<uint8_t*>(frame.indexes.data()) + y * frame.width, frame.width);
        if (local)
            GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    if (global)
        GifFreeMapObject(global);
    return out;
}

static Bytes bmpFileWithInfo(int width, int height, int bitCount, uint32_t compression,
                             const std::vector<Rgb>& palette, const Bytes& data)
{
    Bytes out;
    // Each palette entry takes four bytes in the file: blue, green, red, then zero.
    const uint32_t paletteBytes = uint32_t(palette.size()) * 4;
    // The pixel data starts after the 14-byte file header, the 40-byte info header and the
    // palette.
    const uint32_t offset = 14 + 40 + paletteBytes;
    out.push_back('B');
    out.push_back('M');
    putDword(out, offset + uint32_t(data.size()));
    putDword(out, 0);
    putDword(out, offset);
    putDword(out, 40);
    putDword(out, uint32_t(width));
    // A negative height marks the rows as stored top-down.
    putDword(out, uint32_t(height));
    putWord(out, 1);
    putWord(out, uint32_t(bitCount));
    putDword(out, compression);
    putDword(out, uint32_t(data.size()));
    putDword(out, 2835);
    putDword(out, 2835);
    putDword(out, uint32_t(palette.size()));
    putDword(out, 0);
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Packs one top-down image row of width pixels at bitCount into a padded BMP row.
static Bytes packRow(const Bytes& pixels, int width, int bitCount, int y)
{
    // Rows are padded to whole 32-bit units; for example 13 pixels at 4 bpp are 52 bits, padded to
    // 64, so 8 bytes.
    const size_t rowBytes = size_t(((bitCount * width + 31) & ~31) / 8);
    Bytes row(rowBytes, 0);
    if (bitCount >= 24) {
        const int bytes = bitCount / 8;
        std::copy_n(pixels.begin() + ptrdiff_t(size_t(y) * size_t(width) * size_t(bytes)), width * bytes, row.begin());
        return row;
    }
    for (int x = 0; x < width; ++x) {
        const unsigned value = pixels[size_t(y) * size_t(width) + size_t(x)];
        const int bit = x * bitCount;
        // Sub-byte pixels are packed from the high bits down: at 4 bpp pixel 0 goes in the high
        // nibble, and at 1 bpp pixel 0 in bit 7. Values must fit in bitCount bits.
        row[size_t(bit / 8)] |= uint8_t(value << (8 - bitCount - bit % 8));
    }
    return row;
}

Bytes buildBmp(int width, int height, int bitCount, const std::vector<Rgb>& palette, const Bytes& pixels, bool topDown)
{
    Bytes data;
    for (int i = 0; i < height; ++i) {
        // Bottom-up files store the last image row first.
        const int y = topDown ? i : height - 1 - i;
        const Bytes row = packRow(pixels, width, bitCount, y);
        data.insert(data.end(), row.begin(), row.end());
    }
    return bmpFileWithInfo(width, topDown ? -height : height, bitCount, 0, palette, data);
}

Bytes buildRle8Bmp(int width, int height, const std::vector<Rgb>& palette,
                   const std::vector<std::vector<std::pair<int, int>>>& rows)
{
    Bytes data;
    for (const auto& row : rows) {
        for (const auto& [count, index] : row) {
            // Each pair is an encoded run: a count, then the palette index it repeats. The count
            // is not checked against the width.
            data.push_back(uint8_t(count));
            data.push_back(uint8_t(index));
        }
        data.push_back(0);
        data.push_back(0);   // end of line
    }
    data.push_back(0);
    data.push_back(1);       // end of bitmap
    // Compression 1 marks the data as 8-bit run-length encoded.
    return bmpFileWithInfo(width, height, 8, 1, palette, data);
}

Bytes buildIcon(int width, int height, int bitCount, const std::vector<Rgb>& palette, const Bytes& pixels,
                const Bytes& andMask, int type, int hotspotX, int hotspotY)
{
    Bytes image;
    putDword(image, 40);
    putDword(image, uint32_t(width));
    // The icon's info header counts both the colour rows and the mask rows, so the height is
    // doubled.
    putDword(image, uint32_t(height * 2));
    putWord(image, 1);
    putWord(image, uint32_t(bitCount));
    putDword(image, 0);
    putDword(image, 0);
    putDword(image, 0);
    putDword(image, 0);
    putDword(image, uint32_t(palette.size()));
    putDword(image, 0);
    for (const Rgb& c : palette) {
        image.push_back(c.b);
        image.push_back(c.g);
        image.push_back(c.r);
        image.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y) {
        const Bytes row = packRow(pixels, width, bitCount, y);
        image.insert(image.end(), row.begin(), row.end());
    }
    // The 1 bpp AND mask follows the colour rows, also bottom row first; a set bit lets the
    // destination show through.
    for (int y = height - 1; y >= 0; --y) {
        const Bytes row = packRow(andMask, width, 1, y);
        image.insert(image.end(), row.begin(), row.end());
    }
    Bytes out;
    putWord(out, 0);
    putWord(out, uint32_t(type));
    putWord(out, 1);
    out.push_back(uint8_t(width));
    out.push_back(uint8_t(height));
    // The colour count is 2^bitCount below 8 bpp and 0 otherwise; 4 bpp gives 16.
    out.push_back(uint8_t(bitCount < 8 ? 1 << bitCount : 0));
    out.push_back(0);
    // Type 1 entries hold planes and bit count here; other types hold the hotspot instead.
    putWord(out, type == 1 ? 1 : uint32_t(hotspotX));
    putWord(out, type == 1 ? uint32_t(bitCount) : uint32_t(hotspotY));
    putDword(out, uint32_t(image.size()));
    // The image follows the 6-byte directory header and the one 16-byte entry, at offset 22.
    putDword(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

Bytes encodeWithQt(const char* format, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is saved into an in-memory buffer, so no file is written.
    image.save(&buffer, format);
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace fixtures
