/*
 * Tests the geometry operations of c32bppDIB: trimming transparent borders, resizing with and
 * without GDI+, tiling into a device context, and listing the entries of a kept icon file. The
 * trim helper fills its output box with -7 first, so a call that writes no outputs can be told
 * apart from one that reports a zero box. Destination gives each tiling test its own image, filled
 * with the marker colour and selected into a DC, so pixels the tiler never drew keep that colour.
 * iconFile builds ICO bytes entry by entry, so SourceIconSizes can be checked against a directory
 * with known sizes and depths.
 */
#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBTestAccess.h"
#include "imaging/output/ImageFixtures.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <vector>

using namespace winstub;
using namespace imagefixtures;

namespace {

constexpr Pixel opaqueRed{0, 0, 255, 255};
// The colour every destination starts with, so any pixel still showing it was not drawn.
constexpr Pixel marker{1, 2, 3, 255};

struct Box {
    int32_t x, y, width, height;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.x << ", " << box.y << ", " << box.width << ", " << box.height << ")";
}

// Wraps TrimImage's four out-parameters into a Box. The -7 prefill stays visible whenever the call
// returns before writing them.
Box trim(c32bppDIB& image, bool update, int32_t method, bool* result)
{
    Box box{-7, -7, -7, -7};
    *result = image.TrimImage(update, method, &box.x, &box.y, &box.width, &box.height);
    return box;
}

// A 10 x 10 image, transparent except for the given pixels.
void sparseImage(c32bppDIB& image, std::initializer_list<std::pair<int32_t, int32_t>> opaque)
{
    // Everything InitializeDIB creates is treated as transparent here; only the listed pixels get
    // the opaque colour.
    ASSERT_TRUE(image.InitializeDIB(10, 10));
    for (const auto& [x, y] : opaque)
        putPixel(image, x, y, opaqueRed);
}

} // namespace

// The method bits pick the sides to trim: 1 left, 2 top, 4 right, 8 bottom. 0 behaves like 15, and
// 16 alone trims nothing. For example, method 1 on the sparse image finds the leftmost opaque
// column at x 1, so the box is x 1 and width 10 - 1 = 9, while method 4 stops at column 7, giving
// width 8.
TEST(TrimImage, BoundingBoxOfTheSelectedSides)
{
    struct Row {
        int32_t method;
        Box box;
    };
    // Opaque pixels at (5, 0), (1, 4) and (7, 9), and a block over columns 2..5 of rows 3..6.
    const Row rows[] = {
        {0, {1, 0, 7, 10}},
        {15, {1, 0, 7, 10}},
        {1, {1, 0, 9, 10}},            // left only
        {4, {0, 0, 8, 10}},            // right only
        {1 | 4 | 32, {1, 0, 7, 10}},   // other bits are ignored
    };
    ScopedProfile profile;
    c32bppDIB image;
    sparseImage(image, {{5, 0}, {1, 4}, {7, 9}});
    for (const Row& row : rows) {
        bool result = false;
        EXPECT_EQ(trim(image, false, row.method, &result), row.box) << "method " << row.method;
        EXPECT_TRUE(result) << "method " << row.method;
    }

    const Row blockRows[] = {
        {0, {2, 3, 4, 4}}, {1, {2, 0, 8, 10}}, {2, {0, 3, 10, 7}}, {4, {0, 0, 6, 10}},
        {8, {0, 0, 10, 7}}, {2 | 8, {0, 3, 10, 4}}, {1 | 4, {2, 0, 4, 10}}, {16, {0, 0, 10, 10}},
    };
    c32bppDIB block;
    // A 4 x 4 block at columns 2..5 and rows 3..6. Method 2 | 8 keeps rows 3..6 (y 3, height 4),
    // and method 16 returns the whole 10 x 10 image.
    ASSERT_TRUE(block.InitializeDIB(10, 10));
    for (int32_t y = 3; y <= 6; ++y)
        for (int32_t x = 2; x <= 5; ++x)
            putPixel(block, x, y, {0, 0, 10, 10});   // any non-zero alpha counts
    for (const Row& row : blockRows) {
        bool result = false;
        EXPECT_EQ(trim(block, false, row.method, &result), row.box) << "method " << row.method;
        EXPECT_TRUE(result) << "method " << row.method;
    }
}

// A lone pixel in column 9 gives a box of width 1 at x 9. Because update is false, the image keeps
// its handle and its width.
TEST(TrimImage, ASinglePixelInTheLastColumn)
{
    ScopedProfile profile;
    c32bppDIB image;
    sparseImage(image, {{9, 0}});
    const HBITMAP handle = image.Handle();
    bool result = false;
    EXPECT_EQ(trim(image, false, 0, &result), (Box{9, 0, 1, 1}));
    EXPECT_TRUE(result);
    EXPECT_EQ(image.Handle(), handle);
    EXPECT_EQ(image.Width(), 10);
}

// For an image with no opaque pixel, every side selection from 0 to 15 reports an empty box and
// false. Method 16 trims nothing, so it reports the full image and true, and leaves the height at
// 10.
TEST(TrimImage, NothingToKeep)
{
    ScopedProfile profile;
    c32bppDIB image;
    sparseImage(image, {});
    for (int32_t method = 0; method <= 15; ++method) {
        bool result = true;
        EXPECT_EQ(trim(image, true, method, &result), (Box{0, 0, 0, 0})) << "method " << method;
        EXPECT_FALSE(result) << "method " << method;
    }
    bool result = false;
    EXPECT_EQ(trim(image, true, 16, &result), (Box{0, 0, 10, 10}));
    EXPECT_TRUE(result);
    EXPECT_EQ(image.Height(), 10);

    // A negative method and an image without pixels both return false before any output is
    // written, so the -7 sentinels survive.
    EXPECT_EQ(trim(image, true, -1, &result), (Box{-7, -7, -7, -7}));
    EXPECT_FALSE(result);
    c32bppDIB none;
    EXPECT_EQ(trim(none, false, 0, &result), (Box{-7, -7, -7, -7}));
    EXPECT_FALSE(result);
}

// Cropping with update builds new pixels, so the handle changes, but the type, alpha, tag and kept
// bytes stay on the same object.
TEST(TrimImage, CroppingKeepsTheObjectAndItsDescriptors)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(6, 8));
    fillPattern(image);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            putPixel(image, x, y, {0, 0, 0, 0});
    c32bppDIBInternalsTestAccess::setImageType(image, itcIcon);
    c32bppDIBInternalsTestAccess::setOriginalFormat(image, {1, 2, 3});
    image.Alpha(true);
    image.Tag(42);
    const HBITMAP handle = image.Handle();

    bool result = false;
    // Without update the box is measured in the current image (3 transparent rows give y 3). With
    // update the image is cropped to that box and the box is reported from the new origin.
    EXPECT_EQ(trim(image, false, 2, &result), (Box{0, 3, 6, 5}));
    EXPECT_EQ(trim(image, true, 2, &result), (Box{0, 0, 6, 5}));
    EXPECT_TRUE(result);
    EXPECT_EQ(image.Width(), 6);
    EXPECT_EQ(image.Height(), 5);
    EXPECT_NE(image.Handle(), handle);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(pixelAt(image, x, y), patternPixel(x, y + 3)) << "x " << x << ", y " << y;
    EXPECT_EQ(image.ImageType(), itcIcon);
    EXPECT_TRUE(image.Alpha());
    EXPECT_EQ(std::any_cast<int>(image.Tag()), 42);
    // Kept bytes stay: the icon reader is asked for them (and finds no icon in three bytes).
    std::vector<int32_t> sizes;
    EXPECT_EQ(image.SourceIconSizes(sizes), 0);

    // All four sides of what is left, the box taken from the middle.
    for (int32_t x = 0; x < 6; ++x)
        putPixel(image, x, 4, {0, 0, 0, 0});
    for (int32_t y = 0; y < 4; ++y) {
        putPixel(image, 0, y, {0, 0, 0, 0});
        putPixel(image, 5, y, {0, 0, 0, 0});
    }
    // The cleared row 4 and columns 0 and 5 leave a 4 x 4 core starting at column 1. Relative to
    // the first image that core is shifted by 1 column and 3 rows, so pixel (x, y) must equal
    // patternPixel(x + 1, y + 3).
    EXPECT_EQ(trim(image, true, 0, &result), (Box{0, 0, 4, 4}));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ(pixelAt(image, x, y), patternPixel(x + 1, y + 3)) << "x " << x << ", y " << y;
}

TEST(TrimImage, ACropThatCannotBeMadeLeavesTheImage)
{
    ScopedProfile profile;
    c32bppDIB image;
    sparseImage(image, {{2, 2}});
    profile->pixelMemoryCap = 2;
    bool result = true;
    // A two-unit pixel memory cap makes the cropped copy impossible to allocate, so the trim fails
    // and the image keeps its size and pixels.
    trim(image, true, 0, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(image.Width(), 10);
    EXPECT_EQ(pixelAt(image, 2, 2), opaqueRed);
}

// A zero dimension keeps the current one, so (0, 0), (5, 3) and (0, 3) all ask for the present
// size and succeed without replacing the bitmap. An image without pixels refuses to resize.
TEST(Resize, SameSizeOrNoImage)
{
    ScopedProfile profile;
    c32bppDIB none;
    EXPECT_FALSE(none.Resize(4, 4));
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(5, 3));
    fillPattern(image);
    const HBITMAP handle = image.Handle();
    EXPECT_TRUE(image.Resize(0, 0));
    EXPECT_TRUE(image.Resize(5, 3));
    EXPECT_TRUE(image.Resize(0, 3));
    EXPECT_EQ(image.Handle(), handle);
}

TEST(Resize, NewPixelsInTheSameObjectWithItsDescriptors)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(5, 3));
    fill(image, opaqueRed);
    c32bppDIBInternalsTestAccess::setImageType(image, itcCursor);
    c32bppDIBInternalsTestAccess::setOriginalFormat(image, {4, 5, 6});
    image.Alpha(false);
    image.Tag(7);
    image.HighQualityInterpolation(false);
    // A height of 0 keeps 3, so the result is 10 x 3. The descriptors, settings and kept bytes
    // carry over to the new pixels.
    ASSERT_TRUE(image.Resize(10, 0));
    EXPECT_EQ(image.Width(), 10);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.ImageType(), itcCursor);
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(std::any_cast<int>(image.Tag()), 7);
    EXPECT_FALSE(image.HighQualityInterpolation());
    std::vector<int32_t> sizes;
    EXPECT_EQ(image.SourceIconSizes(sizes), 0);   // the kept bytes came along

    // With the memory cap at 10, a 20 x 20 buffer cannot be allocated, so the resize fails and the
    // width stays 10.
    profile->pixelMemoryCap = 10;
    EXPECT_FALSE(image.Resize(20, 20));
    EXPECT_EQ(image.Width(), 10);
}

// With GDI+ available and high quality on, the resize is done by exactly one GDI+ DrawImage call,
// which CallLog counts after its reset.
TEST(Resize, ThroughGDIplusWithHighQuality)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(8, 8));
    ASSERT_TRUE(image.isGDIplusEnabled());
    image.HighQualityInterpolation(true);
    fill(image, opaqueRed);
    CallLog::reset();
    ASSERT_TRUE(image.Resize(16, 12));
    EXPECT_EQ(CallLog::current().gdipDrawImage, 1);
    ASSERT_EQ(image.Width(), 16);
    ASSERT_EQ(image.Height(), 12);
    // The interior of a uniform picture stays that colour; its rim depends on the filter.
    for (int32_t y = 2; y < 10; ++y)
        for (int32_t x = 2; x < 14; ++x)
            ASSERT_EQ(pixelAt(image, x, y), opaqueRed) << "x " << x << ", y " << y;
}

// GDI+ was present when the image was made, but it fails to start when the resize draws. Both the
// scale and the same-size mirror then fail, and the handle and pattern stay as they were.
TEST(Resize, ADrawingThatFailsLeavesTheImageAsItWas)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 3));
    ASSERT_TRUE(image.isGDIplusEnabled());
    image.HighQualityInterpolation(true);
    fillPattern(image);
    const HBITMAP handle = image.Handle();
    // GDI+ was there when the image was made and cannot start when the resize draws.
    profile->gdiplusStartupFails = true;
    EXPECT_FALSE(image.Resize(8, 6));
    EXPECT_FALSE(image.Resize(-4, 3));
    EXPECT_EQ(image.Handle(), handle);
    ASSERT_EQ(image.Width(), 4);
    ASSERT_EQ(image.Height(), 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ(pixelAt(image, x, y), patternPixel(x, y)) << "x " << x << ", y " << y;
}

// Without GDI+, the probe first checks that mirroring works at all in this environment. A negative
// width mirrors horizontally and a negative height vertically, and the second call adds to the
// first, so pixel (x, y) ends up as patternPixel(3 - x, 2 - y).
TEST(Resize, NegativeSizesMirror)
{
    ScopedProfile profile;
    profile->gdiplusPresent = false;
    c32bppDIB probe;
    ASSERT_TRUE(probe.InitializeDIB(1, 1));
    ASSERT_TRUE(probe.MirrorImage(true, false));
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 3));
    fillPattern(image);
    ASSERT_TRUE(image.Resize(-4, 3));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ(pixelAt(image, x, y), patternPixel(3 - x, y)) << "x " << x << ", y " << y;
    ASSERT_TRUE(image.Resize(0, -3));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ(pixelAt(image, x, y), patternPixel(3 - x, 2 - y)) << "x " << x << ", y " << y;
}

// Resizing to -8 x 6 must match scaling to 8 x 6 and then mirroring horizontally, whichever
// AlphaBlend-friendly setting is used.
TEST(Resize, ANegativeSizeOfAnotherMagnitudeScalesThenMirrors)
{
    ScopedProfile profile;
    profile->gdiplusPresent = false;
    ASSERT_TRUE(renderIntoImageWorks());
    for (const bool alphaBlendFriendly : {true, false}) {
        c32bppDIB scaledThenMirrored, expected;
        ASSERT_TRUE(scaledThenMirrored.InitializeDIB(4, 3));
        ASSERT_TRUE(expected.InitializeDIB(4, 3));
        fillPattern(scaledThenMirrored);
        fillPattern(expected);
        scaledThenMirrored.isAlphaBlendFriendly(alphaBlendFriendly);
        expected.isAlphaBlendFriendly(alphaBlendFriendly);
        ASSERT_TRUE(scaledThenMirrored.Resize(-8, 6));
        ASSERT_TRUE(expected.Resize(8, 6));
        ASSERT_TRUE(expected.MirrorImage(true, false));
        ASSERT_EQ(scaledThenMirrored.Width(), 8);
        EXPECT_TRUE(pixelcompare::samePixels({expected.BitsPointer(), 8 * 6 * 4}, {scaledThenMirrored.BitsPointer(), 8 * 6 * 4}, 8))
            << "AlphaBlend friendly " << alphaBlendFriendly;
        // Without high quality, doubling repeats every pixel.
        EXPECT_EQ(pixelAt(expected, 7, 5), patternPixel(0, 2));
    }
}

namespace {

// A destination image held in its own device context, filled with the marker colour.
struct Destination {
    c32bppDIB image;
    HDC dc = 0;
    Destination(int32_t width, int32_t height)
    {
        EXPECT_TRUE(image.InitializeDIB(width, height));
        fill(image, marker);
        dc = image.LoadDIBinDC(true);
    }
};

} // namespace

// Tiling is refused with no source pixels, a null DC, or a zero or negative width or height, and
// the destination keeps its marker.
TEST(TileImage, RefusesWhatCannotBeTiled)
{
    ScopedProfile profile;
    c32bppDIB image;
    Destination destination(8, 8);
    EXPECT_FALSE(image.TileImage(destination.dc, 0, 0, 8, 8));
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    EXPECT_FALSE(image.TileImage(0, 0, 0, 8, 8));
    EXPECT_FALSE(image.TileImage(destination.dc, 0, 0, 0, 8));
    EXPECT_FALSE(image.TileImage(destination.dc, 0, 0, 8, 0));
    EXPECT_FALSE(image.TileImage(destination.dc, 0, 0, -8, 8));
    EXPECT_EQ(pixelAt(destination.image, 0, 0), marker);
}

// 1000 columns of 32-pixel tiles make 31 whole tiles (992 columns) and a last tile cut to 8
// columns, so every column shows source column x % 32.
TEST(TileImage, WholeTilesAndTheCutLastOne)
{
    ScopedProfile profile;
    ASSERT_TRUE(renderIntoImageWorks());
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(32, 32));
    fillPattern(image);
    Destination destination(1000, 32);
    ASSERT_TRUE(image.TileImage(destination.dc, 0, 0, 1000, 32));
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 1000; ++x)
            ASSERT_EQ(pixelAt(destination.image, x, y), patternPixel(x % 32, y)) << "x " << x << ", y " << y;
}

TEST(TileImage, GapsStayTransparentAndRowsRepeatDownwards)
{
    ScopedProfile profile;
    ASSERT_TRUE(renderIntoImageWorks());
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 2));
    fillPattern(image);
    Destination destination(23, 11);
    // Gaps of 2 (the -2 counts as 2) and 1 make a pitch of 4 + 2 = 6 across and 2 + 1 = 3 down.
    // Columns 4 and 5 of each pitch and every third row stay marker, and rows 9 and 10 are a
    // partial last row of tiles.
    ASSERT_TRUE(image.TileImage(destination.dc, 0, 0, 23, 11, 0, 0, -2, 1));   // a gap's sign is ignored
    for (int32_t y = 0; y < 11; ++y) {
        for (int32_t x = 0; x < 23; ++x) {
            const bool gap = x % 6 >= 4 || y % 3 == 2;
            ASSERT_EQ(pixelAt(destination.image, x, y), gap ? marker : patternPixel(x % 6, y % 3))
                << "x " << x << ", y " << y;
        }
    }
}

TEST(TileImage, AlternateTilesFlipped)
{
    ScopedProfile profile;
    ASSERT_TRUE(renderIntoImageWorks());
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 2));
    fillPattern(image);
    struct Row {
        bool flipX;
        bool flipY;
    };
    for (const Row row : {Row{true, false}, Row{false, true}, Row{true, true}}) {
        Destination destination(18, 4);
        ASSERT_TRUE(image.TileImage(destination.dc, 0, 0, 18, 4, 0, 0, 0, 0, false, row.flipX, row.flipY));
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 18; ++x) {
                // Alternation goes by tile column only: odd tile columns are flipped on the chosen
                // axes, and the second row of tiles repeats the first.
                const bool alternate = (x / 4) % 2 == 1;
                const int32_t sx = alternate && row.flipX ? 3 - x % 4 : x % 4;
                const int32_t sy = alternate && row.flipY ? 1 - y % 2 : y % 2;
                ASSERT_EQ(pixelAt(destination.image, x, y), patternPixel(sx, sy))
                    << "flip " << row.flipX << row.flipY << ", x " << x << ", y " << y;
            }
        }
    }
}

// Tiles 40 wide with an 8-column gap repeat every 48 columns. Staggered rows start with the tile's
// right 20 columns, then the gap, then the first row's layout shifted right by 20 + 8 = 28. The
// third row repeats the first.
TEST(TileImage, StaggeredRowsStartWithTheTilesRightHalf)
{
    ScopedProfile profile;
    ASSERT_TRUE(renderIntoImageWorks());
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(40, 3));
    fillPattern(image);
    Destination destination(200, 9);
    ASSERT_TRUE(image.TileImage(destination.dc, 0, 0, 200, 9, 0, 0, 8, 0, true));
    // Within each 48-column pitch, columns 0..39 come from the tile and columns 40..47 are gap.
    const auto firstRow = [](int32_t x, int32_t y) { return x % 48 < 40 ? patternPixel(x % 48, y) : marker; };
    for (int32_t x = 0; x < 200; ++x) {
        for (int32_t y = 0; y < 3; ++y) {
            ASSERT_EQ(pixelAt(destination.image, x, y), firstRow(x, y)) << "first row, x " << x << ", y " << y;
            // The second row: the right 20 columns, 8 transparent ones, then the first row moved
            // right by 28.
            const Pixel second = x < 20 ? patternPixel(x + 20, y) : x < 28 ? marker : firstRow(x - 28, y);
            ASSERT_EQ(pixelAt(destination.image, x, y + 3), second) << "second row, x " << x << ", y " << y;
            ASSERT_EQ(pixelAt(destination.image, x, y + 6), firstRow(x, y)) << "third row, x " << x << ", y " << y;
        }
    }
}

// An 8 x 8 tile drawn into a 4 x 4 area at (1, 1) is scaled to fit it, so pixels inside the area
// turn red, and the corners at (0, 0) and (5, 5), which lie outside it, keep the marker.
TEST(TileImage, ATileLargerThanTheDestinationIsScaledIntoIt)
{
    ScopedProfile profile;
    ASSERT_TRUE(renderIntoImageWorks());
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(8, 8));
    fill(image, opaqueRed);
    Destination destination(6, 6);
    ASSERT_TRUE(image.TileImage(destination.dc, 1, 1, 4, 4));
    EXPECT_EQ(pixelAt(destination.image, 0, 0), marker);
    EXPECT_EQ(pixelAt(destination.image, 2, 2), opaqueRed);
    EXPECT_EQ(pixelAt(destination.image, 5, 5), marker);
}

namespace {

// An ICO file of BMP entries, each with its header, colour table, colour bits and AND mask.
Bytes iconFile(const std::vector<std::array<int32_t, 3>>& entries)
{
    // Bytes per row with the bit count rounded up to whole 32-bit words. For example, 16 pixels at
    // 4 bits are 64 bits, which is 8 bytes, and a 16-pixel mask row is 32 bits, which is 4 bytes.
    const auto rowBytes = [](int64_t bits) { return int32_t(((bits + 31) / 32) * 4); };
    Bytes out;
    const auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    // The ICO header: a reserved 0, type 1 for an icon, and the entry count.
    put16(0);
    put16(1);
    put16(uint32_t(entries.size()));
    // Image data starts after the 6-byte header and one 16-byte directory entry per image.
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    std::vector<uint32_t> sizes;
    for (const auto& [width, height, depth] : entries) {
        // Only depths up to 8 carry a colour table of 2^depth four-byte entries.
        const uint32_t table = depth <= 8 ? (1u << depth) * 4 : 0;
        // Header, colour table, colour bits and AND mask. For example, 16 x 16 at 4 bits gives 40
        // + 64 + 8 * 16 + 4 * 16 = 296 bytes.
        const uint32_t size = 40 + table + uint32_t(rowBytes(int64_t(width) * depth) * height)
            + uint32_t(rowBytes(width) * height);
        // The uint8_t cast turns 256 into 0, which is how ICO stores a 256-pixel dimension.
        out.push_back(uint8_t(width));
        out.push_back(uint8_t(height));
        // The colour count byte is 2^depth below 8 bits and 0 otherwise.
        out.push_back(uint8_t(depth < 8 ? 1 << depth : 0));
        out.push_back(0);
        put16(1);
        put16(uint32_t(depth));
        put32(size);
        put32(offset);
        offset += size;
        sizes.push_back(size);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [width, height, depth] = entries[i];
        const size_t start = out.size();
        put32(40);
        put32(uint32_t(width));
        // The stored height is doubled because it covers the colour rows and the AND mask
        // together.
        put32(uint32_t(height * 2));
        put16(1);
        put16(uint32_t(depth));
        // Only the header is written; the rest of each image is zero-filled up to the size given
        // in its directory entry.
        out.resize(start + sizes[i], 0);
    }
    return out;
}

} // namespace

// Types other than icons and cursors, and images without pixels, return 0 and leave the caller's
// vector alone. Icon and cursor types without kept bytes report one entry for their own 24 x 16
// pixels.
TEST(SourceIconSizes, OnlyIconsAndCursorsHaveEntries)
{
    ScopedProfile profile;
    c32bppDIB none;
    std::vector<int32_t> sizes = {5};
    EXPECT_EQ(none.SourceIconSizes(sizes), 0);
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(24, 16));
    for (const int32_t type : {int32_t(itcPng), int32_t(itcBitmap), int32_t(itcGif), int32_t(itcTga)}) {
        c32bppDIBInternalsTestAccess::setImageType(image, type);
        EXPECT_EQ(image.SourceIconSizes(sizes), 0) << type;
        EXPECT_EQ(sizes, std::vector<int32_t>{5}) << type;
    }
    // Without kept file bytes the image describes itself.
    for (const int32_t type : {itcIcon, itcCursor, itcIconAlpha, itcIconPng, itcCursorAlpha}) {
        c32bppDIBInternalsTestAccess::setImageType(image, type);
        EXPECT_EQ(image.SourceIconSizes(sizes), 1) << type;
        EXPECT_EQ(sizes, (std::vector<int32_t>{24, 16, 32, -1})) << type;
    }
}

TEST(SourceIconSizes, EntriesOfTheKeptIconFile)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(16, 16));
    c32bppDIBInternalsTestAccess::setImageType(image, itcIcon);
    const Bytes file = iconFile({{16, 16, 1}, {16, 16, 4}, {32, 32, 8}, {48, 48, 16}, {24, 24, 24}, {256, 256, 32}});
    c32bppDIBInternalsTestAccess::setOriginalFormat(image, file);
    std::vector<int32_t> sizes;
    // Each entry adds width, height, depth and colour count. The count is 2^depth, for example
    // 65536 at 16 bits or 16777216 at 24, and -1 at 32 bits.
    EXPECT_EQ(image.SourceIconSizes(sizes), 6);
    EXPECT_EQ(sizes, (std::vector<int32_t>{16, 16, 1, 2, 16, 16, 4, 16, 32, 32, 8, 256, 48, 48, 16, 65536,
                                           24, 24, 24, 16777216, 256, 256, 32, -1}));
    Bytes kept;
    ASSERT_TRUE(image.GetOrginalFormat(kept));
    EXPECT_EQ(kept, file);   // the reader's patches went into a copy
}

// The icon sits at offset 10 inside 0xEE padding, and the stream load is given that offset and the
// icon's length. Only that range must be kept, since reading any padding would spoil the two
// entries.
TEST(SourceIconSizes, ReadsTheRangeTheIconWasLoadedFrom)
{
    ScopedProfile profile;
    const Bytes icon = iconFile({{16, 16, 4}, {32, 32, 32}});
    Bytes padded(10 + icon.size() + 7, 0xEE);
    for (size_t i = 0; i < icon.size(); ++i)
        padded[10 + i] = icon[i];
    ByteArray bytes(padded);
    c32bppDIB image;
    ASSERT_TRUE(image.LoadPicture_Stream(bytes, 0, 0, 10, int32_t(icon.size()), true));
    std::vector<int32_t> sizes;
    ASSERT_EQ(image.SourceIconSizes(sizes), 2);
    EXPECT_EQ(sizes, (std::vector<int32_t>{16, 16, 4, 16, 32, 32, 32, -1}));
}
