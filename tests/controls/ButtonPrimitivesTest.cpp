#include "ButtonFixtures.h"

#include "controls/ButtonGradients.h"
#include "controls/ButtonRaster.h"

#include <gtest/gtest.h>

using namespace ButtonGradients;

namespace {

std::vector<int> redChannel(const ColourRun& run)
{
    std::vector<int> values;
    for (const ColourTriple& entry : run)
        values.push_back(entry.Red);
    return values;
}

ColourTriple grey(uint8_t v)
{
    return {v, v, v};
}

constexpr int32_t magenta = 255 + 65536 * 255;

} // namespace

TEST(ButtonGradients, InterpolateColourRunUsesAFloatStepEvaluatedInDouble)
{
    struct Row {
        int from, to, count;
        std::vector<int> expected;
    };
    const Row rows[] = {
        {0, 1, 2, {0, 0, 1}},
        {0, 255, 4, {0, 64, 128, 191, 255}},
        // A step rounded through double alone gives 0, 0, 0, 0, 1, 1, 1.
        {0, 1, 6, {0, 0, 0, 1, 1, 1, 1}},
        {7, 7, 5, {7, 7, 7, 7, 7, 7}},
        {9, 200, 0, {9}},
        {255, 0, 4, {255, 191, 128, 64, 0}},
    };
    for (const Row& row : rows) {
        ColourRun run;
        ASSERT_TRUE(InterpolateColourRun(run, row.count, grey(uint8_t(row.from)), grey(uint8_t(row.to))));
        EXPECT_EQ(redChannel(run), row.expected) << row.from << "->" << row.to << " over " << row.count;
    }
    ColourRun run{grey(3)};
    EXPECT_FALSE(InterpolateColourRun(run, -1, grey(0), grey(1)));
}

TEST(ButtonGradients, ChannelsSafeDivideAndSignedWords)
{
    EXPECT_EQ(SafeDivide(0, 5), 0.0f);
    EXPECT_EQ(SafeDivide(5, 0), 0.0f);
    EXPECT_EQ(SafeDivide(1, 3), float(1.0 / 3.0));
    const int32_t colour = rgbOf(1, 2, 3);
    EXPECT_EQ(RedOf(colour), 1);
    EXPECT_EQ(GreenOf(colour), 2);
    EXPECT_EQ(BlueOf(colour), 3);
    const int32_t systemColour = int32_t(0x8000000Fu);
    EXPECT_EQ(RedOf(systemColour), 15);
    EXPECT_EQ(GreenOf(systemColour), 0);
    EXPECT_EQ(BlueOf(systemColour), 0);
    EXPECT_EQ(LongToSignedWord(255 * 256), int16_t(-256));
    EXPECT_EQ(LongToSignedWord(32767), int16_t(32767));
    EXPECT_FALSE(LongToSignedWord(65536).has_value());
}

TEST(ButtonGradients, NearestRoundsHalvesToEven)
{
    const std::pair<double, int> rows[] = {{22.5, 22}, {66.5, 66}, {13.5, 14}, {14.5, 14},
                                           {11.5, 12}, {10.5, 10}, {7.5, 8},   {-0.5, 0}};
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(nearest(value), expected) << value;
}

TEST(ButtonFourCornerGradient, RowsAndColumnsApproachButNeverReachTheFarCorners)
{
    FakeHost host;
    ImageSurface surface(10, 10, magenta);
    StylerButton button(host, surface);
    const int32_t dc = int32_t(surface.hDC());
    const int32_t black = 0;
    const int32_t white = rgbOf(255, 255, 255);

    ASSERT_TRUE(button.DrawGradientFourColour(dc, 0, 0, 4, 1, black, white, black, white));
    const int expected[] = {0, 64, 128, 191};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(surface.at(x, 0), QColor(expected[x], expected[x], expected[x])) << x;
    EXPECT_EQ(surface.at(4, 0), ImageSurface::qColor(magenta));

    ASSERT_TRUE(button.DrawGradientFourColour(dc, 0, 1, 2, 1, black, rgbOf(1, 1, 1), black, rgbOf(1, 1, 1)));
    EXPECT_EQ(surface.at(1, 1), QColor(0, 0, 0));

    ASSERT_TRUE(button.DrawGradientFourColour(dc, 0, 2, 2, 2, black, black, white, white));
    EXPECT_EQ(surface.at(1, 2), QColor(0, 0, 0));
    EXPECT_EQ(surface.at(1, 3), QColor(128, 128, 128));

    const int32_t teal = rgbOf(10, 200, 150);
    ASSERT_TRUE(button.DrawGradientFourColour(dc, 5, 5, 3, 3, teal, teal, teal, teal));
    EXPECT_EQ(surface.at(7, 7), ImageSurface::qColor(teal));
}

TEST(ButtonFourCornerGradient, WritesExactlyItsBlockAndFailsOnImpossibleSizes)
{
    FakeHost host;
    ImageSurface surface(10, 10, magenta);
    StylerButton button(host, surface);
    const int32_t dc = int32_t(surface.hDC());
    const int32_t blue = rgbOf(0, 0, 255);
    ASSERT_TRUE(button.DrawGradientFourColour(dc, 3, 2, 4, 3, blue, blue, blue, blue));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            EXPECT_EQ(surface.at(x, y), ImageSurface::qColor(inside ? blue : magenta)) << x << "," << y;
        }

    ImageSurface untouched(10, 10, magenta);
    StylerButton other(host, untouched);
    const int32_t otherDC = int32_t(untouched.hDC());
    EXPECT_TRUE(other.DrawGradientFourColour(otherDC, 0, 0, 4, 0, blue, blue, blue, blue));
    EXPECT_FALSE(other.DrawGradientFourColour(otherDC, 0, 0, 0, 1, blue, blue, blue, blue));
    EXPECT_FALSE(other.DrawGradientFourColour(otherDC, 0, 0, 4, -1, blue, blue, blue, blue));
    EXPECT_FALSE(other.DrawGradientFourColour(otherDC, 0, 0, 0x7FFFFFFF, 1, blue, blue, blue, blue));
    EXPECT_TRUE(other.DrawGradientFourColour(12345, 0, 0, 4, 4, blue, blue, blue, blue));
    EXPECT_TRUE(other.DrawGradientFourColour(otherDC, -5, -5, 30, 2, blue, blue, blue, blue)) << "clipped";
    EXPECT_EQ(untouched.at(0, 0), ImageSurface::qColor(magenta));
    EXPECT_EQ(untouched.at(9, 9), ImageSurface::qColor(magenta));
}

TEST(ButtonFourCornerGradient, RowsAboveTheSurfaceKeepTheirPlaceInTheBlock)
{
    FakeHost host;
    ImageSurface whole(10, 10, magenta);
    ImageSurface clipped(10, 10, magenta);
    StylerButton wholeButton(host, whole);
    StylerButton clippedButton(host, clipped);
    const int32_t tl = rgbOf(0, 0, 0), tr = rgbOf(255, 0, 0), bl = rgbOf(0, 255, 0), br = rgbOf(0, 0, 255);
    ASSERT_TRUE(wholeButton.DrawGradientFourColour(int32_t(whole.hDC()), 0, 0, 10, 8, tl, tr, bl, br));
    ASSERT_TRUE(clippedButton.DrawGradientFourColour(int32_t(clipped.hDC()), 0, -3, 10, 8, tl, tr, bl, br));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(clipped.at(x, y), whole.at(x, y + 3)) << x << "," << y;
    EXPECT_EQ(clipped.at(0, 5), ImageSurface::qColor(magenta));
}

TEST(ButtonRaster, GradientFillTruncatesPerChannelFromTheFirstRowOrColumn)
{
    ImageSurface surface(12, 12, magenta);
    const ButtonRaster raster(surface.pixels());
    const TRIVERTEX white{0, 0, 0xFF00, 0xFF00, 0xFF00, 0};
    const TRIVERTEX black{10, 10, 0, 0, 0, 0};
    raster.gradientFill(white, black, GRADIENT_FILL_RECT_V);
    const std::pair<int, int> rows[] = {{0, 255}, {1, 230}, {5, 128}, {9, 26}};
    for (const auto& [row, value] : rows)
        for (int x : {0, 4, 9})
            EXPECT_EQ(surface.at(x, row), QColor(value, value, value)) << "row " << row << " x " << x;
    EXPECT_EQ(surface.at(3, 10), ImageSurface::qColor(magenta));
    EXPECT_EQ(surface.at(10, 3), ImageSurface::qColor(magenta));

    ImageSurface columns(12, 12, magenta);
    const TRIVERTEX from{0, 0, 0, 0, 0, 0};
    const TRIVERTEX to{10, 10, 0xFF00, 0xFF00, 0xFF00, 0};
    ButtonRaster(columns.pixels()).gradientFill(from, to, GRADIENT_FILL_RECT_H);
    const std::pair<int, int> cols[] = {{0, 0}, {1, 25}, {5, 127}, {9, 229}};
    for (const auto& [column, value] : cols)
        EXPECT_EQ(columns.at(column, 7), QColor(value, value, value)) << "column " << column;

    ImageSurface empty(12, 12, magenta);
    const ButtonRaster emptyRaster(empty.pixels());
    emptyRaster.gradientFill({5, 0, 0, 0, 0, 0}, {5, 10, 0, 0, 0, 0}, GRADIENT_FILL_RECT_V);
    emptyRaster.gradientFill({8, 8, 0, 0, 0, 0}, {2, 2, 0, 0, 0, 0}, GRADIENT_FILL_RECT_V);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(empty.at(x, y), ImageSurface::qColor(magenta)) << x << "," << y;
}

TEST(ButtonRaster, RoundRectLeavesOutItsRightAndBottomAndMirrorsItsCorners)
{
    ImageSurface surface(24, 14, magenta);
    const ButtonRaster raster(surface.pixels());
    const int32_t pen = rgbOf(10, 20, 30);
    const QColor penColour = ImageSurface::qColor(pen);
    const QColor background = ImageSurface::qColor(magenta);
    raster.roundRect(0, 0, 20, 10, 5, 5, pen);
    for (int x = 3; x <= 16; ++x) {
        EXPECT_EQ(surface.at(x, 0), penColour) << x;
        EXPECT_EQ(surface.at(x, 9), penColour) << x;
    }
    for (int y = 3; y <= 6; ++y) {
        EXPECT_EQ(surface.at(0, y), penColour) << y;
        EXPECT_EQ(surface.at(19, y), penColour) << y;
    }
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(surface.at(20, y), background) << y;
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(surface.at(x, 10), background) << x;
    EXPECT_EQ(surface.at(0, 0), background) << "rounded corner";
    for (int y = 1; y < 9; ++y)
        for (int x = 3; x < 17; ++x)
            ASSERT_EQ(surface.at(x, y), background) << "interior " << x << "," << y;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            const QColor topLeft = surface.at(x, y);
            EXPECT_EQ(surface.at(19 - x, y), topLeft) << x << "," << y;
            EXPECT_EQ(surface.at(x, 9 - y), topLeft) << x << "," << y;
            EXPECT_EQ(surface.at(19 - x, 9 - y), topLeft) << x << "," << y;
        }

    for (int ellipse : {1, 2}) {
        ImageSurface square(24, 14, magenta);
        ButtonRaster(square.pixels()).roundRect(0, 0, 20, 10, ellipse, ellipse, pen);
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(square.at(x, 0), penColour) << ellipse << " x " << x;
            EXPECT_EQ(square.at(x, 9), penColour) << ellipse << " x " << x;
        }
        for (int y = 0; y < 10; ++y) {
            EXPECT_EQ(square.at(0, y), penColour) << ellipse << " y " << y;
            EXPECT_EQ(square.at(19, y), penColour) << ellipse << " y " << y;
        }
    }
}

TEST(ButtonRaster, RegionSharesTheOutlineCornerRule)
{
    for (int ellipse : {0, 1}) {
        const RegionRects rects = ButtonRaster::roundRectRegion(0, 0, 40, 20, ellipse, ellipse);
        ASSERT_EQ(rects.size(), 1u) << ellipse;
        EXPECT_EQ(rects[0].left, 0);
        EXPECT_EQ(rects[0].top, 0);
        EXPECT_EQ(rects[0].right, 40);
        EXPECT_EQ(rects[0].bottom, 20);
    }
    // The region covers exactly what the outline of the same box encloses, outline included.
    ImageSurface outline(40, 20, magenta);
    ButtonRaster(outline.pixels()).roundRect(0, 0, 40, 20, 4, 4, 0);
    ImageSurface regionSurface(40, 20);
    regionSurface.setWindowRegion(ButtonRaster::roundRectRegion(0, 0, 40, 20, 4, 4));
    EXPECT_FALSE(regionSurface.regionContains(0, 0));
    EXPECT_TRUE(regionSurface.regionContains(20, 0));
    EXPECT_TRUE(regionSurface.regionContains(39, 10));
    EXPECT_FALSE(regionSurface.regionContains(40, 10));
    for (int y = 0; y < 20; ++y) {
        int firstOutline = -1;
        for (int x = 0; x < 40 && firstOutline < 0; ++x)
            if (outline.at(x, y) == QColor(0, 0, 0))
                firstOutline = x;
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(regionSurface.regionContains(x, y), x >= firstOutline) << x << "," << y;
    }
}

TEST(ButtonRaster, LinesLeaveOutTheirEndPixel)
{
    ImageSurface surface(12, 12, magenta);
    const ButtonRaster raster(surface.pixels());
    const int32_t red = rgbOf(255, 0, 0);
    raster.line(2, 5, 8, 5, red);
    raster.line(5, 2, 5, 8, red);
    for (int x = 2; x < 8; ++x)
        EXPECT_EQ(surface.at(x, 5), QColor(255, 0, 0)) << x;
    EXPECT_EQ(surface.at(8, 5), ImageSurface::qColor(magenta));
    for (int y = 2; y < 8; ++y)
        EXPECT_EQ(surface.at(5, y), QColor(255, 0, 0)) << y;
    EXPECT_EQ(surface.at(5, 8), ImageSurface::qColor(magenta));
    raster.line(-100000, 0, 100000, 0, red);
    EXPECT_EQ(surface.at(11, 0), QColor(255, 0, 0));
}
