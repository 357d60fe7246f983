#include "gdi_test_support.h"

#include "platform/call_log.h"
#include "platform/msimg32.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace winstub;
using gditest::Bgra;
using gditest::Surface;

namespace {

// The blend written out once more, straight from the integer forms, as the reference.
uint8_t referenceChannel(int target, int source, int a, int op)
{
    int value;
    if (op == 255 && a == 255)
        value = source;
    else if (op == 255)
        value = target * (255 - a) / 255 + source;
    else
        value = (target * (255 - a * op / 255) + source * op) / 255;
    return uint8_t(std::min(value, 255));
}

Bgra referenceBlend(Bgra target, Bgra source, int op)
{
    if (source.a == 0)
        return target;
    return Bgra{referenceChannel(target.b, source.b, source.a, op), referenceChannel(target.g, source.g, source.a, op),
                referenceChannel(target.r, source.r, source.a, op), referenceChannel(target.a, source.a, source.a, op)};
}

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
    EXPECT_EQ(target.pixel(0, 0), (Bgra{255, 191, 127, 255}));
    EXPECT_EQ(CallLog::current().alphaBlend, 1);
}

TEST(AlphaBlend, MatchesTheIntegerFormsForEveryAlphaAndOpacity)
{
    const int alphas[] = {0, 1, 127, 128, 254, 255};
    const Bgra targets[] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {10, 200, 77, 128}};
    Surface source(6, 1);
    for (int i = 0; i < 6; ++i) {
        const int a = alphas[i];
        // Premultiplied: every colour at most its alpha.
        source.set(i, 0, Bgra{uint8_t(a), uint8_t(a / 2), uint8_t(a / 3), uint8_t(a)});
    }
    for (int op : {255, 127}) {
        for (const Bgra& background : targets) {
            Surface target(6, 1);
            target.fill(background);
            ASSERT_EQ(AlphaBlend(target.dc, 0, 0, 6, 1, source.dc, 0, 0, 6, 1, perPixel(BYTE(op))), TRUE);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(target.pixel(i, 0), referenceBlend(background, source.pixel(i, 0), op))
                    << "alpha " << alphas[i] << " op " << op << " over " << background;
        }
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
    const int k = 255 - 255 * 127 / 255;
    EXPECT_EQ(target.pixel(0, 0), (Bgra{uint8_t(200 * 127 / 255), uint8_t(100 * 127 / 255),
                                        uint8_t((255 * k) / 255), 0}));
}

TEST(AlphaBlend, ColoursAboveAlphaSaturate)
{
    Surface source(1, 1);
    source.set(0, 0, Bgra{250, 250, 250, 100});
    Surface target(1, 1);
    target.fill(Bgra{255, 255, 255, 255});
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
    ASSERT_EQ(AlphaBlend(target.dc, -1, -2, 4, 4, source.dc, 0, 0, 4, 4, perPixel(255)), TRUE);
    EXPECT_EQ(target.pixel(0, 0), (Bgra{1, 2, 1, 255}));
    EXPECT_EQ(target.pixel(2, 1), (Bgra{3, 3, 1, 255}));
    EXPECT_EQ(target.pixel(3, 0), (Bgra{})) << "beyond the source's right edge";
    EXPECT_EQ(target.pixel(0, 2), (Bgra{})) << "beyond the source's bottom edge";

    const HDC empty = CreateCompatibleDC(0);
    struct Row {
        const char* name;
        HDC dest, source;
        int x, y, w, h, sx, sy, sw, sh;
    };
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
    SetStretchBltMode(halftone.dc, HALFTONE);
    AlphaBlend(plain.dc, 0, 0, 4, 1, source.dc, 0, 0, 2, 1, perPixel(255));
    AlphaBlend(halftone.dc, 0, 0, 4, 1, source.dc, 0, 0, 2, 1, perPixel(255));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(plain.pixel(x, 0), halftone.pixel(x, 0)) << x;
}
