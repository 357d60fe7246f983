/*
 * Tests c32bppDIB pixel access: single pixels through GetPixel and SetPixel, whole images and
 * rectangles through GetDIBbits and SetDIBbits in every byte layout, the alpha mask, and the kept
 * original bytes. The helpers set and read memory directly through pixelAt, which maps a top-down
 * (x, y) onto the bottom-up rows, so expectations are checked against the stored premultiplied
 * bytes rather than through the code under test. Straight and premultiplied values meet
 * throughout: a straight channel c at alpha a is stored as c * a / 255 and read back as c * 255 /
 * a, both truncated, with reads held at 255.
 */
#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBTestAccess.h"
#include "platform/environment.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace winstub;

namespace {

using Pixel = std::array<uint8_t, 4>;   // blue, green, red, alpha as stored

// The pixel at column x of image row y (from the top); memory rows run bottom-up.
uint8_t* pixelAt(c32bppDIB& image, int x, int y)
{
    // Rows are width * 4 bytes with no padding. In a 3 x 2 image, pixel (1, 0) sits in memory row
    // 1, at byte 12 + 4 = 16.
    return image.BitsPointer() + size_t(image.Height() - 1 - y) * size_t(image.Width()) * 4 + size_t(x) * 4;
}

Pixel readPixel(c32bppDIB& image, int x, int y)
{
    Pixel pixel;
    std::memcpy(pixel.data(), pixelAt(image, x, y), 4);
    return pixel;
}

// rows[y][x], top row first.
void fill(c32bppDIB& image, const std::vector<std::vector<Pixel>>& rows)
{
    // The width is taken from the first row, so every row must be as long. ASSERT_TRUE here ends
    // only fill, not the calling test.
    ASSERT_TRUE(image.InitializeDIB(int(rows[0].size()), int(rows.size())));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            std::memcpy(pixelAt(image, int(x), int(y)), rows[y][x].data(), 4);
}

// 3 x 2, opaque, every colour byte different, so each byte's place in a layout shows.
std::vector<std::vector<Pixel>> distinctOpaquePixels()
{
    std::vector<std::vector<Pixel>> rows(2, std::vector<Pixel>(3));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const int i = y * 3 + x;
            // Pixel i gets bytes 1 + 3i to 3 + 3i, so the six pixels use the bytes 1 to 18 and no
            // byte repeats.
            rows[y][x] = Pixel{uint8_t(1 + 3 * i), uint8_t(2 + 3 * i), uint8_t(3 + 3 * i), 255};
        }
    return rows;
}

std::string layoutName(bool twoD, bool bgr, bool fourBytes, bool aligned, bool bottomUp)
{
    return std::string(twoD ? "2d" : "1d") + (bgr ? " bgr" : " rgb") + (fourBytes ? " 32" : " 24")
        + (aligned ? " aligned" : " packed") + (bottomUp ? " bottom-up" : " top-down");
}

} // namespace

TEST(Pixels, GetPixelReadsStraightOrStoredColour)
{
    ScopedProfile profile;
    c32bppDIB image;
    int32_t alpha = 77;
    // With no image, GetPixel returns -1 and still sets the alpha output to 0.
    EXPECT_EQ(image.GetPixel(0, 0, &alpha), -1) << "no image";
    EXPECT_EQ(alpha, 0);

    fill(image, {{{0, 0, 100, 128}, {30, 20, 10, 255}, {5, 6, 7, 0}, {200, 0, 0, 100}}});
    struct Row {
        int x;
        int y;
        bool premultiplied;
        int32_t colour;
        int32_t alpha;
    };
    // The colour comes back as red | green << 8 | blue << 16. Straight reads divide by alpha: 100
    // * 255 / 128 = 199, while blue 200 at alpha 100 gives 510, held at 255. Out-of-range
    // coordinates give -1 and alpha 0.
    const Row rows[] = {
        {-1, 0, false, -1, 0},
        {4, 0, false, -1, 0},
        {0, -1, false, -1, 0},
        {0, 1, false, -1, 0},
        {0, 0, false, 199, 128},   // 100 * 255 \ 128
        {0, 0, true, 100, 128},
        {1, 0, false, 10 | 20 << 8 | 30 << 16, 255},
        {2, 0, false, 7 | 6 << 8 | 5 << 16, 0},   // alpha 0 is not divided
        {3, 0, false, 255 << 16, 100},            // blue above alpha saturates
        {3, 0, true, 200 << 16, 100},
    };
    for (const Row& row : rows) {
        // Reset before each call, so a row that left alpha untouched would show 77.
        alpha = 77;
        EXPECT_EQ(image.GetPixel(row.x, row.y, &alpha, row.premultiplied), row.colour)
            << row.x << "," << row.y << " premultiplied " << row.premultiplied;
        EXPECT_EQ(alpha, row.alpha) << row.x << "," << row.y;
    }
    // Left out, the premultiplied flag defaults to straight.
    EXPECT_EQ(image.GetPixel(0, 0), 199) << "the alpha output may be left out";
}

TEST(Pixels, SetPixelPremultipliesStraightInput)
{
    ScopedProfile profile;
    struct Row {
        const char* name;
        int32_t colour;
        int32_t alpha;
        bool premultiplied;
        int32_t result;
        Pixel stored;
        bool alphaAfter;   // Alpha starts False
    };
    const Pixel before{9, 9, 9, 255};
    // Colours are 0xBBGGRR, red in the low byte, and straight input is multiplied by alpha: red
    // 200 at 128 is stored as 100. A premultiplied red above its alpha is scaled as if straight
    // (200 * 100 / 255 = 78). Alpha outside 0 to 255 is refused with 0 and leaves the pixel as it
    // was.
    const Row rows[] = {
        {"straight red 200 at 128", 0x0000C8, 128, false, 1, {0, 0, 100, 128}, true},
        {"opaque as given", 0x563412, 255, false, 1, {0x56, 0x34, 0x12, 255}, false},
        {"premultiplied within alpha", 0x00003C, 100, true, 1, {0, 0, 60, 100}, true},
        {"premultiplied above alpha", 0x0000C8, 100, true, 1, {0, 0, 78, 100}, true},
        {"alpha 0 clears every byte", 0xFFFFFF, 0, false, 1, {0, 0, 0, 0}, true},
        {"alpha 256", 0x0000C8, 256, false, 0, before, false},
        {"alpha -1", 0x0000C8, -1, false, 0, before, false},
    };
    for (const Row& row : rows) {
        c32bppDIB image;
        fill(image, {{before, before}});
        // The image type is set and Alpha cleared first, so each row shows whether SetPixel
        // switches alpha on and whether it keeps the type.
        c32bppDIBInternalsTestAccess::setImageType(image, itcPng);
        image.Alpha(false);
        EXPECT_EQ(image.SetPixel(1, 0, row.colour, row.alpha, row.premultiplied), row.result) << row.name;
        EXPECT_EQ(readPixel(image, 1, 0), row.stored) << row.name;
        EXPECT_EQ(readPixel(image, 0, 0), before) << row.name;
        // Any accepted pixel below alpha 255, alpha 0 included, turns Alpha on; an opaque write
        // leaves it off.
        EXPECT_EQ(image.Alpha(), row.alphaAfter) << row.name;
        EXPECT_EQ(image.ImageType(), itcPng) << row.name;
    }

    c32bppDIB image;
    // With no image, or with x or y outside the image, SetPixel returns 0 and writes nothing.
    EXPECT_EQ(image.SetPixel(0, 0, 0), 0) << "no image";
    fill(image, {{before, before}});
    for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{-1, 0}, {2, 0}, {0, -1}, {0, 1}})
        EXPECT_EQ(image.SetPixel(x, y, 0), 0) << x << "," << y;
    EXPECT_EQ(readPixel(image, 0, 0), before);
}

// Every combination of the five layout switches, on a fixture whose bytes are all different:
// the exact bytes, the array's shape, and the way back into an image.
TEST(Pixels, EveryLayoutOfGetAndSetDIBbits)
{
    ScopedProfile profile;
    const auto pixels = distinctOpaquePixels();
    c32bppDIB source;
    fill(source, pixels);
    const size_t width = 3, height = 2;

    // Bit 0 chooses a two-dimensional array, bit 1 stored blue-first order, bit 2 four bytes a
    // pixel, bit 3 rows padded to 4 bytes, and bit 4 the bottom row first.
    for (int combination = 0; combination < 32; ++combination) {
        const bool twoD = combination & 1, bgr = combination & 2, fourBytes = combination & 4,
                   aligned = combination & 8, bottomUp = combination & 16;
        const std::string name = layoutName(twoD, bgr, fourBytes, aligned, bottomUp);
        // The expected bytes, built from the pixel list alone.
        const size_t rowBytes = fourBytes ? width * 4 : aligned ? (width * 3 + 3) / 4 * 4 : width * 3;
        std::vector<uint8_t> expected(rowBytes * height, 0);
        for (size_t arrayRow = 0; arrayRow < height; ++arrayRow) {
            const size_t y = bottomUp ? height - 1 - arrayRow : arrayRow;
            uint8_t* out = expected.data() + arrayRow * rowBytes;
            for (size_t x = 0; x < width; ++x) {
                // Blue-first keeps the stored order p[0], p[1], p[2]; otherwise red comes first.
                const Pixel& p = pixels[y][x];
                *out++ = bgr ? p[0] : p[2];
                *out++ = p[1];
                *out++ = bgr ? p[2] : p[0];
                if (fourBytes)
                    *out++ = p[3];
            }
        }

        ByteArray array;
        ASSERT_TRUE(source.GetDIBbits(array, twoD, bgr, fourBytes, aligned, bottomUp)) << name;
        EXPECT_EQ(array.bytes(), expected) << name;
        EXPECT_EQ(array.rank(), twoD ? 2 : 1) << name;
        // A 2D array is rowBytes by height; a 1D one holds every byte in dimension 0 and reports
        // dimension 1 as 0.
        EXPECT_EQ(array.dimension(0), twoD ? rowBytes : rowBytes * height) << name;
        EXPECT_EQ(array.dimension(1), twoD ? height : 0u) << name;

        c32bppDIB copy;
        ASSERT_TRUE(copy.InitializeDIB(int(width), int(height)));
        // Reading back with the same switches must rebuild the stored pixels. They are all opaque,
        // so the copy's Alpha stays off.
        ASSERT_TRUE(copy.SetDIBbits(array, bgr, fourBytes, aligned, bottomUp)) << name;
        EXPECT_TRUE(pixelcompare::samePixels({source.BitsPointer(), width * height * 4}, {copy.BitsPointer(), width * height * 4},
                                             int(width)))
            << name;
        EXPECT_FALSE(copy.Alpha()) << name;
    }

    // The default layout is the image memory itself.
    ByteArray array;
    // With no switches given, the array is 12 bytes a row in memory order: blue-first, 32-bit,
    // bottom row first.
    ASSERT_TRUE(source.GetDIBbits(array));
    ASSERT_EQ(array.size(), 24u);
    EXPECT_EQ(array.dimension(0), 12u);
    EXPECT_EQ(std::memcmp(array.data(), source.BitsPointer(), 24), 0);
}

TEST(Pixels, GetDIBbitsCutsAndRefusesRectangles)
{
    ScopedProfile profile;
    const auto pixels = distinctOpaquePixels();
    c32bppDIB image;
    ByteArray array;
    EXPECT_FALSE(image.GetDIBbits(array)) << "no image";
    fill(image, pixels);

    struct Row {
        int x, y, width, height;
        bool accepted;
        int cutWidth, cutHeight;
    };
    // The arguments are 2D, blue-first, 32-bit, aligned and top-down, then x, y, width and height.
    // A width or height of 0 reaches the image's edge, and a larger one, INT_MAX included, is cut
    // to it, so (2, 0) 5 x 9 gives 1 x 2. An origin outside the image (x 3 or y 2 included) or a
    // negative size is refused.
    const Row rows[] = {
        {0, 0, 0, 0, true, 3, 2},
        {1, 1, 0, 0, true, 2, 1},
        {2, 0, 5, 9, true, 1, 2},
        {1, 0, 1, 1, true, 1, 1},
        {0, 0, INT_MAX, INT_MAX, true, 3, 2},
        {3, 0, 0, 0, false, 0, 0},
        {0, 2, 0, 0, false, 0, 0},
        {-1, 0, 0, 0, false, 0, 0},
        {0, -1, 0, 0, false, 0, 0},
        {0, 0, -1, 0, false, 0, 0},
        {0, 0, 0, -1, false, 0, 0},
        {INT_MAX, 0, 0, 0, false, 0, 0},
    };
    for (const Row& row : rows) {
        const std::string name = std::to_string(row.x) + "," + std::to_string(row.y) + " " + std::to_string(row.width)
            + "x" + std::to_string(row.height);
        ByteArray out;
        ASSERT_EQ(image.GetDIBbits(out, true, true, true, true, false, row.x, row.y, row.width, row.height),
                  row.accepted)
            << name;
        if (!row.accepted) {
            // A refused call leaves the output array empty.
            EXPECT_TRUE(out.empty()) << name;
            continue;
        }
        ASSERT_EQ(out.dimension(0), size_t(row.cutWidth) * 4) << name;
        ASSERT_EQ(out.dimension(1), size_t(row.cutHeight)) << name;
        // The rows are top-down, so output row y is image row row.y + y.
        for (int y = 0; y < row.cutHeight; ++y)
            for (int x = 0; x < row.cutWidth; ++x)
                EXPECT_EQ(0, std::memcmp(out.data() + (y * row.cutWidth + x) * 4, pixels[row.y + y][row.x + x].data(), 4))
                    << name << " pixel " << x << "," << y;
    }

    // 24-bit rows of a 5-pixel image are padded to 16 bytes with a zero.
    c32bppDIB wide;
    fill(wide, {std::vector<Pixel>(5, Pixel{0xEE, 0xEE, 0xEE, 255})});
    // Five 3-byte pixels fill 15 bytes, so aligned rows are 16: byte 14 is the last red and byte
    // 15 the zero pad.
    ASSERT_TRUE(wide.GetDIBbits(array, true, true, false, true));
    ASSERT_EQ(array.dimension(0), 16u);
    EXPECT_EQ(array.data()[14], 0xEE);
    EXPECT_EQ(array.data()[15], 0);
}

TEST(Pixels, GetDIBbitsGivesStraightColourOnRequest)
{
    ScopedProfile profile;
    c32bppDIB image;
    fill(image, {{{0, 0, 100, 128}, {30, 20, 10, 255}, {5, 6, 7, 0}, {200, 0, 0, 100}}});
    ByteArray array;
    // The last argument false asks for straight colour; the others ask for 1D, blue-first, 32-bit,
    // aligned and bottom-up over the whole image.
    ASSERT_TRUE(image.GetDIBbits(array, false, true, true, true, true, 0, 0, 0, 0, false));
    // Red 100 at 128 becomes 199 and blue 200 at 100 is held at 255. The alpha-0 pixel comes out
    // all 0 here, whereas GetPixel gave its stored colour.
    const std::vector<uint8_t> straightBGRA = {0, 0, 199, 128, 30, 20, 10, 255, 0, 0, 0, 0, 255, 0, 0, 100};
    EXPECT_EQ(array.bytes(), straightBGRA);
    ASSERT_TRUE(image.GetDIBbits(array, false, false, false, false, true, 0, 0, 0, 0, false));
    const std::vector<uint8_t> straightRGB = {199, 0, 0, 10, 20, 30, 0, 0, 0, 0, 0, 255};
    EXPECT_EQ(array.bytes(), straightRGB);
    // With the last argument true, the stored premultiplied values come out unchanged, here in
    // red-first order.
    ASSERT_TRUE(image.GetDIBbits(array, false, false, true, true, true, 0, 0, 0, 0, true));
    const std::vector<uint8_t> storedRGBA = {100, 0, 0, 128, 10, 20, 30, 255, 7, 6, 5, 0, 0, 0, 200, 100};
    EXPECT_EQ(array.bytes(), storedRGBA);
}

TEST(Pixels, SetDIBbitsWritesTheRectangleInTheArraysRowOrder)
{
    ScopedProfile profile;
    const Pixel clear{0, 0, 0, 0};
    c32bppDIB image;
    fill(image, {{clear, clear, clear}, {clear, clear, clear}});
    // Rectangle (1, 0) 2 x 2, bottom-up: the array's first row is the rectangle's bottom row. The
    // array covers the image's full height, 8 bytes a row.
    ByteArray array(std::vector<uint8_t>{
        10, 11, 12, 255, 20, 21, 22, 255,   // image row 1
        30, 31, 32, 255, 40, 41, 42, 255,   // image row 0
    });
    // The arguments are blue-first, 32-bit, aligned and bottom-up, then the rectangle (1, 0) 2 x
    // 2.
    ASSERT_TRUE(image.SetDIBbits(array, true, true, true, true, 1, 0, 2, 2));
    EXPECT_EQ(readPixel(image, 0, 0), clear);
    EXPECT_EQ(readPixel(image, 1, 0), (Pixel{30, 31, 32, 255}));
    EXPECT_EQ(readPixel(image, 2, 0), (Pixel{40, 41, 42, 255}));
    EXPECT_EQ(readPixel(image, 0, 1), clear);
    EXPECT_EQ(readPixel(image, 1, 1), (Pixel{10, 11, 12, 255}));
    EXPECT_EQ(readPixel(image, 2, 1), (Pixel{20, 21, 22, 255}));
    // The written pixels are opaque but the others keep alpha 0, so the image mixes levels and
    // Alpha is on.
    EXPECT_TRUE(image.Alpha()) << "the untouched pixels are still transparent";

    // Three-byte RGB pixels, top-down, keep the alpha the pixel had.
    SCOPED_TRACE("24-bit");
    ByteArray rgb(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Red-first, 24-bit, aligned and top-down: 6 bytes a row padded to 8, over two image rows,
    // makes 16 bytes. Each pixel keeps the alpha 255 from the first write.
    ASSERT_TRUE(image.SetDIBbits(rgb, false, false, true, false, 1, 0, 2, 1));
    EXPECT_EQ(readPixel(image, 1, 0), (Pixel{3, 2, 1, 255}));
    EXPECT_EQ(readPixel(image, 2, 0), (Pixel{6, 5, 4, 255}));
}

TEST(Pixels, SetDIBbitsRefusals)
{
    ScopedProfile profile;
    c32bppDIB image;
    EXPECT_FALSE(image.SetDIBbits(ByteArray(std::vector<uint8_t>(16, 1)))) << "no image";
    ASSERT_TRUE(image.InitializeDIB(10, 10));
    // The 400 bytes of a freshly initialised 10 x 10 image, against which each refused call is
    // checked.
    const std::vector<uint8_t> memoryBefore(image.BitsPointer(), image.BitsPointer() + 400);
    struct Row {
        const char* name;
        size_t bytes;
        int x, y;
        bool accepted;
    };
    // A 2 x 2 rectangle of 32-bit pixels needs 8 bytes a row for all ten image rows.
    const Row rows[] = {
        {"only the rectangle's bytes", 16, 0, 0, false},
        {"one byte short of the full height", 79, 0, 0, false},
        {"the full height", 80, 0, 0, true},
        {"empty array", 0, 0, 0, false},
        {"negative x", 80, -1, 0, false},
        {"negative y", 80, 0, -1, false},
        {"x beyond the image", 80, 10, 0, false},
    };
    for (const Row& row : rows) {
        // Re-initialised for each row, so an accepted write cannot affect the rows after it.
        ASSERT_TRUE(image.InitializeDIB(10, 10));
        ByteArray array(std::vector<uint8_t>(row.bytes, 0x80));
        EXPECT_EQ(image.SetDIBbits(array, true, true, true, true, row.x, row.y, 2, 2), row.accepted) << row.name;
        if (!row.accepted) {
            // A refusal must leave every pixel as InitializeDIB left it.
            EXPECT_TRUE(pixelcompare::samePixels({memoryBefore.data(), 400}, {image.BitsPointer(), 400}, 10)) << row.name;
        }
    }
}

TEST(Pixels, SetDIBbitsOverTheWholeImageClassifiesIt)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 1));
    // The default layout covers the whole image in memory order.
    ASSERT_TRUE(image.SetDIBbits(ByteArray(std::vector<uint8_t>{10, 20, 30, 0, 40, 50, 60, 0})));
    EXPECT_EQ(readPixel(image, 0, 0), (Pixel{10, 20, 30, 255})) << "alpha all 0 means no alpha";
    EXPECT_EQ(readPixel(image, 1, 0), (Pixel{40, 50, 60, 255}));
    // Alpha bytes that are all 0 are taken as unused: every pixel gets alpha 255 and Alpha stays
    // off.
    EXPECT_FALSE(image.Alpha());

    // Red 200 at alpha 128 is straight data, stored as 200 * 128 / 255 = 100.
    ASSERT_TRUE(image.SetDIBbits(ByteArray(std::vector<uint8_t>{0, 0, 200, 128, 40, 50, 60, 255})));
    EXPECT_EQ(readPixel(image, 0, 0), (Pixel{0, 0, 100, 128})) << "straight data is premultiplied";
    EXPECT_EQ(readPixel(image, 1, 0), (Pixel{40, 50, 60, 255}));
    EXPECT_TRUE(image.Alpha());
}

// A written rectangle is judged by the whole image it lands in, and only its own pixels are fixed:
// the premultiplied pixels around it are never premultiplied again.
TEST(Pixels, SetDIBbitsOnARectangleFixesItByTheWholeImage)
{
    ScopedProfile profile;
    const Pixel premultipliedRed{0, 0, 100, 128};
    const Pixel opaque{40, 40, 40, 255};
    const Pixel clear{0, 0, 0, 0};
    using Rows = std::vector<std::vector<Pixel>>;
    struct Case {
        const char* name;
        Rows before;
        int x, y;
        Rows written;   // the rectangle, top row first
        Rows after;
        bool alpha;
    };
    const Case cases[] = {
        {"straight data (red 200 above alpha 128) is premultiplied, its neighbours are not",
         {{premultipliedRed, opaque, opaque, opaque}}, 2, 0, {{{0, 0, 200, 128}, {1, 2, 3, 255}}},
         {{premultipliedRed, opaque, premultipliedRed, {1, 2, 3, 255}}}, true},
        {"transparent pixels written into an opaque image stay transparent",
         Rows(4, std::vector<Pixel>(4, opaque)), 1, 1, Rows(2, std::vector<Pixel>(2, clear)),
         {{opaque, opaque, opaque, opaque}, {opaque, clear, clear, opaque}, {opaque, clear, clear, opaque},
          {opaque, opaque, opaque, opaque}},
         true},
        {"a transparent pixel among semi-transparent ones stays transparent", {{premultipliedRed, premultipliedRed}},
         1, 0, {{clear}}, {{premultipliedRed, clear}}, true},
        {"an image whose alpha bytes are all 0 never used them: only the rectangle is made opaque",
         {{clear, clear, clear}}, 1, 0, {{{9, 8, 7, 0}}}, {{clear, {9, 8, 7, 255}, clear}}, false},
        {"the whole image opaque after the write", {{opaque, premultipliedRed}}, 1, 0, {{{9, 9, 9, 255}}},
         {{opaque, {9, 9, 9, 255}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c32bppDIB image;
        fill(image, c.before);
        // Alpha is switched on first, so the cases that end with it off show that the write
        // reclassified the whole image.
        image.Alpha(true);
        // Top-down 32-bit rows of the rectangle, the array padded to the image's full height.
        std::vector<uint8_t> bytes;
        for (const std::vector<Pixel>& row : c.written)
            for (const Pixel& pixel : row)
                bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        // Rows are the rectangle's width times 4 bytes, zero-padded to the image's full height,
        // because SetDIBbits refuses an array shorter than that.
        bytes.resize(c.written[0].size() * 4 * c.before.size());
        // Blue-first, 32-bit, aligned and top-down.
        ASSERT_TRUE(image.SetDIBbits(ByteArray(bytes), true, true, true, false, c.x, c.y, int(c.written[0].size()),
                                     int(c.written.size())));
        for (size_t y = 0; y < c.after.size(); ++y)
            for (size_t x = 0; x < c.after[y].size(); ++x)
                EXPECT_EQ(readPixel(image, int(x), int(y)), c.after[y][x]) << "x " << x << ", y " << y;
        // In the fourth case every alpha byte is still 0 after the write, so only the written
        // pixel is made opaque and Alpha goes off. In the fifth case the whole image ends opaque.
        EXPECT_EQ(image.Alpha(), c.alpha);
    }
}

TEST(Pixels, GetAlphaMaskLayouts)
{
    ScopedProfile profile;
    c32bppDIB image;
    ByteArray mask;
    // With no image, GetAlphaMask refuses.
    EXPECT_FALSE(image.GetAlphaMask(mask)) << "no image";
    fill(image, {{{1, 1, 1, 10}, {1, 1, 1, 20}, {1, 1, 1, 30}}, {{1, 1, 1, 40}, {1, 1, 1, 50}, {1, 1, 1, 60}}});
    const uint8_t alphas[2][3] = {{10, 20, 30}, {40, 50, 60}};
    for (int combination = 0; combination < 8; ++combination) {
        const bool twoD = combination & 1, aligned = combination & 2, bottomUp = combination & 4;
        const std::string name = std::string(twoD ? "2d" : "1d") + (aligned ? " aligned" : " packed")
            + (bottomUp ? " bottom-up" : " top-down");
        // One alpha byte per pixel: 3 bytes a row packed, 4 aligned with the last left 0.
        const size_t rowBytes = aligned ? 4 : 3;
        std::vector<uint8_t> expected(rowBytes * 2, 0);
        for (size_t arrayRow = 0; arrayRow < 2; ++arrayRow)
            for (size_t x = 0; x < 3; ++x)
                expected[arrayRow * rowBytes + x] = alphas[bottomUp ? 1 - arrayRow : arrayRow][x];
        ASSERT_TRUE(image.GetAlphaMask(mask, twoD, aligned, bottomUp)) << name;
        EXPECT_EQ(mask.bytes(), expected) << name;
        EXPECT_EQ(mask.rank(), twoD ? 2 : 1) << name;
        EXPECT_EQ(mask.dimension(0), twoD ? rowBytes : rowBytes * 2) << name;
    }

    // x 1, y 1, width 9 cut to 2, and height 0 reaching the edge: the bottom row's last two
    // alphas.
    ASSERT_TRUE(image.GetAlphaMask(mask, true, false, false, 1, 1, 9, 0));
    EXPECT_EQ(mask.bytes(), (std::vector<uint8_t>{50, 60})) << "a rectangle cut at the edges";
    // x 3 lies past the last column and y -1 before the first, so both calls are refused.
    EXPECT_FALSE(image.GetAlphaMask(mask, true, true, true, 3, 0));
    EXPECT_FALSE(image.GetAlphaMask(mask, true, true, true, 0, -1));
}

TEST(Pixels, GetOrginalFormatCopiesTheKeptBytes)
{
    ScopedProfile profile;
    c32bppDIB image;
    Bytes out{1, 2, 3};
    // An image with nothing kept returns false and empties the output rather than leaving 1, 2, 3
    // in it.
    EXPECT_FALSE(image.GetOrginalFormat(out));
    EXPECT_TRUE(out.empty());

    ASSERT_TRUE(image.InitializeDIB(2, 2));
    const Bytes kept{0x89, 'P', 'N', 'G', 0, 7};
    c32bppDIBInternalsTestAccess::setOriginalFormat(image, kept);
    EXPECT_TRUE(image.GetOrginalFormat(out));
    EXPECT_EQ(out, kept);
    // Changing the returned bytes must not change the kept ones.
    out[0] = 0;
    Bytes again;
    EXPECT_TRUE(image.GetOrginalFormat(again));
    EXPECT_EQ(again, kept) << "the caller gets a copy";

    // DestroyDIB drops the kept bytes along with the pixels.
    image.DestroyDIB();
    EXPECT_FALSE(image.GetOrginalFormat(out));
    EXPECT_TRUE(out.empty());
}
