// The TGA reader on files the tests build: every type, origin and encoding against pixels worked
// out from the picture the file was made of, the format's exact values, the alpha rules, and
// hostile files.

#include "imaging/readers/cTGAparser.h"
#include "imaging/readers/TgaFixture.h"

#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "support/fuzz_seeds.h"
#include "support/pixel_compare.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <random>

using namespace tgafixture;

namespace {

// Host pixel (x, y from the top) as B, G, R, A.
std::array<int, 4> at(const c32bppDIB& host, int x, int y)
{
    // The host keeps rows bottom-up with four bytes per pixel and no padding, so row y from the
    // top is stored at Height() - 1 - y; for a 5 x 4 host, (2, 0) starts at byte (3 * 5 + 2) * 4 =
    // 68.
    const uint8_t* p = host.BitsPointer() + (size_t(host.Height() - 1 - y) * size_t(host.Width()) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A negative length means everything from offset to the end of the array.
bool load(const std::vector<uint8_t>& bytes, c32bppDIB& host, int32_t offset = 0, int32_t length = -1)
{
    cTGAparser parser;
    return parser.LoadStream(bytes, host, offset, length < 0 ? int32_t(bytes.size()) - offset : length);
}

// A picture of horizontal runs, straight B, G, R, A, top row first. Pixel (0, 0) is a coloured
// transparent pixel, so a picture with alpha is unmistakably straight.
std::vector<uint8_t> picture(int width, int height, uint32_t seed)
{
    // The same seed always gives the same picture. Runs of 1 to 6 equal pixels give run-length
    // packets something to join; a quarter of runs get alpha 0, a quarter 255 and the rest a
    // random alpha.
    std::mt19937 random(seed);
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int run = 1 + int(random() % 6);
            const uint32_t pick = random() % 4;
            const std::array<uint8_t, 4> pixel = {uint8_t(random()), uint8_t(random()), uint8_t(random()),
                                                  uint8_t(pick == 0 ? 0 : pick == 1 ? 255 : random())};
            for (int i = 0; i < run && x < width; ++i, ++x)
                std::memcpy(out.data() + (size_t(y) * size_t(width) + size_t(x)) * 4, pixel.data(), 4);
        }
    }
    out[0] = 200;
    out[3] = 0;
    return out;
}

// The host form of straight pixels given top row first: premultiplied with truncation.
std::vector<uint8_t> premultipliedBottomUp(const std::vector<uint8_t>& bgra, int width, int height)
{
    // Starting from zeros matters: a pixel with alpha 0 is skipped and so stays all zero, colour
    // included.
    std::vector<uint8_t> out(bgra.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = bgra.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            uint8_t* d = out.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
            const int a = s[3];
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(s[c] * a / 255);
            d[3] = uint8_t(a);
        }
    return out;
}

// The four ways a picture is stored: true colour without and with alpha, grey, and indexes into a
// 24-bit map.
enum class Kind { rgb24, rgba32, grey8, mapped24 };

// What one stored form of a picture should give: the spec for tgaFile, the host bytes expected
// (bottom-up, premultiplied) and whether the host should report alpha.
struct Variant {
    TgaSpec spec;
    std::vector<uint8_t> expected;
    bool alpha;
};

// One picture stored as kind, with the expected host pixels derived from the picture.
Variant makeVariant(Kind kind, int width, int height, uint32_t seed, bool runLength, uint8_t descriptor)
{
    const std::vector<uint8_t> source = picture(width, height, seed);
    Variant v;
    v.spec.width = width;
    v.spec.height = height;
    v.spec.descriptor = descriptor;
    v.spec.id = "snip";
    // The straight pixels the reader should show for this kind, before premultiplying and
    // flipping.
    std::vector<uint8_t> shown(source.size());
    // A different seed from the picture's, so the palette is not the same byte stream as the
    // pixels.
    std::mt19937 random(seed + 1);
    std::vector<uint8_t> palette(256 * 3);
    for (auto& b : palette)
        b = uint8_t(random());
    for (size_t k = 0; k < source.size() / 4; ++k) {
        const uint8_t* s = source.data() + k * 4;
        uint8_t* d = shown.data() + k * 4;
        switch (kind) {
        case Kind::rgb24:
            v.spec.pixels.insert(v.spec.pixels.end(), s, s + 3);
            std::memcpy(d, s, 3);
            d[3] = 255;
            break;
        case Kind::rgba32:
            v.spec.pixels.insert(v.spec.pixels.end(), s, s + 4);
            std::memcpy(d, s, 4);
            break;
        // Grey stores only the picture's blue byte and shows it on all three channels, opaque.
        case Kind::grey8:
            v.spec.pixels.push_back(s[0]);
            d[0] = d[1] = d[2] = s[0];
            d[3] = 255;
            break;
        // The blue byte becomes the map index; the expected colour is that entry of the random
        // palette, opaque.
        case Kind::mapped24:
            v.spec.pixels.push_back(s[0]);
            std::memcpy(d, palette.data() + size_t(s[0]) * 3, 3);
            d[3] = 255;
            break;
        }
    }
    // Types 1, 2 and 3 are mapped, true colour and grey; adding 8 below turns them into their
    // run-length forms 9, 10 and 11.
    switch (kind) {
    case Kind::rgb24: v.spec.imageType = 2; v.spec.depth = 24; break;
    case Kind::rgba32: v.spec.imageType = 2; v.spec.depth = 32; break;
    case Kind::grey8: v.spec.imageType = 3; v.spec.depth = 8; break;
    case Kind::mapped24:
        v.spec.imageType = 1;
        v.spec.depth = 8;
        v.spec.mapType = 1;
        v.spec.entrySize = 24;
        v.spec.map = palette;
        break;
    }
    // A true-colour file may carry a map the reader skips.
    if (kind == Kind::rgb24) {
        // Six bytes of 16-bit entries (three entries); the expected pixels leave them out, so the
        // reader must skip them and not apply them.
        v.spec.mapType = 1;
        v.spec.entrySize = 16;
        v.spec.map = {1, 2, 3, 4, 5, 6};
    }
    if (runLength)
        v.spec.imageType += 8;
    v.expected = premultipliedBottomUp(shown, width, height);
    v.alpha = kind == Kind::rgba32;
    return v;
}

// A 16-bit word of 5-bit fields.
std::vector<uint8_t> word16(int blue, int green, int red, bool topBit)
{
    // Blue in bits 0-4, green in 5-9, red in 10-14, the attribute bit at 15, stored low byte
    // first; word16(31, 16, 1, false) is 0x061F, bytes {0x1F, 0x06}.
    const uint32_t w = uint32_t(blue) | uint32_t(green) << 5 | uint32_t(red) << 10 | (topBit ? 0x8000u : 0u);
    return {uint8_t(w), uint8_t(w >> 8)};
}

} // namespace

TEST(TgaReader, EveryTypeOriginAndEncodingGivesThePicture)
{
    // 0x20 and 0x10 are the top and right origin bits and 0x30 both; 0xE0 also sets the two
    // highest bits on top of the top-origin bit. Each must give the same picture.
    const uint8_t descriptors[] = {0x00, 0x20, 0x10, 0x30, 0xE0};
    for (Kind kind : {Kind::rgb24, Kind::rgba32, Kind::grey8, Kind::mapped24})
        for (bool runLength : {false, true})
            for (uint8_t descriptor : descriptors)
                for (const auto& size : {std::array<int, 2>{130, 3}, std::array<int, 2>{5, 4}}) {
                    const Variant v = makeVariant(kind, size[0], size[1], 7, runLength, descriptor);
                    const std::vector<uint8_t> file = tgaFile(v.spec);
                    const std::string name = "type " + std::to_string(v.spec.imageType) + " depth " +
                                             std::to_string(v.spec.depth) + " descriptor " +
                                             std::to_string(descriptor) + " " + std::to_string(size[0]) + "x" +
                                             std::to_string(size[1]);
                    // Filler of 0x77 in front of and after the file checks that only the given
                    // offset and length are read.
                    for (int32_t offset : {0, 100}) {
                        std::vector<uint8_t> bytes(size_t(offset), 0x77);
                        bytes.insert(bytes.end(), file.begin(), file.end());
                        bytes.resize(bytes.size() + 20, 0x77);
                        c32bppDIB host;
                        ASSERT_TRUE(load(bytes, host, offset, int32_t(file.size()))) << name << " at " << offset;
                        EXPECT_EQ(host.ImageType(), 128) << name;
                        EXPECT_EQ(host.Alpha(), v.alpha) << name;
                        EXPECT_TRUE(pixelcompare::samePixels(v.expected, picturebytes::hostPixels(host), host.Width())) << name << " at " << offset;
                    }
                }
}

TEST(TgaReader, FiveBitValues)
{
    // v * 8 + (v mod 8): 1 gives 9 and 16 gives 128, where v << 3 | v >> 2 gives 8 and 132.
    struct Row {
        int value, expected;
    };
    const Row rows[] = {{0, 0}, {1, 9}, {7, 63}, {8, 64}, {16, 128}, {30, 246}, {31, 255}};
    // Depths 15 and 16 share one word layout; the attribute bit stays clear, so every pixel is
    // opaque.
    for (int depth : {15, 16}) {
        TgaSpec spec;
        spec.depth = depth;
        spec.width = int(std::size(rows));
        for (const Row& row : rows) {
            const auto w = word16(row.value, row.value, row.value, false);
            spec.pixels.insert(spec.pixels.end(), w.begin(), w.end());
        }
        c32bppDIB host;
        ASSERT_TRUE(load(tgaFile(spec), host)) << depth;
        for (size_t i = 0; i < std::size(rows); ++i) {
            const int e = rows[i].expected;
            EXPECT_EQ(at(host, int(i), 0), (std::array<int, 4>{e, e, e, 255})) << "value " << rows[i].value;
        }
        EXPECT_FALSE(host.Alpha());
    }
}

TEST(TgaReader, SixteenBitAttributeBit)
{
    // Pixels: top bit clear, then set.
    struct Row {
        const char* name;
        uint8_t descriptor;
        bool footer;
        bool lowerCase;
        int extension;
        bool transparentSecond;
    };
    // Descriptor 0x01 declares one attribute bit and extension -1 means no extension area; the
    // second pixel is transparent only where the rows mark it, by declaring the bit without an
    // extension type of 2.
    const Row rows[] = {
        {"attribute bit, no footer", 0x01, false, false, -1, true},
        {"no attribute bits", 0x00, false, false, -1, false},
        {"footer without extension", 0x01, true, false, -1, true},
        {"extension: no alpha", 0x01, true, false, 2, false},
        {"extension: useful alpha", 0x01, true, false, 3, true},
        {"lower-case footer, extension: no alpha", 0x01, true, true, 2, false},
    };
    for (bool runLength : {false, true})
        for (const Row& row : rows) {
            TgaSpec spec;
            spec.imageType = runLength ? 10 : 2;
            spec.depth = 16;
            spec.width = 2;
            spec.descriptor = row.descriptor;
            spec.footer = row.footer;
            spec.lowerCaseSignature = row.lowerCase;
            spec.extensionAttributes = row.extension;
            for (bool top : {false, true}) {
                // The fields 31, 16 and 1 widen by the five-bit rule to blue 255, green 128 and
                // red 9, which both expectations use.
                const auto w = word16(31, 16, 1, top);
                spec.pixels.insert(spec.pixels.end(), w.begin(), w.end());
            }
            c32bppDIB host;
            ASSERT_TRUE(load(tgaFile(spec), host)) << row.name;
            EXPECT_EQ(at(host, 0, 0), (std::array<int, 4>{255, 128, 9, 255})) << row.name;
            // A transparent pixel is all zero because the host stores premultiplied colours.
            EXPECT_EQ(at(host, 1, 0), row.transparentSecond ? (std::array<int, 4>{0, 0, 0, 0})
                                                            : (std::array<int, 4>{255, 128, 9, 255}))
                << row.name;
            EXPECT_EQ(host.Alpha(), row.transparentSecond) << row.name;
        }
}

TEST(TgaReader, ThirtyTwoBitAlpha)
{
    struct Row {
        std::array<uint8_t, 8> stored;   // two pixels B, G, R, A
        std::array<int, 8> expected;
        bool alpha;
    };
    // Row one: 200, 100 and 50 at alpha 128 truncate to 100, 50 and 25.
    const Row rows[] = {
        // Straight alpha is premultiplied with truncation.
        {{200, 100, 50, 128, 10, 20, 30, 255}, {100, 50, 25, 128, 10, 20, 30, 255}, true},
        // All alpha 0: opaque, colours kept, whatever the attribute bits say.
        {{200, 100, 50, 0, 10, 20, 30, 0}, {200, 100, 50, 255, 10, 20, 30, 255}, false},
        // Already premultiplied: kept.
        {{64, 32, 16, 128, 0, 0, 0, 0}, {64, 32, 16, 128, 0, 0, 0, 0}, true},
    };
    for (const Row& row : rows) {
        TgaSpec spec;
        spec.depth = 32;
        spec.width = 2;
        spec.pixels.assign(row.stored.begin(), row.stored.end());
        c32bppDIB host;
        ASSERT_TRUE(load(tgaFile(spec), host));
        const auto a = at(host, 0, 0), b = at(host, 1, 0);
        EXPECT_EQ((std::array<int, 8>{a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]}), row.expected);
        EXPECT_EQ(host.Alpha(), row.alpha);
    }
}

TEST(TgaReader, GreyWithAlpha)
{
    // 16-bit grey pixels are grey and alpha, straight.
    for (int type : {3, 11}) {
        TgaSpec spec;
        spec.imageType = type;
        spec.depth = 16;
        spec.width = 2;
        // Grey 200 at alpha 128 premultiplies to 100; grey 50 at alpha 255 stays 50.
        spec.pixels = {200, 128, 50, 255};
        c32bppDIB host;
        ASSERT_TRUE(load(tgaFile(spec), host)) << type;
        EXPECT_EQ(at(host, 0, 0), (std::array<int, 4>{100, 100, 100, 128})) << type;
        EXPECT_EQ(at(host, 1, 0), (std::array<int, 4>{50, 50, 50, 255})) << type;
        EXPECT_TRUE(host.Alpha()) << type;
        EXPECT_EQ(host.ImageType(), 128);
    }
}

TEST(TgaReader, ColourMaps)
{
    // Stored entries start at the first index, an index without a stored entry shows black, and
    // an entry stored past index 255 is never reached (nor refused).
    std::vector<uint8_t> sixteenEntries;
    for (int i = 0; i < 16; ++i)
        sixteenEntries.insert(sixteenEntries.end(), {uint8_t(i), uint8_t(100 + i), uint8_t(200 + i)});
    struct MapRow {
        const char* name;
        int imageType;
        int firstIndex;
        std::vector<uint8_t> map;   // 24-bit entries
        std::vector<uint8_t> pixels;
        std::vector<std::array<int, 4>> expected;
    };
    // With first index 16, pixels 16 and 31 get entries 0 and 15 while 3 has no entry. With first
    // index 254, the three entries cover 254, 255 and 256, and the pixels use only the first two.
    const MapRow mapRows[] = {
        {"first index 16", 1, 16, sixteenEntries, {16, 31, 3},
         {{0, 100, 200, 255}, {15, 115, 215, 255}, {0, 0, 0, 255}}},
        {"entry past 255, run-length", 9, 254, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {254, 255},
         {{1, 2, 3, 255}, {4, 5, 6, 255}}},
    };
    for (const MapRow& row : mapRows) {
        TgaSpec spec;
        spec.imageType = row.imageType;
        spec.depth = 8;
        spec.mapType = 1;
        spec.firstIndex = row.firstIndex;
        spec.entrySize = 24;
        spec.map = row.map;
        spec.width = int(row.pixels.size());
        spec.pixels = row.pixels;
        c32bppDIB host;
        ASSERT_TRUE(load(tgaFile(spec), host)) << row.name;
        for (size_t x = 0; x < row.expected.size(); ++x)
            EXPECT_EQ(at(host, int(x), 0), row.expected[x]) << row.name << ", x " << x;
    }
    // 32- and 16-bit entries carry alpha unless the extension area says it means nothing.
    struct Row {
        int entrySize;
        int extension;
        bool transparent;
    };
    // Each row gives the entry size, the extension's attribute type (-1 for no footer) and whether
    // index 1 should be transparent; 15-bit entries never are.
    for (const Row& row : {Row{32, -1, true}, Row{32, 3, true}, Row{32, 2, false}, Row{16, -1, true},
                           Row{16, 2, false}, Row{15, -1, false}}) {
        TgaSpec spec;
        spec.imageType = 1;
        spec.depth = 8;
        spec.mapType = 1;
        spec.entrySize = row.entrySize;
        if (row.entrySize == 32) {
            spec.map = {10, 20, 30, 255, 40, 50, 60, 0};
        } else {
            // Only the second 16-bit entry has the attribute bit set, so only index 1 can be
            // transparent.
            const auto opaque = word16(1, 2, 3, false), clear = word16(4, 5, 6, true);
            spec.map = {opaque[0], opaque[1], clear[0], clear[1]};
        }
        spec.width = 2;
        spec.pixels = {0, 1};
        spec.footer = row.extension >= 0;
        spec.extensionAttributes = row.extension;
        c32bppDIB host;
        const std::string name = std::to_string(row.entrySize) + " bits, extension " + std::to_string(row.extension);
        ASSERT_TRUE(load(tgaFile(spec), host)) << name;
        EXPECT_EQ(host.Alpha(), row.transparent) << name;
        EXPECT_EQ(at(host, 1, 0)[3], row.transparent ? 0 : 255) << name;
        EXPECT_EQ(at(host, 0, 0)[3], 255) << name;
    }
}

TEST(TgaReader, Refusals)
{
    // A 4 x 2 true-colour run-length file of equal pixels: each row is one packet of a header byte
    // and a 3-byte pixel, 8 bytes after the 18-byte header, as the assert confirms.
    TgaSpec rle;
    rle.imageType = 10;
    rle.width = 4;
    rle.height = 2;
    rle.pixels.assign(4 * 2 * 3, 9);
    const std::vector<uint8_t> good = tgaFile(rle);   // one run packet per row
    ASSERT_EQ(good.size(), 18u + 4 * 2);
    // Offset of the first packet header, right after the 18-byte header; this file has no id and
    // no map.
    const size_t data = 18;

    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Row> rows;
    const auto changed = [&](const char* name, size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        rows.push_back({name, b});
    };
    // 0x84 is a run packet and 0x04 a raw packet, each of five pixels, one more than the row of 4.
    changed("run crossing the row end", data, 0x84);
    changed("raw packet crossing the row end", data, 0x04);
    // Header bytes patched: 2 is the image type, 12 the low byte of the width (the high byte is
    // already 0) and 16 the depth.
    changed("image type 0", 2, 0);
    changed("image type 32", 2, 32);
    changed("image type 33", 2, 33);
    changed("width 0", 12, 0);
    changed("depth 12", 16, 12);
    {
        // 65535 x 65535 uncompressed: the bytes it needs, counted in 64 bits, are not there.
        std::vector<uint8_t> b = good;
        // Width and height both 0xFFFF at bytes 12-15; the raw data needs 65535 * 65535 * 3 =
        // 12,884,508,675 bytes, more than 32 bits can count.
        b[2] = 2;
        b[12] = b[13] = b[14] = b[15] = 0xFF;
        rows.push_back({"65535 x 65535 raw", b});
    }
    {
        // Two run packets per row.
        TgaSpec two = rle;
        // Each row is pixels 1, 1, 2, 2: two run packets of 4 bytes. The cuts below drop the last
        // pixel byte, leave the last packet's header as the final byte, or shorten the
        // one-packet-per-row file by a byte.
        two.pixels = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
        const std::vector<uint8_t> b = tgaFile(two);
        rows.push_back({"cut inside the last run pixel", std::vector<uint8_t>(b.begin(), b.end() - 1)});
        rows.push_back({"run header as the last byte", std::vector<uint8_t>(b.begin(), b.end() - 3)});
        rows.push_back({"less than a packet per row", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    }
    {
        TgaSpec raw;
        raw.width = 4;
        raw.height = 2;
        raw.pixels.assign(4 * 2 * 3, 9);
        std::vector<uint8_t> b = tgaFile(raw);
        b.pop_back();
        rows.push_back({"raw data one byte short", b});
    }
    {
        TgaSpec mapped;
        mapped.imageType = 1;
        mapped.depth = 8;
        mapped.mapType = 1;
        mapped.entrySize = 24;
        // A 1 x 1 mapped file with a single 24-bit entry. The rows below patch byte 16 (depth), 1
        // (map type), 5 (map length, low byte) and 7 (entry size).
        mapped.map = {1, 2, 3};
        mapped.pixels = {0};
        std::vector<uint8_t> b = tgaFile(mapped);
        c32bppDIB accepted;
        EXPECT_TRUE(load(b, accepted));   // the rows below each break one field of this file
        rows.push_back({"mapped pixels of 16 bits", [&] { auto c = b; c[16] = 16; return c; }()});
        rows.push_back({"mapped without a map", [&] { auto c = b; c[1] = 0; return c; }()});
        rows.push_back({"map length 0", [&] { auto c = b; c[5] = 0; return c; }()});
        rows.push_back({"map entries of 12 bits", [&] { auto c = b; c[7] = 12; return c; }()});
    }
    rows.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 18)});

    for (const Row& row : rows) {
        c32bppDIB host;
        EXPECT_FALSE(load(row.bytes, host)) << row.name;
        // A refused file must leave the host without a bitmap.
        EXPECT_EQ(host.Handle(), 0u) << row.name;
    }

    // Ranges outside the array.
    c32bppDIB host;
    // A negative offset, a length one past the end, and an offset past the end.
    EXPECT_FALSE(load(good, host, -1, 10));
    EXPECT_FALSE(load(good, host, 0, int32_t(good.size()) + 1));
    EXPECT_FALSE(load(good, host, int32_t(good.size()) + 1, 0));
}

TEST(TgaReader, SizeChecksBeforeAllocating)
{
    // A 8192 x 8192 run-length file with two data bytes would need 2 GiB-class pixel memory and
    // at least 8192 * 64 * 4 bytes of packets: refused before the host is touched.
    TgaSpec spec;
    spec.imageType = 10;
    spec.width = 1;
    spec.height = 1;
    spec.pixels = {1, 2, 3};
    std::vector<uint8_t> bytes = tgaFile(spec);
    // Width and height become 0x2000 (8192), and the resize keeps only the header and two data
    // bytes.
    bytes[12] = bytes[14] = 0x00;
    bytes[13] = bytes[15] = 0x20;   // 8192
    bytes.resize(20);
    c32bppDIB host;
    // The host already has a bitmap, so an unchanged handle shows the refusal came before any
    // re-allocation.
    ASSERT_TRUE(host.InitializeDIB(2, 2));
    const winstub::HBITMAP before = host.Handle();
    EXPECT_FALSE(load(bytes, host));
    EXPECT_EQ(host.Handle(), before);   // never re-created

    // Just enough packets for the least input, but above a lowered cap.
    TgaSpec big;
    big.imageType = 11;
    big.depth = 8;
    big.width = 256;
    big.height = 256;
    big.pixels.assign(256 * 256, 5);
    // 256 x 256 grey run-length needs two 2-byte packets per row, so the file is complete; only
    // the cap, one byte below 256 * 256 * 4, refuses it inside the profile's scope.
    const std::vector<uint8_t> file = tgaFile(big);   // two run packets per row
    {
        winstub::ScopedProfile profile;
        profile->pixelMemoryCap = 256 * 256 * 4 - 1;
        c32bppDIB capped;
        EXPECT_FALSE(load(file, capped));
        EXPECT_EQ(capped.Handle(), 0u);
    }
    c32bppDIB uncapped;
    EXPECT_TRUE(load(file, uncapped));
}

// The fuzz target's seeds (written with --write-seeds, see support/fuzz_seeds.h).
const fuzzseeds::Registration tgaSeeds([] {
    struct Seed {
        const char* name;
        std::vector<uint8_t> file;
    };
    // Descriptor 0x28 is the top-origin bit plus 8 attribute bits, and 0x10 the right-origin bit.
    std::vector<Seed> seeds = {
        {"rgb24", tgaFile(makeVariant(Kind::rgb24, 6, 3, 1, false, 0x00).spec)},
        {"rgba32_rle_top", tgaFile(makeVariant(Kind::rgba32, 7, 3, 2, true, 0x28).spec)},
        {"grey8_rle_right", tgaFile(makeVariant(Kind::grey8, 5, 4, 3, true, 0x10).spec)},
        {"mapped_rle", tgaFile(makeVariant(Kind::mapped24, 6, 2, 4, true, 0x20).spec)},
    };
    TgaSpec sixteen;
    sixteen.imageType = 10;
    sixteen.depth = 16;
    sixteen.width = 3;
    sixteen.descriptor = 0x01;
    // Low byte first, the first two pixels are 0x8001 with the attribute bit set and the third
    // 0x0007 without it; descriptor 0x01 and extension type 3 make that bit count as alpha.
    sixteen.pixels = {1, 0x80, 1, 0x80, 7, 0};
    sixteen.footer = true;
    sixteen.extensionAttributes = 3;
    seeds.push_back({"rgb16_extension", tgaFile(sixteen)});
    // Every TGA seed goes to the one "tga_fuzz" target under its own name.
    std::vector<fuzzseeds::Seed> written;
    for (const Seed& seed : seeds)
        written.push_back({"tga_fuzz", seed.name, seed.file});
    return written;
});
