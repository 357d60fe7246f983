/*
 * Decodes 16-bit BMP files into QImage. sixteenBitLayout checks the file and info headers and
 * finds the width, signed height, channel masks and start of the rows. decodeSixteenBitBmp then
 * checks that every row is present and within the pixel-memory cap. It builds one Field per
 * channel and writes each pixel as a QRgb, taking rows bottom-up unless the height is negative.
 * Files with no bit-field compression use the default 5-5-5 masks of Layout.
 */
#include "platform/bmp_bitfields.h"

#include "platform/environment.h"
#include "platform/gdi_pixels.h"

#include <bit>

namespace winstub {

namespace {

constexpr size_t fileHeaderBytes = 14;
constexpr uint32_t coreHeaderBytes = 12;
constexpr uint32_t infoHeaderBytes = 40;
constexpr uint32_t os2HeaderBytes = 64;
constexpr uint32_t v4HeaderBytes = 108;
constexpr uint32_t v5HeaderBytes = 124;
constexpr uint32_t compressionNone = 0;
constexpr uint32_t compressionBitFields = 3;
constexpr uint32_t rgbMaskBytes = 12;

// One channel of a 16-bit pixel: its mask, the position of the mask's lowest set bit, and its
// width in bits. For 0x03E0, shift is 5 and bits is 5.
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Field(uint32_t fieldMask) : mask(fieldMask)
    {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        bits = std::bit_width(mask >> shift);
    }
    uint8_t widened(uint32_t word) const { return widenField((word & mask) >> shift, bits); }
};

struct Layout {
    int64_t width = 0;
    int64_t height = 0;   // negative: rows top-down
    size_t dataStart = 0;
    // The defaults are the 5-5-5 fields of uncompressed 16-bit files; bit-field files overwrite
    // them, and only version 4 and 5 headers give an alpha mask.
    uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};   // red, green, blue, alpha
};

class LittleEndianBytes {
public:
    LittleEndianBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Written as a subtraction so that offset plus count cannot overflow.
    bool holds(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
    // Out-of-range reads give 0 instead of reading outside the buffer.
    uint32_t word(size_t offset) const { return holds(offset, 2) ? uint32_t(m_data[offset]) | m_data[offset + 1] << 8 : 0; }
    uint32_t dword(size_t offset) const { return word(offset) | word(offset + 2) << 16; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// The forms Qt's reader takes at 16 bits: uncompressed in every header, bit fields in the
// Windows headers (masks after a 40-byte header, inside a version 4 or 5 one).
std::optional<Layout> sixteenBitLayout(const LittleEndianBytes& bytes)
{
    // The file header plus the 4-byte size of the info header must be present, and the file must
    // start with "BM".
    if (!bytes.holds(0, fileHeaderBytes + 4) || bytes.word(0) != ('B' | 'M' << 8))
        return std::nullopt;
    const uint32_t headerSize = bytes.dword(fileHeaderBytes);
    const bool core = headerSize == coreHeaderBytes;
    if (!core && headerSize != infoHeaderBytes && headerSize != os2HeaderBytes && headerSize != v4HeaderBytes
        && headerSize != v5HeaderBytes)
        return std::nullopt;
    if (!bytes.holds(fileHeaderBytes, headerSize))
        return std::nullopt;
    const size_t header = fileHeaderBytes;
    // The core header keeps its fields at other offsets and with 16-bit sizes.
    const uint32_t planes = bytes.word(header + (core ? 8 : 12));
    const uint32_t bitCount = bytes.word(header + (core ? 10 : 14));
    // The core header has no compression field and is always uncompressed.
    const uint32_t compression = core ? compressionNone : bytes.dword(header + 16);
    if (planes != 1 || bitCount != 16)
        return std::nullopt;
    // The 64-byte OS/2 header is excluded here, so bit fields are read only from 40-byte, version
    // 4 and version 5 headers.
    const bool windowsHeader = headerSize == infoHeaderBytes || headerSize >= v4HeaderBytes;
    if (compression != compressionNone && !(compression == compressionBitFields && windowsHeader))
        return std::nullopt;

    Layout layout;
    // Other headers hold signed 32-bit sizes, and a negative height marks top-down rows.
    layout.width = core ? int64_t(bytes.word(header + 4)) : int64_t(int32_t(bytes.dword(header + 4)));
    layout.height = core ? int64_t(bytes.word(header + 6)) : int64_t(int32_t(bytes.dword(header + 8)));
    size_t tablesEnd = header + headerSize;
    if (compression == compressionBitFields) {
        // The 40-byte header keeps its masks right after itself; versions 4 and 5 hold them at
        // byte 40 inside the header.
        const size_t masksAt = headerSize == infoHeaderBytes ? tablesEnd : header + infoHeaderBytes;
        if (!bytes.holds(masksAt, rgbMaskBytes))
            return std::nullopt;
        for (size_t k = 0; k < 3; ++k)
            layout.masks[k] = bytes.dword(masksAt + 4 * k);
        layout.masks[3] = headerSize >= v4HeaderBytes ? bytes.dword(masksAt + rgbMaskBytes) : 0;
        // The masks after a 40-byte header push back where the rows can start.
        if (headerSize == infoHeaderBytes)
            tablesEnd += rgbMaskBytes;
    }
    // An offset that points into the headers names no pixel data: the rows follow the headers.
    const size_t offset = bytes.dword(10);
    layout.dataStart = offset >= tablesEnd ? offset : tablesEnd;
    return layout;
}

} // namespace

std::optional<QImage> decodeSixteenBitBmp(const uint8_t* data, size_t size)
{
    const LittleEndianBytes bytes(data, size);
    const std::optional<Layout> layout = sixteenBitLayout(bytes);
    if (!layout)
        return std::nullopt;
    const int64_t width = layout->width;
    // Height is signed, so the row count is its absolute value.
    const int64_t rows = layout->height < 0 ? -layout->height : layout->height;
    const int64_t rowBytes = dibRowBytes(width, 16);
    // The rows must all be there before an image of their size is made.
    if (width <= 0 || rows == 0 || width > INT32_MAX || rows > INT32_MAX || rowBytes < 0
        || !pixelMemoryAllowed(uint64_t(width) * uint64_t(rows) * 4) || !bytes.holds(layout->dataStart, 0)
        || uint64_t(rowBytes) * uint64_t(rows) > size - layout->dataStart)
        return QImage();

    // The fields are built once for each channel, so the pixel loop only masks and shifts.
    const Field red(layout->masks[0]), green(layout->masks[1]), blue(layout->masks[2]), alpha(layout->masks[3]);
    const bool withAlpha = alpha.mask != 0;
    QImage image(int(width), int(rows), withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const bool topDown = layout->height < 0;
    for (int64_t y = 0; y < rows; ++y) {
        // Rows are stored bottom row first unless the height is negative.
        const uint8_t* in = data + layout->dataStart + size_t(topDown ? y : rows - 1 - y) * size_t(rowBytes);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (int64_t x = 0; x < width; ++x, in += 2) {
            const uint32_t word = uint32_t(in[0]) | uint32_t(in[1]) << 8;
            out[x] = qRgba(red.widened(word), green.widened(word), blue.widened(word),
                           withAlpha ? alpha.widened(word) : 255);
        }
    }
    return image;
}

} // namespace winstub
