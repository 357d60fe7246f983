/*
 * Checks DrawText_hFont and DrawText_stdFont against the platform's own text output. A Tahoma font
 * is built from a LOGFONTA and measured on the screen DC. The same text is drawn white on black
 * into a canvas, and the first byte of each pixel is read as glyph coverage. On an empty image the
 * text becomes the image, with alpha equal to that coverage and colour premultiplied by it. A
 * background colour makes the image opaque, and on an existing image the text is blended in at the
 * given place. Further tests cover line breaks, alignment, escapement, point sizes, long face
 * names and calls with nothing to draw.
 */
#include "imaging/c32bppDIB.h"
#include "imaging/output/ImageFixtures.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_font.h"
#include "platform/gdi_text.h"
#include "platform/ole_font.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace winstub;
using namespace imagefixtures;

namespace {

// The value of CLEARTYPE_QUALITY in a LOGFONT; the face-name test builds its record by hand with
// the same value, so both sides match.
constexpr BYTE clearTypeQuality = 6;

// Two images of the same size, pixel by pixel.
::testing::AssertionResult samePicture(const c32bppDIB& expected, const c32bppDIB& actual)
{
    // The size comes from expected alone; callers check that the two sizes match before comparing.
    const size_t bytes = size_t(expected.Height()) * size_t(expected.scanWidth());
    return pixelcompare::samePixels({expected.BitsPointer(), bytes}, {actual.BitsPointer(), bytes}, expected.Width());
}

HFONT makeFont(LONG height, LONG escapement = 0)
{
    LOGFONTA record;
    record.lfHeight = height;
    record.lfEscapement = escapement;
    // Orientation follows escapement, so a turned font turns each glyph along with the baseline.
    record.lfOrientation = escapement;
    record.lfWeight = 400;
    record.lfQuality = clearTypeQuality;
    std::strcpy(record.lfFaceName, "Tahoma");
    return CreateFontIndirectA(&record);
}

struct Measure {
    int32_t width = 0;   // extent + overhang
    int32_t lineHeight = 0;
};

Measure measure(HFONT font, const std::u16string& line)
{
    const HDC screen = GetDC(0);
    const HGDIOBJ previous = SelectObject(screen, font);
    SIZE extent;
    GetTextExtentPoint32W(screen, line.data(), int(line.size()), &extent);
    TEXTMETRICA metrics;
    GetTextMetricsA(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(0, screen);
    // The overhang is added to the extent's width, because this is the width the drawn image is
    // expected to have.
    return {int32_t(extent.cx + metrics.tmOverhang), int32_t(extent.cy)};
}

// The glyph coverage as the platform's own text output gives it: white text on black.
std::vector<uint8_t> coverageOf(HFONT font, const std::u16string& line, int32_t width, int32_t height)
{
    c32bppDIB canvas;
    EXPECT_TRUE(canvas.InitializeDIB(width, height));
    // The DC from LoadDIBinDC(true) draws into canvas; the matching false call comes before the
    // pixels are read.
    const HDC dc = canvas.LoadDIBinDC(true);
    SelectObject(dc, font);
    SetTextColor(dc, 0xFFFFFF);
    // Transparent mode leaves the black canvas untouched around the glyphs, so 0 means no
    // coverage.
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 0, 0, line.data(), int(line.size()));
    canvas.LoadDIBinDC(false);
    std::vector<uint8_t> coverage;
    // One coverage byte per pixel, row by row, so index y * width + x matches pixelAt(x, y).
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            coverage.push_back(pixelAt(canvas, x, y)[0]);
    return coverage;
}

// Columns of the first and last pixel with ink in rows [top, top + rows).
std::pair<int32_t, int32_t> inkColumns(const c32bppDIB& image, int32_t top, int32_t rows)
{
    // Starts with first at Width and last at -1, so a band without ink returns first greater than
    // last.
    int32_t first = image.Width(), last = -1;
    for (int32_t y = top; y < top + rows; ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            if (pixelAt(image, x, y)[3] != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace

TEST(TextIntoImages, OnAnEmptyImageTheTextBecomesTheImageWithCoverageAsAlpha)
{
    ScopedProfile profile;
    const HFONT font = makeFont(-16);
    c32bppDIB image;
    ASSERT_TRUE(image.DrawText_hFont(font, "AB", 0, 0, 0, 0, 0, 0x000000, -1));
    const Measure size = measure(font, u"AB");
    ASSERT_EQ(image.Width(), size.width);
    ASSERT_EQ(image.Height(), size.lineHeight);
    EXPECT_EQ(image.ImageType(), itcBitmapPremultiplied);
    EXPECT_TRUE(image.Alpha());
    const std::vector<uint8_t> coverage = coverageOf(font, u"AB", size.width, size.lineHeight);
    // Proves the reference drawing has real ink, so an all-zero image cannot pass.
    ASSERT_GT(*std::max_element(coverage.begin(), coverage.end()), 200);
    // Black text: the colour bytes stay 0 and alpha equals coverage, since 0 premultiplied is
    // still 0.
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            ASSERT_EQ(pixelAt(image, x, y), (Pixel{0, 0, 0, coverage[size_t(y * size.width + x)]}))
                << "x " << x << ", y " << y;
    DeleteObject(font);
}

TEST(TextIntoImages, ColouredTextIsPremultipliedByItsCoverage)
{
    ScopedProfile profile;
    const HFONT font = makeFont(-16);
    c32bppDIB image;
    ASSERT_TRUE(image.DrawText_hFont(font, "Wg", 0, 0, 0, 0, 0, 0x00C800 /* RGB(0, 200, 0) */, -1));
    const Measure size = measure(font, u"Wg");
    const std::vector<uint8_t> coverage = coverageOf(font, u"Wg", size.width, size.lineHeight);
    bool sawFull = false, sawPartial = false;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            const uint32_t v = coverage[size_t(y * size.width + x)];
            sawFull |= v == 255;
            sawPartial |= v > 0 && v < 255;
            // Green 200 premultiplied: at v = 128 it is 200 x 128 / 255 = 100; zero coverage must
            // give all four bytes 0.
            const Pixel want = v == 0 ? Pixel{0, 0, 0, 0} : Pixel{0, uint8_t(200 * v / 255), 0, uint8_t(v)};
            ASSERT_EQ(pixelAt(image, x, y), want) << "x " << x << ", y " << y;
        }
    }
    // Both full and partial coverage must occur, so the formula is tested away from its two ends.
    EXPECT_TRUE(sawFull);
    EXPECT_TRUE(sawPartial);
    DeleteObject(font);
}

TEST(TextIntoImages, ABackgroundColourGivesAnOpaqueImage)
{
    ScopedProfile profile;
    const HFONT font = makeFont(-16);
    c32bppDIB image;
    ASSERT_TRUE(image.DrawText_hFont(font, "AB", 0, 0, 0, 0, 0, 0x000000, 0x00FFFF /* yellow */));
    EXPECT_EQ(image.ImageType(), itcBitmap);
    EXPECT_FALSE(image.Alpha());
    int yellow = 0, dark = 0;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            const Pixel p = pixelAt(image, x, y);
            // Black glyphs over yellow: only shades between the two, no box of another colour.
            ASSERT_EQ(p[3], 255) << "x " << x << ", y " << y;
            // Yellow is bytes 0, 255, 255, 255; black over it darkens green and red together, so
            // those two stay equal and blue stays 0.
            ASSERT_EQ(p[0], 0) << "x " << x << ", y " << y;
            ASSERT_EQ(p[1], p[2]) << "x " << x << ", y " << y;
            // Counts full-yellow pixels and near-black ink; more than half yellow rules out a box
            // of the text colour behind the glyphs.
            yellow += p[1] == 255;
            dark += p[1] < 64;
        }
    }
    EXPECT_GT(yellow, image.Width() * image.Height() / 2);
    EXPECT_GT(dark, 0);
    DeleteObject(font);
}

TEST(TextIntoImages, LinesBreakOnlyAtCarriageReturnLineFeed)
{
    ScopedProfile profile;
    const HFONT font = makeFont(-16);
    const Measure three = measure(font, u"three");
    struct Row {
        const char* text;
        int32_t lines;
    };
    // Only CR LF splits lines; a lone LF or CR stays inside the line, and two CR LF pairs give an
    // empty middle line, three lines in all.
    const Row rows[] = {{"one\r\nthree", 2}, {"one\nthree", 1}, {"one\rthree", 1}, {"a\r\n\r\nthree", 3}};
    for (const Row& row : rows) {
        c32bppDIB image;
        ASSERT_TRUE(image.DrawText_hFont(font, row.text)) << row.text;
        EXPECT_EQ(image.Height(), row.lines * three.lineHeight) << row.text;
    }
    c32bppDIB twoLines;
    ASSERT_TRUE(twoLines.DrawText_hFont(font, "one\r\nthree"));
    // The wider line sets the image width.
    EXPECT_EQ(twoLines.Width(), three.width);
    DeleteObject(font);
}

TEST(TextIntoImages, AlignmentPlacesEveryLineOnTheSameAnchor)
{
    ScopedProfile profile;
    const HFONT font = makeFont(-16);
    const Measure three = measure(font, u"three");
    const int32_t one = measure(font, u"one").width;
    struct Row {
        int32_t alignment;
        int32_t expectedLeft;   // where the cell of "one" starts
    };
    // Alignment 6 centres and 2 right-aligns; for three.width 40 and one 24, centring puts "one"
    // at 20 - 12 = 8 and right alignment at 16.
    const Row rows[] = {{0, 0}, {6, three.width / 2 - one / 2}, {2, three.width - one}};
    for (const Row& row : rows) {
        c32bppDIB image;
        ASSERT_TRUE(image.DrawText_hFont(font, "one\r\nthree", row.alignment));
        // Only the first line's band is scanned, so the ink found belongs to "one".
        const auto [first, last] = inkColumns(image, 0, three.lineHeight);
        ASSERT_LE(first, last) << row.alignment;
        // Glyph bearings keep the ink a pixel or two inside the cell.
        EXPECT_LE(std::abs(first - row.expectedLeft), 2) << "alignment " << row.alignment;
        // last + 1 is the column just after the ink, compared with the cell's right edge.
        EXPECT_LE(std::abs(last + 1 - (row.expectedLeft + one)), 2) << "alignment " << row.alignment;
    }
    DeleteObject(font);
}

TEST(TextIntoImages, AnEscapementIsDrawnLevelAndTheCallersFontIsKept)
{
    ScopedProfile profile;
    const HFONT level = makeFont(-16);
    const HFONT turned = makeFont(-16, 450);
    c32bppDIB expected, got;
    ASSERT_TRUE(expected.DrawText_hFont(level, "AB"));
    ASSERT_TRUE(got.DrawText_hFont(turned, "AB"));
    ASSERT_EQ(got.Width(), expected.Width());
    ASSERT_EQ(got.Height(), expected.Height());
    // Escapement 450 is 45 degrees in tenths, yet the text must match the level font pixel for
    // pixel.
    EXPECT_TRUE(samePicture(expected, got));
    LOGFONTA record;
    ASSERT_EQ(GetObjectA(turned, int(sizeof(record)), &record), int(sizeof(record)));
    // The handle passed in must still report its 450 after drawing.
    EXPECT_EQ(record.lfEscapement, 450);
    DeleteObject(level);
    DeleteObject(turned);
}

TEST(TextIntoImages, FontObjectSizesBecomePixelHeights)
{
    ScopedProfile profile;
    struct Row {
        double points;
        LONG height;
    };
    // round(-20 x size) \ 15 twips per pixel, truncating.
    const Row rows[] = {{9, -12}, {8.25, -11}, {10, -13}, {24, -32}};
    for (const Row& row : rows) {
        StdFont font;
        font.Name = "Tahoma";
        font.Size = row.points;
        c32bppDIB fromObject, fromHandle;
        ASSERT_TRUE(fromObject.DrawText_stdFont(font, "Hg")) << row.points;
        // A handle made with the expected pixel height; the two images must agree in size and
        // pixels.
        const HFONT handle = makeFont(row.height);
        ASSERT_TRUE(fromHandle.DrawText_hFont(handle, "Hg")) << row.points;
        DeleteObject(handle);
        ASSERT_EQ(fromObject.Width(), fromHandle.Width()) << row.points;
        ASSERT_EQ(fromObject.Height(), fromHandle.Height()) << row.points;
        EXPECT_TRUE(samePicture(fromHandle, fromObject)) << row.points;
    }
}

TEST(TextIntoImages, LongFaceNamesAreCutAtACharacterThatFitsTheFontRecord)
{
    ScopedProfile profile;
    StdFont font;
    font.Name = std::string(20, 'x');
    for (int i = 0; i < 20; ++i)
        font.Name += "\xE5\xAE\x8B";   // 宋, two bytes in the code page
    c32bppDIB drawn;
    ASSERT_TRUE(drawn.DrawText_stdFont(font, "A"));

    // 20 single-byte and 5 double-byte characters make 30 bytes; a sixth 宋 would leave no room
    // for the terminating NUL of the 32-byte record. 8.25 points are 11 pixels.
    LOGFONTA record;
    record.lfHeight = -11;
    record.lfWeight = 400;
    record.lfQuality = clearTypeQuality;
    std::string fitted(20, 'x');
    // Five two-byte characters: the count that fits beside the 20 x's and still leaves room for
    // the NUL.
    for (int i = 0; i < 5; ++i)
        fitted += "\xCB\xCE";
    // 30 bytes plus the NUL fit within the 32-byte lfFaceName.
    std::strcpy(record.lfFaceName, fitted.c_str());
    const HFONT handle = CreateFontIndirectA(&record);
    c32bppDIB expected;
    ASSERT_TRUE(expected.DrawText_hFont(handle, "A"));
    DeleteObject(handle);
    ASSERT_EQ(drawn.Width(), expected.Width());
    ASSERT_EQ(drawn.Height(), expected.Height());
    EXPECT_TRUE(samePicture(expected, drawn));
    // -1 would mean no ink anywhere, so this shows the shortened name still gives a font that
    // draws.
    EXPECT_NE(inkColumns(drawn, 0, drawn.Height()).second, -1) << "the letter is drawn";
}

TEST(TextIntoImages, NothingToDrawChangesNothing)
{
    ScopedProfile profile;
    const HFONT font = makeFont(-16);
    c32bppDIB empty;
    // Empty text or a null font must fail, and the empty image must end up with no handle.
    EXPECT_FALSE(empty.DrawText_hFont(font, ""));
    EXPECT_FALSE(empty.DrawText_hFont(0, "A"));
    EXPECT_FALSE(empty.DrawText_stdFont(StdFont(), ""));
    EXPECT_EQ(empty.Handle(), 0u);

    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 3));
    fill(image, {1, 2, 3, 255});
    // On an existing image, empty text must fail without touching the pixels or the size.
    EXPECT_FALSE(image.DrawText_hFont(font, ""));
    EXPECT_EQ(pixelAt(image, 1, 1), (Pixel{1, 2, 3, 255}));
    EXPECT_EQ(image.Width(), 3);
    DeleteObject(font);
}

TEST(TextIntoImages, OnAnImageTheTextIsBlendedInWhereItIsPlaced)
{
    ScopedProfile profile;
    // The test stops here unless renderIntoImageWorks reports true.
    ASSERT_TRUE(renderIntoImageWorks());
    const HFONT font = makeFont(-16);
    c32bppDIB text;
    ASSERT_TRUE(text.DrawText_hFont(font, "AB"));
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(text.Width() + 10, text.Height() + 10));
    fill(image, {255, 255, 255, 255});
    // Drawing text onto the image must not change its type.
    const int32_t typeBefore = image.ImageType();
    ASSERT_TRUE(image.DrawText_hFont(font, "AB", 0, 4, 6));
    EXPECT_EQ(image.ImageType(), typeBefore);
    EXPECT_EQ(image.Width(), text.Width() + 10);
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            // The separately drawn text image is the reference for where ink lands, shifted by (4,
            // 6).
            const bool inside = x >= 4 && y >= 6 && x < 4 + text.Width() && y < 6 + text.Height();
            const uint32_t a = inside ? pixelAt(text, x - 4, y - 6)[3] : 0;
            // Black text over white, source over: 255 x (255 - a) / 255.
            const int want = int(255 - a);
            // The first byte must be within 1 of 255 - a, allowing for rounding in the blend; for
            // a = 128 that is 127.
            ASSERT_LE(std::abs(int(pixelAt(image, x, y)[0]) - want), 1) << "x " << x << ", y " << y;
            // The white image stays fully opaque everywhere, under the text as well.
            ASSERT_EQ(pixelAt(image, x, y)[3], 255) << "x " << x << ", y " << y;
        }
    }
    DeleteObject(font);
}
