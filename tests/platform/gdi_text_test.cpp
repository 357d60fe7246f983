/*
 * Checks fonts and text output against Qt. Code-page face names must resolve to installed CJK
 * families, font attributes must reach the QFont, and TextOutW must match Qt's own rendering of
 * the same string. Alignment, opaque fill, DrawTextW measuring and clipping, and argument checks
 * are tested as well. Each drawing test renders into a gditest Surface, selects a font through
 * FontInDc and reads the pixels back, and inkOf reduces them to the box of changed pixels.
 */
#include "gdi_test_support.h"

#include "platform/gdi_draw.h"
#include "platform/gdi_font.h"
#include "platform/gdi_qt.h"
#include "platform/gdi_text.h"
#include "platform/handle_table.h"
#include "support/installed_fonts.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>

using namespace winstub;
using gditest::Bgra;
using gditest::Surface;

namespace {

constexpr Bgra white{255, 255, 255, 255};

HFONT narrowFont(const char* face, LONG height)
{
    LOGFONTA logical;
    logical.lfHeight = height;
    logical.lfCharSet = 134;
    // Copies at most LF_FACESIZE - 1 bytes, leaving the last byte of the face name untouched.
    std::strncpy(logical.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&logical);
}

// The bounding box of pixels that differ from the background, as (left, top, right, bottom).
QRect inkOf(const Surface& surface, Bgra background)
{
    QRect ink;
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x)
            if (!(surface.pixel(x, y) == background))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

struct FontInDc {
    // Selects the font and keeps the object it replaced; the destructor puts that object back
    // before deleting the font, so the font is never deleted while selected.
    FontInDc(HDC dc, HFONT font) : dc(dc), font(font), previous(SelectObject(dc, font)) {}
    ~FontInDc()
    {
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    HDC dc;
    HFONT font;
    HGDIOBJ previous;
};

} // namespace

TEST(GdiFont, SystemFacesResolveToTheInstalledCjkFace)
{
    if (!installedfonts::cjkFamilyInstalled())
        GTEST_SKIP() << installedfonts::missingCjkFamily();
    // "宋体" and "幼圆" in code page 936, as the library hands them over. The Song face's Latin
    // letters are fixed-pitch, half a Chinese character wide.
    const struct {
        const char* face;
        QString family;
    } faces[] = {{"\xCB\xCE\xCC\xE5", installedfonts::cjkFixedPitchFamily},
                 {"\xD3\xD7\xD4\xB2", installedfonts::cjkFamily},
                 {"Tahoma", installedfonts::cjkFamily}};
    // Each face name is passed as bytes at 9 points, and the check compares the family Qt actually
    // matched, not the one requested.
    for (const auto& [face, family] : faces) {
        const HFONT font = narrowFont(face, fontHeightForPoints(9));
        ASSERT_NE(font, 0u) << face;
        const QFont resolved = qtFontOf(font);
        EXPECT_EQ(QFontInfo(resolved).family(), family) << face;
        // 9 points at 96 dpi is 9 * 96 / 72 = 12 pixels.
        EXPECT_EQ(resolved.pixelSize(), 12) << "9 points are 12 pixels at 96 dpi";
        LOGFONTA back;
        ASSERT_EQ(GetObjectA(font, sizeof(back), &back), int(sizeof(back)));
        EXPECT_STREQ(back.lfFaceName, face);
        // The logical font reads back with the height fontHeightForPoints gave, negative for a
        // character height, and with its face bytes unchanged.
        EXPECT_EQ(back.lfHeight, -12);
        EXPECT_EQ(back.lfCharSet, 134);
        DeleteObject(font);
    }
    // 8.25 * 96 / 72 = 11, again as a negative height.
    EXPECT_EQ(fontHeightForPoints(8.25), -11);
    EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), OBJ_FONT);
}

TEST(GdiFont, WeightItalicAndUnderlineReachQt)
{
    const char16_t face[] = u"Tahoma";
    // Height -20, then weight FW_BOLD, italic TRUE, underline TRUE and strikeout FALSE; the
    // negative height becomes a pixel size of 20.
    const HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, TRUE, TRUE, FALSE, 0, 0, 0, 0, 0,
                                   reinterpret_cast<const WCHAR*>(face));
    const QFont resolved = qtFontOf(font);
    EXPECT_EQ(resolved.pixelSize(), 20);
    EXPECT_EQ(resolved.weight(), QFont::Bold);
    EXPECT_TRUE(resolved.italic());
    EXPECT_TRUE(resolved.underline());
    DeleteObject(font);
}

// The same text drawn by Qt straight onto a white image is the reference for the glyph coverage.
TEST(GdiText, TextOutMatchesQtsOwnRasteringAndZeroesTheFourthByte)
{
    Surface surface(60, 24);
    surface.fill(white);
    FontInDc font(surface.dc, narrowFont("Tahoma", -16));
    SetBkMode(surface.dc, TRANSPARENT);
    SetTextColor(surface.dc, 0x000000);
    const char16_t text[] = u"AB汉";
    ASSERT_EQ(TextOutW(surface.dc, 3, 2, reinterpret_cast<const WCHAR*>(text), 3), TRUE);

    QImage reference(60, 24, QImage::Format_RGB32);
    reference.fill(Qt::white);
    {
        QPainter painter(&reference);
        painter.setFont(qtFontOf(font.font));
        painter.setPen(Qt::black);
        // TextOutW's y is the top of the text cell, so Qt's baseline point sits one ascent lower.
        painter.drawText(QPointF(3, 2 + QFontMetrics(qtFontOf(font.font)).ascent()), QString::fromUtf16(text, 3));
    }
    int inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x) {
            const Bgra got = surface.pixel(x, y);
            // Black on white leaves grey coverage, so the green channel is compared with the
            // reference's grey value within 2.
            const int expected = qGray(reference.pixel(x, y));
            EXPECT_NEAR(got.g, expected, 2) << x << "," << y;
            if (!(got == white)) {
                ++inked;
                // The fill gave every pixel a fourth byte of 255, so any pixel the text touched
                // must now show 0 there.
                EXPECT_EQ(got.a, 0) << "written pixels get a fourth byte of 0 at " << x << "," << y;
            }
        }
    // Guards against a pass in which nothing was drawn.
    EXPECT_GT(inked, 20);
}

TEST(GdiText, WhiteOnBlackGivesCoverageInEveryChannel)
{
    Surface surface(40, 20);
    FontInDc font(surface.dc, narrowFont("Tahoma", -14));
    SetBkMode(surface.dc, TRANSPARENT);
    SetTextColor(surface.dc, 0xFFFFFF);
    const char16_t text[] = u"Ag";
    // A count of -1 still draws the text, as the coverage check below relies on.
    TextOutW(surface.dc, 0, 0, reinterpret_cast<const WCHAR*>(text), -1);
    bool partial = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const Bgra p = surface.pixel(x, y);
            // Equal channels mean greyscale coverage, with no per-channel subpixel colouring.
            EXPECT_TRUE(p.b == p.g && p.g == p.r) << x << "," << y;
            partial |= p.b > 0 && p.b < 255;
        }
    EXPECT_TRUE(partial) << "glyph edges are antialiased";
}

TEST(GdiText, OpaqueModeFillsTheTextCellAndAlignmentMovesIt)
{
    const char16_t text[] = u"Wide";
    SIZE extent;
    {
        // A 1 x 1 surface only holds the font for measuring and metrics.
        Surface probe(1, 1);
        FontInDc font(probe.dc, narrowFont("Tahoma", -12));
        ASSERT_EQ(GetTextExtentPoint32W(probe.dc, reinterpret_cast<const WCHAR*>(text), 4, &extent), TRUE);
        TEXTMETRICA metrics;
        ASSERT_EQ(GetTextMetricsA(probe.dc, &metrics), TRUE);
        // The cell height equals the extent's height, and ascent plus descent make it up with no
        // overhang.
        EXPECT_EQ(metrics.tmHeight, extent.cy);
        EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, metrics.tmHeight);
        EXPECT_EQ(metrics.tmOverhang, 0);
        EXPECT_EQ(metrics.tmCharSet, 134);
    }
    struct Row {
        UINT align;
        int expectedLeft;
    };
    // The reference point stays at x 50: TA_CENTER moves the cell left by half its width and
    // TA_RIGHT by all of it, so an extent of 30 starts the cell at 50, 35 or 20.
    for (const Row row : {Row{TA_LEFT, 50}, Row{TA_CENTER, 50 - extent.cx / 2}, Row{TA_RIGHT, 50 - extent.cx}}) {
        Surface surface(120, 30);
        surface.fill(white);
        FontInDc font(surface.dc, narrowFont("Tahoma", -12));
        SetBkMode(surface.dc, OPAQUE);
        SetBkColor(surface.dc, 0x00FFFF);
        SetTextColor(surface.dc, 0x000000);
        // Each row has a fresh DC, so the previous alignment returned is always the default
        // TA_LEFT.
        EXPECT_EQ(SetTextAlign(surface.dc, row.align), TA_LEFT);
        TextOutW(surface.dc, 50, 5, reinterpret_cast<const WCHAR*>(text), 4);
        // The opaque background fills exactly the text cell, so the changed-pixel box is the cell
        // itself, with its top at y 5.
        EXPECT_EQ(inkOf(surface, white), QRect(row.expectedLeft, 5, extent.cx, extent.cy)) << "align " << row.align;
        // COLORREF 0x00FFFF is red and green at 255 with blue at 0; the fourth byte is 0, as for
        // text pixels.
        EXPECT_EQ(surface.pixel(row.expectedLeft, 5), (Bgra{0, 255, 255, 0})) << "the cell is filled";
    }
}

TEST(GdiText, DrawTextMeasuresLinesAndClipsToItsRectangle)
{
    Surface surface(100, 60);
    surface.fill(white);
    FontInDc font(surface.dc, narrowFont("Tahoma", -12));
    SIZE one;
    const char16_t word[] = u"three";
    GetTextExtentPoint32W(surface.dc, reinterpret_cast<const WCHAR*>(word), 5, &one);
    const char16_t text[] = u"one\r\nthree";
    // DT_CALCRECT grows this empty rectangle from its top-left corner.
    RECT measured{10, 10, 10, 10};
    const int height = DrawTextW(surface.dc, reinterpret_cast<const WCHAR*>(text), -1, &measured, DT_CALCRECT);
    // Two lines at one line height each; the width is that of the longer line, three.
    EXPECT_EQ(height, 2 * one.cy);
    EXPECT_EQ(measured.right, 10 + one.cx);
    EXPECT_EQ(measured.bottom, 10 + 2 * one.cy);
    EXPECT_EQ(inkOf(surface, white), QRect()) << "measuring draws nothing";

    SetBkMode(surface.dc, TRANSPARENT);
    RECT box{20, 20, 60, 30};
    // The box is only 10 pixels tall, so the centred line is cut wherever it is taller than that.
    DrawTextW(surface.dc, reinterpret_cast<const WCHAR*>(word), 5, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const QRect ink = inkOf(surface, white);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(20, 20, 40, 10).contains(ink)) << "clipped to the rectangle";
}

TEST(GdiText, TextCallsRefuseBadArguments)
{
    SIZE size;
    EXPECT_EQ(TextOutW(0, 0, 0, nullptr, 0), FALSE);
    EXPECT_EQ(GetTextExtentPoint32W(0, nullptr, 0, &size), FALSE);
    EXPECT_EQ(SetBkMode(0, OPAQUE), 0);
    Surface surface(4, 4);
    EXPECT_EQ(SetBkMode(surface.dc, 7), 0);
    // The refused mode 7 left the mode unchanged, so this call returns the default OPAQUE.
    EXPECT_EQ(SetBkMode(surface.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(DrawTextW(surface.dc, nullptr, 3, nullptr, 0), 0);
    // A null text with a count of 0 has nothing to draw, which counts as success.
    EXPECT_EQ(TextOutW(surface.dc, 0, 0, nullptr, 0), TRUE) << "an empty text is drawn as nothing";
}
