#pragma once
// Small files whose few bytes are legal yet make a decoder hold far more than the file: JPEGs whose
// arithmetic coding or progressive scans let a tiny file declare a huge frame, and PNGs whose
// ancillary chunk claims gigabytes it does not carry. Built by hand or by libjpeg, never committed.

#include "tools/support/jpeg_reference.h"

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

struct NamedFile {
    const char* name;
    Bytes bytes;
};

// Files of each of these forms that no road may load: what they make a decoder hold does not fit
// under a pixel-memory cap of 1 GiB beside the picture, or their bytes cannot carry what they claim.
inline std::vector<NamedFile> filesBeyondTheCap()
{
    return {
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
