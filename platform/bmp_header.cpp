/*
 * Reads a BMP's file header and the start of its info header into a BmpHeader. It gives the size,
 * bit depth, compression, colour count, file pixel offset and where the colour table starts.
 * rowBytes then gives the aligned size of one uncompressed row. Both are used by the indexed
 * decoder.
 */
#include "platform/bmp_header.h"

namespace winstub {

namespace {

constexpr size_t fileHeaderBytes = 14;
constexpr uint32_t coreHeaderBytes = 12;
constexpr uint32_t smallestOs2HeaderBytes = 16;
constexpr uint32_t infoHeaderBytes = 40;
constexpr uint32_t rgbMaskBytes = 12;
constexpr uint32_t rgbaMaskBytes = 16;

uint32_t word(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

uint32_t dword(const uint8_t* at)
{
    return word(at) | word(at + 2) << 16;
}

} // namespace

std::optional<BmpHeader> BmpHeader::read(const uint8_t* data, size_t size)
{
    // The 2-byte signature and the file header must be present, plus the 4-byte size of the info
    // header.
    if (!data || size < fileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    BmpHeader header;
    header.headerSize = dword(data + fileHeaderBytes);
    header.pixelOffset = dword(data + 10);
    const uint32_t headerSize = header.headerSize;
    // Sizes of 13 to 15 bytes match no known header. A size that runs past the buffer is also
    // refused, and the check before it keeps the subtraction from wrapping.
    if ((headerSize != coreHeaderBytes && headerSize < smallestOs2HeaderBytes)
        || headerSize > size - fileHeaderBytes)
        return std::nullopt;
    const uint8_t* info = data + fileHeaderBytes;
    header.tableStart = fileHeaderBytes + headerSize;
    if (headerSize == coreHeaderBytes) {
        header.width = word(info + 4);
        header.height = word(info + 6);
        header.bitCount = word(info + 10);
        header.tableEntryBytes = 3;
        return header;
    }
    header.width = int32_t(dword(info + 4));
    header.height = int32_t(dword(info + 8));
    header.bitCount = word(info + 14);
    // Short OS/2 headers end before these fields, which then keep their zero defaults.
    if (headerSize >= 20)
        header.compression = dword(info + 16);
    if (headerSize >= 36)
        header.coloursUsed = dword(info + 32);
    // Only the 40-byte header keeps its masks after itself; later versions hold them inside.
    if (headerSize == infoHeaderBytes && header.compression == BitFields)
        header.tableStart += rgbMaskBytes;
    else if (headerSize == infoHeaderBytes && header.compression == AlphaBitFields)
        header.tableStart += rgbaMaskBytes;
    return header;
}

int64_t BmpHeader::rowBytes() const
{
    if (width <= 0 || bitCount == 0 || bitCount > 32)
        return -1;
    // Bits are rounded up to whole 32-bit words; 3 pixels at 24 bits take (72 + 31) / 32 = 3
    // words, or 12 bytes.
    return (width * bitCount + 31) / 32 * 4;
}

} // namespace winstub
