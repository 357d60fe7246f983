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
#include <string>
#include <vector>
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
    // square of side round(111.8) = 112: source (x, y) lands on (124 - y, 50 + x), its top edge on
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
            ASSERT_EQ(pixel(host, 124 - sy, 50 + sx), pixel(image, sx, sy)) << sx << "," << sy;
}

namespace {

// Where a quarter turn puts pixel (x, y) of a width x height picture drawn at (destX, destY): the
// turn is about the pixel corner (destX + width \ 2, destY + height \ 2), as GDI+ turns it, so
// each pixel lands whole on another.
std::pair<int, int> quarterTurned(int quarters, int x, int y, int width, int height, int destX, int destY)
{
    const int cx = destX + width / 2, cy = destY + height / 2;
    switch (((quarters % 4) + 4) % 4) {
    case 1:
        return {cx + height / 2 - 1 - y, cy + x - width / 2};
    case 2:
        return {cx + width / 2 - 1 - x, cy + height / 2 - 1 - y};
    case 3:
        return {cx + y - height / 2, cy + width / 2 - 1 - x};
    default:
        return {destX + x, destY + y};
    }
}

// Every source pixel at its quarter-turned place and nothing else drawn; the first fault found.
std::string quarterTurnFault(const c32bppDIB& image, const c32bppDIB& host, int quarters, int destX, int destY)
{
    int drawn = 0;
    for (int y = 0; y < host.Height(); ++y)
        for (int x = 0; x < host.Width(); ++x)
            drawn += pixel(host, x, y).a != 0;
    if (drawn != image.Width() * image.Height())
        return "drawn " + std::to_string(drawn);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const auto [tx, ty] = quarterTurned(quarters, x, y, image.Width(), image.Height(), destX, destY);
            if (tx < 0 || ty < 0 || tx >= host.Width() || ty >= host.Height() || !(pixel(host, tx, ty) == pixel(image, x, y)))
                return "source " + std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

} // namespace

TEST(RenderRotated, QuarterTurnsMoveEveryPixelOnceToItsPlace)
{
    // Every size up to 24 x 24 and a long strip, nearest and bilinear: at 90, 180 and 270 degrees
    // (and their equivalents) each source pixel lands exactly once, unblended, where the plain
    // index permutation puts it, also where the square is tight.
    ScopedProfile profile;
    std::vector<std::pair<int, int>> sizes;
    for (int width = 1; width <= 24; ++width)
        for (int height = 1; height <= 24; ++height)
            sizes.push_back({width, height});
    sizes.push_back({1000, 30});
    sizes.push_back({30, 1000});
    for (const auto& [width, height] : sizes) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                put(image, x, y, {x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8), 255});
        image.isGDIplusEnabled(false);
        const int margin = std::max(width, height) + 2;
        const int hostSide = 2 * margin + std::max(width, height);
        for (const bool bilinear : {false, true}) {
            image.HighQualityInterpolation(bilinear);
            for (const int degrees : {90, 180, 270, -90, 450}) {
                c32bppDIB host;
                ASSERT_TRUE(turnInto(image, host, hostSide, float(degrees), margin, margin, width, height));
                EXPECT_EQ(quarterTurnFault(image, host, degrees / 90, margin, margin), "")
                    << width << " x " << height << " at " << degrees << (bilinear ? " bilinear" : " nearest");
            }
        }
    }
}

TEST(RenderRotated, QuarterTurnsLandWhereGDIplusPutsThem)
{
    // The GDI+ path of the same nearest-neighbour drawing, as the reference: pixel for pixel the
    // same host. (Its bilinear sampling rounds in fixed point, so only placement compares.)
    ScopedProfile profile;
    for (const auto& [width, height] : {std::pair{7, 4}, {4, 7}, {6, 6}, {5, 3}, {1, 1}, {12, 9}}) {
        c32bppDIB image;
        numbered(image, width, height);
        image.HighQualityInterpolation(false);
        for (const int degrees : {90, 180, 270}) {
            c32bppDIB own, gdiplus;
            image.isGDIplusEnabled(false);
            ASSERT_TRUE(turnInto(image, own, 40, float(degrees), 13, 11, width, height));
            image.isGDIplusEnabled(true);
            ASSERT_TRUE(turnInto(image, gdiplus, 40, float(degrees), 13, 11, width, height));
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(pixel(own, x, y), pixel(gdiplus, x, y))
                        << width << " x " << height << " at " << degrees << ", pixel " << x << "," << y;
        }
    }
}

TEST(RenderRotated, OneDegreeTurnOfAPhotoLandsWithinAPixelOfGDIplus)
{
    // A 300 x 200 photo whose every pixel names itself, turned by 1 degree with nearest sampling
    // by both paths: each source pixel the GDI+ path draws is drawn by the own turn too, within
    // one pixel of where GDI+ put it, and neither draws outside the other's picture by more.
    ScopedProfile profile;
    constexpr int width = 300, height = 200, hostSide = 400, destX = 50, destY = 100;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(image, x, y, {x & 0xFF, y, x >> 8, 255});
    image.HighQualityInterpolation(false);
    c32bppDIB own, gdiplus;
    image.isGDIplusEnabled(false);
    ASSERT_TRUE(turnInto(image, own, hostSide, 1, destX, destY, width, height));
    image.isGDIplusEnabled(true);
    ASSERT_TRUE(turnInto(image, gdiplus, hostSide, 1, destX, destY, width, height));

    std::map<int, std::vector<std::pair<int, int>>> ownPlaces;
    for (int y = 0; y < hostSide; ++y)
        for (int x = 0; x < hostSide; ++x) {
            const Bgra p = pixel(own, x, y);
            if (p.a != 0)
                ownPlaces[p.b | p.r << 8 | p.g << 16].push_back({x, y});
        }
    int compared = 0, missing = 0;
    for (int y = 0; y < hostSide; ++y)
        for (int x = 0; x < hostSide; ++x) {
            const Bgra p = pixel(gdiplus, x, y);
            if (p.a == 0)
                continue;
            const auto found = ownPlaces.find(p.b | p.r << 8 | p.g << 16);
            if (found == ownPlaces.end()) {
                ++missing;
                continue;
            }
            ++compared;
            const bool near = std::any_of(found->second.begin(), found->second.end(), [&](const auto& place) {
                return std::abs(place.first - x) <= 1 && std::abs(place.second - y) <= 1;
            });
            ASSERT_TRUE(near) << "GDI+ pixel " << x << "," << y;
        }
    // Nearest sampling at 1 degree drops a few pixels and doubles others; rounding decides which.
    EXPECT_GT(compared, width * height * 99 / 100);
    EXPECT_LT(missing, width * height / 100);
    for (int y = 0; y < hostSide; ++y)
        for (int x = 0; x < hostSide; ++x) {
            if (pixel(own, x, y).a == 0)
                continue;
            bool besideGDIplus = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    besideGDIplus |= pixel(gdiplus, std::clamp(x + dx, 0, hostSide - 1),
                                           std::clamp(y + dy, 0, hostSide - 1)).a != 0;
            ASSERT_TRUE(besideGDIplus) << "own pixel " << x << "," << y;
        }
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
            ASSERT_EQ(pixel(host, 124 - sy, 50 + (99 - sx)), pixel(image, sx, sy)) << sx << "," << sy;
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

// The turned square written plainly: the centre of every square pixel mapped back through the
// turn about the destination's centre corner and the scale, every byte summed channel by channel.
// Quarter turns take their exact cosines and sines; the bilinear sampler holds a pixel's value at
// its top-left corner, pairs a row with the one below it and lets edge rows and columns stand alone.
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
        sine = std::array<double, 4>{0, 1, 0, -1}[quarter];
    } else {
        const double alpha = degrees * (4 * std::atan(1.0)) / 180;
        cosine = std::cos(alpha);
        sine = std::sin(alpha);
    }
    const double c1 = cosine / sy, s1 = sine / sy, c2 = cosine / sx, s2 = sine / sx;
    side = int(std::nearbyint(std::sqrt(double(destWidth * destWidth + destHeight * destHeight))));
    // Grown until every pixel centre the far corner can reach lies inside on both sides.
    const int reachX = destWidth - destWidth / 2, reachY = destHeight - destHeight / 2;
    while ((side / 2 + 0.5) * (side / 2 + 0.5) <= double(reachX * reachX + reachY * reachY))
        ++side;
    Bytes turned(size_t(side) * side * 4, 0);
    const int rows = image.Height();
    const int bottom = rows - srcHeight - SrcY, top = rows - SrcY - 1, last = SrcX + srcWidth - 1;
    const double half = side / 2;
    const auto source = [&](int x, int memoryRow, int channel) {
        return double(image.BitsPointer()[(size_t(memoryRow) * image.Width() + x) * 4 + channel]);
    };
    for (int r = 0; r < side; ++r) {
        const double dy = r + 0.5 - half;
        for (int bx = 0; bx < side; ++bx) {
            const double dx = bx + 0.5 - half;
            const double u = (SrcX + double(destWidth / 2) / sx + dy * s2) + dx * c2;
            const double t = (SrcY + double(destHeight / 2) / sy + dy * c1) - dx * s1;
            if (!(u >= SrcX && u < SrcX + srcWidth && t >= SrcY && t < SrcY + srcHeight))
                continue;
            uint8_t* to = &turned[(size_t(side - 1 - r) * side + bx) * 4];
            if (!bilinear) {
                for (int c = 0; c < 4; ++c)
                    to[c] = uint8_t(source(int(std::floor(u)), rows - 1 - int(std::floor(t)), c));
                continue;
            }
            const double cu = std::max(u - 0.5, double(SrcX));
            const double cv = (rows + 0.5) - t;
            const int ix = int(std::floor(cu));
            int iy = int(std::floor(cv));
            const bool rowAlone = iy == bottom || iy > top;
            iy = std::min(iy, top);
            for (int c = 0; c < 4; ++c) {
                const bool columnAlone = ix == last;
                const double fx = cu - ix;
                const double w0 = columnAlone ? 1 : 1 - std::fabs(fx - 0);
                const double w1 = columnAlone ? 0 : 1 - std::fabs(fx - 1);
                double sum = 0;
                if (rowAlone) {
                    sum = source(ix, iy, c) * w0 * 1.0 + (columnAlone ? 0 : source(ix + 1, iy, c) * w1 * 1.0);
                } else {
                    const double wy = std::fabs(1 - (cv - iy));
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

TEST(RenderRotated, StraightOntoADeviceContextEqualsTheTurnedSquareBlended)
{
    // Turned rows blended straight into a DIB section's memory, and the whole square blended onto
    // a surface that is not one (the round trip through a 24-bit copy): the same bytes, at random
    // angles, opacities, grey formulas and places partly off the target, both samplings.
    ScopedProfile profile;
    std::mt19937 random(20261217);
    for (int round = 0; round < 40; ++round) {
        const int width = 1 + int(random() % 30), height = 1 + int(random() % 30);
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int a = random() % 3 == 0 ? 255 : int(random() % 256);
                put(image, x, y, {int(random() % (a + 1)), int(random() % (a + 1)), int(random() % (a + 1)), a});
            }
        image.isGDIplusEnabled(false);
        image.HighQualityInterpolation(round % 2 == 0);
        const int bitCount = round % 5 == 0 ? 24 : 32;
        Canvas direct(40, 36, bitCount), roundTrip(40, 36, bitCount);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 40; ++x) {
                const Bgra background{int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256)};
                direct.set(x, y, background);
                roundTrip.set(x, y, background);
            }
        const CompatibleSurface compatible(roundTrip);
        const int destX = int(random() % 50) - 15, destY = int(random() % 46) - 15;
        const int destWidth = 1 + int(random() % 40), destHeight = 1 + int(random() % 40);
        const float angle = float(int(random() % 719) - 359) + 0.25f;
        const int opacity = 1 + int(random() % 100);
        const int grayScale = round % 3 == 0 ? int(random() % 8) : -1;
        const bool directDrawn = image.Render(direct.dc, destX, destY, destWidth, destHeight, 0, 0, 0, 0, opacity, true,
                                              true, nullptr, grayScale, 0, angle);
        const bool roundTripDrawn = image.Render(compatible.dc, destX, destY, destWidth, destHeight, 0, 0, 0, 0,
                                                 opacity, true, true, nullptr, grayScale, 0, angle);
        EXPECT_EQ(directDrawn, roundTripDrawn) << "round " << round;
        compatible.copyInto(roundTrip);
        ASSERT_EQ(direct.bytes(), roundTrip.bytes()) << "round " << round << " angle " << angle;
    }
}

TEST(RenderRotated, TurnedOntoItselfAsIfFromACopy)
{
    // A picture turned into its own pixels reads none of what the turn already wrote.
    ScopedProfile profile;
    for (const bool bilinear : {false, true}) {
        c32bppDIB image, copy, host;
        numbered(image, 20, 14);
        numbered(copy, 20, 14);
        numbered(host, 20, 14);
        for (c32bppDIB* turned : {&image, &copy}) {
            turned->isGDIplusEnabled(false);
            turned->HighQualityInterpolation(bilinear);
        }
        ASSERT_TRUE(image.Render(0, 3, 2, 0, 0, 0, 0, 0, 0, 60, true, true, &image, -1, 0, 33));
        ASSERT_TRUE(copy.Render(0, 3, 2, 0, 0, 0, 0, 0, 0, 60, true, true, &host, -1, 0, 33));
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(pixel(image, x, y), pixel(host, x, y)) << x << "," << y;
    }
}
