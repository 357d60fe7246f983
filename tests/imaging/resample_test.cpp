// The first stages of the software drawing pipeline: nearest and bilinear resampling, brightness
// change and mirrored copies, with the exact values they are defined by.

#include "drawing_fixtures.h"

#include "imaging/c32bppDIB.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace winstub;
using namespace drawing;

namespace {

// An image of one row whose columns carry blue = 10 * (column + 1).
void columnsImage(c32bppDIB& image, int width, int height = 1)
{
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(image, x, y, {10 * (x + 1), 0, 0, 255});
}

std::vector<int> blueRow(const ImageMemory& bits, int width, int y)
{
    std::vector<int> row;
    for (int x = 0; x < width; ++x)
        row.push_back(bufferPixel(bits, width, x, y).b);
    return row;
}

} // namespace

TEST(ResampleImage, NearestPicksFlooredColumns)
{
    struct Row {
        int sourceWidth;
        int destWidth;
        std::vector<int> columns;
    };
    const Row rows[] = {
        {4, 2, {0, 2}},
        {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {3, 2, {0, 1}},   // 1.5 floors to 1
    };
    ScopedProfile profile;
    for (const Row& row : rows) {
        c32bppDIB image;
        columnsImage(image, row.sourceWidth);
        image.HighQualityInterpolation(false);
        ImageMemory out, in;
        int32_t w = row.destWidth, h = 1;
        float light = 0;
        ASSERT_TRUE(Access::resample(image, out, in, nullptr, 0, 0, 0, 0, 0, 0, w, h, light));
        ASSERT_EQ(w, row.destWidth);
        std::vector<int> expected;
        for (int column : row.columns)
            expected.push_back(10 * (column + 1));
        EXPECT_EQ(blueRow(out, w, 0), expected) << row.sourceWidth << " -> " << row.destWidth;
    }
}

TEST(ResampleImage, LeavesOutWhatLiesLeftOfOrAboveTheOrigin)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 5, 5);
    image.HighQualityInterpolation(false);
    ImageMemory full, in;
    int32_t w = 10, h = 10;
    float light = 0;
    ASSERT_TRUE(Access::resample(image, full, in, nullptr, 0, 0, 0, 0, 0, 0, w, h, light));

    ImageMemory left;
    w = 10;
    h = 10;
    ASSERT_TRUE(Access::resample(image, left, in, nullptr, 0, 0, 0, 0, -3, 0, w, h, light));
    ASSERT_EQ(w, 7);
    ASSERT_EQ(h, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(bufferPixel(left, 7, x, y), bufferPixel(full, 10, x + 3, y)) << x << "," << y;

    ImageMemory top;
    w = 10;
    h = 10;
    ASSERT_TRUE(Access::resample(image, top, in, nullptr, 0, 0, 0, 0, 0, -2, w, h, light));
    ASSERT_EQ(w, 10);
    ASSERT_EQ(h, 8);
    // The two top rows are missing; the bottom row is the full destination's bottom row.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(bufferPixel(top, 10, x, y), bufferPixel(full, 10, x, y + 2)) << x << "," << y;
}

TEST(ResampleImage, BilinearPairsEachRowWithTheRowBelow)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    // Grey premultiplied pixels: every byte the same value. Image row 1 is memory row 0.
    const int bottomLeft = 0, bottomRight = 200, topLeft = 100, topRight = 50;
    put(image, 0, 1, {bottomLeft, bottomLeft, bottomLeft, bottomLeft});
    put(image, 1, 1, {bottomRight, bottomRight, bottomRight, bottomRight});
    put(image, 0, 0, {topLeft, topLeft, topLeft, topLeft});
    put(image, 1, 0, {topRight, topRight, topRight, topRight});
    image.HighQualityInterpolation(true);

    ImageMemory out, in;
    int32_t w = 4, h = 4;
    float light = 0;
    ASSERT_TRUE(Access::resample(image, out, in, nullptr, 0, 0, 0, 0, 0, 0, w, h, light));
    // Columns at 0, 0.5, 1, 1.5 (the last column alone from 1 on); memory rows at 0, 0.5, 1 take
    // memory row 0 alone, the one at 1.5 mixes memory rows 1 and 0 half and half.
    const std::vector<int> lowRows = {0, 100, 200, 200};
    const std::vector<int> topRow = {50, 87, 125, 125};
    for (int memoryRow = 0; memoryRow < 4; ++memoryRow) {
        const int y = 3 - memoryRow;
        std::vector<int> got;
        for (int x = 0; x < 4; ++x) {
            const Bgra p = bufferPixel(out, 4, x, y);
            ASSERT_TRUE(p.b == p.g && p.g == p.r && p.r == p.a) << p;
            got.push_back(p.b);
        }
        EXPECT_EQ(got, memoryRow < 3 ? lowRows : topRow) << "memory row " << memoryRow;
    }
}

TEST(ResampleImage, BilinearBytesAreFlooredNotRounded)
{
    // 2 x 2 of 255 scaled to 4 x 5: at memory row 3, column 1 the four weighted terms add up to
    // 254.99999999999997, which floors to 254.
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    fill(image, {255, 255, 255, 255});
    image.HighQualityInterpolation(true);
    ImageMemory out, in;
    int32_t w = 4, h = 5;
    float light = 0;
    ASSERT_TRUE(Access::resample(image, out, in, nullptr, 0, 0, 0, 0, 0, 0, w, h, light));
    EXPECT_EQ(bufferPixel(out, 4, 1, 5 - 1 - 3), (Bgra{254, 254, 254, 254}));
    EXPECT_EQ(bufferPixel(out, 4, 0, 0), (Bgra{255, 255, 255, 255}));
}

TEST(ResampleImage, BilinearNeverReadsOutsideTheSourceRectangle)
{
    // 2 x 4 image, the rectangle is its top two rows; the row just below them is red. The
    // rectangle's bottom row has no partner inside it and stands alone.
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 4));
    fill(image, {0, 0, 0, 255});
    for (int x = 0; x < 2; ++x) {
        put(image, x, 0, {200, 0, 0, 255});
        put(image, x, 1, {100, 0, 0, 255});
        put(image, x, 2, {0, 0, 255, 255});
    }
    image.HighQualityInterpolation(true);
    ImageMemory out, in;
    int32_t w = 2, h = 4;
    float light = 0;
    ASSERT_TRUE(Access::resample(image, out, in, nullptr, 0, 0, 2, 2, 0, 0, w, h, light));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            const Bgra p = bufferPixel(out, 2, x, y);
            EXPECT_EQ(p.r, 0) << x << "," << y;
            EXPECT_TRUE(p.b == 100 || p.b == 150 || p.b == 200) << x << "," << y << " " << p;
        }
    // Memory rows 0 and 1 (positions 0 and 0.5 from the rectangle's bottom) are its bottom row.
    EXPECT_EQ(bufferPixel(out, 2, 0, 3).b, 100);
    EXPECT_EQ(bufferPixel(out, 2, 0, 2).b, 100);
}

TEST(ResampleImage, RectangleAtTheRightEdgeTakesItsLastColumnAlone)
{
    ScopedProfile profile;
    c32bppDIB image;
    columnsImage(image, 6);
    image.HighQualityInterpolation(true);
    ImageMemory out, in;
    int32_t w = 7, h = 1;
    float light = 0;
    ASSERT_TRUE(Access::resample(image, out, in, nullptr, 3, 0, 3, 1, 0, 0, w, h, light));
    // Columns 3..5 (blue 40, 50, 60); positions from 5 on take column 5 alone.
    EXPECT_EQ(bufferPixel(out, 7, 0, 0).b, 40);
    EXPECT_EQ(bufferPixel(out, 7, 6, 0).b, 60);
    for (int x = 0; x < 7; ++x) {
        EXPECT_GE(bufferPixel(out, 7, x, 0).b, 40);
        EXPECT_LE(bufferPixel(out, 7, x, 0).b, 60);
    }
}

namespace {

// The bilinear resampling written plainly from its rules: positions from the whole destination's
// factors, the part left of x = 0 or above y = 0 left out, a row paired with the row below it and
// a column with the one to its right, the rectangle's bottom row and last column standing alone,
// every byte the floor of its weighted sum in that order.
Bytes plainBilinear(const c32bppDIB& image, int SrcX, int SrcY, int srcWidth, int srcHeight, int destX, int destY,
                    int destWidth, int destHeight, int& outWidth, int& outHeight)
{
    const double xs = double(srcWidth) / destWidth, ys = double(srcHeight) / destHeight;
    outWidth = destWidth + std::min(destX, 0);
    outHeight = destHeight + std::min(destY, 0);
    const int ox = std::max(-destX, 0);
    const int rows = image.Height(), bottom = rows - srcHeight - SrcY, top = bottom + srcHeight - 1;
    const int last = SrcX + srcWidth - 1;
    const auto byteAt = [&](int x, int memoryRow, int channel) {
        return double(image.BitsPointer()[(size_t(memoryRow) * image.Width() + x) * 4 + channel]);
    };
    Bytes out(size_t(outWidth) * outHeight * 4, 0);
    for (int y = 0; y < outHeight; ++y) {
        const double fy = double(y) * ys + bottom;
        const int iy = std::clamp(int(std::floor(fy)), bottom, top);
        const bool rowAlone = iy == bottom;
        const double wy = std::fabs(1 - (fy - iy));
        const double wu = rowAlone ? 1 : 1 - std::fabs(0 - wy), wl = rowAlone ? 0 : 1 - std::fabs(1 - wy);
        for (int x = 0; x < outWidth; ++x) {
            const double px = double(x + ox) * xs + SrcX;
            const int ix = std::clamp(int(std::floor(px)), SrcX, last);
            const bool columnAlone = ix == last;
            const double fx = px - ix;
            const double w0 = columnAlone ? 1 : 1 - std::fabs(fx - 0), w1 = columnAlone ? 0 : 1 - std::fabs(fx - 1);
            for (int c = 0; c < 4; ++c) {
                double sum = byteAt(ix, iy, c) * w0 * wu;
                if (!columnAlone)
                    sum += byteAt(ix + 1, iy, c) * w1 * wu;
                if (!rowAlone) {
                    sum += byteAt(ix, iy - 1, c) * w0 * wl;
                    if (!columnAlone)
                        sum += byteAt(ix + 1, iy - 1, c) * w1 * wl;
                }
                out[(size_t(y) * outWidth + x) * 4 + c] = uint8_t(std::min(std::floor(sum), 255.0));
            }
        }
    }
    return out;
}

} // namespace

TEST(ResampleImage, BilinearMatchesThePlainRulesOnRandomPictures)
{
    // Random premultiplied pictures, rectangles and sizes, shrunk and enlarged, partly left of and
    // above the origin: rows wide enough for the pixels that are sampled side by side, with tails.
    ScopedProfile profile;
    std::mt19937 random(20261216);
    for (int round = 0; round < 40; ++round) {
        const int width = 1 + int(random() % 90), height = 1 + int(random() % 40);
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t a = uint8_t(random() % 3 == 0 ? 255 : random() % 256);
                put(image, x, y, {uint8_t(random() % (a + 1)), uint8_t(random() % (a + 1)),
                                  uint8_t(random() % (a + 1)), a});
            }
        image.HighQualityInterpolation(true);
        const int srcWidth = 1 + int(random() % width), srcHeight = 1 + int(random() % height);
        const int SrcX = int(random() % (width - srcWidth + 1)), SrcY = int(random() % (height - srcHeight + 1));
        const int destWidth = 1 + int(random() % 120), destHeight = 1 + int(random() % 30);
        const int destX = round % 3 == 0 ? -int(random() % destWidth) : 0;
        const int destY = round % 4 == 0 ? -int(random() % destHeight) : 0;
        int expectedWidth = 0, expectedHeight = 0;
        const Bytes expected = plainBilinear(image, SrcX, SrcY, srcWidth, srcHeight, destX, destY, destWidth,
                                             destHeight, expectedWidth, expectedHeight);
        ImageMemory out, in;
        int32_t w = destWidth, h = destHeight;
        float light = 0;
        ASSERT_TRUE(Access::resample(image, out, in, nullptr, SrcX, SrcY, srcWidth, srcHeight, destX, destY, w, h,
                                     light))
            << "round " << round;
        ASSERT_EQ(w, expectedWidth) << "round " << round;
        ASSERT_EQ(h, expectedHeight) << "round " << round;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(bufferPixel(out, w, x, y), bufferPixel(expected, w, x, y))
                    << "round " << round << " at " << x << "," << y;
    }
}

TEST(ResampleImage, ResultSizeAndBufferRules)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 4, 4);
    image.HighQualityInterpolation(false);
    ImageMemory out, in;
    float light = 0;

    int32_t w = 0, h = 4;
    EXPECT_FALSE(Access::resample(image, out, in, nullptr, 0, 0, 0, 0, 0, 0, w, h, light));
    w = 4;
    h = 4;
    EXPECT_FALSE(Access::resample(image, out, in, nullptr, 0, 0, 0, 0, -4, 0, w, h, light));
    EXPECT_EQ(w, 4);

    // Sign ignored; a buffer handed in is read instead of the image and emptied.
    ImageMemory buffer = bufferOf(std::vector<uint8_t>(2 * 2 * 4, 0));
    buffer.data()[3] = 77;
    w = -2;
    h = -2;
    ASSERT_TRUE(Access::resample(image, out, buffer, nullptr, 0, 0, 2, 2, 0, 0, w, h, light));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(buffer);
    EXPECT_EQ(out.data()[3], 77);

    // A rectangle the buffer does not hold is refused rather than read past its end.
    ImageMemory small = bufferOf(std::vector<uint8_t>(4, 1));
    w = 2;
    h = 2;
    EXPECT_FALSE(Access::resample(image, out, small, nullptr, 0, 0, 2, 2, 0, 0, w, h, light));

    // The result must fit under the pixel-memory cap.
    profile->pixelMemoryCap = 1000;
    w = 100;
    h = 100;
    EXPECT_FALSE(Access::resample(image, out, in, nullptr, 0, 0, 0, 0, 0, 0, w, h, light));
    w = 46341;
    h = 46341;
    EXPECT_FALSE(Access::resample(image, out, in, nullptr, 0, 0, 0, 0, 0, 0, w, h, light));
}

TEST(ResampleImage, LightIsAppliedToTheResultOnce)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    fill(image, {100, 100, 100, 255});
    image.HighQualityInterpolation(false);
    ImageMemory out, in;
    int32_t w = 4, h = 4;
    float light = 50;
    ASSERT_TRUE(Access::resample(image, out, in, nullptr, 0, 0, 0, 0, 0, 0, w, h, light));
    EXPECT_EQ(light, 0);
    EXPECT_EQ(bufferPixel(out, 4, 3, 3), (Bgra{227, 227, 227, 255}));
    EXPECT_EQ(pixel(image, 0, 0), (Bgra{100, 100, 100, 255}));
}

TEST(ResampleImage, TargetModeFillsTheTargetAndClampsOffsetSamples)
{
    ScopedProfile profile;
    c32bppDIB image;
    columnsImage(image, 4, 2);
    image.HighQualityInterpolation(false);
    c32bppDIB target;
    ASSERT_TRUE(target.InitializeDIB(2, 1));
    ImageMemory out, in;
    int32_t w = 0, h = 0;
    float light = 0;
    ASSERT_TRUE(Access::resample(image, out, in, &target, 0, 0, 0, 0, 0, 0, w, h, light));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_FALSE(out);
    EXPECT_EQ(pixel(target, 0, 0).b, 10);
    EXPECT_EQ(pixel(target, 1, 0).b, 30);

    // Offsets beyond the rectangle put the samples on its edge instead of outside the memory.
    ASSERT_TRUE(Access::resample(image, out, in, &target, 0, 0, 0, 0, 1000, 1000, w, h, light));
    EXPECT_EQ(pixel(target, 0, 0).b, 40);
    ASSERT_TRUE(Access::resample(image, out, in, &target, 0, 0, 0, 0, -1000, -1000, w, h, light));
    EXPECT_EQ(pixel(target, 1, 0).b, 10);

    c32bppDIB empty;
    EXPECT_FALSE(Access::resample(image, out, in, &empty, 0, 0, 0, 0, 0, 0, w, h, light));
}

TEST(ApplyLightAdjustment, ValuesFollowAlpha)
{
    struct Row {
        float percent;
        Bgra before;
        Bgra after;
    };
    const Row rows[] = {
        {100, {10, 20, 30, 128}, {128, 128, 128, 128}},
        {100, {0, 0, 0, 255}, {255, 255, 255, 255}},
        {-100, {10, 20, 30, 128}, {0, 0, 0, 128}},
        {50, {100, 100, 100, 255}, {227, 227, 227, 255}},
        {-50, {200, 150, 100, 255}, {73, 23, 0, 255}},
        {50, {0, 0, 0, 128}, {64, 64, 64, 128}},
        {50, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {-100, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {0, {10, 20, 30, 40}, {10, 20, 30, 40}},
        // Colours above their alpha are held at alpha when brightening.
        {10, {250, 0, 0, 100}, {100, 10, 10, 100}},
    };
    ScopedProfile profile;
    c32bppDIB image;
    for (const Row& row : rows) {
        ImageMemory bits =
            bufferOf({uint8_t(row.before.b), uint8_t(row.before.g), uint8_t(row.before.r), uint8_t(row.before.a)});
        int32_t x = 3, y = 4;
        Access::light(image, nullptr, row.percent, bits, x, y, 1, 1);
        EXPECT_EQ(bufferPixel(bits, 1, 0, 0), row.after) << row.percent << " on " << row.before;
    }
}

TEST(ApplyLightAdjustment, ReadingModeCopiesTheRegionBrightened)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 6, 4);
    ImageMemory bits;
    int32_t x = 2, y = 1;
    Access::light(image, &image, -100, bits, x, y, 3, 2);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(bits.size(), size_t(3 * 2 * 4));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(bufferPixel(bits, 3, c, r), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 2, 1), (Bgra{2, 1, 17, 255}));

    ImageMemory brighter;
    x = 2;
    y = 1;
    Access::light(image, &image, 50, brighter, x, y, 3, 2);
    EXPECT_EQ(bufferPixel(brighter, 3, 0, 0), (Bgra{2 + 127, 1 + 127, 17 + 127, 255}));
    EXPECT_EQ(bufferPixel(brighter, 3, 2, 1), (Bgra{4 + 127, 2 + 127, (28 + 6) + 127, 255}));

    // No change, or an image without pixels: no buffer is made.
    ImageMemory none;
    x = 0;
    y = 0;
    Access::light(image, &image, 0, none, x, y, 3, 2);
    EXPECT_FALSE(none);
    c32bppDIB empty;
    Access::light(image, &empty, 50, none, x, y, 3, 2);
    EXPECT_FALSE(none);
}

TEST(MirrorImageBits, RefusesWhenNothingIsMirrored)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 4, 3);
    int32_t x = 1, y = 1, w = 2, h = 2;
    float light = 30;
    ImageMemory out;
    EXPECT_FALSE(Access::mirror(image, x, y, 2, 2, w, h, out, nullptr, light));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(light, 30);
    EXPECT_FALSE(out);
}

TEST(MirrorImageBits, WholeImageInEachDirection)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 4, 3);
    struct Row {
        int destWidth, destHeight;
        bool flipColumns, flipRows;
    };
    const Row rows[] = {
        {-4, 3, true, false},
        {0, 0, true, false},
        {4, -3, false, true},
        {-4, -3, true, true},
        {0, -3, true, true},
    };
    for (const Row& row : rows) {
        int32_t x = 0, y = 0, w = row.destWidth, h = row.destHeight;
        float light = 0;
        ImageMemory out;
        ASSERT_TRUE(Access::mirror(image, x, y, 0, 0, w, h, out, nullptr, light));
        EXPECT_EQ(w, std::abs(row.destWidth));
        EXPECT_EQ(h, std::abs(row.destHeight));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                const int sc = row.flipColumns ? 3 - c : c;
                const int sr = row.flipRows ? 2 - r : r;
                ASSERT_EQ(bufferPixel(out, 4, c, r), pixel(image, sc, sr))
                    << row.destWidth << "x" << row.destHeight << " at " << c << "," << r;
            }
    }
}

TEST(MirrorImageBits, SubRectanglesFollowTheirConventions)
{
    // Left-right reverses the rectangle itself; both directions read it from the picture turned
    // by 180 degrees.
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 100, 8);
    struct Row {
        int destWidth, destHeight;
        int firstColumn, lastColumn;
        int firstRow;   // image row of the output's top row; rows run down (+1) or up (-1)
        int rowStep;
    };
    const Row rows[] = {
        {-20, 5, 29, 10, 0, 1},
        {-20, -5, 89, 70, 7, -1},
        {20, -5, 10, 29, 7, -1},
    };
    for (const Row& row : rows) {
        int32_t x = 10, y = 0, w = row.destWidth, h = row.destHeight;
        float light = 0;
        ImageMemory out;
        ASSERT_TRUE(Access::mirror(image, x, y, 20, 5, w, h, out, nullptr, light));
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(bufferPixel(out, 20, 0, r).b, row.firstColumn) << w << "," << h;
            EXPECT_EQ(bufferPixel(out, 20, 19, r).b, row.lastColumn) << w << "," << h;
            EXPECT_EQ(bufferPixel(out, 20, 0, r).g, row.firstRow + row.rowStep * r) << w << "," << h;
        }
    }
}

TEST(MirrorImageBits, LightTargetsAndRefusals)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 2));
    fill(image, {100, 100, 100, 255});
    int32_t x = 0, y = 0, w = -3, h = 2;
    float light = 50;
    ImageMemory out;
    ASSERT_TRUE(Access::mirror(image, x, y, 0, 0, w, h, out, nullptr, light));
    EXPECT_EQ(light, 0);
    EXPECT_EQ(bufferPixel(out, 3, 0, 0), (Bgra{227, 227, 227, 255}));

    // Into a target of exactly the rectangle's size; any other size is refused untouched.
    numbered(image, 3, 2);
    c32bppDIB target;
    ASSERT_TRUE(target.InitializeDIB(3, 2));
    x = 0, y = 0, w = 1, h = -1;
    light = 0;
    ASSERT_TRUE(Access::mirror(image, x, y, 0, 0, w, h, out, &target, light));
    EXPECT_EQ(pixel(target, 0, 0), pixel(image, 0, 1));
    EXPECT_EQ(pixel(target, 2, 1), pixel(image, 2, 0));
    c32bppDIB wrong;
    ASSERT_TRUE(wrong.InitializeDIB(2, 2));
    x = 0, y = 0, w = -1, h = 1;
    EXPECT_FALSE(Access::mirror(image, x, y, 0, 0, w, h, out, &wrong, light));
    EXPECT_EQ(pixel(wrong, 0, 0), (Bgra{0, 0, 0, 0}));

    // A rectangle outside the image is refused rather than read.
    x = 2, y = 0, w = -1, h = 1;
    EXPECT_FALSE(Access::mirror(image, x, y, 2, 2, w, h, out, nullptr, light));
    EXPECT_EQ(x, 2);
}

TEST(MirrorImageBits, StageBuffersCountToTheLoadRunningUnderTheCap)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 10, 10);
    // What the process holds already (the image among it) counts under the cap too.
    profile->pixelMemoryCap = imageMemoryCounters().heldBytes + 1000;
    const PixelLoad load;
    const auto mirrored = [&](ImageMemory& out) {
        int32_t x = 0, y = 0, w = -10, h = 10;
        float light = 0;
        return Access::mirror(image, x, y, 0, 0, w, h, out, nullptr, light);
    };
    // Each copy is 400 bytes: two fit in the room left together, a third would pass it.
    ImageMemory first, second, third;
    ASSERT_TRUE(mirrored(first));
    ASSERT_TRUE(mirrored(second));
    EXPECT_EQ(PixelLoad::heldByCurrentLoad(), 800u);
    EXPECT_FALSE(mirrored(third));
    EXPECT_FALSE(third);
    first = ImageMemory();
    EXPECT_TRUE(mirrored(third));
    EXPECT_EQ(bufferPixel(third, 10, 0, 0), pixel(image, 9, 0));
}
