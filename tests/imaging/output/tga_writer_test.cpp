/*
 * Checks the TGA writer byte for byte. Small images are saved into a memory buffer through
 * saveTga, then compared with files built by hand from headerBytes, the pixel bytes and
 * footerBytes, joined by concat. The table test covers raw and run-length true colour, grey and
 * colour-mapped output. The alpha test checks premultiplied and straight 32-bit pixels, and the
 * extension area written with premultiplied output. The last test checks that a file path gets the
 * same bytes as the buffer, and that an empty or null image is refused.
 */
#include "OutputFixtures.h"

#include "imaging/c32bppDIB.h"
#include "imaging/readers/cTGAparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

using namespace outputfixture;

namespace {

using Bytes = std::vector<uint8_t>;

// The header fields these tests vary. The defaults describe an uncompressed 24-bit true-colour
// (type 2) 1 x 1 image with no colour map, so each expected header names only what differs from
// them.
struct Header {
    uint8_t colorMapType = 0;
    uint8_t imageType = 2;
    uint16_t mapLength = 0;
    uint8_t mapEntrySize = 0;
    uint16_t width = 1, height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
};

// Places each field at its TGA offset, with 16-bit values low byte first; the ID length (byte 0),
// map origin and image origin stay 0. For example, width 257 gives bytes 12 and 13 of 1 and 1.
Bytes headerBytes(const Header& h)
{
    Bytes b(18, 0);
    b[1] = h.colorMapType;
    b[2] = h.imageType;
    b[5] = uint8_t(h.mapLength);
    b[6] = uint8_t(h.mapLength >> 8);
    b[7] = h.mapEntrySize;
    b[12] = uint8_t(h.width);
    b[13] = uint8_t(h.width >> 8);
    b[14] = uint8_t(h.height);
    b[15] = uint8_t(h.height >> 8);
    b[16] = h.depth;
    b[17] = h.descriptor;
    return b;
}

// The 26-byte TGA footer: the extension area offset (0 when there is none), a zero developer
// directory offset, the 17-character signature and its closing 0.
Bytes footerBytes(uint32_t extensionOffset)
{
    Bytes b = {uint8_t(extensionOffset), uint8_t(extensionOffset >> 8), uint8_t(extensionOffset >> 16),
               uint8_t(extensionOffset >> 24), 0, 0, 0, 0};
    for (const char c : std::string("TRUEVISION-XFILE."))
        b.push_back(uint8_t(c));
    b.push_back(0);
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// An empty path asks SaveAsTGA for the buffer only. EXPECT_TRUE records a refusal without stopping
// the test, which then goes on to compare whatever the buffer holds.
Bytes saveTga(c32bppDIB& image, bool premultiplied, bool compress, bool reduce)
{
    cTGAparser writer;
    Bytes out;
    EXPECT_TRUE(writer.SaveAsTGA(std::string(), out, &image, premultiplied, compress, reduce));
    return out;
}

} // namespace

TEST(TgaWriter, ExactFilesForSmallImages)
{
    // Opaque colours are written as 0xAARRGGBB; a TGA stores each as blue, green, red, so a
    // becomes 0x30, 0x20, 0x10.
    const uint32_t a = 0xFF102030, b = 0xFF405060, c = 0xFF708090;
    std::vector<uint32_t> run200(200, a);
    std::vector<uint32_t> colours257;
    // Colour k has blue k & 0xFF and green k >> 8, so k 256 is blue 0, green 1. That makes 257
    // distinct colours, one more than an 8-bit colour map can index.
    for (uint32_t k = 0; k < 257; ++k)
        colours257.push_back(0xFF000000u | k);
    Bytes raw257;
    for (uint32_t k = 0; k < 257; ++k)
        raw257.insert(raw257.end(), {uint8_t(k), uint8_t(k >> 8), 0});

    // 130 different pixels, then 70 equal ones: a full raw packet, a raw packet of the two
    // pixels before the run, and the run.
    std::vector<uint32_t> rawThenRun;
    // 127 heads the first raw packet: a packet header holds the pixel count less one, and bit 7
    // marks a run.
    Bytes rawThenRunPackets = {127};
    for (uint32_t k = 0; k < 200; ++k) {
        const uint32_t value = k < 130 ? 0xFF000000u | (k + 1) << 8 : 0xFF0000FFu;
        rawThenRun.push_back(value);
        // The header of the raw packet for pixels 128 and 129 goes in before their bytes, so the
        // first packet holds exactly pixels 0 to 127.
        if (k == 128)
            rawThenRunPackets.push_back(1);
        if (k < 130)
            rawThenRunPackets.insert(rawThenRunPackets.end(), {0, uint8_t(k + 1), 0});
    }
    // A run of 70 blue pixels: 0x80 + 69.
    rawThenRunPackets.insert(rawThenRunPackets.end(), {128 + 69, 0xFF, 0, 0});

    struct Row {
        const char* name;
        int32_t width, height;
        std::vector<uint32_t> pixels;
        bool compress, reduce;
        Bytes expected;
    };
    // Run-length output (type 10) is kept only when it is shorter. 200 equal pixels take headers
    // 255 (128 pixels) and 199 (72), 8 bytes against 600 raw; A A B C C C takes 12 bytes against
    // 18. A B C would need a 1-byte header plus 9 bytes against 9 raw, and one pixel 4 against 3,
    // so those stay type 2. The colour map lists a (red 0x10), b (0x40) and c (0x70) in that
    // order, so c, a, b index as 2, 0, 1.
    const std::vector<Row> rows = {
        {"1 x 1 with compression: raw", 1, 1, {a}, true, false,
         concat({headerBytes({}), {0x30, 0x20, 0x10}, footerBytes(0)})},
        {"2 x 2 with compression: raw, bottom row first", 2, 2, {a, b, c, a}, true, false,
         concat({headerBytes({.width = 2, .height = 2}),
                 {0x90, 0x80, 0x70, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x60, 0x50, 0x40}, footerBytes(0)})},
        {"200 equal pixels: runs of 128 and 72", 200, 1, run200, true, false,
         concat({headerBytes({.imageType = 10, .width = 200}), {255, 0x30, 0x20, 0x10, 199, 0x30, 0x20, 0x10},
                 footerBytes(0)})},
        {"A A B C C C: run, raw, run", 6, 1, {a, a, b, c, c, c}, true, false,
         concat({headerBytes({.imageType = 10, .width = 6}),
                 {129, 0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40, 130, 0x90, 0x80, 0x70}, footerBytes(0)})},
        {"a full raw packet, then a run", 200, 1, rawThenRun, true, false,
         concat({headerBytes({.imageType = 10, .width = 200}), rawThenRunPackets, footerBytes(0)})},
        {"encoding not shorter: raw kept", 3, 1, {a, b, c}, true, false,
         concat({headerBytes({.width = 3}), {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70}, footerBytes(0)})},
        {"two grey levels: grey image", 3, 1, {0xFF202020, 0xFFE0E0E0, 0xFF202020}, false, true,
         concat({headerBytes({.imageType = 3, .width = 3, .depth = 8}), {0x20, 0xE0, 0x20}, footerBytes(0)})},
        {"three colours: map sorted by red, green, blue", 3, 1, {c, a, b}, false, true,
         concat({headerBytes({.colorMapType = 1, .imageType = 1, .mapLength = 3, .mapEntrySize = 24, .width = 3,
                              .depth = 8}),
                 {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70}, {2, 0, 1}, footerBytes(0)})},
        // An image without alpha is reduced by its colours alone: the fourth byte, left 0 by GDI
        // drawing, carries nothing and must not make two entries of one colour.
        {"fourth byte ignored without alpha", 3, 1, {0x00102030, 0xFF102030, 0x00405060}, false, true,
         concat({headerBytes({.colorMapType = 1, .imageType = 1, .mapLength = 2, .mapEntrySize = 24, .width = 3,
                              .depth = 8}),
                 {0x30, 0x20, 0x10, 0x60, 0x50, 0x40}, {0, 0, 1}, footerBytes(0)})},
        {"257 colours: true colour", 257, 1, colours257, false, true,
         concat({headerBytes({.width = 257}), raw257, footerBytes(0)})},
    };
    // Each row is saved with premultiplied output requested. As the expected files show, these
    // images without alpha still get footer offset 0 and no extension area.
    for (const Row& row : rows) {
        auto image = makeImage(row.width, row.height, row.pixels, false);
        EXPECT_EQ(saveTga(*image, true, row.compress, row.reduce), row.expected) << row.name;
    }
}

TEST(TgaWriter, AlphaImagesPremultipliedOrStraight)
{
    // Premultiplied 0xAARRGGBB values; the first is alpha 128 with red 64, green 32 and blue 16,
    // stored as bytes 0x10 0x20 0x40 0x80.
    const std::vector<uint32_t> pixels = {0x80402010, 0xFF102030, 0x00000000};
    auto image = makeImage(3, 1, pixels, true);
    const Bytes stored = {0x10, 0x20, 0x40, 0x80, 0x30, 0x20, 0x10, 0xFF, 0, 0, 0, 0};

    // Reduction is not tried for an image with alpha.
    const Bytes premultiplied = saveTga(*image, true, false, true);
    // Descriptor 8 declares 8 alpha bits in each 32-bit pixel.
    const Bytes expectedStart = concat({headerBytes({.width = 3, .depth = 32, .descriptor = 8}), stored});
    // 18 header bytes, 12 pixel bytes, a 495-byte extension area and the 26-byte footer.
    ASSERT_EQ(premultiplied.size(), expectedStart.size() + 495 + 26);
    EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), premultiplied.begin()));
    const uint8_t* area = premultiplied.data() + expectedStart.size();
    // The offsets follow the TGA 2.0 extension area: the software ID at 426, the software version
    // at 467 to 469, the key colour at 470, the date stamp's month at 367 and year at 371, and the
    // attributes type at 494, where 4 marks premultiplied alpha.
    EXPECT_EQ(area[0] | area[1] << 8, 495);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(area + 426)), "Morvane c32bppDIB Suite");
    EXPECT_EQ(area[467] | area[468] << 8, 3);
    EXPECT_EQ(area[469], 1);
    EXPECT_EQ(Bytes(area + 470, area + 474), Bytes(4, 255));
    EXPECT_EQ(area[494], 4);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = area[371] | area[372] << 8;
    // A margin of one year lets the check pass when the year turns between saving and reading the
    // clock.
    EXPECT_NEAR(year, local.tm_year + 1900, 1);
    const int month = area[367] | area[368] << 8;
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    const Bytes footer(premultiplied.end() - 26, premultiplied.end());
    // The extension offset points just past the pixels: 18 + 3 * 4 = 30.
    EXPECT_EQ(footer, footerBytes(18 + 3 * 4));

    // 64, 32, 16 at alpha 128 are 127, 63, 31 straight.
    EXPECT_EQ(saveTga(*image, false, false, false),
              concat({headerBytes({.width = 3, .depth = 32, .descriptor = 8}),
                      {31, 63, 127, 128, 0x30, 0x20, 0x10, 0xFF, 0, 0, 0, 0}, footerBytes(0)}));

    // A colour above its alpha (red 255 at alpha 64) is held at 255 straight; the channels within
    // their alpha are divided back as usual (32 and 16 at 64 are 127 and 63).
    auto malformed = makeImage(1, 1, {0x40FF2010}, true);
    // Red 255 at alpha 64 would give 255 * 255 / 64 = 1016 straight, so it is held at 255.
    EXPECT_EQ(saveTga(*malformed, false, false, false),
              concat({headerBytes({.width = 1, .depth = 32, .descriptor = 8}), {63, 127, 255, 64}, footerBytes(0)}));
    // Premultiplied output writes the pixel as stored.
    const Bytes asStored = saveTga(*malformed, true, false, false);
    // Bytes 18 to 21 are the only pixel, right after the header.
    EXPECT_EQ(Bytes(asStored.begin() + 18, asStored.begin() + 22), (Bytes{0x10, 0x20, 0xFF, 0x40}));
}

TEST(TgaWriter, FileModeAndRefusals)
{
    // A folder of its own under the temp directory; any old output file is removed first so the
    // check reads only this save, and the folder is removed at the end.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "snipwell_tga_writer";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "out.tga").string();
    std::filesystem::remove(path);

    auto image = makeImage(4, 2, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF405060, 0xFF000000, 0xFF000000,
                                  0xFF000000, 0xFF000000}, false);
    cTGAparser writer;
    Bytes out;
    // With a path, the writer both fills out and writes the file; the two are compared byte for
    // byte.
    ASSERT_TRUE(writer.SaveAsTGA(path, out, image.get(), true, true, false));
    std::ifstream file(path, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, out);
    // The repeated pixels make run-length output shorter, so the image type byte at offset 2 is
    // 10.
    EXPECT_EQ(out[2], 10);

    c32bppDIB empty;
    // An image with no pixels and a null image are both refused.
    EXPECT_FALSE(writer.SaveAsTGA(std::string(), out, &empty));
    EXPECT_FALSE(writer.SaveAsTGA(std::string(), out, nullptr));
    std::filesystem::remove_all(folder);
}
