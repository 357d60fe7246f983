#include "platform/encoded_limits.h"

#include "platform/bmp_header.h"
#include "platform/png_geometry.h"

#include <algorithm>
#include <optional>

namespace winstub {

namespace {

bool deflatedDataMissing(uint64_t inflatedBytes, uint64_t encodedBytes)
{
    return inflatedBytes > largestInflatedBytes(encodedBytes);
}

uint32_t littleWord(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

uint32_t bigWord(const uint8_t* at)
{
    return uint32_t(at[0]) << 8 | at[1];
}

bool isHuffmanFrame(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xC7 && marker != 0xC4;
}

bool isArithmeticFrame(uint8_t marker)
{
    return marker >= 0xC9 && marker <= 0xCF && marker != 0xCC;
}

int64_t ceilingDivide(int64_t value, int64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// The 8 x 8 blocks of all the components of the frame header at 'frame' (after its length).
int64_t frameBlocks(const uint8_t* frame, size_t length)
{
    constexpr size_t fixedPart = 6;   // precision, height, width, component count
    if (length < fixedPart)
        return 0;
    const int64_t height = bigWord(frame + 1);
    const int64_t width = bigWord(frame + 3);
    const size_t components = frame[5];
    if (height == 0 || width == 0 || components == 0 || length < fixedPart + 3 * components)
        return 0;
    int64_t horizontalMost = 1;
    int64_t verticalMost = 1;
    for (size_t i = 0; i < components; ++i) {
        const uint8_t sampling = frame[fixedPart + 3 * i + 1];
        horizontalMost = std::max<int64_t>(horizontalMost, sampling >> 4);
        verticalMost = std::max<int64_t>(verticalMost, sampling & 15);
    }
    int64_t blocks = 0;
    for (size_t i = 0; i < components; ++i) {
        const uint8_t sampling = frame[fixedPart + 3 * i + 1];
        const int64_t horizontal = std::max<int64_t>(sampling >> 4, 1);
        const int64_t vertical = std::max<int64_t>(sampling & 15, 1);
        const int64_t columns = ceilingDivide(ceilingDivide(width * horizontal, horizontalMost), 8);
        const int64_t rows = ceilingDivide(ceilingDivide(height * vertical, verticalMost), 8);
        blocks += columns * rows;
    }
    return blocks;
}

constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t pngChunkFrame = 12;   // length, type, CRC

bool hasPngSignature(const uint8_t* data, size_t size)
{
    return data && size >= sizeof pngSignature && std::equal(pngSignature, pngSignature + sizeof pngSignature, data);
}

uint64_t bigDword(const uint8_t* at)
{
    return uint64_t(bigWord(at)) << 16 | bigWord(at + 2);
}

uint64_t pngChannels(uint8_t colorType)
{
    switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

// The bytes of the image data chunks up to IEND or to a chunk that runs past the end.
uint64_t pngImageDataBytes(const uint8_t* data, size_t size)
{
    uint64_t total = 0;
    for (size_t at = sizeof pngSignature; size - at >= pngChunkFrame;) {
        const uint64_t length = bigDword(data + at);
        if (length > size - at - pngChunkFrame || std::equal(data + at + 4, data + at + 8, "IEND"))
            break;
        if (std::equal(data + at + 4, data + at + 8, "IDAT"))
            total += length;
        at += pngChunkFrame + size_t(length);
    }
    return total;
}

// Each PNG entry of an icon or cursor directory, cut at the end of the file.
template <typename Judge>
bool anyIconPngEntry(const uint8_t* data, size_t size, Judge judge)
{
    constexpr size_t directoryStart = 6;
    constexpr size_t entryBytes = 16;
    if (!data || size < directoryStart)
        return false;
    const size_t count = littleWord(data + 4);
    for (size_t i = 0; i < count && directoryStart + entryBytes * (i + 1) <= size; ++i) {
        const uint8_t* entry = data + directoryStart + entryBytes * i;
        const size_t length = littleWord(entry + 8) | size_t(littleWord(entry + 10)) << 16;
        const size_t offset = littleWord(entry + 12) | size_t(littleWord(entry + 14)) << 16;
        if (offset < size && judge(data + offset, std::min(length, size - offset)))
            return true;
    }
    return false;
}

constexpr int64_t gifShortestCodeBits = 3;
constexpr int64_t gifLongestString = 4096;

} // namespace

uint64_t largestInflatedBytes(uint64_t deflatedBytes)
{
    constexpr uint64_t longestMatch = 258;
    constexpr uint64_t matchesPerByte = 8 / 2;
    constexpr uint64_t bytesReadPastTheEnd = 2;
    constexpr uint64_t mostPerByte = matchesPerByte * longestMatch;
    if (deflatedBytes > UINT64_MAX / mostPerByte - bytesReadPastTheEnd)
        return UINT64_MAX;
    return (deflatedBytes + bytesReadPastTheEnd) * mostPerByte;
}

bool bmpRowsMissing(const uint8_t* data, size_t size)
{
    const std::optional<BmpHeader> header = BmpHeader::read(data, size);
    if (!header || header->bitCount == 0 || header->bitCount > 32
        || (header->compression != BmpHeader::Rgb && header->compression != BmpHeader::BitFields
            && header->compression != BmpHeader::AlphaBitFields))
        return false;
    const int64_t rows = header->rows();
    const int64_t available = int64_t(size) - int64_t(header->pixelOffset);
    if (header->width <= 0 || rows == 0 || available < 0)
        return true;
    return header->rowBytes() > available / rows;
}

bool jpegBlocksMissing(const uint8_t* data, size_t size)
{
    // Markers up to the frame header: SOI, then segments of a marker and a big-endian length.
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;   // fill byte
            continue;
        }
        const size_t length = bigWord(data + at + 2);
        if (length < 2 || at + 2 + length > size)
            return false;
        if (isArithmeticFrame(marker))
            return false;
        if (isHuffmanFrame(marker)) {
            const int64_t blocks = frameBlocks(data + at + 4, length - 2);
            return blocks > 0 && int64_t(size) < ceilingDivide(blocks, 8);
        }
        at += 2 + length;
    }
    return false;
}

bool gifFrameDataMissing(int64_t width, int64_t height, size_t bytesLeft)
{
    const int64_t codes = int64_t(std::min<size_t>(bytesLeft, size_t(INT32_MAX))) * 8 / gifShortestCodeBits;
    // The k-th code stands for at most k + 1 pixels, so n codes for (n + 1)(n + 2) / 2 at most.
    const int64_t mostPixels = codes >= 2 * gifLongestString ? codes * gifLongestString
                                                              : (codes + 1) * (codes + 2) / 2;
    return width > 0 && height > 0 && width * height > mostPixels;
}

bool pngChunkRunsPastEnd(const uint8_t* data, size_t size)
{
    if (!hasPngSignature(data, size))
        return false;
    size_t at = sizeof pngSignature;
    while (at < size) {
        if (size - at < pngChunkFrame)
            return true;
        const uint64_t length = bigDword(data + at);
        if (length > size - at - pngChunkFrame)
            return true;
        if (std::equal(data + at + 4, data + at + 8, "IEND"))
            return false;
        at += pngChunkFrame + size_t(length);
    }
    return false;
}

bool iconPngEntryRunsPastEnd(const uint8_t* data, size_t size)
{
    return anyIconPngEntry(data, size, pngChunkRunsPastEnd);
}

bool pngImageDataMissing(const uint8_t* data, size_t size)
{
    constexpr size_t headerBytes = 13;
    const size_t header = sizeof pngSignature + 8;
    if (!hasPngSignature(data, size) || size < header + headerBytes || bigDword(data + sizeof pngSignature) < headerBytes
        || !std::equal(data + sizeof pngSignature + 4, data + header, "IHDR"))
        return false;
    const uint64_t width = bigDword(data + header);
    const uint64_t height = bigDword(data + header + 4);
    const uint64_t depth = data[header + 8];
    const uint64_t channels = pngChannels(data[header + 9]);
    const bool interlaced = data[header + 12] == 1;
    if (width == 0 || height == 0 || channels == 0 || depth == 0 || depth > 16)
        return false;
    return deflatedDataMissing(pngFilteredBytes(width, height, channels * depth, interlaced), pngImageDataBytes(data, size));
}

bool iconPngEntryDataMissing(const uint8_t* data, size_t size)
{
    return anyIconPngEntry(data, size, pngImageDataMissing);
}

} // namespace winstub
