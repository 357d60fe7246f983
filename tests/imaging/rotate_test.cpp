// Turned drawing: GDI+ first, then the library's own rotation by whole degrees into a square
// working buffer, blended into host images here so every pixel can be traced.

#include "drawing_fixtures.h"

#include "imaging/c32bppDIB.h"
#include "platform/call_log.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <tuple>

using namespace winstub;
using namespace drawing;

namespace {

// An own-rotation drawing of the whole image into a fresh transparent host.
bool turnInto(c32bppDIB& image, c32bppDIB& host, int hostSize, float angle, int destX, int destY, int destWidth,
              int destHeight, float light = 0)
{
    if (!host.InitializeDIB(hostSize, hostSize))
        return false;
    return image.Render(0, destX, destY, destWidth, destHeight, 0, 0, 0, 0, 100, true, true, &host, -1, light, angle);
}

// How often each source pixel (told by its blue and green bytes) appears in the host.
std::map<std::pair<int, int>, int> occurrences(const c32bppDIB& host)
{
    std::map<std::pair<int, int>, int> seen;
    for (int y = 0; y < host.Height(); ++y)
        for (int x = 0; x < host.Width(); ++x) {
            const Bgra p = pixel(host, x, y);
            if (p.a != 0)
                ++seen[{p.b, p.g}];
        }
    return seen;
}

} // namespace

TEST(RenderRotated, GDIplusDrawsWhenItIsOn)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 10, 6);
    Canvas canvas(30, 30);
    CallLog::reset();
    ASSERT_TRUE(image.Render(canvas.dc, 5, 5, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, 45));
    EXPECT_EQ(CallLog::current().gdipDrawImage, 1);
    EXPECT_EQ(CallLog::current().setDIBitsToDevice, 0);
    EXPECT_NE(canvas.pixel(10, 8), (Bgra{0, 0, 0, 0}));
}

TEST(RenderRotated, QuarterTurnOfAHundredByFiftyIntoA112Square)
{
    // The 100 x 50 rectangle at (50, 75) turned by 90 degrees about its centre (100, 100) into a
    // square of side round(111.8) = 112: source (x, y) lands on (124 - y, 49 + x), its top edge on
    // the right; nothing else of the host changes.
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 100, 50);
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(false);
    c32bppDIB host;
    ASSERT_TRUE(turnInto(image, host, 200, 90, 50, 75, 100, 50));
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            drawn += pixel(host, x, y).a != 0;
    EXPECT_EQ(drawn, 100 * 50);
    for (int sy = 0; sy < 50; ++sy)
        for (int sx = 0; sx < 100; ++sx)
            ASSERT_EQ(pixel(host, 124 - sy, 49 + sx), pixel(image, sx, sy)) << sx << "," << sy;
}

TEST(RenderRotated, MultiplesOfNinetyAreExactPermutations)
{
    // Nearest sampling of a numbered 6 x 4 image: each source pixel exactly once at 90, 180, 270
    // and -90 degrees (with the cosine taken from pi, 90 degrees drops one column and doubles
    // another).
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 6, 4);
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(false);
    for (float angle : {90.0f, 180.0f, 270.0f, -90.0f, 450.0f, -180.0f}) {
        c32bppDIB host;
        ASSERT_TRUE(turnInto(image, host, 16, angle, 5, 5, 6, 4)) << angle;
        const auto seen = occurrences(host);
        EXPECT_EQ(seen.size(), 24u) << angle;
        for (const auto& [key, count] : seen)
            EXPECT_EQ(count, 1) << angle << " source " << key.first << "," << key.second;
    }

    // 180 degrees: the picture upside down, one column right of its rectangle because the turn
    // is about whole-pixel centres; -90 and 270 are the same turn.
    c32bppDIB half;
    ASSERT_TRUE(turnInto(image, half, 16, 180, 5, 5, 6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(pixel(half, 11 - x, 8 - y), pixel(image, x, y)) << x << "," << y;
    c32bppDIB left, threeQuarters;
    ASSERT_TRUE(turnInto(image, left, 16, -90, 5, 5, 6, 4));
    ASSERT_TRUE(turnInto(image, threeQuarters, 16, 270, 5, 5, 6, 4));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixel(left, x, y), pixel(threeQuarters, x, y)) << x << "," << y;
}

TEST(RenderRotated, CounterClockwiseForNegativeAngles)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 100, 50);
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(false);
    c32bppDIB host;
    ASSERT_TRUE(turnInto(image, host, 200, -90, 50, 75, 100, 50));
    // The top edge on the left, the left edge at the bottom.
    const Bgra topLeft = pixel(image, 0, 0);
    const Bgra topRight = pixel(image, 99, 0);
    int topLeftX = -1, topLeftY = -1, topRightY = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            if (pixel(host, x, y) == topLeft)
                topLeftX = x, topLeftY = y;
            if (pixel(host, x, y) == topRight)
                topRightY = y;
        }
    ASSERT_GE(topLeftX, 0);
    EXPECT_LT(topLeftX, 100);
    EXPECT_GT(topLeftY, 100);
    EXPECT_LT(topRightY, topLeftY);
}

TEST(RenderRotated, FractionalAnglesTurnByTheirRoundedValue)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 100, 50);
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(false);

    // 0.5 rounds to 0: the picture unturned at its own place inside the 112 square.
    c32bppDIB unturned;
    ASSERT_TRUE(turnInto(image, unturned, 200, 0.5f, 50, 75, 100, 50));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 50 && x < 150 && y >= 75 && y < 125;
            ASSERT_EQ(pixel(unturned, x, y), inside ? pixel(image, x - 50, y - 75) : Bgra{}) << x << "," << y;
        }

    // 1.5 and 2.5 both turn by 2 degrees.
    c32bppDIB two, oneAndHalf, twoAndHalf;
    ASSERT_TRUE(turnInto(image, two, 200, 2, 50, 75, 100, 50));
    ASSERT_TRUE(turnInto(image, oneAndHalf, 200, 1.5f, 50, 75, 100, 50));
    ASSERT_TRUE(turnInto(image, twoAndHalf, 200, 2.5f, 50, 75, 100, 50));
    bool differsFromUnturned = false;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(pixel(oneAndHalf, x, y), pixel(two, x, y)) << x << "," << y;
            ASSERT_EQ(pixel(twoAndHalf, x, y), pixel(two, x, y)) << x << "," << y;
            differsFromUnturned |= !(pixel(two, x, y) == pixel(unturned, x, y));
        }
    EXPECT_TRUE(differsFromUnturned);
}

TEST(RenderRotated, MirrorsFirstThenTurns)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 100, 50);
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(false);
    c32bppDIB host;
    ASSERT_TRUE(turnInto(image, host, 200, 90, 50, 75, -100, 50));
    for (int sy = 0; sy < 50; ++sy)
        for (int sx = 0; sx < 100; ++sx)
            ASSERT_EQ(pixel(host, 124 - sy, 49 + (99 - sx)), pixel(image, sx, sy)) << sx << "," << sy;
}

TEST(RenderRotated, LightOnceAndCornersUntouched)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(10, 6));
    fill(image, {100, 100, 100, 255});
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(false);
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(40, 40));
    fill(host, {1, 2, 3, 4});
    ASSERT_TRUE(image.Render(0, 10, 10, 0, 0, 0, 0, 0, 0, 100, true, true, &host, -1, 50, 30));
    EXPECT_EQ(pixel(host, 15, 13), (Bgra{227, 227, 227, 255}));
    EXPECT_EQ(pixel(image, 0, 0), (Bgra{100, 100, 100, 255}));
    // The square is 12 x 12 around the centre (15, 13); its corners lie outside the turned picture.
    EXPECT_EQ(pixel(host, 9, 7), (Bgra{1, 2, 3, 4}));
    EXPECT_EQ(pixel(host, 20, 18), (Bgra{1, 2, 3, 4}));
    EXPECT_EQ(pixel(host, 0, 0), (Bgra{1, 2, 3, 4}));
}

TEST(RenderRotated, BilinearStaysInsideTheSourceRectangle)
{
    // The rectangle is the top four rows of a 6 x 8 image whose fifth row is red; turned by 90
    // degrees with bilinear sampling, every pixel of the rectangle arrives and no red appears.
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(6, 8));
    fill(image, {200, 0, 0, 255});
    for (int x = 0; x < 6; ++x)
        put(image, x, 4, {0, 0, 255, 255});
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(true);
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(20, 20));
    ASSERT_TRUE(image.Render(0, 5, 5, 6, 4, 0, 0, 6, 4, 100, true, true, &host, -1, 0, 90));
    int drawn = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const Bgra p = pixel(host, x, y);
            EXPECT_EQ(p.r, 0) << x << "," << y;
            drawn += p.a != 0;
        }
    EXPECT_EQ(drawn, 24);
}

TEST(RenderRotated, RefusesSquaresBeyondTheLimits)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 4, 4);
    image.isGDIplusEnabled(false);
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(8, 8));
    // Squared sides beyond the 32-bit range.
    EXPECT_FALSE(image.Render(0, 0, 0, 40000, 40000, 0, 0, 0, 0, 100, true, true, &host, -1, 0, 45));
    // A square whose memory exceeds the pixel-memory cap.
    profile->pixelMemoryCap = 4096;
    EXPECT_FALSE(image.Render(0, 0, 0, 100, 100, 0, 0, 0, 0, 100, true, true, &host, -1, 0, 45));
    EXPECT_EQ(pixel(host, 0, 0), (Bgra{}));
    profile->pixelMemoryCap = uint64_t(1) << 30;
    EXPECT_TRUE(image.Render(0, 0, 0, 4, 4, 0, 0, 0, 0, 100, true, true, &host, -1, 0, 45));
}

TEST(RenderRotated, PhotoSizedQuarterTurnIsAnExactPermutation)
{
    // Large enough for the turn and the blend to be shared out over threads: each source pixel
    // (named by its bytes) exactly once, at the place the quarter turn gives it.
    ScopedProfile profile;
    constexpr int width = 1200, height = 800;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(image, x, y, {x & 0xFF, y & 0xFF, (x >> 8) | ((y >> 8) << 4), 255});
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(false);
    c32bppDIB host;
    ASSERT_TRUE(turnInto(image, host, 1600, 90, 200, 400, width, height));
    int drawn = 0;
    for (int y = 0; y < 1600; ++y)
        for (int x = 0; x < 1600; ++x)
            drawn += pixel(host, x, y).a != 0;
    EXPECT_EQ(drawn, width * height);
    // Source column x becomes a row and source row y a column counted from the right, as in the
    // 100 x 50 case: (x, y) lands on (x0 + height - 1 - y, y0 + x) for one fixed corner.
    const Bgra corner = pixel(image, 0, 0);
    int x0 = -1, y0 = -1;
    for (int y = 0; y < 1600 && x0 < 0; ++y)
        for (int x = 0; x < 1600; ++x)
            if (pixel(host, x, y) == corner) {
                x0 = x - (height - 1);
                y0 = y;
                break;
            }
    ASSERT_GE(x0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(pixel(host, x0 + height - 1 - y, y0 + x), pixel(image, x, y)) << x << "," << y;
}

namespace {

// The turned square written plainly: every position computed and stepped one column at a time,
// every byte summed channel by channel. Quarter turns take their exact cosines and sines, and the
// rectangle's bottom row and last column stand alone, as the drawing does.
Bytes plainTurn(const c32bppDIB& image, int angle, int destWidth, int destHeight, int SrcX, int SrcY, int srcWidth,
                int srcHeight, bool bilinear, int& side)
{
    const double sx = double(destWidth) / srcWidth;
    const double sy = double(destHeight) / srcHeight;
    const int degrees = angle % 360;
    double cosine, sine;
    if (degrees % 90 == 0) {
        const int quarter = ((degrees / 90) % 4 + 4) % 4;
        cosine = std::array<double, 4>{1, 0, -1, 0}[quarter];
        sine = std::array<double, 4>{0, -1, 0, 1}[quarter];
    } else {
        const double theta = -degrees * (4 * std::atan(1.0)) / 180;
        cosine = std::cos(theta);
        sine = std::sin(theta);
    }
    const double c1 = cosine / sy, s1 = sine / sy, c2 = cosine / sx, s2 = sine / sx;
    side = int(std::nearbyint(std::sqrt(double(destWidth * destWidth + destHeight * destHeight))));
    Bytes turned(size_t(side) * side * 4, 0);
    const int rows = image.Height();
    const int bottom = rows - srcHeight - SrcY;
    const int xEnd = SrcX + srcWidth, yEnd = bottom + srcHeight;
    const int cx = srcWidth / 2 + SrcX, cy = srcHeight / 2 + bottom;
    const int ox = (side - srcWidth) / 2 - SrcX, oy = (side - srcHeight) / 2 - bottom;
    const auto source = [&](int x, int memoryRow, int channel) {
        return double(image.BitsPointer()[(size_t(memoryRow) * image.Width() + x) * 4 + channel]);
    };
    for (int by = 0; by < side; ++by) {
        const double ry = by - oy, rx = -ox;
        double u = (rx - cx) * c2 + (ry - cy) * s2 + cx;
        double v = (ry - cy) * c1 - (rx - cx) * s1 + cy;
        for (int bx = 0; bx < side; ++bx, u += c2, v -= s1) {
            if (!(u >= SrcX && u < xEnd && v >= bottom && v < yEnd))
                continue;
            uint8_t* to = &turned[(size_t(by) * side + bx) * 4];
            const int ix = int(std::floor(u)), iy = int(std::floor(v));
            for (int c = 0; c < 4; ++c) {
                if (!bilinear) {
                    to[c] = uint8_t(source(ix, iy, c));
                    continue;
                }
                const bool columnAlone = ix == xEnd - 1;
                const double fx = u - ix;
                const double w0 = columnAlone ? 1 : 1 - std::fabs(fx - 0);
                const double w1 = columnAlone ? 0 : 1 - std::fabs(fx - 1);
                double sum = 0;
                if (iy == bottom) {
                    sum = source(ix, iy, c) * w0 * 1.0 + (columnAlone ? 0 : source(ix + 1, iy, c) * w1 * 1.0);
                } else {
                    const double wy = std::fabs(1 - (v - iy));
                    const double wu = 1 - std::fabs(0 - wy), wl = 1 - std::fabs(1 - wy);
                    sum = source(ix, iy, c) * w0 * wu;
                    if (!columnAlone)
                        sum += source(ix + 1, iy, c) * w1 * wu;
                    sum += source(ix, iy - 1, c) * w0 * wl;
                    if (!columnAlone)
                        sum += source(ix + 1, iy - 1, c) * w1 * wl;
                }
                to[c] = uint8_t(std::min(std::floor(sum), 255.0));
            }
        }
    }
    return turned;
}

} // namespace

TEST(RenderRotated, MatchesThePlainTurnOnRandomPictures)
{
    // Random premultiplied pictures, rectangles, sizes and whole-degree angles, both samplings:
    // blended at full opacity into a transparent host, every pixel of the square arrives unchanged.
    ScopedProfile profile;
    std::mt19937 random(20261215);
    for (int round = 0; round < 60; ++round) {
        const int width = 2 + int(random() % 40), height = 2 + int(random() % 40);
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t a = uint8_t(random() % 4 == 0 ? 255 : random() % 256);
                put(image, x, y, {uint8_t(random() % (a + 1)), uint8_t(random() % (a + 1)),
                                  uint8_t(random() % (a + 1)), a});
            }
        const int srcWidth = 1 + int(random() % width), srcHeight = 1 + int(random() % height);
        const int SrcX = int(random() % (width - srcWidth + 1)), SrcY = int(random() % (height - srcHeight + 1));
        const int destWidth = 1 + int(random() % 60), destHeight = 1 + int(random() % 60);
        int angle = int(random() % 721) - 360;
        if (angle % 360 == 0)
            angle = 1;
        const bool bilinear = round % 2 == 0;
        image.isGDIplusEnabled(false);
        image.HighQualityInterpolation(bilinear);
        int side = 0;
        const Bytes expected = plainTurn(image, angle, destWidth, destHeight, SrcX, SrcY, srcWidth,
                                         srcHeight, bilinear, side);
        const int destX = side, destY = side;
        c32bppDIB host;
        ASSERT_TRUE(host.InitializeDIB(3 * side, 3 * side));
        ASSERT_TRUE(image.Render(0, destX, destY, destWidth, destHeight, SrcX, SrcY, srcWidth, srcHeight, 100, true,
                                 true, &host, -1, 0, float(angle)));
        const int x0 = destX + destWidth / 2 - side / 2, y0 = destY + destHeight / 2 - side / 2;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint8_t* e = &expected[(size_t(side - 1 - y) * side + x) * 4];
                const Bgra want = e[3] == 0 ? Bgra{0, 0, 0, 0} : Bgra{e[0], e[1], e[2], e[3]};
                ASSERT_EQ(pixel(host, x0 + x, y0 + y), want)
                    << "round " << round << " angle " << angle << " at " << x << "," << y;
            }
    }
}
