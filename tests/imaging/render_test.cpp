// Fitting an image to a box, and Render: its normalisation of the request and its choice of path
// (told by the call log), on a current-NT profile unless a test says otherwise.

#include "drawing_fixtures.h"

#include "imaging/c32bppDIB.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdiplus_startup.h"
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace winstub;
using namespace drawing;

namespace {

// The four outcomes pathTaken can report. None stands both for "nothing was drawn" and for "more
// than one path showed up in the same log".
enum class Path { AlphaBlend, GDIplus, Software, None };

// Gives the label printed in failure messages. The "?" after the switch is reachable only through
// a cast, since every enumerator has its own case.
const char* nameOf(Path path)
{
    switch (path) {
    case Path::AlphaBlend: return "AlphaBlend";
    case Path::GDIplus: return "GDI+";
    case Path::Software: return "software";
    case Path::None: return "none";
    }
    return "?";
}

// Which path the last drawing onto a device context took.
Path pathTaken()
{
    // The log holds every call since the last CallLog::reset, so each caller resets just before
    // the Render it checks; otherwise calls made while setting up would count.
    const CallLog& log = CallLog::current();
    // The software blend writes a DIB section's rows itself after flushing GDI, and any other
    // surface through SetDIBitsToDevice.
    const bool software = log.setDIBitsToDevice > 0 || log.gdiFlush > 0;
    // The bools add up as 0 or 1 each, and the two software signs together count as a single path.
    // For example, AlphaBlend plus GdiFlush gives 2, so pathTaken reports None and any row that
    // expects a single path fails.
    const int paths = (log.alphaBlend > 0) + (log.gdipDrawImage > 0) + software;
    if (paths > 1)
        return Path::None;
    if (log.alphaBlend)
        return Path::AlphaBlend;
    if (log.gdipDrawImage)
        return Path::GDIplus;
    if (software)
        return Path::Software;
    return Path::None;
}

// Counts the device contexts the handle table still holds open, read after a screen DC has been
// taken and released.
size_t liveDeviceContexts()
{
    ReleaseDC(0, GetDC(0));
    return HandleTable::instance().liveCount(ObjectKind::DeviceContext);
}

} // namespace

TEST(ScaleImage, FitsTheBoxByMode)
{
    struct Row {
        int imageWidth, imageHeight;
        int boxWidth, boxHeight;
        int mode;
        int newWidth, newHeight;
    };
    // Mode 3 and mode -1 leave the size as it was. For 400 x 300 into 800 x 200, shrink-only uses
    // min(2, 0.6667), and 400 * 0.6667 = 266.67 truncates to 266. For 6 x 6 into 5 x 5, 5 / 6 as a
    // float times 6 comes to just under 5, which truncates to 4.
    const Row rows[] = {
        {400, 300, 200, 200, smFit, 200, 150},
        {400, 300, 800, 800, smFit, 800, 600},
        {400, 300, 800, 800, smShrinkOnly, 400, 300},
        {400, 300, 800, 800, smStretch, 800, 800},
        {400, 300, 800, 800, 3, 400, 300},
        {400, 300, 800, 800, -1, 400, 300},
        // Only one ratio above 1: the smaller one is used anyway.
        {400, 300, 800, 200, smShrinkOnly, 266, 200},
        // The ratio is a 32-bit float: 7 / 10 is 0.69999999.
        {10, 10, 7, 7, smFit, 6, 6},
        {6, 6, 5, 5, smFit, 4, 4},
        {400, 300, 400, 300, smFit, 400, 300},
        // 620 / 400 as a float is 1.5499999523, so even the width falls one short of the box.
        {400, 300, 620, 620, smFit, 619, 464},
    };
    ScopedProfile profile;
    for (const Row& row : rows) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(row.imageWidth, row.imageHeight));
        // Both outputs start at -7, so a row where ScaleImage wrote nothing cannot pass by
        // accident.
        int32_t w = -7, h = -7;
        image.ScaleImage(row.boxWidth, row.boxHeight, w, h, row.mode);
        EXPECT_EQ(w, row.newWidth) << row.imageWidth << "x" << row.imageHeight << " into " << row.boxWidth << "x"
                                   << row.boxHeight << " mode " << row.mode;
        EXPECT_EQ(h, row.newHeight) << row.imageWidth << "x" << row.imageHeight << " into " << row.boxWidth << "x"
                                    << row.boxHeight << " mode " << row.mode;
    }

    // An image without pixels leaves the caller's width and height exactly as they were; they are
    // not zeroed.
    c32bppDIB empty;
    int32_t w = 11, h = 12;
    empty.ScaleImage(100, 100, w, h, smFit);
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 12);
}

TEST(Render, ChoosesItsPathLikeThePlatformWould)
{
    struct Row {
        const char* name;
        bool gdiplus;
        bool withToken;
        bool highQuality;
        bool keepGDIplus;
        int destWidth, destHeight;
        int grayScale;
        float light;
        Path expected;
    };
    // A grayScale of -1 means no greying, and 0 picks a grey formula. With GDI+ on, any of these
    // sends the draw to GDI+: greying, light, a caller's token, a kept bridge, a negative
    // destination size, or scaling with high quality. With GDI+ off, those same requests fall to
    // software. A light of 150 counts as no light, so that row stays on AlphaBlend.
    const Row rows[] = {
        {"unscaled plain", true, false, true, false, 0, 0, -1, 0, Path::AlphaBlend},
        {"grey formula", true, false, true, false, 0, 0, 0, 0, Path::GDIplus},
        {"light", true, false, true, false, 0, 0, -1, 20, Path::GDIplus},
        {"grey, GDI+ off", false, false, true, false, 0, 0, 0, 0, Path::Software},
        {"caller's token", true, true, true, false, 0, 0, -1, 0, Path::GDIplus},
        {"kept bridge", true, false, true, true, 0, 0, -1, 0, Path::GDIplus},
        {"scaled, high quality", true, false, true, false, 6, 6, -1, 0, Path::GDIplus},
        {"scaled, no high quality", true, false, false, false, 6, 6, -1, 0, Path::AlphaBlend},
        {"mirrored", true, false, false, false, -4, 4, -1, 0, Path::GDIplus},
        {"mirrored upside down", true, false, false, false, 4, -4, -1, 0, Path::GDIplus},
        {"mirrored, GDI+ off", false, false, false, false, -4, 4, -1, 0, Path::Software},
        {"scaled, GDI+ off", false, false, true, false, 6, 6, -1, 0, Path::Software},
        {"light outside the range is none", false, false, true, false, 0, 0, -1, 150, Path::AlphaBlend},
    };
    for (const Row& row : rows) {
        // Every row gets a fresh profile, so a GDI+ start or a setting from one row cannot leak
        // into the next.
        ScopedProfile profile;
        uint32_t token = 0;
        GdiplusStartupInput input;
        // The caller's GDI+ session is started before the image exists and handed to it through
        // gdiToken. Rows without a token pass 0.
        if (row.withToken) {
            ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
        }
        {
            c32bppDIB image;
            numbered(image, 4, 4);
            image.isGDIplusEnabled(row.gdiplus);
            ASSERT_EQ(image.isGDIplusEnabled(), row.gdiplus) << row.name;
            image.HighQualityInterpolation(row.highQuality);
            image.gdiToken(token);
            image.KeepGDIplusActive(row.keepGDIplus);
            Canvas canvas(8, 8);
            // The reset comes after the canvas and the settings, so only calls made by Render
            // reach pathTaken.
            CallLog::reset();
            // Destination position and size come first, then the source rectangle (zeros), then
            // opacity 100, two true flags and no host. The row's grayScale and light come last.
            EXPECT_TRUE(image.Render(canvas.dc, 0, 0, row.destWidth, row.destHeight, 0, 0, 0, 0, 100, true, true,
                                     nullptr, row.grayScale, row.light))
                << row.name;
            EXPECT_EQ(pathTaken(), row.expected)
                << row.name << ": took " << nameOf(pathTaken()) << ", expected " << nameOf(row.expected);
        }
        if (token)
            GdiplusShutdown(token);
    }
}

// With KeepGDIplusActive, GDI+ is started once and stays up across draws while the image lives.
// The counts are read before any of the three images is destroyed.
TEST(Render, KeptBridgeIsMadeOnceAndReused)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 4, 4);
    image.KeepGDIplusActive(true);
    ASSERT_TRUE(image.KeepGDIplusActive());
    Canvas canvas(8, 8);
    CallLog::reset();
    ASSERT_TRUE(image.Render(canvas.dc));
    ASSERT_TRUE(image.Render(canvas.dc, 1, 1));
    EXPECT_EQ(CallLog::current().gdipDrawImage, 2);
    EXPECT_EQ(CallLog::current().gdiplusStartup, 1);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 0);

    // Turned draws keep it too, whichever kind of draw made it.
    c32bppDIB turned;
    numbered(turned, 4, 4);
    turned.KeepGDIplusActive(true);
    CallLog::reset();
    for (const float angle : {1.0f, 2.0f, 0.0f})
        ASSERT_TRUE(turned.Render(canvas.dc, 4, 4, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, angle, true));
    EXPECT_EQ(CallLog::current().gdipDrawImage, 3);
    EXPECT_EQ(CallLog::current().gdiplusStartup, 1);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 0);

    // Without keeping, every GDI+ drawing starts and shuts GDI+ down again.
    c32bppDIB plain;
    numbered(plain, 4, 4);
    CallLog::reset();
    // A grayScale of 0 forces this draw onto GDI+, so the single startup and shutdown come from
    // this one draw alone.
    ASSERT_TRUE(plain.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, 0));
    EXPECT_EQ(CallLog::current().gdiplusStartup, 1);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 1);
}

TEST(Render, OpacityWrapsAndReachesAlphaBlendAsAByte)
{
    // An opaque white pixel drawn over black gives the SourceConstantAlpha as its colour.
    struct Row {
        int opacity;
        int expected;
    };
    // Opacity wraps into 1..100, so 101 acts as 1, 150 as 50 and 200 as 100. It then becomes
    // opacity * 255 / 100 truncated: 50 gives 127 (from 127.5), and 1 gives 2 (from 2.55).
    const Row rows[] = {{100, 255}, {50, 127}, {150, 127}, {200, 255}, {101, 2}, {1, 2}};
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(1, 1));
    fill(image, {255, 255, 255, 255});
    // With alpha off, the opaque white pixel over the black canvas shows the constant alpha
    // directly in its blue byte.
    image.Alpha(false);
    for (const Row& row : rows) {
        // A fresh black canvas for each row keeps the previous draw from blending in.
        Canvas canvas(1, 1);
        CallLog::reset();
        ASSERT_TRUE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, row.opacity)) << row.opacity;
        EXPECT_EQ(pathTaken(), Path::AlphaBlend);
        EXPECT_EQ(canvas.pixel(0, 0).b, row.expected) << row.opacity;
    }
}

TEST(Render, RefusalsAndNothingToDraw)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 4, 4);
    c32bppDIB empty;
    Canvas canvas(4, 4);
    CallLog::reset();
    // An opacity of 0, or -5 with no DC at all, counts as success without drawing. The empty image
    // fails even at opacity 0.
    EXPECT_TRUE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(image.Render(0, 0, 0, 0, 0, 0, 0, 0, 0, -5));
    EXPECT_FALSE(empty.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(empty.Render(canvas.dc));
    // The remaining calls are refused: no DC, SrcX or SrcY at the 4-pixel edge, or a srcWidth of
    // INT32_MIN.
    EXPECT_FALSE(image.Render(0));
    EXPECT_FALSE(image.Render(canvas.dc, 0, 0, 0, 0, 4, 0));
    EXPECT_FALSE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 4));
    EXPECT_FALSE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, std::numeric_limits<int32_t>::min()));
    // Across all eight calls nothing reached any path and the canvas kept its zero bytes.
    EXPECT_EQ(pathTaken(), Path::None);
    EXPECT_EQ(canvas.pixel(0, 0), (Bgra{0, 0, 0, 0}));
}

TEST(Render, AnglesThatTurnAndAnglesThatDoNot)
{
    struct Row {
        float angle;
        bool rotated;
    };
    // Angles are taken modulo 360, and 0, NaN and infinity do not rotate. 360 * 2^24 is exact as a
    // float but beyond int32, and its remainder is still 0.
    const Row rows[] = {
        {0, false},
        {360, false},
        {-720, false},
        {std::nanf(""), false},
        {std::numeric_limits<float>::infinity(), false},
        {0.5f, true},
        {90, true},
        {-90, true},
        {1, true},
        // Beyond the 32-bit range the remainder is still taken (a multiple of 360 here).
        {float(360.0 * (1 << 24)), false},
    };
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 4, 4);
    for (const Row& row : rows) {
        Canvas canvas(8, 8);
        CallLog::reset();
        ASSERT_TRUE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, row.angle))
            << row.angle;
        // Rotation goes to GDI+ first; the unrotated plain drawing to AlphaBlend.
        EXPECT_EQ(pathTaken(), row.rotated ? Path::GDIplus : Path::AlphaBlend) << row.angle;
    }
}

TEST(Render, CentresOnTheGivenPoint)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(101, 51));
    fill(image, {255, 255, 255, 255});
    image.Alpha(false);
    Canvas canvas(200, 200);
    // The final true centres the image on (100, 100). A width of 101 covers columns 100 - 50 = 50
    // through 150, and a height of 51 covers rows 75 through 125. The last four checks sit one
    // pixel outside each edge.
    ASSERT_TRUE(image.Render(canvas.dc, 100, 100, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, 0, true));
    EXPECT_EQ(canvas.pixel(50, 75).b, 255);
    EXPECT_EQ(canvas.pixel(150, 125).b, 255);
    EXPECT_EQ(canvas.pixel(49, 75).b, 0);
    EXPECT_EQ(canvas.pixel(50, 74).b, 0);
    EXPECT_EQ(canvas.pixel(151, 125).b, 0);
    EXPECT_EQ(canvas.pixel(150, 126).b, 0);
}

TEST(Render, SoftwarePathSizesAndMirrors)
{
    // 200 x 2, GDI+ and AlphaBlend off, high quality off: the software pipeline with nearest
    // neighbour. Columns are read back through the blue byte (= source column, low byte).
    struct Row {
        const char* name;
        int destX;
        int destWidth;
        int srcWidth;
        int checkedColumns;
        int (*sourceColumn)(int x);
    };
    // A destWidth of 0 means the image's width of 200, so 50 source columns stretch by 4 (x / 4).
    // In the row at destX -10 with width 100, only 90 columns land on the canvas and the first
    // shows dest column 10, hence (x + 10) / 2.
    const Row rows[] = {
        {"destWidth 0 stretches the strip to the image width", 0, 0, 50, 200, [](int x) { return x / 4; }},
        {"negative srcWidth mirrors at its own width", 0, 50, -50, 50, [](int x) { return 49 - x; }},
        {"negative srcWidth with destWidth 0 stretches the mirror", 0, 0, -50, 200,
         [](int x) { return 49 - x / 4; }},
        {"scaled at destX -10 starts at column 10", -10, 100, 50, 90, [](int x) { return (x + 10) / 2; }},
        {"unscaled at destX -10 is cut", -10, 50, 50, 40, [](int x) { return x + 10; }},
    };
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 200, 2);
    image.isGDIplusEnabled(false);
    image.isAlphaBlendFriendly(false);
    image.HighQualityInterpolation(false);
    for (const Row& row : rows) {
        Canvas canvas(200, 2);
        // The canvas is filled with 1s so untouched pixels can be recognised. The check after the
        // loop expects that fill in the first column past the drawn part.
        canvas.fill({1, 1, 1, 1});
        CallLog::reset();
        ASSERT_TRUE(image.Render(canvas.dc, row.destX, 0, row.destWidth, 0, 0, 0, row.srcWidth)) << row.name;
        EXPECT_EQ(pathTaken(), Path::Software) << row.name;
        for (int x = 0; x < row.checkedColumns; ++x)
            ASSERT_EQ(canvas.pixel(x, 1), (Bgra{row.sourceColumn(x), 1, (7 * row.sourceColumn(x) + 3) & 0xFF, 0}))
                << row.name << " at x " << x;
        if (row.checkedColumns < 200) {
            EXPECT_EQ(canvas.pixel(row.checkedColumns, 1), (Bgra{1, 1, 1, 1})) << row.name;
        }
    }
}

TEST(Render, LightIsAppliedOnceOnEveryPathOfThePipeline)
{
    // (100, 100, 100) at +50 gives 227; applied twice it would give 255.
    struct Row {
        const char* name;
        int destWidth;
        int destHeight;
    };
    // Each row takes a different way through the software pipeline: plain, mirrored, scaled, or
    // both. Light must still land exactly once on each.
    const Row rows[] = {{"plain", 0, 0}, {"mirrored", -4, 4}, {"scaled", 8, 8}, {"mirrored and scaled", -8, 8}};
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 4));
    fill(image, {100, 100, 100, 255});
    image.isGDIplusEnabled(false);
    for (const Row& row : rows) {
        c32bppDIB host;
        ASSERT_TRUE(host.InitializeDIB(8, 8));
        // The draw goes into a host instead of a DC. The check on the source image afterwards
        // shows the light was applied to a copy.
        ASSERT_TRUE(image.Render(0, 0, 0, row.destWidth, row.destHeight, 0, 0, 0, 0, 100, true, true, &host, -1, 50))
            << row.name;
        EXPECT_EQ(pixel(host, 0, 0), (Bgra{227, 227, 227, 255})) << row.name;
        EXPECT_EQ(pixel(image, 0, 0), (Bgra{100, 100, 100, 255})) << row.name;
    }
    // -100 is inside the range and applied.
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(4, 4));
    ASSERT_TRUE(image.Render(0, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &host, -1, -100));
    // -100 takes each colour byte down to 0, while the alpha byte stays at 255.
    EXPECT_EQ(pixel(host, 0, 0), (Bgra{0, 0, 0, 255}));
}

TEST(Render, BlendFlagHasNoEffect)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 5, 5);
    put(image, 2, 2, {10, 20, 30, 128});
    image.Alpha(true);
    for (bool gdiplus : {true, false}) {
        image.isGDIplusEnabled(gdiplus);
        Canvas withBlend(8, 8), withoutBlend(8, 8);
        withBlend.fill({50, 60, 70, 255});
        withoutBlend.fill({50, 60, 70, 255});
        // The two calls differ only in the eleventh argument. The same bytes come out with GDI+
        // both on and off, even for a half-transparent pixel at opacity 60, greyed and scaled.
        ASSERT_TRUE(image.Render(withBlend.dc, 1, 1, 7, 6, 0, 0, 0, 0, 60, true, true, nullptr, 0));
        ASSERT_TRUE(image.Render(withoutBlend.dc, 1, 1, 7, 6, 0, 0, 0, 0, 60, false, true, nullptr, 0));
        EXPECT_EQ(withBlend.bytes(), withoutBlend.bytes());
    }
}

TEST(Render, AlphaBlendPathLeavesTheDeviceContextsAsItFoundThem)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 4, 4);
    Canvas canvas(4, 4);
    const size_t before = liveDeviceContexts();
    // The stretch mode is read before drawing so the test can check Render leaves it unchanged.
    const int mode = GetStretchBltMode(canvas.dc);
    CallLog::reset();
    ASSERT_TRUE(image.Render(canvas.dc));
    EXPECT_EQ(pathTaken(), Path::AlphaBlend);
    EXPECT_EQ(liveDeviceContexts(), before);
    EXPECT_EQ(GetStretchBltMode(canvas.dc), mode);

    // A DC kept by ManageOwnDC survives with its selection; a host gives its DC back.
    image.ManageOwnDC(true);
    // The baseline is taken after ManageOwnDC(true), so the later check asks only that drawing
    // into the host leaves no extra DC behind.
    const size_t managed = liveDeviceContexts();
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(4, 4));
    ASSERT_TRUE(image.Render(0, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &host));
    EXPECT_EQ(liveDeviceContexts(), managed);
    EXPECT_EQ(pixel(host, 1, 2), pixel(image, 1, 2));
    // A nonzero handle here shows the image's own DC is still held after the host draw.
    EXPECT_NE(image.LoadDIBinDC(true), 0u);
}

TEST(Render, GDIplusPathMatchesTheSoftwarePathWithinOneStep)
{
    // The platform's own rasteriser draws the GDI+ path, so it is held to +-2 per byte against
    // the software path, unscaled, at full and half opacity, into hosts.
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Alpha climbs 17 per column, and every colour stays at or below alpha, since a * y /
            // 15 <= a. That keeps each pixel valid premultiplied data.
            const int a = (x * 17) & 0xFF;
            put(image, x, y, {a * y / 15, a * (15 - y) / 15, a / 3, a});
        }
    image.Alpha(true);
    for (int opacity : {100, 50}) {
        c32bppDIB viaGDIplus, viaSoftware;
        for (c32bppDIB* host : {&viaGDIplus, &viaSoftware}) {
            ASSERT_TRUE(host->InitializeDIB(20, 20));
            fill(*host, {40, 80, 160, 255});
        }
        image.isGDIplusEnabled(true);
        // With GDI+ on and the bridge kept, the draw goes through GDI+, as the single
        // GdipDrawImage check confirms.
        image.KeepGDIplusActive(true);
        CallLog::reset();
        ASSERT_TRUE(image.Render(0, 2, 2, 0, 0, 0, 0, 0, 0, opacity, true, true, &viaGDIplus));
        EXPECT_EQ(CallLog::current().gdipDrawImage, 1);
        image.KeepGDIplusActive(false);
        image.isGDIplusEnabled(false);
        // With GDI+ and AlphaBlend both off, the second draw can only take the software path.
        image.isAlphaBlendFriendly(false);
        ASSERT_TRUE(image.Render(0, 2, 2, 0, 0, 0, 0, 0, 0, opacity, true, true, &viaSoftware));
        // AlphaBlend is switched back on for the next opacity round, where GDI+ is enabled again
        // at its start.
        image.isAlphaBlendFriendly(true);
        int worst = 0;
        // The comparison covers all 20 x 20 pixels, so the border around the 16 x 16 draw at (2,
        // 2) must match in both hosts as well.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const Bgra a = pixel(viaGDIplus, x, y), b = pixel(viaSoftware, x, y);
                worst = std::max({worst, std::abs(a.b - b.b), std::abs(a.g - b.g), std::abs(a.r - b.r),
                                  std::abs(a.a - b.a)});
            }
        EXPECT_LE(worst, 2) << "opacity " << opacity;
    }
}
