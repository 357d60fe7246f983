// PNG scanline decoding on plain buffers: unfiltering, Adam7 and every colour type and depth
// against libpng's decoding of the same rows, plus the cases where the reader departs from it.

#include "imaging/readers/cPNGparser.h"
#include "imaging/readers/PngFixture.h"
#include "imaging/readers/PngParserAccess.h"

#include <gtest/gtest.h>

namespace {

using Access = cPNGparserTestAccess;

// The transparency state a tRNS chunk leaves for the colour type.
void applyTransparency(Access::Image& image, const std::vector<uint8_t>& trns)
{
    if (trns.empty())
        return;
    image.transData = trns;
    if (image.colorType == 0)
        image.transKey = trns[1];
    else if (image.colorType == 2)
        image.transKey = trns[1] * 65536 + trns[3] * 256 + trns[5];
    else if (image.colorType == 3) {
        image.transData.resize(256, 255);
        image.transKey = 0;
    }
}

struct PixelMismatch {
    bool any = false;
    std::string text;
};

PixelMismatch compare(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& got,
                      int width)
{
    for (size_t i = 0; i < expected.size(); i += 4)
        if (std::memcmp(expected.data() + i, got.data() + i, 4) != 0) {
            const size_t pixel = i / 4;
            char text[160];
            std::snprintf(text, sizeof text,
                          "memory row %zu x %zu: expected %d %d %d %d, got %d %d %d %d",
                          pixel / size_t(width), pixel % size_t(width), expected[i],
                          expected[i + 1], expected[i + 2], expected[i + 3], got[i], got[i + 1],
                          got[i + 2], got[i + 3]);
            return {true, text};
        }
    return {};
}

} // namespace

TEST(PngRows, EveryTypeDepthAndInterlaceMatchesLibpng)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {7, 7}, {33, 17}};
    uint32_t seed = 1;
    for (const auto& [colorType, depth] : pngfixture::allowedTypeDepths())
        for (int interlace : {0, 1})
            for (const auto& [width, height] : sizes)
                for (bool transparency : {false, true}) {
                    if (transparency && (colorType == 4 || colorType == 6))
                        continue;
                    const PngSpec spec{width, height, colorType, depth, interlace, transparency,
                                       seed++};
                    const PngFixture fixture = pngfixture::make(spec);
                    ASSERT_FALSE(fixture.expected.empty()) << pngfixture::describe(spec);
                    Access::Image image{width, height, colorType, depth, interlace,
                                        fixture.palette, {}, -1};
                    applyTransparency(image, fixture.transparency);
                    std::vector<uint8_t> pixels;
                    ASSERT_TRUE(Access::decode(image, pngfixture::inflatedImageData(fixture.file),
                                               pixels))
                        << pngfixture::describe(spec);
                    const PixelMismatch mismatch = compare(fixture.expected, pixels, width);
                    EXPECT_FALSE(mismatch.any)
                        << pngfixture::describe(spec) << ": " << mismatch.text;
                }
}

TEST(PngRows, PaethPredictor)
{
    EXPECT_EQ(Access::paeth(10, 20, 15), 15);   // pa 5, pb 5, pc 0
    EXPECT_EQ(Access::paeth(7, 7, 7), 7);
    EXPECT_EQ(Access::paeth(10, 20, 10), 20);   // pa 10, pb 0
    EXPECT_EQ(Access::paeth(30, 20, 10), 30);   // ties go to the left
}

TEST(PngRows, NamedSamples)
{
    std::vector<uint8_t> pixels;
    // RGBA (255, 128, 0, 128) premultiplies with truncation.
    ASSERT_TRUE(Access::decode(Access::Image{1, 1, 6, 8}, {0, 255, 128, 0, 128}, pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 64, 128, 128}));
    // 16-bit grey 0x01FF keeps its high byte.
    ASSERT_TRUE(Access::decode(Access::Image{1, 1, 0, 16}, {0, 0x01, 0xFF}, pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 1, 1, 255}));
    // 2-bit grey 0..3.
    ASSERT_TRUE(Access::decode(Access::Image{4, 1, 0, 2}, {0, 0x1B}, pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255,
                                            255, 255, 255, 255}));
    // 8-bit grey with key 0: black pixels stay all zero.
    ASSERT_TRUE(Access::decode(Access::Image{2, 1, 0, 8, 0, {}, {0, 0}, 0}, {0, 0, 9}, pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 0, 9, 9, 9, 255}));
    // Rows are stored bottom-up: the image's top row is the last memory row.
    ASSERT_TRUE(Access::decode(Access::Image{1, 2, 0, 8}, {0, 10, 0, 20}, pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{20, 20, 20, 255, 10, 10, 10, 255}));
}

TEST(PngRows, SixteenBitKeysCompareOnHighBytes)
{
    // Key (0x1234, 0x5678, 0x9ABC); the second pixel differs only in its low bytes.
    const std::vector<uint8_t> key = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    Access::Image image{3, 1, 2, 16};
    applyTransparency(image, key);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(Access::decode(image,
                               {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x12, 0x00, 0x56, 0xFF,
                                0x9A, 0x01, 0x13, 0x34, 0x56, 0x78, 0x9A, 0xBC},
                               pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0x9A, 0x56, 0x13, 255}));
}

TEST(PngRows, FilterTypeAboveFour)
{
    // Non-interlaced: the row is kept as stored and decoding goes on.
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(Access::decode(Access::Image{2, 2, 0, 8}, {0, 10, 20, 5, 30, 40}, pixels));
    EXPECT_EQ(pixels[0], 30);   // bottom row = image row 1, stored as is
    EXPECT_EQ(pixels[12], 20);
    // Interlaced: the image fails.
    EXPECT_FALSE(Access::decode(Access::Image{1, 1, 0, 8, 1}, {5, 10}, pixels));
}

TEST(PngRows, PaletteAndAlphaIndexes)
{
    std::vector<uint8_t> pixels;
    const std::vector<uint8_t> fourEntries = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_TRUE(Access::decode(Access::Image{1, 1, 3, 8, 0, fourEntries}, {0, 3}, pixels));
    EXPECT_FALSE(Access::decode(Access::Image{1, 1, 3, 8, 0, fourEntries}, {0, 4}, pixels));

    // A 3-entry tRNS: entries from 3 on are opaque.
    std::vector<uint8_t> palette(256 * 3, 200);
    Access::Image image{2, 1, 3, 8, 0, palette};
    applyTransparency(image, {0, 0, 51});
    ASSERT_TRUE(Access::decode(image, {0, 2, 3}, pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{40, 40, 40, 51, 200, 200, 200, 255}));

    // A short table left by a later tRNS while the key stays set: refused, never read past.
    image.transData = {0, 0};
    EXPECT_FALSE(Access::decode(image, {0, 2, 3}, pixels));

    // No palette: black entries, except white for entry 1 at depth 1.
    ASSERT_TRUE(Access::decode(Access::Image{2, 1, 3, 1}, {0, 0x40}, pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));
}

TEST(PngRows, InterlacedSmallImages)
{
    // 1 x 1: only pass 1 has data.
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(Access::decode(Access::Image{1, 1, 0, 8, 1}, {0, 77}, pixels));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{77, 77, 77, 255}));
    // 2 x 3 grey: passes 1 (1 px), 4 (none: width 2, start 2), 5 (row 2), 6 (column 1 of rows 0
    // and 2), 7 (row 1). Samples are the pixel numbers 1..6, top row first.
    const std::vector<uint8_t> rows = {0, 1,          // pass 1: (0,0)
                                       0, 5,          // pass 5: (0,2)
                                       0, 2, 0, 6,    // pass 6: (1,0), (1,2)
                                       0, 3, 4};      // pass 7: row 1
    ASSERT_TRUE(Access::decode(Access::Image{2, 3, 0, 8, 1}, rows, pixels));
    const uint8_t expected[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(pixels[size_t((2 - y) * 2 + x) * 4], expected[y][x]) << x << "," << y;
}
