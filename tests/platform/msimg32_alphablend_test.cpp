/*
 * Checks AlphaBlend on small surfaces from the gdi test support. It covers the premultiplied
 * source-over rule with truncating division and saturation, constant alpha alone when the
 * per-pixel flag is absent, and nearest-pixel stretching with rows mapped from the bottom. It also
 * covers clipping of a negative destination origin, refused arguments that return FALSE, and
 * indifference to the stretch mode. Each case blends a source surface into a target and reads back
 * the target pixels.
 */
#include "gdi_test_support.h"

#include "platform/call_log.h"
#include "platform/msimg32.h"

#include <gtest/gtest.h>

using namespace winstub;
using gditest::Bgra;
using gditest::Surface;

namespace {

// Builds a source-over blend that uses the source's own alpha, scaled by constantAlpha.
BLENDFUNCTION perPixel(BYTE constantAlpha)
{
    return BLENDFUNCTION{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
}

} // namespace

TEST(AlphaBlend, HalfTransparentOrangeOverWhite)
{
    Surface source(1, 1);
    source.set(0, 0, Bgra{128, 64, 0, 128});
    Surface target(1, 1);
    target.fill(Bgra{255, 255, 255, 255});
    CallLog::reset();
    // 0x01FF0000: SourceConstantAlpha 255 with per-pixel alpha, as the library packs it.
    ASSERT_EQ(AlphaBlend(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 1, 1, DWORD(0x01FF0000)), TRUE);
    // a = 128 keeps 255 * 127 / 255 = 127 of white: blue 127 + 128 = 255, green 127 + 64 = 191,
    // red 127 + 0 = 127, alpha 127 + 128 = 255.
    EXPECT_EQ(target.pixel(0, 0), (Bgra{255, 191, 127, 255}));
    // The one successful call since the reset above is logged once.
    EXPECT_EQ(CallLog::current().alphaBlend, 1);
}

TEST(AlphaBlend, PremultipliedSourceOverAtFullAndHalfOpacity)
{
    // Worked out by hand from the premultiplied rule with truncating division. At opacity 255:
    // copy where alpha is 255, else target * (255 - a) / 255 + source; 10 * 127 / 255 = 4, + 128
    // gives 132. At opacity 127 the source's weight is k = 255 - a * 127 / 255 and the result
    // (target * k + source * 127) / 255: a = 127 gives k = 192, (10 * 192 + 127 * 127) / 255 = 70.
    struct Row {
        Bgra target, source;
        int op;
        Bgra expected;
    };
    const Bgra white{255, 255, 255, 255};
    const Bgra clear{0, 0, 0, 0};
    const Bgra tinted{10, 200, 77, 128};
    // Row two: a = 1 keeps 255 * 254 / 255 = 254 of white, so blue is 254 + 1 = 255 and green and
    // red stay 254. At opacity 127, a = 1 gives k = 255 and (0 * 255 + 1 * 127) / 255 = 0, so a
    // faint source leaves a clear target clear.
    const Row rows[] = {
        {white, {0, 0, 0, 0}, 255, white},
        {white, {1, 0, 0, 1}, 255, {255, 254, 254, 255}},
        {white, {128, 64, 42, 128}, 255, {255, 191, 169, 255}},
        {white, {254, 127, 84, 254}, 255, {255, 128, 85, 255}},
        {clear, {127, 63, 42, 127}, 255, {127, 63, 42, 127}},
        {tinted, {1, 0, 0, 1}, 255, {10, 199, 76, 128}},
        {tinted, {128, 64, 42, 128}, 255, {132, 163, 80, 191}},
        {tinted, {255, 127, 85, 255}, 255, {255, 127, 85, 255}},
        {white, {127, 63, 42, 127}, 127, {255, 223, 212, 255}},
        {white, {255, 127, 85, 255}, 127, {255, 191, 170, 255}},
        {clear, {1, 0, 0, 1}, 127, clear},
        {clear, {254, 127, 84, 254}, 127, {126, 63, 41, 126}},
        {clear, {255, 127, 85, 255}, 127, {127, 63, 42, 127}},
        {tinted, {0, 0, 0, 0}, 127, tinted},
        {tinted, {127, 63, 42, 127}, 127, {70, 181, 78, 159}},
        {tinted, {128, 64, 42, 128}, 127, {71, 182, 78, 160}},
        {tinted, {255, 127, 85, 255}, 127, {132, 163, 80, 191}},
    };
    // Fresh surfaces for each row, so no row sees another row's result.
    for (const Row& row : rows) {
        Surface source(1, 1);
        source.set(0, 0, row.source);
        Surface target(1, 1);
        target.fill(row.target);
        ASSERT_EQ(AlphaBlend(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 1, 1, perPixel(BYTE(row.op))), TRUE);
        EXPECT_EQ(target.pixel(0, 0), row.expected)
            << row.source << " over " << row.target << " at opacity " << row.op;
    }
}

TEST(AlphaBlend, WithoutPerPixelAlphaTheConstantAlphaAlone)
{
    Surface source(1, 1);
    source.set(0, 0, Bgra{200, 100, 0, 0});   // the alpha byte describes nothing here
    Surface target(1, 1, 24);
    target.fill(Bgra{0, 0, 255, 0});
    // 0x007F0000: SourceConstantAlpha 127, AlphaFormat 0.
    ASSERT_EQ(AlphaBlend(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 1, 1, DWORD(0x007F0000)), TRUE);
    // 200 * 127 / 255 = 99, 100 * 127 / 255 = 49; red keeps 255 - 127 = 128 of 255: 128.
    EXPECT_EQ(target.pixel(0, 0), (Bgra{99, 49, 128, 0}));
}

TEST(AlphaBlend, ColoursAboveAlphaSaturate)
{
    Surface source(1, 1);
    source.set(0, 0, Bgra{250, 250, 250, 100});
    Surface target(1, 1);
    target.fill(Bgra{255, 255, 255, 255});
    // 255 * 155 / 255 = 155 of white plus 250 gives 405 per colour, cut to 255; alpha is 155 + 100
    // = 255.
    ASSERT_EQ(AlphaBlend(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 1, 1, perPixel(255)), TRUE);
    EXPECT_EQ(target.pixel(0, 0), (Bgra{255, 255, 255, 255}));
}

TEST(AlphaBlend, StretchesNearestWithRowsMappedFromTheBottom)
{
    // Four columns and three rows, each pixel naming its column and row.
    Surface source(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source.set(x, y, Bgra{uint8_t(x), uint8_t(y), 0, 255});
    Surface target(2, 2);
    ASSERT_EQ(AlphaBlend(target.dc, 0, 0, 2, 2, source.dc, 0, 0, 4, 3, perPixel(255)), TRUE);
    // Columns floor(x * 2): 0, 2. Rows from the bottom: floor(k * 1.5) = 0, 1 -> rows 2, 1.
    EXPECT_EQ(target.pixel(0, 1), (Bgra{0, 2, 0, 255}));
    EXPECT_EQ(target.pixel(1, 1), (Bgra{2, 2, 0, 255}));
    EXPECT_EQ(target.pixel(0, 0), (Bgra{0, 1, 0, 255}));

    // Source row 2, four columns wide, stretched to 8: destination column x takes source column
    // floor(x * 4 / 8) = x / 2, whose blue holds its column number.
    Surface wide(8, 1);
    ASSERT_EQ(AlphaBlend(wide.dc, 0, 0, 8, 1, source.dc, 0, 2, 4, 1, perPixel(255)), TRUE);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(wide.pixel(x, 0).b, x / 2) << x;
}

TEST(AlphaBlend, NegativeOriginIsClippedAndRefusalsAreFalse)
{
    Surface source(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.set(x, y, Bgra{uint8_t(x), uint8_t(y), 1, 255});
    Surface target(4, 4);
    // The destination origin (-1, -2) shifts the mapping: target pixel (x, y) takes source (x + 1,
    // y + 2), so (0, 0) reads source (1, 2) and (2, 1) reads (3, 3).
    ASSERT_EQ(AlphaBlend(target.dc, -1, -2, 4, 4, source.dc, 0, 0, 4, 4, perPixel(255)), TRUE);
    EXPECT_EQ(target.pixel(0, 0), (Bgra{1, 2, 1, 255}));
    EXPECT_EQ(target.pixel(2, 1), (Bgra{3, 3, 1, 255}));
    EXPECT_EQ(target.pixel(3, 0), (Bgra{})) << "beyond the source's right edge";
    EXPECT_EQ(target.pixel(0, 2), (Bgra{})) << "beyond the source's bottom edge";

    // A DC with no pixels to read, used as the empty source row below.
    const HDC empty = CreateCompatibleDC(0);
    struct Row {
        const char* name;
        HDC dest, source;
        int x, y, w, h, sx, sy, sw, sh;
    };
    // The last two rows leave the source: 3 + 2 = 5 passes its 4 columns, and row -1 lies above
    // it. The source rectangle is refused rather than clipped.
    const Row rows[] = {
        {"negative width", target.dc, source.dc, 0, 0, -1, 1, 0, 0, 1, 1},
        {"negative source height", target.dc, source.dc, 0, 0, 1, 1, 0, 0, 1, -1},
        {"destination DC 0", 0, source.dc, 0, 0, 1, 1, 0, 0, 1, 1},
        {"source DC 0", target.dc, 0, 0, 0, 1, 1, 0, 0, 1, 1},
        {"empty source DC", target.dc, empty, 0, 0, 1, 1, 0, 0, 1, 1},
        {"source past the right edge", target.dc, source.dc, 0, 0, 1, 1, 3, 0, 2, 1},
        {"source above the top", target.dc, source.dc, 0, 0, 1, 1, 0, -1, 1, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AlphaBlend(row.dest, row.x, row.y, row.w, row.h, row.source, row.sx, row.sy, row.sw, row.sh,
                             perPixel(255)),
                  FALSE)
            << row.name;
    DeleteDC(empty);
}

TEST(AlphaBlend, IgnoresTheStretchMode)
{
    Surface source(2, 1);
    source.set(0, 0, Bgra{0, 0, 0, 255});
    source.set(1, 0, Bgra{255, 255, 255, 255});
    Surface plain(4, 1);
    Surface halftone(4, 1);
    // HALFTONE is set on only one target; its pixels must still match those drawn in the default
    // mode.
    SetStretchBltMode(halftone.dc, HALFTONE);
    AlphaBlend(plain.dc, 0, 0, 4, 1, source.dc, 0, 0, 2, 1, perPixel(255));
    AlphaBlend(halftone.dc, 0, 0, 4, 1, source.dc, 0, 0, 2, 1, perPixel(255));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(plain.pixel(x, 0), halftone.pixel(x, 0)) << x;
}
