#pragma once
// Small files whose few bytes are legal yet make a decoder hold far more than the file: JPEGs whose
// arithmetic coding or progressive scans let a tiny file declare a huge frame, PNGs whose
// ancillary chunk claims gigabytes it does not carry, GIF screens and run-length BMPs whose
// pixels are mostly never written. Built by hand or by libjpeg, never committed.

#include "support/little_endian.h"
#include "tools/support/jpeg_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace oversizedpictures {

using Bytes = std::vector<uint8_t>;

inline void putBigWord(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

inline void putBigDword(Bytes& out, uint32_t value)
{
    putBigWord(out, value >> 16);
    putBigWord(out, value & 0xFFFF);
}

// Sets the height and width of the first frame header (any SOFn) to side x side.
inline void declareSide(Bytes& jpeg, uint32_t side)
{
    for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
        const uint8_t marker = jpeg[at + 1];
        if (jpeg[at] == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
            && marker != 0xCC) {
            for (size_t field : {at + 5, at + 7}) {
                jpeg[field] = uint8_t(side >> 8);
                jpeg[field + 1] = uint8_t(side);
            }
            return;
        }
    }
}

// libjpeg's encoding of a 16 x 16 grey-blue square without subsampling (arithmetic-coded when
// asked, progressive when asked), its frame then made to declare side x side: arithmetic coding codes the missing blocks
// from next to nothing, so the file stays a few hundred bytes.
inline Bytes encodedSquare(uint32_t side, int components, bool arithmetic, bool progressive)
{
    jpegreference::Coding coding;
    coding.arithmetic = arithmetic;
    coding.progressive = progressive;
    // Every component at full resolution, so each holds as many blocks as the frame has.
    coding.fullResolution = true;
    Bytes out = jpegreference::encode(16, 16, components, coding, [components](int, uint8_t* row) {
        for (int i = 0; i < 16 * components; ++i)
            row[i] = uint8_t(components == 1 ? 90 : (i % 3 == 2 ? 160 : 90));
    });
    declareSide(out, side);
    return out;
}

// A progressive Huffman JPEG of side x side whose luminance is sampled 4 x 4 and whose one scan
// codes only the blue-difference component's DC, one bit a block: the bytes hold that small
// component's blocks but not a sixteenth of the frame's.
inline Bytes smallComponentOnlyJpeg(uint32_t side)
{
    const size_t blocks = size_t((side / 4 + 7) / 8) * size_t((side / 4 + 7) / 8);
    Bytes out;
    // Room for the whole file at once: growing the two-byte start in steps makes gcc -O3 see the
    // copy into new storage as a read past the old.
    out.reserve(128 + (blocks + 7) / 8);
    out.insert(out.end(), {0xFF, 0xD8});
    out.insert(out.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});   // one table of 64 ones
    out.insert(out.end(), 64, 1);
    out.insert(out.end(), {0xFF, 0xC2, 0x00, 0x11, 0x08});
    putBigWord(out, side);
    putBigWord(out, side);
    out.insert(out.end(), {3, 1, 0x44, 0, 2, 0x11, 0, 3, 0x11, 0});
    // A DC table whose only code, '0', stands for a difference of 0.
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1});
    out.insert(out.end(), 15, 0);
    out.push_back(0);
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 2, 0x00, 0, 0, 0});
    out.insert(out.end(), (blocks + 7) / 8, 0);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The same JPEG with `zeros` zero bytes more at the end of its last scan's data. An arithmetic
// decoder reads the end of its data as zero bytes, so the picture stays the same, but now the data
// carry the bytes the coding's floor asks of the frame's blocks.
inline Bytes withScanDataPadded(Bytes jpeg, size_t zeros)
{
    jpeg.insert(jpeg.end() - 2, zeros, 0);
    return jpeg;
}

// A 64 x 64 picture with detail in every coefficient, coded in the first `scans` scans of
// jpegreference::everyCoefficientApart (at most 127 a component, 379 for three).
inline Bytes manyScanJpeg(size_t scans, int components, bool arithmetic)
{
    jpegreference::Coding coding;
    coding.arithmetic = arithmetic;
    coding.scanScript = jpegreference::everyCoefficientApart(components);
    coding.scanScript.resize(std::min(scans, coding.scanScript.size()));
    return jpegreference::encode(64, 64, components, coding, [components](int y, uint8_t* row) {
        for (int i = 0; i < 64 * components; ++i)
            row[i] = uint8_t(((i / components) * 7 + y * 13) ^ (i % components) * 50);
    });
}

// The JPEG with its last scan (its header and data) repeated `copies` times more before EOI:
// libjpeg warns of the bogus progression and decodes every copy again.
inline Bytes withLastScanRepeated(const Bytes& jpeg, size_t copies)
{
    size_t last = jpeg.size() - 2;
    while (last > 2 && !(jpeg[last] == 0xFF && jpeg[last + 1] == 0xDA))
        --last;
    const Bytes scan(jpeg.begin() + long(last), jpeg.end() - 2);
    Bytes out(jpeg.begin(), jpeg.end() - 2);
    for (size_t i = 0; i < copies; ++i)
        out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The JPEG with `inserted` (bytes that are no marker, or fill bytes) before each of its markers up
// to the first scan: libjpeg skips them, with a warning for the former, so the picture is the same.
inline Bytes withBytesBeforeMarkers(const Bytes& jpeg, const Bytes& inserted)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        out.insert(out.end(), inserted.begin(), inserted.end());
        if (jpeg[at + 1] == 0xDA)
            break;
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        out.insert(out.end(), jpeg.begin() + long(at), jpeg.begin() + long(at + 2 + length));
        at += 2 + length;
    }
    out.insert(out.end(), jpeg.begin() + long(at), jpeg.end());
    return out;
}

inline Bytes withStrayBytesBeforeMarkers(const Bytes& jpeg)
{
    return withBytesBeforeMarkers(jpeg, {0x00, 0x5A, 0x00});
}

// ---- Containers of coded streams --------------------------------------------------------------

// A little-endian TIFF of one image: the streams laid out once each after the header, every strip
// or tile pointing at the stream its index names, then the directory.
struct TiffLayout {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 8;
    uint16_t compression = 1;
    uint16_t photometric = 1;   // black is zero
    uint32_t rowsPerStrip = 0;   // strips of this many rows, when there are no tiles
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    std::vector<Bytes> streams;
    std::vector<size_t> segmentStreams;
    bool byteCounts = true;   // false: the directory leaves StripByteCounts out
};

inline Bytes tiffFile(const TiffLayout& layout)
{
    using littleendian::putDword;
    using littleendian::putWord;
    Bytes out{'I', 'I', 42, 0, 0, 0, 0, 0};
    std::vector<uint32_t> streamOffsets;
    for (const Bytes& stream : layout.streams) {
        streamOffsets.push_back(uint32_t(out.size()));
        out.insert(out.end(), stream.begin(), stream.end());
        if (out.size() % 2)
            out.push_back(0);
    }
    std::vector<uint32_t> offsets, counts;
    for (size_t stream : layout.segmentStreams) {
        offsets.push_back(streamOffsets[stream]);
        counts.push_back(uint32_t(layout.streams[stream].size()));
    }
    struct Field {
        uint16_t tag;
        uint16_t type;   // 3 SHORT, 4 LONG
        std::vector<uint32_t> values;
    };
    const bool tiled = layout.tileWidth != 0;
    std::vector<Field> fields = {
        {256, 4, {layout.width}},
        {257, 4, {layout.length}},
        {258, 3, std::vector<uint32_t>(layout.samplesPerPixel, layout.bitsPerSample)},
        {259, 3, {layout.compression}},
        {262, 3, {layout.photometric}},
        {uint16_t(tiled ? 324 : 273), 4, offsets},
        {277, 3, {layout.samplesPerPixel}},
        {284, 3, {1}},
    };
    if (layout.byteCounts)
        fields.push_back({uint16_t(tiled ? 325 : 279), 4, counts});
    if (tiled) {
        fields.push_back({322, 4, {layout.tileWidth}});
        fields.push_back({323, 4, {layout.tileLength}});
    } else {
        fields.push_back({278, 4, {layout.rowsPerStrip}});
    }
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
    littleendian::setDword(out, 4, uint32_t(out.size()));
    // The values too long for their entry follow the directory.
    uint32_t outsideAt = uint32_t(out.size() + 2 + 12 * fields.size() + 4);
    Bytes outside;
    putWord(out, uint32_t(fields.size()));
    for (const Field& field : fields) {
        putWord(out, field.tag);
        putWord(out, field.type);
        putDword(out, uint32_t(field.values.size()));
        Bytes values;
        for (uint32_t value : field.values)
            field.type == 3 ? putWord(values, value) : putDword(values, value);
        if (values.size() <= 4) {
            values.resize(4, 0);
            out.insert(out.end(), values.begin(), values.end());
        } else {
            putDword(out, outsideAt + uint32_t(outside.size()));
            outside.insert(outside.end(), values.begin(), values.end());
        }
    }
    putDword(out, 0);   // no further directory
    out.insert(out.end(), outside.begin(), outside.end());
    return out;
}

// A grey 8-bit TIFF of width x length in strips of rowsPerStrip rows, every strip pointing at the
// one stream given.
inline Bytes tiffWithOneStreamForEveryStrip(uint32_t width, uint32_t length, uint32_t rowsPerStrip,
                                            uint16_t compression, const Bytes& stream)
{
    TiffLayout layout;
    layout.width = width;
    layout.length = length;
    layout.compression = compression;
    layout.rowsPerStrip = rowsPerStrip;
    layout.streams = {stream};
    layout.segmentStreams.assign((length + rowsPerStrip - 1) / rowsPerStrip, 0);
    return tiffFile(layout);
}

// zlib's best compression of the bytes given: what a Deflate strip or tile holds.
inline Bytes deflated(const Bytes& bytes)
{
    Bytes out(compressBound(uLong(bytes.size())));
    uLongf length = uLongf(out.size());
    compress2(out.data(), &length, bytes.data(), uLong(bytes.size()), 9);
    out.resize(length);
    return out;
}

// A BMP whose rows are a coded stream of their own (compression 4 for JPEG, 5 for PNG), as
// printers take them, declaring the stream's picture size.
inline Bytes bmpWrapping(uint32_t compression, int32_t width, int32_t height, const Bytes& stream)
{
    using littleendian::putDword;
    using littleendian::putWord;
    Bytes out{'B', 'M'};
    putDword(out, uint32_t(54 + stream.size()));
    putDword(out, 0);
    putDword(out, 54);
    putDword(out, 40);
    putDword(out, uint32_t(width));
    putDword(out, uint32_t(height));
    putWord(out, 1);
    putWord(out, 0);   // the stream gives the depth
    putDword(out, compression);
    putDword(out, uint32_t(stream.size()));
    for (int i = 0; i < 4; ++i)
        putDword(out, 0);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// An icon file whose one entry is the BMP of bmpWrapping without its file header.
inline Bytes iconHoldingWrappedBmp(const Bytes& bmp)
{
    Bytes out{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    littleendian::putDword(out, uint32_t(bmp.size() - 14));
    littleendian::putDword(out, 22);
    out.insert(out.end(), bmp.begin() + 14, bmp.end());
    return out;
}

inline void putPngChunk(Bytes& out, const char* type, const Bytes& data, uint32_t claimedLength)
{
    putBigDword(out, claimedLength);
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    if (claimedLength == data.size())
        putBigDword(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A 1 x 1 RGBA PNG of 278 bytes whose header is followed by a chunk of the given type that claims
// claimedLength bytes and carries a few, so the file ends inside it; claimedLength 0 gives the chunk
// its true length and CRC, so only a compressed profile's own header claims 2 GiB.
inline Bytes pngWithClaimingChunk(const char* type, uint32_t claimedLength)
{
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBigDword(header, 1);
    putBigDword(header, 1);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putPngChunk(out, "IHDR", header, uint32_t(header.size()));
    const std::string name(type);
    Bytes data;
    if (name == "iCCP" || name == "zTXt") {
        data = {'k', 'e', 'y', 0, 0};
        // A deflated profile or text whose own header speaks of a profile of 2 GiB.
        Bytes inner(132, 0);
        inner[0] = 0x7F;
        Bytes deflated(compressBound(uLong(inner.size())));
        uLongf length = uLongf(deflated.size());
        compress(deflated.data(), &length, inner.data(), uLong(inner.size()));
        data.insert(data.end(), deflated.begin(), deflated.begin() + long(length));
    } else if (name == "iTXt") {
        data = {'k', 'e', 'y', 0, 0, 0, 0, 0};
    } else if (name == "eXIf") {
        data = {'M', 'M', 0, 42};
    } else {
        data = {'k', 'e', 'y', 0};
    }
    data.resize(278 - out.size() - 12, 'x');
    putPngChunk(out, type, data, claimedLength ? claimedLength : uint32_t(data.size()));
    return out;
}

struct PngHeader {
    uint32_t width;
    uint32_t height;
    uint8_t depth;
    uint8_t colorType;
    uint8_t interlace;
};

// A PNG whose image data are zlib's best compression of inflatedBytes zero bytes (rows of filter
// type 0 and zero samples), however many bytes its header declares; a paletted one carries a
// palette of two entries.
inline Bytes pngOfZeroRows(const PngHeader& header, size_t inflatedBytes)
{
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes fields;
    putBigDword(fields, header.width);
    putBigDword(fields, header.height);
    fields.insert(fields.end(), {header.depth, header.colorType, 0, 0, header.interlace});
    putPngChunk(out, "IHDR", fields, uint32_t(fields.size()));
    if (header.colorType == 3)
        putPngChunk(out, "PLTE", {10, 20, 30, 200, 210, 220}, 6);
    const Bytes rows(inflatedBytes, 0);
    Bytes deflated(compressBound(uLong(rows.size())));
    uLongf length = uLongf(deflated.size());
    compress2(deflated.data(), &length, rows.data(), uLong(rows.size()), 9);
    deflated.resize(length);
    putPngChunk(out, "IDAT", deflated, uint32_t(deflated.size()));
    putPngChunk(out, "IEND", {}, 0);
    return out;
}

// A 4-bit paletted, interlaced PNG of 127 bytes declaring 262150 x 241 (a canvas of 253 MB) with
// some 50 bytes of image data, which no deflate stream can make into 32 MB of rows.
inline Bytes pngWithTooLittleData()
{
    return pngOfZeroRows({262150, 241, 4, 3, 1}, 32768);
}

// An icon file whose one 16 x 16 entry is the PNG given.
inline Bytes iconHoldingPng(const Bytes& png)
{
    Bytes out{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(png.size() >> shift));
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(22u >> shift));
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

inline void putLittleWord(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void putLittleDword(Bytes& out, uint32_t value)
{
    putLittleWord(out, value & 0xFFFF);
    putLittleWord(out, value >> 16);
}

// A GIF of 35 bytes whose screen is width x height and whose one frame is a single pixel: the
// screen is the picture a decoder draws the frame on.
inline Bytes gifWithScreen(uint16_t width, uint16_t height)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    putLittleWord(out, width);
    putLittleWord(out, height);
    out.insert(out.end(), {0x80, 0, 0});            // a global table of two colours
    out.insert(out.end(), {0, 0, 0, 255, 255, 255});
    out.insert(out.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 0});
    // Minimum code size 2; the codes clear, 0, end of information, three bits each.
    out.insert(out.end(), {2, 2, 0x44, 0x01, 0, ';'});
    return out;
}

// An 8-bit run-length BMP of width x height whose runs end the picture at once: every pixel is
// skipped, and the file is 64 bytes.
inline Bytes runLengthBmpEndingAtOnce(uint32_t width, uint32_t height)
{
    constexpr uint32_t headers = 14 + 40 + 8;
    Bytes out{'B', 'M'};
    putLittleDword(out, headers + 2);
    putLittleDword(out, 0);
    putLittleDword(out, headers);
    putLittleDword(out, 40);
    putLittleDword(out, width);
    putLittleDword(out, height);
    putLittleWord(out, 1);
    putLittleWord(out, 8);
    putLittleDword(out, 1);   // BI_RLE8
    putLittleDword(out, 2);
    putLittleDword(out, 2835);
    putLittleDword(out, 2835);
    putLittleDword(out, 2);   // colours used
    putLittleDword(out, 0);
    out.insert(out.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    out.insert(out.end(), {0, 1});   // end of bitmap
    return out;
}

struct NamedFile {
    const char* name;
    Bytes bytes;
};

// A grey TIFF of side x side in one strip, the JPEG given.
inline Bytes tiffOfOneJpegStrip(uint32_t side, const Bytes& jpeg)
{
    TiffLayout layout;
    layout.width = layout.length = layout.rowsPerStrip = side;
    layout.compression = 7;
    layout.streams = {jpeg};
    layout.segmentStreams = {0};
    return tiffFile(layout);
}

// Files of each of these forms that no road may load: what they make a decoder hold does not fit
// under a pixel-memory cap of 1 GiB beside the picture, their bytes cannot carry what they claim,
// or their scans would repeat the decoder's work over every block hundreds of times.
inline std::vector<NamedFile> filesBeyondTheCap()
{
    const Bytes arithmeticGrey11000 = encodedSquare(11000, 1, true, false);
    const Bytes zeroRows(8 * 8000, 0);
    const Bytes zeroTile(256 * 256, 0);
    TiffLayout sharedTiles;
    sharedTiles.width = sharedTiles.length = 8192;
    sharedTiles.compression = 8;
    sharedTiles.tileWidth = sharedTiles.tileLength = 256;
    sharedTiles.streams = {deflated(zeroTile)};
    sharedTiles.segmentStreams.assign(32 * 32, 0);
    return {
        // 484 MB of picture from some 130 bytes, within the cap: the arithmetic floor refuses it
        {"arithmetic sequential grey JPEG 11000 x 11000", arithmeticGrey11000},
        {"arithmetic grey JPEG 11000 x 11000, stray bytes before its markers", withStrayBytesBeforeMarkers(arithmeticGrey11000)},
        {"progressive JPEG of 379 scans", manyScanJpeg(379, 3, false)},
        {"arithmetic progressive JPEG of 379 scans", manyScanJpeg(379, 3, true)},
        {"progressive grey JPEG of 101 scans", manyScanJpeg(101, 1, false)},
        {"progressive grey JPEG whose last scan repeats 300 times", withLastScanRepeated(manyScanJpeg(10, 1, false), 300)},
        {"progressive JPEG coding one small component, 8000 x 8000, stray bytes before its markers",
         withStrayBytesBeforeMarkers(smallComponentOnlyJpeg(8000))},
        {"TIFF whose one strip is an arithmetic JPEG declaring 11000 x 11000", tiffOfOneJpegStrip(11000, arithmeticGrey11000)},
        {"TIFF whose one JPEG strip has 127 scans", tiffOfOneJpegStrip(64, manyScanJpeg(127, 1, false))},
        {"TIFF whose 1000 strips all point at one Deflate stream", tiffWithOneStreamForEveryStrip(8000, 8000, 8, 8, deflated(zeroRows))},
        {"tiled TIFF whose 1024 tiles all point at one Deflate stream", tiffFile(sharedTiles)},
        {"TIFF whose LZW strip of 3 bytes declares 8000 x 8000", tiffWithOneStreamForEveryStrip(8000, 8000, 8000, 5, {0x80, 0x40, 0x40})},
        {"TIFF whose PackBits strip of 2 bytes declares 8000 x 8000", tiffWithOneStreamForEveryStrip(8000, 8000, 8000, 32773, {0x81, 0})},
        {"TIFF whose uncompressed strip of 100 bytes declares 8000 x 8000", tiffWithOneStreamForEveryStrip(8000, 8000, 8000, 1, Bytes(100, 7))},
        {"BMP whose rows are an arithmetic JPEG declaring 11000 x 11000", bmpWrapping(4, 11000, 11000, arithmeticGrey11000)},
        {"BMP whose rows are a PNG declaring 262150 x 241", bmpWrapping(5, 262150, 241, pngWithTooLittleData())},
        {"icon whose entry's rows are an arithmetic JPEG declaring 11000 x 11000",
         iconHoldingWrappedBmp(bmpWrapping(4, 11000, 11000, arithmeticGrey11000))},
        // 3 x 11000 x 11000 coefficients of two bytes (726 MB) beside the 484 MB picture
        {"arithmetic progressive JPEG 11000 x 11000", encodedSquare(11000, 3, true, true)},
        {"progressive JPEG coding one small component, 16000 x 16000", smallComponentOnlyJpeg(16000)},
        {"PNG with tEXt claiming 2 GiB", pngWithClaimingChunk("tEXt", 0x7FFFFFF0)},
        {"PNG with zTXt claiming 1 GiB", pngWithClaimingChunk("zTXt", 0x40000000)},
        {"PNG with iTXt claiming 2 GiB", pngWithClaimingChunk("iTXt", 0x7FFFFFF0)},
        {"PNG with iCCP claiming 1 GiB", pngWithClaimingChunk("iCCP", 0x40000000)},
        {"PNG with eXIf claiming 2 GiB", pngWithClaimingChunk("eXIf", 0x7FFFFFF0)},
        {"PNG whose deflated profile claims 2 GiB", pngWithClaimingChunk("iCCP", 0)},
        {"icon whose PNG entry has a tEXt claiming 2 GiB", iconHoldingPng(pngWithClaimingChunk("tEXt", 0x7FFFFFF0))},
        {"icon whose PNG entry has an iCCP claiming 1 GiB", iconHoldingPng(pngWithClaimingChunk("iCCP", 0x40000000))},
        {"PNG whose 50 bytes of data cannot fill 262150 x 241", pngWithTooLittleData()},
        {"icon whose PNG entry's data cannot fill 262150 x 241", iconHoldingPng(pngWithTooLittleData())},
    };
}

} // namespace oversizedpictures
