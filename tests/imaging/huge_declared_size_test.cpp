// Tiny files that declare huge images, loaded the way the tool loads a photo: each is refused
// without anything near the declared size allocated, as the image allocator's counters show.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/image_memory.h"
#include "tools/support/jpeg_reference.h"
#include "support/little_endian.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

using namespace winstub;
using littleendian::putDword;
using littleendian::putWord;

namespace {

// Builds tiny JPEG, BMP, GIF, TGA and PNG files whose headers declare 16384 x 16384 pixels and
// loads each from memory through c32bppDIB. Each file is built and wrapped before the allocator's
// peak is reset. That way, the counters read after the load reflect only what decoding that one
// file took. Both the single largest buffer and the growth of the peak must stay under 1 MiB.
constexpr uint32_t declaredSide = 16384;
// The row buffers a reader may take to look at a 16384-pixel row are far below the image.
constexpr uint64_t smallAllocation = uint64_t(1) << 20;

// Writes the high byte first, as PNG chunk lengths and fields need; putWord and putDword write the
// low byte first.
void putBigWord(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void putBigDword(Bytes& out, uint32_t value)
{
    putBigWord(out, value >> 16);
    putBigWord(out, value & 0xFFFF);
}

// A BMP header declaring 16384 x 16384 at the given depth, its colour table or masks, and a few
// bytes of rows where millions of bytes are due.
Bytes bmpFile(uint16_t bitCount, uint32_t compression, uint32_t colours, size_t rowBytes)
{
    // Bit-field images carry three 4-byte masks instead of a palette; paletted ones take 4 bytes
    // per colour, so 16 colours give 64 bytes and a pixel offset of 118.
    const uint32_t extra = compression == 3 ? 12 : colours * 4;
    const uint32_t pixelOffset = 54 + extra;
    Bytes out{'B', 'M'};
    // The declared file size counts only the bytes actually written, so the size field agrees with
    // the file while the rows fall millions of bytes short.
    putDword(out, uint32_t(pixelOffset + rowBytes));
    putDword(out, 0);
    putDword(out, pixelOffset);
    putDword(out, 40);
    putDword(out, declaredSide);
    putDword(out, declaredSide);
    putWord(out, 1);
    putWord(out, bitCount);
    putDword(out, compression);
    for (int field = 0; field < 4; ++field)
        putDword(out, 0);
    putDword(out, colours);
    putDword(out, 0);
    if (compression == 3) {
        const bool sixteen = bitCount == 16;
        // 16-bit images get 5-6-5 masks; 32-bit ones get 8 bits per channel.
        putDword(out, sixteen ? 0xF800 : 0xFF0000);
        putDword(out, sixteen ? 0x07E0 : 0x00FF00);
        putDword(out, sixteen ? 0x001F : 0x0000FF);
    } else {
        for (uint32_t i = 0; i < colours; ++i)
            putDword(out, i * 0x00404040u);
    }
    out.resize(out.size() + rowBytes, 0x5A);
    return out;
}

// A real JPEG of a small noisy picture whose frame header is then made to declare 16384 x 16384.
Bytes jpegFile(bool progressive)
{
    // The fixed seed makes every run encode the same noise, which gives the JPEG real coefficient
    // data to decode rather than a flat picture.
    uint32_t noise = 7;
    Bytes out = jpegreference::encode(32, 32, 3, 90, progressive, [&](int, uint8_t* row) {
        for (int i = 0; i < 32 * 3; ++i) {
            noise = noise * 1664525u + 1013904223u;
            row[i] = uint8_t(noise >> 24);
        }
    });
    // Starting at 2 skips the start-of-image marker. A frame marker's height sits 5 bytes after
    // the 0xFF and its width 7 bytes after, and requiring at + 9 < size keeps both writes in
    // bounds.
    for (size_t at = 2; at + 9 < out.size(); ++at) {
        if (out[at] == 0xFF && (out[at + 1] == 0xC0 || out[at + 1] == 0xC2)) {
            for (size_t field : {at + 5, at + 7}) {
                out[field] = uint8_t(declaredSide >> 8);
                out[field + 1] = uint8_t(declaredSide);
            }
            break;
        }
    }
    return out;
}

Bytes gifFile()
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    putWord(out, declaredSide);
    putWord(out, declaredSide);
    // Flag 0x80 with size bits 0 declares a two-entry global colour table, followed by its six
    // bytes.
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});   // two global colours
    out.push_back(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, declaredSide);
    putWord(out, declaredSide);
    out.push_back(0);
    // LZW minimum code size 2, one 2-byte sub-block, the block terminator, then the trailer.
    out.insert(out.end(), {2, 2, 0x4C, 0x01, 0, ';'});
    return out;
}

Bytes tgaFile()
{
    // Image type 2 is uncompressed true colour; the rest of the 12 bytes stay zero.
    Bytes out{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putWord(out, declaredSide);
    putWord(out, declaredSide);
    // 32 bits per pixel with 8 alpha bits; the 64 bytes that follow are only 16 pixels.
    out.push_back(32);
    out.push_back(8);
    out.resize(out.size() + 64, 0x33);
    return out;
}

void putPngChunk(Bytes& out, const char* type, const Bytes& data)
{
    putBigDword(out, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    // The CRC covers the type and the data but not the length, which is why they are gathered in
    // typed first.
    putBigDword(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

Bytes pngFile()
{
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBigDword(header, declaredSide);
    putBigDword(header, declaredSide);
    // Bit depth 8, colour type 6 (RGBA), then default compression and filter, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putPngChunk(out, "IHDR", header);
    // 64 zero bytes inflate to far less than the first row alone, which needs 16384 x 4 + 1 bytes.
    Bytes rows(64, 0);
    Bytes compressed(compressBound(uLong(rows.size())));
    uLongf length = uLongf(compressed.size());
    compress(compressed.data(), &length, rows.data(), uLong(rows.size()));
    compressed.resize(length);
    putPngChunk(out, "IDAT", compressed);
    putPngChunk(out, "IEND", {});
    return out;
}

struct TinyFile {
    const char* name;
    std::function<Bytes()> make;
};

TEST(HugeDeclaredSize, TinyFilesAreRefusedWithoutLargeAllocations)
{
    const TinyFile rows[] = {
        {"JPEG", [] { return jpegFile(false); }},
        {"progressive JPEG", [] { return jpegFile(true); }},
        {"BMP 24 bpp", [] { return bmpFile(24, 0, 0, 24); }},
        {"BMP 32 bpp, rows cut short", [] { return bmpFile(32, 0, 0, 24); }},
        {"BMP 32 bpp bit fields", [] { return bmpFile(32, 3, 0, 16); }},
        {"BMP 16 bpp 5-6-5", [] { return bmpFile(16, 3, 0, 16); }},
        {"BMP 8 bpp", [] { return bmpFile(8, 0, 2, 16); }},
        {"BMP 4 bpp", [] { return bmpFile(4, 0, 16, 24); }},
        {"BMP 1 bpp", [] { return bmpFile(1, 0, 2, 16); }},
        {"GIF", gifFile},
        {"TGA", tgaFile},
        {"PNG", pngFile},
    };
    for (const TinyFile& row : rows) {
        ByteArray bytes(row.make());
        c32bppDIB image;
        resetImageMemoryPeak();
        const uint64_t before = imageMemoryCounters().heldBytes;
        const bool loaded = image.LoadPicture_Stream(bytes);
        const ImageMemoryCounters counters = imageMemoryCounters();
        EXPECT_FALSE(loaded) << row.name << " (" << bytes.size() << " bytes)";
        // The largest-buffer check catches one big allocation even if it is freed before the load
        // returns; the peak check catches many smaller ones that add up.
        EXPECT_LT(counters.largestBuffer, smallAllocation) << row.name;
        EXPECT_LT(counters.peakBytes - before, smallAllocation) << row.name;
    }
}

} // namespace
