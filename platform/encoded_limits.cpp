#include "platform/encoded_limits.h"

#include "platform/bmp_header.h"
#include "platform/png_geometry.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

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

// Every SOFn: C4 defines Huffman tables, C8 is reserved, CC conditions the arithmetic coder.
bool isFrame(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isArithmeticFrame(uint8_t marker)
{
    return isFrame(marker) && marker >= 0xC9;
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

// What a JPEG stream shows of its frame and scans when its markers are read as libjpeg reads
// them, so that nothing libjpeg decodes escapes the reading: any bytes before an 0xFF are skipped,
// fill bytes are swallowed, FF 00 and restart markers are scan data, and the reading ends where
// libjpeg ends (EOI, the end of the bytes) or fails (a second SOI or frame, a reserved marker, a
// table segment whose length is too short to hold itself).
struct JpegStreamShape {
    int64_t frameBlocks = 0;   // 0 without a frame
    bool arithmetic = false;
    bool unreadableFrame = false;   // a frame header cut short by the end of the bytes
    size_t scans = 0;
    uint64_t scanDataBytes = 0;   // the coded bytes after the scans' headers
};

bool hasLength(uint8_t marker)
{
    return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8) || (marker >= 0xDA && marker <= 0xDD)
        || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// APPn, COM and DNL take a too-short length as nothing to skip; the table and header segments fail.
bool skipsShortLength(uint8_t marker)
{
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

JpegStreamShape readJpegShape(const uint8_t* data, size_t size)
{
    constexpr uint8_t startOfScan = 0xDA;
    constexpr uint8_t endOfImage = 0xD9;
    JpegStreamShape shape;
    if (!data || size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return shape;
    bool frameSeen = false;
    bool inScan = false;
    size_t scanStart = 0;
    size_t at = 2;
    for (;;) {
        const void* nextFF = at < size ? std::memchr(data + at, 0xFF, size - at) : nullptr;
        const size_t fill = nextFF ? size_t(static_cast<const uint8_t*>(nextFF) - data) : size;
        size_t code = fill;
        while (code < size && data[code] == 0xFF)
            ++code;
        if (code >= size) {
            if (inScan)
                shape.scanDataBytes += size - scanStart;
            break;
        }
        const uint8_t marker = data[code];
        at = code + 1;
        if (marker == 0 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (inScan) {
            shape.scanDataBytes += fill - scanStart;
            inScan = false;
        }
        if (marker == endOfImage || !hasLength(marker) || size - at < 2)
            break;
        const size_t length = bigWord(data + at);
        if (length < 2) {
            if (!skipsShortLength(marker))
                break;
            at += 2;
            continue;
        }
        const bool whole = length <= size - at;
        if (isFrame(marker)) {
            if (frameSeen)
                break;
            frameSeen = true;
            if (!whole) {
                shape.unreadableFrame = true;
                break;
            }
            shape.frameBlocks = frameBlocks(data + at + 2, length - 2);
            shape.arithmetic = isArithmeticFrame(marker);
        } else if (marker == startOfScan) {
            if (!frameSeen)
                break;
            ++shape.scans;
            if (shape.scans > jpegScanLimit || !whole)
                break;
            inScan = true;
            scanStart = at + length;
        }
        if (!whole)
            break;
        at += length;
    }
    return shape;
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

// Huffman codes give every block of every component a code of a bit at the least (a progressive
// file's first DC scans alone do). An arithmetic coder adapts until a decision it keeps making
// costs next to nothing, so its data have no such floor: libjpeg codes a flat picture of any size
// in four bytes of data. Its floor is a ratio no photo comes near (libjpeg's lowest quality keeps
// some 20 to 30 blocks to a byte): only a picture of one colour throughout passes it, from some
// 130,000 pixels up.
constexpr int64_t huffmanBlocksPerByte = 8;
constexpr int64_t arithmeticBlocksPerByte = 512;

bool outgrowsData(const JpegStreamShape& shape)
{
    if (shape.unreadableFrame || shape.scans > jpegScanLimit)
        return true;
    const int64_t blocksPerByte = shape.arithmetic ? arithmeticBlocksPerByte : huffmanBlocksPerByte;
    return shape.frameBlocks > 0 && uint64_t(ceilingDivide(shape.frameBlocks, blocksPerByte)) > shape.scanDataBytes;
}

constexpr int64_t gifShortestCodeBits = 3;
constexpr int64_t tiffShortestCodeBits = 9;
constexpr int64_t lzwLongestString = 4096;   // what a full dictionary of 12-bit codes holds

// The most symbols LZW codes in `bytes` stand for: every code takes shortestCodeBits or more and
// stands for at most one symbol more than the code before it, and never more than the longest
// string a full dictionary holds; the k-th code for k + 1 at most, so n codes for
// (n + 1)(n + 2) / 2.
int64_t largestLzwOutput(size_t bytes, int64_t shortestCodeBits)
{
    const int64_t codes = int64_t(std::min<size_t>(bytes, size_t(INT32_MAX))) * 8 / shortestCodeBits;
    return codes >= 2 * lzwLongestString ? codes * lzwLongestString : (codes + 1) * (codes + 2) / 2;
}

// ---- TIFF ---------------------------------------------------------------------------------------

// The fields of a TIFF's first image that place and size its coded data, read from its directory
// as libtiff reads them: any integer type for any of them, values in the entry or where it points.
struct TiffImage {
    uint64_t width = 0;
    uint64_t length = 0;
    uint64_t bitsPerSample = 1;
    uint64_t samplesPerPixel = 1;
    uint64_t compression = 1;
    uint64_t photometric = 0;
    uint64_t rowsPerStrip = UINT32_MAX;
    bool separatePlanes = false;
    bool tiled = false;
    uint64_t tileWidth = 0;
    uint64_t tileLength = 0;
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> byteCounts;
};

enum TiffTag : uint32_t {
    ImageWidth = 256, ImageLength = 257, BitsPerSample = 258, Compression = 259, Photometric = 262,
    StripOffsets = 273, SamplesPerPixel = 277, RowsPerStrip = 278, StripByteCounts = 279,
    PlanarConfiguration = 284, TileWidth = 322, TileLength = 323, TileOffsets = 324, TileByteCounts = 325,
};

class TiffBytes {
public:
    TiffBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_little(data[0] == 'I') {}

    bool holds(uint64_t at, uint64_t count) const { return at <= m_size && count <= m_size - at; }
    size_t size() const { return m_size; }
    const uint8_t* at(uint64_t offset) const { return m_data + offset; }
    // Unchecked: the caller has asked holds() first.
    uint64_t unsignedAt(uint64_t offset, size_t bytes) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value |= uint64_t(m_data[offset + i]) << (8 * (m_little ? i : bytes - 1 - i));
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_little;
};

// The bytes of one value of an integer field type; 0 for the types that hold no integers.
size_t tiffIntegerBytes(uint32_t type)
{
    switch (type) {
    case 1: case 6: return 1;    // BYTE, SBYTE
    case 3: case 8: return 2;    // SHORT, SSHORT
    case 4: case 9: case 13: return 4;   // LONG, SLONG, IFD
    case 16: case 17: case 18: return 8;   // LONG8, SLONG8, IFD8
    default: return 0;
    }
}

// The first image's fields; none when the directory or a field this check reads cannot be read,
// or a field comes twice (libtiff's choice between the two is not judged here).
std::optional<TiffImage> readTiffImage(const TiffBytes& bytes)
{
    constexpr size_t entryBytes = 12;
    if (!bytes.holds(0, 8))
        return std::nullopt;
    const uint64_t directory = bytes.unsignedAt(4, 4);
    if (!bytes.holds(directory, 2))
        return std::nullopt;
    const uint64_t entries = bytes.unsignedAt(directory, 2);
    if (!bytes.holds(directory + 2, entries * entryBytes))
        return std::nullopt;
    TiffImage image;
    std::vector<uint32_t> seen;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t entry = directory + 2 + i * entryBytes;
        const uint32_t tag = uint32_t(bytes.unsignedAt(entry, 2));
        const bool placesData = tag == StripOffsets || tag == StripByteCounts || tag == TileOffsets || tag == TileByteCounts;
        const bool sizesData = tag == ImageWidth || tag == ImageLength || tag == BitsPerSample || tag == Compression
            || tag == Photometric || tag == SamplesPerPixel || tag == RowsPerStrip || tag == PlanarConfiguration
            || tag == TileWidth || tag == TileLength;
        if (!placesData && !sizesData)
            continue;
        if (std::find(seen.begin(), seen.end(), tag) != seen.end())
            return std::nullopt;
        seen.push_back(tag);
        const size_t valueBytes = tiffIntegerBytes(uint32_t(bytes.unsignedAt(entry + 2, 2)));
        const uint64_t count = bytes.unsignedAt(entry + 4, 4);
        if (valueBytes == 0 || count == 0 || count > bytes.size() / valueBytes)
            return std::nullopt;
        const uint64_t values = count * valueBytes <= 4 ? entry + 8 : bytes.unsignedAt(entry + 8, 4);
        if (!bytes.holds(values, count * valueBytes))
            return std::nullopt;
        if (placesData) {
            std::vector<uint64_t> read(static_cast<size_t>(count));
            for (uint64_t k = 0; k < count; ++k)
                read[size_t(k)] = bytes.unsignedAt(values + k * valueBytes, valueBytes);
            (tag == StripOffsets || tag == TileOffsets ? image.offsets : image.byteCounts) = std::move(read);
            continue;
        }
        const uint64_t value = bytes.unsignedAt(values, valueBytes);
        switch (tag) {
        case ImageWidth: image.width = value; break;
        case ImageLength: image.length = value; break;
        case BitsPerSample: image.bitsPerSample = value; break;
        case Compression: image.compression = value; break;
        case Photometric: image.photometric = value; break;
        case SamplesPerPixel: image.samplesPerPixel = value; break;
        case RowsPerStrip: image.rowsPerStrip = value; break;
        case PlanarConfiguration: image.separatePlanes = value == 2; break;
        case TileWidth: image.tileWidth = value; image.tiled = true; break;
        case TileLength: image.tileLength = value; image.tiled = true; break;
        default: break;
        }
    }
    // libtiff keeps strip and tile offsets in one field, and so takes either tag for either layout.
    const auto count = [&](uint32_t a, uint32_t b) {
        return std::count(seen.begin(), seen.end(), a) + std::count(seen.begin(), seen.end(), b);
    };
    if (count(StripOffsets, TileOffsets) != 1 || count(StripByteCounts, TileByteCounts) > 1)
        return std::nullopt;
    return image;
}

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

uint64_t roundedUpQuotient(uint64_t value, uint64_t divisor)
{
    return value / divisor + (value % divisor != 0);
}

// One coded segment (strip or tile) as libtiff reads it: a byte count missing or 0 is estimated,
// at most the rest of the file; a count past the end is cut there.
struct TiffSegment {
    uint64_t start;
    uint64_t end;
};

std::vector<TiffSegment> tiffSegments(const TiffImage& image, uint64_t segments, uint64_t fileSize)
{
    std::vector<TiffSegment> out;
    out.reserve(size_t(std::min<uint64_t>(segments, image.offsets.size())));
    for (uint64_t i = 0; i < segments && i < image.offsets.size(); ++i) {
        const uint64_t start = std::min(image.offsets[size_t(i)], fileSize);
        const uint64_t count = i < image.byteCounts.size() ? image.byteCounts[size_t(i)] : 0;
        out.push_back({start, count == 0 || count > fileSize - start ? fileSize : start + count});
    }
    return out;
}

// The bytes the segments cover, those that several of them share counted once.
uint64_t coveredBytes(std::vector<TiffSegment> segments)
{
    std::sort(segments.begin(), segments.end(), [](const TiffSegment& a, const TiffSegment& b) { return a.start < b.start; });
    uint64_t covered = 0;
    uint64_t reached = 0;
    for (const TiffSegment& segment : segments) {
        const uint64_t from = std::max(segment.start, reached);
        if (segment.end > from)
            covered += segment.end - from;
        reached = std::max(reached, segment.end);
    }
    return covered;
}

// The JPEG segments, each judged as libjpeg will read it; beside them the scan data they carry
// and whether any is arithmetic-coded. Segments that start together are read once, up to the
// farthest end among them, so that no byte is read once per segment.
struct TiffJpegData {
    bool outgrown = false;
    bool arithmetic = false;
    uint64_t scanDataBytes = 0;
};

TiffJpegData tiffJpegData(const TiffBytes& bytes, std::vector<TiffSegment> segments)
{
    std::sort(segments.begin(), segments.end(), [](const TiffSegment& a, const TiffSegment& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    TiffJpegData data;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0 && segments[i].start == segments[i - 1].start)
            continue;
        const uint8_t* stream = bytes.at(segments[i].start);
        const size_t length = size_t(segments[i].end - segments[i].start);
        const JpegStreamShape shape = readJpegShape(stream, length);
        if (outgrowsData(shape)) {
            data.outgrown = true;
            return data;
        }
        data.arithmetic = data.arithmetic || shape.arithmetic;
        data.scanDataBytes += shape.scanDataBytes;
    }
    return data;
}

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
    // Rows that are a JPEG or PNG stream of their own, as printers take them.
    constexpr uint32_t jpegRows = 4;
    constexpr uint32_t pngRows = 5;
    const std::optional<BmpHeader> header = BmpHeader::read(data, size);
    if (header && (header->compression == jpegRows || header->compression == pngRows)) {
        if (header->pixelOffset >= size)
            return true;
        const uint8_t* stream = data + header->pixelOffset;
        const size_t length = size - header->pixelOffset;
        if (header->compression == jpegRows)
            return length < 2 || stream[0] != 0xFF || stream[1] != 0xD8 || jpegWorkOutgrowsData(stream, length);
        return !hasPngSignature(stream, length) || pngChunkRunsPastEnd(stream, length) || pngImageDataMissing(stream, length);
    }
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

bool jpegWorkOutgrowsData(const uint8_t* data, size_t size)
{
    return outgrowsData(readJpegShape(data, size));
}

bool tiffDataMissing(const uint8_t* data, size_t size)
{
    if (!data || size < 8)
        return true;
    const TiffBytes bytes(data, size);
    const std::optional<TiffImage> read = readTiffImage(bytes);
    if (!read)
        return true;
    const TiffImage& image = *read;
    if (image.width == 0 || image.length == 0 || image.bitsPerSample == 0 || image.samplesPerPixel == 0)
        return true;
    // Segments of the picture and what each decodes to: rows of samples, every plane apart when
    // the planes are separate. YCbCr rows are counted at a sample a pixel, the least any of
    // its subsamplings holds.
    const uint64_t planes = image.separatePlanes ? image.samplesPerPixel : 1;
    const uint64_t samplesPerPixel = image.separatePlanes || image.photometric == 6 ? 1 : image.samplesPerPixel;
    uint64_t segments = 0;
    uint64_t segmentWidth = image.width;
    uint64_t segmentRows = 0;   // the rows of all the segments together, in one plane
    if (image.tiled) {
        if (image.tileWidth == 0 || image.tileLength == 0)
            return true;
        const uint64_t across = roundedUpQuotient(image.width, image.tileWidth);
        const uint64_t down = roundedUpQuotient(image.length, image.tileLength);
        segments = saturatingProduct(saturatingProduct(across, down), planes);
        // Each tile is coded whole, its parts past the picture's edges as well.
        segmentWidth = image.tileWidth;
        segmentRows = saturatingProduct(saturatingProduct(across, down), image.tileLength);
    } else {
        if (image.rowsPerStrip == 0)
            return true;
        segments = saturatingProduct(roundedUpQuotient(image.length, std::min(image.rowsPerStrip, image.length)), planes);
        segmentRows = image.length;
    }
    const std::vector<TiffSegment> placed = tiffSegments(image, segments, size);
    const uint64_t covered = coveredBytes(placed);
    const uint64_t rowBytes = roundedUpQuotient(saturatingProduct(saturatingProduct(segmentWidth, samplesPerPixel), image.bitsPerSample), 8);
    const uint64_t decodedBytes = saturatingProduct(saturatingProduct(rowBytes, segmentRows), planes);
    switch (image.compression) {
    case 1:   // none
        return decodedBytes > covered;
    case 32773: {   // PackBits: two bytes repeat one up to 128 times
        constexpr uint64_t mostPerByte = 64;
        return decodedBytes / mostPerByte > covered;
    }
    case 5:   // LZW
        return decodedBytes > uint64_t(largestLzwOutput(size_t(covered), tiffShortestCodeBits));
    case 8:
    case 32946:   // Deflate
        return decodedBytes > largestInflatedBytes(covered);
    case 2:
    case 3:
    case 4:
    case 32771: {   // CCITT fax codings: a row that repeats the row above takes a bit
        constexpr uint64_t rowsPerByte = 8;
        return saturatingProduct(segmentRows, planes) / rowsPerByte > covered;
    }
    case 7: {   // JPEG: every segment a JPEG stream of its own
        const TiffJpegData jpeg = tiffJpegData(bytes, placed);
        if (jpeg.outgrown)
            return true;
        const uint64_t blocks = saturatingProduct(saturatingProduct(roundedUpQuotient(segmentWidth, 8), roundedUpQuotient(segmentRows, 8)), planes);
        const uint64_t blocksPerByte = uint64_t(jpeg.arithmetic ? arithmeticBlocksPerByte : huffmanBlocksPerByte);
        return roundedUpQuotient(blocks, blocksPerByte) > std::min(jpeg.scanDataBytes, covered);
    }
    default:
        // Old-style JPEG, and codings the platform's decoders do not read (LZMA, Zstandard, WebP,
        // JBIG, LERC and the rest): their floors are not judged here, so they are not decoded.
        return true;
    }
}

bool gifFrameDataMissing(int64_t width, int64_t height, size_t bytesLeft)
{
    return width > 0 && height > 0 && width * height > largestLzwOutput(bytesLeft, gifShortestCodeBits);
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
