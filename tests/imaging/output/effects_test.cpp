/*
 * Exercises c32bppDIB's pixel effects and its GDI+ token bookkeeping on small images. Each test
 * runs inside a ScopedProfile that sets up the stubbed platform. Pixels are written and read
 * through the imagefixtures helpers, in top-down coordinates with BGRA bytes. Expected values are
 * worked out in the rows' comments or, for the drop shadow, recomputed by shadowAlphaByDefinition.
 * Many checks follow stored premultiplied bytes through integer arithmetic with truncation, so the
 * exact integers matter. The token tests read CallLog counters to count how often startup and
 * shutdown reached the platform.
 */
#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBTestAccess.h"
#include "imaging/output/ImageFixtures.h"
#include "platform/call_log.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace winstub;
using namespace imagefixtures;

namespace {

// BGRA bytes. White and silver are the checkerboard's default squares, and silver is also the drop
// shadow's default colour.
constexpr Pixel white{255, 255, 255, 255};
constexpr Pixel silver{192, 192, 192, 255};

} // namespace

// An image never given pixels by InitializeDIB refuses every effect and reports type itcNone.
TEST(PixelEffects, EveryMemberFailsWithoutPixels)
{
    ScopedProfile profile;
    c32bppDIB image;
    EXPECT_FALSE(image.CreateCheckerBoard());
    EXPECT_FALSE(image.MakeGrayScale(0));
    EXPECT_FALSE(image.MakeImageInverse());
    EXPECT_FALSE(image.MakeTransparent(0xFF00FF));
    EXPECT_FALSE(image.MirrorImage(true, true));
    EXPECT_EQ(image.CreateDropShadow(), nullptr);
    EXPECT_FALSE(image.RenderDropShadow_JIT(1, 0, 0));
    EXPECT_FALSE(image.MakeLighterDarker(50));
    EXPECT_FALSE(image.BlendToColor(0, 50));
    EXPECT_EQ(image.ImageType(), itcNone);
}

TEST(PixelEffects, CheckerBoardStartsWhiteAndAlternatesBothWays)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(30, 30));
    ASSERT_TRUE(image.CreateCheckerBoard());
    EXPECT_EQ(image.ImageType(), itcCheckerBoard);
    EXPECT_FALSE(image.Alpha());
    // Squares of 12 from the top-left: columns 0, 12, 24 (the last cut to 6), rows the same.
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            // Squares are counted from the top-left, and the parity of the two square indices
            // picks the colour. (12, 0) has indices (1, 0) and is silver; (13, 13) has (1, 1) and
            // is white.
            const bool first = ((x / 12) + (y / 12)) % 2 == 0;
            ASSERT_EQ(pixelAt(image, x, y), first ? white : silver) << "x " << x << ", y " << y;
        }
    }
    // The image is left as it was found in its device context.
    EXPECT_EQ(image.LoadDIBinDC(false), 0u);
}

TEST(PixelEffects, CheckerBoardTakesItsColoursAndRefusesSquaresOfNoSize)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 2));
    // Colours are 0x00BBGGRR, so 0x0000FF is stored as BGRA {0, 0, 255}. With squares of 2,
    // columns 0 and 1 take the first colour and columns 2 and 3 the second. Both rows lie in the
    // first row of squares.
    ASSERT_TRUE(image.CreateCheckerBoard(2, 0x0000FF, 0x00FF00));   // red, green
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(image, 2, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(image, 3, 1), (Pixel{0, 255, 0, 255}));

    c32bppDIB untouched;
    ASSERT_TRUE(untouched.InitializeDIB(4, 2));
    fill(untouched, {1, 2, 3, 4});
    // A size of 0 or below fails and leaves the pixels, the type and the alpha flag as
    // InitializeDIB set them.
    for (const int32_t size : {0, -5}) {
        EXPECT_FALSE(untouched.CreateCheckerBoard(size)) << size;
        EXPECT_EQ(pixelAt(untouched, 0, 0), (Pixel{1, 2, 3, 4})) << size;
        EXPECT_EQ(untouched.ImageType(), itcBlank) << size;
        EXPECT_TRUE(untouched.Alpha()) << size;
    }
}

TEST(PixelEffects, GrayScaleByFormula)
{
    struct Row {
        int32_t formula;
        Pixel in;
        Pixel out;
    };
    const Row rows[] = {
        {0, {0, 0, 255, 255}, {76, 76, 76, 255}},      // 255 x 0.299 = 76.245
        {1, {0, 0, 255, 255}, {54, 54, 54, 255}},      // 255 x 0.213 = 54.315
        {5, {255, 0, 0, 255}, {204, 204, 204, 255}},   // blue 255 x 0.8
        {42, {0, 0, 255, 255}, {76, 76, 76, 255}},     // outside the table: the weights of 0
        {0, {0, 0, 128, 128}, {38, 38, 38, 128}},      // premultiplied: 128 x 0.299 = 38.27
        {0, {9, 9, 9, 0}, {9, 9, 9, 0}},               // transparent pixels are skipped
    };
    ScopedProfile profile;
    for (const Row& row : rows) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(1, 1));
        putPixel(image, 0, 0, row.in);
        EXPECT_TRUE(image.MakeGrayScale(row.formula));
        EXPECT_EQ(pixelAt(image, 0, 0), row.out) << "formula " << row.formula << " on " << describe(row.in);
        EXPECT_EQ(image.ImageType(), itcBlank);
    }
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(1, 1));
    putPixel(image, 0, 0, {0, 0, 255, 255});
    // Unlike 42, which falls back to the weights of 0, a negative formula is refused and the pixel
    // is left as it was.
    EXPECT_FALSE(image.MakeGrayScale(-1));
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{0, 0, 255, 255}));
}

TEST(PixelEffects, InverseWorksInPremultipliedForm)
{
    struct Row {
        Pixel in;
        Pixel out;
    };
    // Each colour byte c becomes alpha - c, so 10 at alpha 100 gives 90 and 0 gives 100. A byte
    // already above its alpha, such as 200 at 100, is kept.
    const Row rows[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 255}},
        {{128, 128, 128, 128}, {0, 0, 0, 128}},        // white at half opacity
        {{10, 20, 30, 100}, {90, 80, 70, 100}},
        {{200, 50, 0, 100}, {200, 50, 100, 100}},      // a byte above its alpha is left alone
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    ScopedProfile profile;
    for (const Row& row : rows) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(1, 1));
        putPixel(image, 0, 0, row.in);
        EXPECT_TRUE(image.MakeImageInverse());
        EXPECT_EQ(pixelAt(image, 0, 0), row.out) << describe(row.in);
    }
}

TEST(PixelEffects, ColourKeyTakesOnlyOpaqueMatchesAndRevertsEveryTransparentPixel)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 1));
    const Pixel magenta{255, 0, 255, 255};
    const Pixel nearlyMagenta{254, 0, 254, 254};
    putPixel(image, 0, 0, magenta);
    putPixel(image, 1, 0, nearlyMagenta);
    putPixel(image, 2, 0, {0, 0, 0, 255});
    putPixel(image, 3, 0, {0, 0, 0, 0});
    // The test access marks the image as a loaded opaque bitmap, the state MakeTransparent starts
    // from here.
    c32bppDIBInternalsTestAccess::setImageType(image, itcBitmap);
    image.Alpha(false);

    // Only exact opaque matches become all-zero transparent pixels; the pixel with alpha 254 does
    // not match. Once any pixel is transparent, the image is flagged as premultiplied alpha.
    ASSERT_TRUE(image.MakeTransparent(0xFF00FF));
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(image, 1, 0), nearlyMagenta);
    EXPECT_EQ(pixelAt(image, 2, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(image.Alpha());
    EXPECT_EQ(image.ImageType(), itcBitmapPremultiplied);

    // With true, every fully transparent pixel becomes the key colour at full alpha, including the
    // one that started as transparent black.
    ASSERT_TRUE(image.MakeTransparent(0xFF00FF, true));
    EXPECT_EQ(pixelAt(image, 0, 0), magenta);
    EXPECT_EQ(pixelAt(image, 1, 0), nearlyMagenta);
    EXPECT_EQ(pixelAt(image, 3, 0), magenta);
    EXPECT_TRUE(image.Alpha());   // the pixel with alpha 254 is still there
    EXPECT_EQ(image.ImageType(), itcBitmapPremultiplied);

    // Once no alpha is left, the image is an opaque bitmap again.
    putPixel(image, 1, 0, magenta);
    ASSERT_TRUE(image.MakeTransparent(0xFF00FF));
    ASSERT_TRUE(image.MakeTransparent(0xFF00FF, true));
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(image.ImageType(), itcBitmap);
}

TEST(PixelEffects, ColourKeyWithoutAMatchChangesNothing)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 1));
    fill(image, {1, 2, 3, 255});
    c32bppDIBInternalsTestAccess::setImageType(image, itcBitmap);
    image.Alpha(false);
    // The key is one above 0x030201 and matches no pixel, so the call succeeds but changes no
    // pixel, flag or type.
    EXPECT_TRUE(image.MakeTransparent(0x030201 + 1));
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{1, 2, 3, 255}));
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(image.ImageType(), itcBitmap);
}

TEST(PixelEffects, BlendTowardsAColour)
{
    struct Row {
        int32_t color;
        int32_t opacity;
        Pixel in;
        Pixel out;
    };
    // Each channel moves toward the target colour scaled by the pixel's alpha, in integer steps
    // over 25500 = 255 x 100. Opacity 0 or below leaves the pixel alone but still returns true.
    // Alpha never changes in these rows.
    const Row rows[] = {
        {0x000000, 100, {10, 200, 30, 255}, {0, 0, 0, 255}},
        {0x000000, 100, {10, 60, 30, 64}, {0, 0, 0, 64}},
        {0xFFFFFF, 150, {0, 0, 0, 128}, {128, 128, 128, 128}},   // above 100 counts as 100
        // blue (255 x 100 x 67 + 255 x 33 x 0) \ 25500 = 67, red (0 + 255 x 33 x 200) \ 25500 = 66
        {0x0000C8, 33, {100, 0, 0, 255}, {67, 0, 66, 255}},
        // premultiplied: (255 x 64 x 50 + 128 x 50 x 255) \ 25500 = 96
        {0xFFFFFF, 50, {64, 64, 64, 128}, {96, 96, 96, 128}},
        {0xFFFFFF, 50, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {0xFFFFFF, 0, {1, 2, 3, 255}, {1, 2, 3, 255}},
        {0xFFFFFF, -20, {1, 2, 3, 255}, {1, 2, 3, 255}},
    };
    ScopedProfile profile;
    for (const Row& row : rows) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(1, 1));
        putPixel(image, 0, 0, row.in);
        EXPECT_TRUE(image.BlendToColor(row.color, row.opacity));
        EXPECT_EQ(pixelAt(image, 0, 0), row.out)
            << "colour " << row.color << ", opacity " << row.opacity << " on " << describe(row.in);
    }
}

namespace {

// The shadow by its definition: the mean over the (D + 1) x (D + 1) window ending at the pixel,
// source pixels outside the image counting as 0.
std::vector<uint32_t> shadowAlphaByDefinition(const c32bppDIB& source, int32_t spread)
{
    // The shadow is spread pixels wider and spread pixels taller than the source, and each output
    // pixel averages the window that ends at it. So its last row and column lie spread pixels
    // beyond the source.
    const int32_t width = source.Width() + spread, height = source.Height() + spread;
    std::vector<uint32_t> alphas(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t sum = 0;
            for (int32_t sy = y - spread; sy <= y; ++sy)
                for (int32_t sx = x - spread; sx <= x; ++sx)
                    if (sx >= 0 && sy >= 0 && sx < source.Width() && sy < source.Height())
                        sum += pixelAt(source, sx, sy)[3];
            // Integer division truncates: with spread 1, a window sum of 3 x 255 gives 765 / 4 =
            // 191.
            alphas[size_t(y) * size_t(width) + size_t(x)] = sum / uint32_t((spread + 1) * (spread + 1));
        }
    }
    return alphas;
}

} // namespace

TEST(PixelEffects, DropShadowIsTheWindowMeanOfTheAlphaInOneColour)
{
    ScopedProfile profile;
    c32bppDIB source;
    ASSERT_TRUE(source.InitializeDIB(7, 5));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            // Green equals alpha, which keeps each pixel validly premultiplied. Only alpha feeds
            // the shadow.
            const uint8_t alpha = uint8_t((x * 37 + y * 91) % 256);
            putPixel(source, x, y, {0, alpha, 0, alpha});
        }
    putPixel(source, 6, 4, {255, 255, 255, 255});   // the last column counts too
    const int32_t color = 0x3060C0;                  // red 0xC0, green 0x60, blue 0x30
    for (const int32_t blur : {0, 1, 2, 3}) {
        const int32_t spread = 2 * blur;
        const std::shared_ptr<c32bppDIB> shadow = source.CreateDropShadow(blur, color);
        ASSERT_NE(shadow, nullptr);
        ASSERT_EQ(shadow->Width(), 7 + spread);
        ASSERT_EQ(shadow->Height(), 5 + spread);
        EXPECT_TRUE(shadow->Alpha());
        EXPECT_EQ(shadow->ImageType(), itcBitmapPremultiplied);
        const std::vector<uint32_t> expected = shadowAlphaByDefinition(source, spread);
        for (int32_t y = 0; y < shadow->Height(); ++y) {
            for (int32_t x = 0; x < shadow->Width(); ++x) {
                const uint32_t a = expected[size_t(y) * size_t(shadow->Width()) + size_t(x)];
                // The shadow colour is premultiplied by the mean alpha, with truncation: at a =
                // 128, blue 0x30 (48) gives 48 x 128 / 255 = 24. A mean of 0 gives an all-zero
                // pixel.
                const Pixel want = a == 0 ? Pixel{0, 0, 0, 0}
                                          : Pixel{uint8_t(a * 0x30 / 255), uint8_t(a * 0x60 / 255),
                                                  uint8_t(a * 0xC0 / 255), uint8_t(a)};
                ASSERT_EQ(pixelAt(*shadow, x, y), want) << "blur " << blur << ", x " << x << ", y " << y;
            }
        }
    }
    // After four shadows the source still has its own pixels.
    EXPECT_EQ(pixelAt(source, 6, 4), (Pixel{255, 255, 255, 255}));
}

TEST(PixelEffects, DropShadowBlurIsLimitedToTen)
{
    ScopedProfile profile;
    c32bppDIB source;
    ASSERT_TRUE(source.InitializeDIB(3, 2));
    fill(source, {0, 0, 0, 255});
    // Blur 12 counts as 10, so spread is 20: 3 + 20 = 23 wide and 2 + 20 = 22 high.
    const std::shared_ptr<c32bppDIB> deep = source.CreateDropShadow(12);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->Width(), 23);
    EXPECT_EQ(deep->Height(), 22);
    // A negative blur counts as 0, so the shadow keeps the source size. Over a fully opaque
    // source, each pixel is then the default colour at full alpha.
    const std::shared_ptr<c32bppDIB> none = source.CreateDropShadow(-3);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Width(), 3);
    EXPECT_EQ(pixelAt(*none, 0, 0), silver);   // the default colour, RGB(192, 192, 192)
}

TEST(PixelEffects, DropShadowFailsCleanlyWhenItsImageCannotBeMade)
{
    ScopedProfile profile;
    c32bppDIB source;
    ASSERT_TRUE(source.InitializeDIB(100, 100));
    // The cap equals the 100 x 100 source's pixel bytes, too small for the 108 x 108 shadow of
    // blur 4. So both the returned shadow and the drawn one fail.
    profile->pixelMemoryCap = 100 * 100 * 4;
    EXPECT_EQ(source.CreateDropShadow(4), nullptr);
    EXPECT_FALSE(source.RenderDropShadow_JIT(1, 0, 0, 4));
}

TEST(PixelEffects, LighterDarkerOutsideItsRangeDoesNothing)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(1, 1));
    putPixel(image, 0, 0, {100, 100, 100, 255});
    // 150 and -100.5 are refused, and 0 would change nothing. Each returns false and leaves the
    // pixel intact.
    for (const float percent : {150.0f, -100.5f, 0.0f}) {
        EXPECT_FALSE(image.MakeLighterDarker(percent)) << percent;
        EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{100, 100, 100, 255})) << percent;
    }
}

TEST(PixelEffects, LighterDarkerAdjustsTheWholeImage)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 1));
    putPixel(image, 0, 0, {100, 100, 100, 255});
    putPixel(image, 1, 0, {64, 64, 64, 128});
    putPixel(image, 2, 0, {0, 0, 0, 0});
    // The change is percent of the pixel's alpha, truncated toward zero, then added and kept
    // between 0 and alpha. At 50, 255 x 0.5 = 127.5 gives 127, so 100 rises to 227. At -50, 200
    // falls to 73 and 100 stops at 0.
    ASSERT_TRUE(image.MakeLighterDarker(50));
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{227, 227, 227, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Pixel{128, 128, 128, 128}));   // gains 64, kept at its alpha
    EXPECT_EQ(pixelAt(image, 2, 0), (Pixel{0, 0, 0, 0}));

    c32bppDIB darker;
    ASSERT_TRUE(darker.InitializeDIB(1, 1));
    putPixel(darker, 0, 0, {200, 150, 100, 255});
    ASSERT_TRUE(darker.MakeLighterDarker(-50));
    EXPECT_EQ(pixelAt(darker, 0, 0), (Pixel{73, 23, 0, 255}));
}

TEST(PixelEffects, MirrorAlongEitherAxisOrBoth)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 2));
    fillPattern(image);
    // Mirroring along neither axis is refused.
    EXPECT_FALSE(image.MirrorImage(false, false));
    ASSERT_TRUE(image.MirrorImage(true, false));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            ASSERT_EQ(pixelAt(image, x, y), patternPixel(2 - x, y)) << "left-right, x " << x << ", y " << y;
    ASSERT_TRUE(image.MirrorImage(false, true));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            ASSERT_EQ(pixelAt(image, x, y), patternPixel(2 - x, 1 - y)) << "then top-bottom, x " << x << ", y " << y;
    // Both together turn by 180 degrees, back to the start here.
    ASSERT_TRUE(image.MirrorImage(true, true));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            ASSERT_EQ(pixelAt(image, x, y), patternPixel(x, y)) << "then both, x " << x << ", y " << y;
}

TEST(PixelEffects, DropShadowDrawnAtOnce)
{
    ScopedProfile profile;
    // The shadow is drawn into another image through Render, so that path must work first.
    ASSERT_TRUE(renderIntoImageWorks());
    c32bppDIB source;
    ASSERT_TRUE(source.InitializeDIB(2, 2));
    fill(source, {0, 0, 0, 255});
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(4, 4));
    fill(host, white);
    // A black, unblurred shadow of the opaque 2 x 2 source lands on the host from (1, 1) to (2,
    // 2). The rest of the white host is left untouched.
    ASSERT_TRUE(source.RenderDropShadow_JIT(0, 1, 1, 0, 0x000000, 100, 0, &host));
    EXPECT_EQ(pixelAt(host, 0, 0), white);
    EXPECT_EQ(pixelAt(host, 1, 1), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(host, 2, 2), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(host, 3, 3), white);
}

TEST(GDIplusTokens, CallersTokenStartsAndStopsGDIplus)
{
    ScopedProfile profile;
    c32bppDIB image;
    // The counters are reset so the counts below come from this image's calls alone.
    CallLog::reset();
    const uint32_t token = image.CreateGDIplusToken();
    ASSERT_NE(token, 0u);
    EXPECT_EQ(CallLog::current().gdiplusStartup, 1);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 0);
    EXPECT_TRUE(image.DestroyGDIplusToken(token));
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 1);
    // Nothing left to end: the token again, no token, and one that was never started. None of
    // them reaches the platform's shut-down.
    for (const uint32_t ended : {token, 0u, token + 1000}) {
        EXPECT_FALSE(image.DestroyGDIplusToken(ended)) << ended;
        EXPECT_EQ(CallLog::current().gdiplusShutdown, 1) << ended;
    }
    // A kept bridge ends the caller's token the same way.
    image.KeepGDIplusActive(true);
    const uint32_t second = image.CreateGDIplusToken();
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(image.DestroyGDIplusToken(second));
    EXPECT_FALSE(image.DestroyGDIplusToken(second));
}

TEST(GDIplusTokens, NoTokenWithoutGDIplus)
{
    {
        ScopedProfile profile;
        // Each block has its own profile: one with GDI+ absent, one whose startup fails. Both give
        // token 0.
        profile->gdiplusPresent = false;
        c32bppDIB image;
        EXPECT_EQ(image.CreateGDIplusToken(), 0u);
    }
    {
        ScopedProfile profile;
        profile->gdiplusStartupFails = true;
        c32bppDIB image;
        EXPECT_EQ(image.CreateGDIplusToken(), 0u);
    }
}
