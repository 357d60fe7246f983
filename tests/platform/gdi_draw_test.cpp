/*
 * Checks the drawing primitives against exact pixels: GradientFill's truncating ramp and its
 * refusals, and RoundRect outlines and fills matched against CreateRoundRectRgn. Further tests
 * cover LineTo leaving out its end pixel and cutting huge lines, dotted pens, FillRect, FrameRect
 * and Rectangle with exclusive right and bottom edges, and SetPixel. Drawn pixels are expected
 * with a fourth byte of 0, while the background keeps 255, so a written pixel differs from an
 * untouched one even where colours match. PenInDc selects a pen plus a hollow or white brush for
 * one scope. It restores the previous objects before deleting the pen, so the pen is no longer
 * selected when DeleteObject runs.
 */
#include "gdi_test_support.h"

#include "platform/gdi_draw.h"
#include "platform/gdi_qt.h"
#include "platform/gdi_region.h"
#include "platform/handle_table.h"
#include "platform/msimg32.h"

#include <gtest/gtest.h>

using namespace winstub;
using gditest::Bgra;
using gditest::Surface;

namespace {

constexpr Bgra background{1, 2, 3, 255};
constexpr COLORREF penColor = 0x00336699;
// COLORREF 0x00336699 is red 0x99, green 0x66, blue 0x33; in memory order that is b = 0x33, g =
// 0x66, r = 0x99.
constexpr Bgra penPixel{0x33, 0x66, 0x99, 0};

// The button's gradient call: two vertices with the colour bytes in the upper halves, alpha 0.
BOOL gradient(HDC dc, int left, int top, int right, int bottom, COLORREF from, COLORREF to, ULONG mode)
{
    const auto vertex = [](int x, int y, COLORREF c) {
        // TRIVERTEX channels are 16-bit; shifting each colour byte left by 8 fills the high byte,
        // so 0xFF becomes 0xFF00. Red comes from the COLORREF's low byte.
        return TRIVERTEX{x, y, WORD((c & 0xFF) << 8), WORD(((c >> 8) & 0xFF) << 8), WORD(((c >> 16) & 0xFF) << 8), 0};
    };
    const TRIVERTEX vertices[2] = {vertex(left, top, from), vertex(right, bottom, to)};
    // One rectangle from vertex 0 (top left) to vertex 1 (bottom right).
    const GRADIENT_RECT rect{0, 1};
    return GradientFill(dc, vertices, 2, &rect, 1, mode);
}

struct PenInDc {
    PenInDc(HDC dc, int style, COLORREF color, bool hollow = true) : dc(dc)
    {
        pen = CreatePen(style, 1, color);
        previousPen = SelectObject(dc, pen);
        previousBrush = SelectObject(dc, GetStockObject(hollow ? NULL_BRUSH : WHITE_BRUSH));
    }
    ~PenInDc()
    {
        SelectObject(dc, previousPen);
        SelectObject(dc, previousBrush);
        DeleteObject(pen);
    }
    HDC dc;
    HPEN pen;
    HGDIOBJ previousPen, previousBrush;
};

} // namespace

TEST(GradientFill, ChannelsFollowTheTruncatingLinearRule)
{
    struct Row {
        const char* name;
        ULONG mode;
        COLORREF from, to;
        std::vector<std::pair<int, int>> steps;   // k, channel value
    };
    // The values fit from + (to - from) * k / 10, with the division truncating toward zero.
    // Falling, k = 1 gives 255 - 25 = 230 and k = 5 gives 255 - 127 = 128; rising, k = 1 gives 25.
    const Row rows[] = {
        {"vertical falling", GRADIENT_FILL_RECT_V, 0xFFFFFF, 0x000000, {{0, 255}, {1, 230}, {5, 128}, {9, 26}}},
        {"horizontal falling", GRADIENT_FILL_RECT_H, 0xFFFFFF, 0x000000, {{0, 255}, {1, 230}, {5, 128}, {9, 26}}},
        {"vertical rising", GRADIENT_FILL_RECT_V, 0x000000, 0xFFFFFF, {{0, 0}, {1, 25}, {5, 127}, {9, 229}}},
        {"flat", GRADIENT_FILL_RECT_V, 0x808080, 0x808080, {{0, 128}, {4, 128}, {9, 128}}},
    };
    for (const Row& row : rows) {
        Surface surface(12, 12);
        surface.fill(background);
        ASSERT_EQ(gradient(surface.dc, 0, 0, 10, 10, row.from, row.to, row.mode), TRUE);
        const bool vertical = row.mode == GRADIENT_FILL_RECT_V;
        for (auto [k, value] : row.steps)
            for (int across : {0, 4, 9}) {
                const Bgra got = vertical ? surface.pixel(across, k) : surface.pixel(k, across);
                EXPECT_EQ(got, (Bgra{uint8_t(value), uint8_t(value), uint8_t(value), 0}))
                    << row.name << " k " << k << " across " << across;
            }
        // Right and bottom are 10 and exclusive, so column 10 and row 10 stay background.
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(surface.pixel(10, i), background) << row.name << " column 10";
            EXPECT_EQ(surface.pixel(i, 10), background) << row.name << " row 10";
        }
    }
}

TEST(GradientFill, EmptyOrInvertedRectanglesDrawNothing)
{
    Surface surface(4, 4);
    surface.fill(background);
    // Zero width here, an inverted box on the next line: both succeed and draw nothing.
    EXPECT_EQ(gradient(surface.dc, 2, 0, 2, 4, 0, 0xFFFFFF, GRADIENT_FILL_RECT_H), TRUE);
    EXPECT_EQ(gradient(surface.dc, 3, 3, 1, 1, 0, 0xFFFFFF, GRADIENT_FILL_RECT_V), TRUE);
    // This fill covers the whole surface in black with fourth byte 0, hence the all-zero pixel.
    EXPECT_EQ(gradient(surface.dc, -5, -5, 20, 20, 0, 0, GRADIENT_FILL_RECT_V), TRUE) << "clipped, not refused";
    EXPECT_EQ(surface.pixel(0, 0), (Bgra{}));
    surface.fill(background);
    EXPECT_EQ(gradient(0, 0, 0, 4, 4, 0, 0, GRADIENT_FILL_RECT_V), FALSE);
    const GRADIENT_RECT wrong{0, 5};
    const TRIVERTEX vertices[2] = {};
    // Index 5 names a vertex beyond the two given, so the call fails and the loop below confirms
    // nothing was drawn.
    EXPECT_EQ(GradientFill(surface.dc, vertices, 2, &wrong, 1, GRADIENT_FILL_RECT_V), FALSE) << "vertex index";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surface.pixel(x, y), background) << x << "," << y;
}

TEST(GdiDraw, RoundRectOutlineExcludesRightAndBottom)
{
    Surface surface(22, 12);
    surface.fill(background);
    PenInDc pen(surface.dc, PS_SOLID, penColor);
    ASSERT_EQ(RoundRect(surface.dc, 0, 0, 20, 10, 5, 5), TRUE);
    // With a 5x5 corner ellipse, the straight edges run from x 4 to 15 and from y 3 to 6. The
    // outline stays within columns 0..19 and rows 0..9.
    for (int x = 4; x <= 15; ++x) {
        EXPECT_EQ(surface.pixel(x, 0), penPixel) << "top " << x;
        EXPECT_EQ(surface.pixel(x, 9), penPixel) << "bottom " << x;
    }
    for (int y = 3; y <= 6; ++y) {
        EXPECT_EQ(surface.pixel(0, y), penPixel) << "left " << y;
        EXPECT_EQ(surface.pixel(19, y), penPixel) << "right " << y;
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(surface.pixel(20, i), background) << "column 20";
        EXPECT_EQ(surface.pixel(i, 10), background) << "row 10";
    }
    EXPECT_EQ(surface.pixel(0, 0), background) << "the corner is rounded off";
    for (int y = 2; y <= 7; ++y)
        for (int x = 2; x <= 17; ++x)
            ASSERT_EQ(surface.pixel(x, y), background) << "hollow interior " << x << "," << y;
    // Mirror checks about both axes make the four corners identical.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(surface.pixel(x, y), surface.pixel(19 - x, y)) << x << "," << y;
            EXPECT_EQ(surface.pixel(x, y), surface.pixel(x, 9 - y)) << x << "," << y;
        }
}

TEST(GdiDraw, SmallEllipsesGiveAPlainRectangleOutline)
{
    for (int ellipse : {1, 2}) {
        Surface surface(6, 5);
        surface.fill(background);
        PenInDc pen(surface.dc, PS_SOLID, penColor);
        // Ellipses of 1 or 2 leave square corners, so every border pixel is pen-coloured.
        RoundRect(surface.dc, 0, 0, 6, 5, ellipse, ellipse);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool edge = x == 0 || y == 0 || x == 5 || y == 4;
                EXPECT_EQ(surface.pixel(x, y), edge ? penPixel : background) << ellipse << ": " << x << "," << y;
            }
    }
}

// A window shaped by CreateRoundRectRgn and its border drawn by RoundRect over the same box meet:
// the filled shape is the region, pixel for pixel.
TEST(GdiDraw, FilledRoundRectIsItsRegion)
{
    for (int ellipse : {3, 4, 5, 9, 40}) {
        Surface surface(30, 12);
        surface.fill(background);
        // The white brush fills the interior, so every pixel of the shape differs from the
        // background and can be compared with PtInRegion.
        PenInDc pen(surface.dc, PS_SOLID, penColor, false);
        RoundRect(surface.dc, 0, 0, 30, 12, ellipse, ellipse);
        const HRGN region = CreateRoundRectRgn(0, 0, 30, 12, ellipse, ellipse);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 30; ++x)
                EXPECT_EQ(surface.pixel(x, y) != background, PtInRegion(region, x, y) == TRUE)
                    << "ellipse " << ellipse << " at " << x << "," << y;
        DeleteObject(region);
    }
}

TEST(GdiDraw, LinesLeaveOutTheirEndPixel)
{
    struct Row {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> drawn;
    };
    // Each line draws from its start up to, but not including, its end point: 2..7 for 2 to 8, and
    // 6, 5, 4 going left from 6 to 3.
    const Row rows[] = {
        {2, 5, 8, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}},
        {5, 2, 5, 8, {{5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}}},
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {6, 0, 3, 0, {{6, 0}, {5, 0}, {4, 0}}},
    };
    for (const Row& row : rows) {
        Surface surface(10, 10);
        surface.fill(background);
        PenInDc pen(surface.dc, PS_SOLID, penColor);
        MoveToEx(surface.dc, row.x0, row.y0, nullptr);
        ASSERT_EQ(LineTo(surface.dc, row.x1, row.y1), TRUE);
        // Counting every painted pixel catches extra pixels that the list would miss.
        int painted = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                painted += surface.pixel(x, y) == penPixel ? 1 : 0;
        EXPECT_EQ(painted, int(row.drawn.size())) << row.x0 << "," << row.y0 << " to " << row.x1 << "," << row.y1;
        for (auto [x, y] : row.drawn)
            EXPECT_EQ(surface.pixel(x, y), penPixel) << x << "," << y;
        POINT at;
        // MoveToEx reports the previous position, which after LineTo is the line's end point.
        MoveToEx(surface.dc, 0, 0, &at);
        EXPECT_EQ(at.x, row.x1);
        EXPECT_EQ(at.y, row.y1);
    }
    Surface surface(4, 4);
    PenInDc pen(surface.dc, PS_SOLID, penColor);
    MoveToEx(surface.dc, -2000000000, 1, nullptr);
    EXPECT_EQ(LineTo(surface.dc, 2000000000, 1), TRUE) << "a huge line is cut, not walked";
    // Column 3 is painted, so the visible part was drawn, not only the call's return checked.
    EXPECT_EQ(surface.pixel(3, 1), penPixel);
}

TEST(GdiDraw, DottedPenLeavesGaps)
{
    Surface surface(12, 1);
    surface.fill(background);
    PenInDc pen(surface.dc, PS_DOT, penColor);
    MoveToEx(surface.dc, 0, 0, nullptr);
    LineTo(surface.dc, 12, 0);
    int painted = 0;
    for (int x = 0; x < 12; ++x)
        painted += surface.pixel(x, 0) == penPixel ? 1 : 0;
    EXPECT_EQ(surface.pixel(0, 0), penPixel);
    EXPECT_GT(painted, 0);
    // At least one gap and at least one dot, without fixing the pattern.
    EXPECT_LT(painted, 12);
}

TEST(GdiDraw, FillFrameAndRectangleWithExclusiveEdges)
{
    Surface surface(6, 6);
    surface.fill(background);
    // COLORREF 0x0000FF is pure red, stored as b 0, g 0, r 255.
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    const RECT box{1, 1, 4, 3};
    // The box covers x 1..3 and y 1..2; right and bottom are exclusive.
    EXPECT_EQ(FillRect(surface.dc, &box, red), 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(surface.pixel(x, y), (inside ? Bgra{0, 0, 255, 0} : background)) << x << "," << y;
        }

    surface.fill(background);
    const RECT frame{0, 0, 4, 4};
    EXPECT_EQ(FrameRect(surface.dc, &frame, red), 1);
    // A frame 0..4 puts its border on columns and rows 0 and 3, leaving (1, 1) inside and (4, 0)
    // outside untouched.
    EXPECT_EQ(surface.pixel(3, 3), (Bgra{0, 0, 255, 0}));
    EXPECT_EQ(surface.pixel(1, 1), background);
    EXPECT_EQ(surface.pixel(4, 0), background);

    surface.fill(background);
    const HGDIOBJ previousBrush = SelectObject(surface.dc, red);
    const HGDIOBJ previousPen = SelectObject(surface.dc, GetStockObject(BLACK_PEN));
    ASSERT_NE(previousBrush, 0u) << "a fresh DC holds a stock brush";
    ASSERT_NE(previousPen, 0u) << "and a stock pen";
    EXPECT_EQ(Rectangle(surface.dc, 0, 0, 4, 4), TRUE);
    // The black pen outlines rows and columns 0..3, and the red brush fills the inside.
    EXPECT_EQ(surface.pixel(0, 0), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(surface.pixel(3, 3), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(surface.pixel(1, 2), (Bgra{0, 0, 255, 0}));
    EXPECT_EQ(surface.pixel(4, 4), background);
    SelectObject(surface.dc, previousBrush);
    SelectObject(surface.dc, previousPen);
    EXPECT_EQ(DeleteObject(red), TRUE);
    // DeleteObject on a stock object reports TRUE, yet the object stays valid.
    EXPECT_EQ(DeleteObject(GetStockObject(WHITE_BRUSH)), TRUE);
    EXPECT_NE(GetObjectType(GetStockObject(WHITE_BRUSH)), 0u) << "stock objects outlive DeleteObject";
    // A null brush paints nothing and gives 0.
    EXPECT_EQ(FillRect(surface.dc, &box, GetStockObject(NULL_BRUSH)), 0);
}

TEST(GdiDraw, SetPixelWritesTheFourthByteZero)
{
    Surface surface(2, 2);
    surface.fill(background);
    // SetPixel returns the colour it wrote; for a 2x2 surface, x = 2 is outside and gives
    // CLR_INVALID.
    EXPECT_EQ(SetPixel(surface.dc, 1, 0, 0x00102030), 0x00102030u);
    EXPECT_EQ(surface.pixel(1, 0), (Bgra{0x10, 0x20, 0x30, 0}));
    EXPECT_EQ(GetPixel(surface.dc, 1, 0), 0x00102030u);
    EXPECT_EQ(SetPixel(surface.dc, 2, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixelV(surface.dc, -1, 0, 0), FALSE);
    EXPECT_EQ(GetPixel(surface.dc, 0, 2), CLR_INVALID);
    Surface narrow(2, 1, 24);
    EXPECT_EQ(SetPixelV(narrow.dc, 0, 0, 0x00FF0000), TRUE);
    // On a 24-bit surface, 0x00FF0000 lands as blue 255, and the fourth byte reads 0.
    EXPECT_EQ(narrow.pixel(0, 0), (Bgra{255, 0, 0, 0}));
}
