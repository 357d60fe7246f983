// PNG scanline decoding on plain buffers: unfiltering, Adam7 and every colour type and depth
// against libpng's decoding of the same rows, plus the cases where the reader departs from it.

#include "imaging/readers/cPNGparser.h"
#include "imaging/readers/PaethPredictor.h"
#include "imaging/readers/PngFixture.h"
#include "imaging/readers/PngParserAccess.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>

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

} // namespace

class PngRowsOfEveryForm : public ::testing::TestWithParam<pngfixture::PngForm> {};

TEST_P(PngRowsOfEveryForm, MatchLibpng)
{
    const pngfixture::PngForm form = GetParam();
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {7, 7}, {33, 17}};
    for (const PngSpec& spec : pngfixture::casesOf(form, sizes, 1)) {
        const int width = spec.width, height = spec.height;
        const PngFixture fixture = pngfixture::make(spec);
        ASSERT_FALSE(fixture.expected.empty()) << pngfixture::describe(spec);
        Access::Image image{width, height, form.colorType, form.depth, form.interlace, fixture.palette, {}, -1};
        applyTransparency(image, fixture.transparency);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(Access::decode(image, pngfixture::inflatedImageData(fixture.file), pixels))
            << pngfixture::describe(spec);
        EXPECT_TRUE(pixelcompare::samePixels(fixture.expected, pixels, width)) << pngfixture::describe(spec);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, PngRowsOfEveryForm, ::testing::ValuesIn(pngfixture::everyForm()),
                         pngfixture::formName);

// The one rule both the reader and the writer use; worked by hand.
TEST(PaethPredictor, NearestOfLeftUpAndUpperLeft)
{
    struct Row {
        int left, up, upperLeft, expected;
        const char* why;
    };
    const Row rows[] = {
        {10, 20, 15, 15, "pa 5, pb 5, pc 0"},
        {7, 7, 7, 7, "all equal: left"},
        {10, 20, 10, 20, "pa 10, pb 0"},
        {30, 20, 10, 30, "ties go to the left"},
        {0, 0, 0, 0, "the first row and column"},
        {255, 0, 255, 0, "pa 255, pb 0, pc 255"},
        {0, 255, 255, 0, "pa 0"},
        {100, 50, 90, 50, "pa 40, pb 10, pc 30: up"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PaethPredictor(row.left, row.up, row.upperLeft), row.expected)
            << row.left << " " << row.up << " " << row.upperLeft << ": " << row.why;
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

// Every (colour, alpha) pair through the converters of 8-bit RGBA, 8-bit grey with alpha and
// 16-bit RGBA: colour × alpha / 255, truncated, and alpha 0 leaves the pixel all zero.
TEST(PngRows, PremultipliesEveryColourAlphaPairWithTruncation)
{
    const struct {
        int colorType;
        int depth;
        int bytesPerPixel;
    } layouts[] = {{6, 8, 4}, {4, 8, 2}, {6, 16, 8}};
    for (const auto& layout : layouts) {
        // Row y holds alpha y; column x holds colour x (the low bytes of 16-bit samples vary too,
        // and must not count).
        std::vector<uint8_t> rows;
        for (int y = 0; y < 256; ++y) {
            rows.push_back(0);
            for (int x = 0; x < 256; ++x) {
                const uint8_t c = uint8_t(x), a = uint8_t(y), low = uint8_t(x * 7 + y);
                if (layout.colorType == 4)
                    rows.insert(rows.end(), {c, a});
                else if (layout.depth == 8)
                    rows.insert(rows.end(), {c, c, c, a});
                else
                    rows.insert(rows.end(), {c, low, c, low, c, low, a, low});
            }
        }
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(Access::decode(Access::Image{256, 256, layout.colorType, layout.depth}, rows,
                                   pixels));
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const uint8_t* pixel = pixels.data() + (size_t(255 - y) * 256 + size_t(x)) * 4;
                const uint8_t colour = y == 0 ? 0 : uint8_t(x * y / 255);
                const std::vector<uint8_t> expected = {colour, colour, colour, uint8_t(y)};
                ASSERT_EQ(std::vector<uint8_t>(pixel, pixel + 4), expected)
                    << "type " << layout.colorType << " depth " << layout.depth << " colour " << x
                    << " alpha " << y;
            }
    }
}

namespace {

// The format's unfiltering written out plainly; afterwards every filter byte is 0.
void referenceUnfilter(std::vector<uint8_t>& rows, int64_t stride, int bpp)
{
    const int64_t count = stride - 1;
    for (int64_t y = 0; y * stride < int64_t(rows.size()); ++y) {
        uint8_t* cur = rows.data() + y * stride + 1;
        const uint8_t* prev = y == 0 ? nullptr : cur - stride;
        const uint8_t filter = cur[-1];
        for (int64_t x = 0; x < count; ++x) {
            const int a = x >= bpp ? cur[x - bpp] : 0;
            const int b = prev ? prev[x] : 0;
            const int c = prev && x >= bpp ? prev[x - bpp] : 0;
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int predictor[5] = {0, a, b, (a + b) / 2,
                                      pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            if (filter <= 4)
                cur[x] = uint8_t(cur[x] + predictor[filter]);
        }
        cur[-1] = 0;
    }
}

} // namespace

// Random filtered rows with every filter type, for each pixel size (1 to 8 bytes, and the packed
// depths), decode as their plainly unfiltered rows do.
TEST(PngRows, UnfilteringMatchesThePlainRulesForEveryPixelSize)
{
    const struct {
        int colorType;
        int depth;
        int bitsPerPixel;
        int bpp;
    } layouts[] = {{0, 1, 1, 1}, {0, 4, 4, 1}, {0, 8, 8, 1},    {4, 8, 16, 2}, {2, 8, 24, 3},
                   {6, 8, 32, 4}, {0, 16, 16, 2}, {2, 16, 48, 6}, {6, 16, 64, 8}};
    std::mt19937 random(7);
    for (const auto& layout : layouts)
        for (int width : {1, 2, 5, 64, 99}) {
            const int height = 12;
            const int64_t stride = (int64_t(width) * layout.bitsPerPixel + 7) / 8 + 1;
            std::vector<uint8_t> rows(size_t(stride * height));
            for (auto& b : rows)
                b = uint8_t(random());
            for (int y = 0; y < height; ++y)
                rows[size_t(y * stride)] = uint8_t((y + width) % 6);   // 5: left as stored
            auto plain = rows;
            referenceUnfilter(plain, stride, layout.bpp);
            const Access::Image image{width, height, layout.colorType, layout.depth};
            std::vector<uint8_t> got, expected;
            ASSERT_TRUE(Access::decode(image, rows, got));
            ASSERT_TRUE(Access::decode(image, plain, expected));
            EXPECT_EQ(got, expected) << "type " << layout.colorType << " depth " << layout.depth
                                     << " width " << width;
        }
}
