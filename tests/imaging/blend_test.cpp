// The software blend onto device contexts (straight into a DIB section's rows, or through a 24-bit
// copy of the background) and into host images, and its agreement with the AlphaBlend stand-in.

#include "drawing_fixtures.h"

#include "imaging/c32bppDIB.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "support/pixel_compare.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

using namespace winstub;
using namespace drawing;

namespace {

void onePixel(c32bppDIB& image, Bgra value)
{
    ASSERT_TRUE(image.InitializeDIB(1, 1));
    put(image, 0, 0, value);
}

} // namespace

TEST(SoftwareAlphaBlend, OntoADeviceContext)
{
    struct Row {
        const char* name;
        Bgra source;
        Bgra background;
        int opacity;
        int grayScale;
        Bgra expected;   // the fourth byte is 0, as GDI's write of a 24-bit copy leaves it
    };
    const Row rows[] = {
        {"half alpha over white", {128, 64, 0, 128}, {255, 255, 255, 255}, 255, -1, {255, 191, 127, 0}},
        {"opacity 127", {128, 64, 0, 128}, {255, 255, 255, 255}, 127, -1, {255, 223, 192, 0}},
        {"opaque copied", {1, 2, 3, 255}, {255, 255, 255, 255}, 255, -1, {1, 2, 3, 0}},
        {"blue in grey", {255, 0, 0, 255}, {9, 9, 9, 0}, 255, 0, {29, 29, 29, 0}},
        {"grey half alpha", {100, 50, 0, 128}, {0, 0, 255, 0}, 255, 0, {41, 41, 168, 0}},
        {"grey opacity 127", {100, 50, 0, 128}, {0, 0, 255, 0}, 127, 0, {20, 20, 212, 0}},
        {"transparent", {0, 0, 0, 0}, {7, 8, 9, 10}, 255, 0, {7, 8, 9, 0}},
        {"transparent with colour left in it", {40, 50, 60, 0}, {7, 8, 9, 10}, 255, -1, {7, 8, 9, 0}},
        {"colour above alpha saturates", {255, 255, 255, 1}, {255, 255, 255, 0}, 255, -1, {255, 255, 255, 0}},
        {"nearly opaque over white", {10, 20, 30, 254}, {255, 255, 255, 255}, 255, -1, {11, 21, 31, 0}},
    };
    ScopedProfile profile;
    // A run of nine such pixels: eight at a time where the blend can, the last one alone.
    constexpr int run = 9;
    for (const Row& row : rows) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(run, 1));
        for (int x = 0; x < run; ++x)
            put(image, x, 0, row.source);
        Canvas canvas(run + 2, 1);
        canvas.fill(row.background);
        ImageMemory none;
        CallLog::reset();
        ASSERT_TRUE(Access::blend(image, canvas.dc, none, 0, 0, 1, 0, run, 1, row.opacity, nullptr, row.grayScale))
            << row.name;
        for (int x = 1; x <= run; ++x)
            EXPECT_EQ(canvas.pixel(x, 0), row.expected) << row.name << " at " << x;
        EXPECT_EQ(canvas.pixel(0, 0), row.background) << row.name;
        EXPECT_EQ(canvas.pixel(run + 1, 0), row.background) << row.name;
        // A DIB section is blended in its own memory, after flushing GDI.
        EXPECT_EQ(CallLog::current().gdiFlush, 1) << row.name;
        EXPECT_EQ(CallLog::current().bitBlt, 0) << row.name;
        EXPECT_EQ(CallLog::current().setDIBitsToDevice, 0) << row.name;
    }
}


TEST(SoftwareAlphaBlend, StraightIntoADIBSectionEqualsTheRoundTrip)
{
    // Random premultiplied sources over random backgrounds of 32 and 24 bpp, at random places
    // partly outside the target, every opacity class and grey formula: the one-pass blend into a
    // DIB section's rows leaves exactly the bytes of the round trip through a 24-bit copy,
    // fourth bytes included.
    ScopedProfile profile;
    std::mt19937 random(20261216);
    for (int round = 0; round < 80; ++round) {
        const int width = 1 + int(random() % 30), height = 1 + int(random() % 20);
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int kind = int(random() % 4);
                const int a = kind == 0 ? 0 : kind == 1 ? 255 : int(random() % 256);
                put(image, x, y, {int(random() % (a + 1)), int(random() % (a + 1)), int(random() % (a + 1)), a});
            }
        const int bitCount = round % 3 == 0 ? 24 : 32;
        Canvas direct(25, 17, bitCount), roundTrip(25, 17, bitCount);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 25; ++x) {
                const Bgra background{int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256)};
                direct.set(x, y, background);
                roundTrip.set(x, y, background);
            }
        const int destX = int(random() % 30) - width / 2, destY = int(random() % 20) - height / 2;
        const int opacity = std::array{255, 127, 1, int(random() % 256)}[random() % 4];
        const int grayScale = round % 4 == 0 ? int(random() % 8) : -1;
        CompatibleSurface compatible(roundTrip);
        ImageMemory none;
        CallLog::reset();
        const bool directDrawn = Access::blend(image, direct.dc, none, 0, 0, destX, destY, width, height, opacity,
                                               nullptr, grayScale);
        EXPECT_EQ(CallLog::current().gdiFlush, directDrawn ? 1 : 0);
        EXPECT_EQ(CallLog::current().setDIBitsToDevice, 0);
        const bool roundTripDrawn = Access::blend(image, compatible.dc, none, 0, 0, destX, destY, width, height,
                                                  opacity, nullptr, grayScale);
        EXPECT_EQ(CallLog::current().setDIBitsToDevice, roundTripDrawn ? 1 : 0);
        EXPECT_EQ(directDrawn, roundTripDrawn) << "round " << round;
        compatible.copyInto(roundTrip);
        ASSERT_EQ(direct.bytes(), roundTrip.bytes()) << "round " << round;
    }
}

TEST(SoftwareAlphaBlend, TopDownDIBSectionsAreBlendedInTheirOwnRowOrder)
{
    ScopedProfile profile;
    c32bppDIB image;
    onePixel(image, {128, 64, 0, 128});
    void* memory = nullptr;
    const HBITMAP bitmap = picturebytes::dibSection32(3, -2, &memory);
    ASSERT_TRUE(bitmap);
    auto* bits = static_cast<uint8_t*>(memory);
    std::fill(bits, bits + 3 * 2 * 4, uint8_t(255));
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    ImageMemory none;
    ASSERT_TRUE(Access::blend(image, dc, none, 0, 0, 1, 0, 1, 1, 255, nullptr));
    // Device row 0 is memory row 0 of a top-down section.
    EXPECT_EQ((Bgra{bits[4], bits[5], bits[6], bits[7]}), (Bgra{255, 191, 127, 0}));
    EXPECT_EQ((Bgra{bits[16], bits[17], bits[18], bits[19]}), (Bgra{255, 255, 255, 255}));
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(SoftwareAlphaBlend, IntoAHostImage)
{
    struct Row {
        const char* name;
        Bgra source;
        Bgra host;
        int opacity;
        int grayScale;
        Bgra expected;
    };
    const Row rows[] = {
        {"into transparent", {10, 20, 30, 128}, {0, 0, 0, 0}, 255, -1, {10, 20, 30, 128}},
        {"into opaque red", {10, 20, 30, 128}, {0, 0, 255, 255}, 255, -1, {10, 20, 157, 255}},
        {"opacity 127", {10, 20, 30, 128}, {0, 0, 255, 255}, 127, -1, {4, 9, 206, 255}},
        {"opaque copied with alpha", {1, 2, 3, 255}, {50, 50, 50, 50}, 255, -1, {1, 2, 3, 255}},
        {"opaque at opacity 127", {200, 100, 0, 255}, {0, 0, 0, 0}, 127, -1, {99, 49, 0, 127}},
        {"grey opaque", {255, 0, 0, 255}, {0, 0, 0, 0}, 255, 0, {29, 29, 29, 255}},
        {"grey half alpha", {100, 50, 0, 128}, {0, 0, 255, 255}, 255, 0, {41, 41, 168, 255}},
        {"grey opacity 127", {100, 50, 0, 128}, {0, 0, 255, 100}, 127, 0, {20, 20, 212, 139}},
        {"transparent", {0, 0, 0, 0}, {7, 8, 9, 10}, 255, -1, {7, 8, 9, 10}},
        {"colour above alpha saturates", {255, 255, 255, 1}, {255, 255, 255, 255}, 255, -1, {255, 255, 255, 255}},
    };
    ScopedProfile profile;
    for (const Row& row : rows) {
        c32bppDIB image;
        onePixel(image, row.source);
        c32bppDIB host;
        ASSERT_TRUE(host.InitializeDIB(1, 1));
        put(host, 0, 0, row.host);
        host.Alpha(false);
        const int32_t hostType = host.ImageType();
        ImageMemory none;
        ASSERT_TRUE(Access::blend(image, 0, none, 0, 0, 0, 0, 1, 1, row.opacity, &host, row.grayScale)) << row.name;
        EXPECT_EQ(pixel(host, 0, 0), row.expected) << row.name;
        EXPECT_FALSE(host.Alpha()) << row.name;
        EXPECT_EQ(host.ImageType(), hostType) << row.name;
    }
}

TEST(SoftwareAlphaBlend, CutsAtTheTargetsEdges)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 20, 3);
    const Bgra untouched{1, 1, 1, 1};

    // destX -5 with a 20-pixel rectangle: 15 pixels from x = 0, from source column 5 on.
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(30, 3));
    fill(host, untouched);
    ImageMemory none;
    ASSERT_TRUE(Access::blend(image, 0, none, 0, 0, -5, 0, 20, 3, 255, &host));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(pixel(host, x, y), pixel(image, x + 5, y)) << x << "," << y;
        EXPECT_EQ(pixel(host, 15, y), untouched);
    }

    // A host smaller than the rectangle: only the overlap changes.
    c32bppDIB small;
    ASSERT_TRUE(small.InitializeDIB(5, 5));
    fill(small, untouched);
    ASSERT_TRUE(Access::blend(image, 0, none, 0, 0, 3, 3, 20, 3, 255, &small));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pixel(small, x, y), x >= 3 && y >= 3 ? pixel(image, x - 3, y - 3) : untouched) << x << "," << y;

    // Entirely outside the host: nothing changes, and the blend still ran.
    c32bppDIB far;
    ASSERT_TRUE(far.InitializeDIB(5, 5));
    fill(far, untouched);
    EXPECT_TRUE(Access::blend(image, 0, none, 0, 0, 100, 100, 20, 3, 255, &far));
    EXPECT_EQ(pixel(far, 4, 4), untouched);

    // Cut to nothing at the left or top edge: nothing to draw.
    EXPECT_FALSE(Access::blend(image, 0, none, 0, 0, -20, 0, 20, 3, 255, &far));
    EXPECT_FALSE(Access::blend(image, 0, none, 0, 0, 0, -3, 20, 3, 255, &far));

    // A device context: the background is read and written back for the visible part only.
    Canvas canvas(10, 4);
    canvas.fill({9, 9, 9, 9});
    ASSERT_TRUE(Access::blend(image, canvas.dc, none, 0, 0, -5, 2, 20, 3, 255, nullptr));
    EXPECT_EQ(canvas.pixel(0, 2), (Bgra{5, 0, 35, 0}));
    EXPECT_EQ(canvas.pixel(9, 3), (Bgra{14, 1, (7 * 14 + 3) & 0xFF, 0}));
    EXPECT_EQ(canvas.pixel(0, 1), (Bgra{9, 9, 9, 9}));
}

TEST(SoftwareAlphaBlend, ReadsTheImagesOwnRowsWhenTheWidthIsCut)
{
    // A rectangle of the image's own pixels cut on the left still steps by the image's rows.
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 10, 4);
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(6, 4));
    ImageMemory none;
    ASSERT_TRUE(Access::blend(image, 0, none, 2, 1, -2, 0, 5, 3, 255, &host));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            ASSERT_EQ(pixel(host, x, y), pixel(image, x + 4, y + 1)) << x << "," << y;
    EXPECT_EQ(pixel(host, 3, 0), (Bgra{0, 0, 0, 0}));

    // A rectangle beyond the image's pixels is refused rather than read.
    EXPECT_FALSE(Access::blend(image, 0, none, 8, 0, 0, 0, 5, 3, 255, &host));
}

TEST(SoftwareAlphaBlend, WorkingBuffersAndLight)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 4));
    fill(image, {100, 100, 100, 255});
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(4, 4));

    // A buffer is read from its top-left corner and consumed.
    ImageMemory buffer = bufferOf(std::vector<uint8_t>(2 * 2 * 4, 0));
    buffer.data()[(1 * 2 + 0) * 4 + 0] = 50;   // memory row 1 = the buffer's top row
    buffer.data()[(1 * 2 + 0) * 4 + 3] = 255;
    ASSERT_TRUE(Access::blend(image, 0, buffer, 3, 3, 1, 1, 2, 2, 255, &host));
    EXPECT_FALSE(buffer);
    EXPECT_EQ(pixel(host, 1, 1), (Bgra{50, 0, 0, 255}));
    EXPECT_EQ(pixel(host, 2, 2), (Bgra{0, 0, 0, 0}));

    // Without a buffer the light change is applied to the rectangle first, leaving the image.
    ASSERT_TRUE(Access::blend(image, 0, buffer, 0, 0, 0, 0, 4, 4, 255, &host, -1, 50));
    EXPECT_EQ(pixel(host, 3, 3), (Bgra{227, 227, 227, 255}));
    EXPECT_EQ(pixel(image, 3, 3), (Bgra{100, 100, 100, 255}));

    // A buffer too small for the rectangle is refused and still consumed.
    ImageMemory small = bufferOf(std::vector<uint8_t>(4, 255));
    EXPECT_FALSE(Access::blend(image, 0, small, 0, 0, 0, 0, 2, 2, 255, &host));
    EXPECT_FALSE(small);

    // The 24-bit working bitmap of a surface other than a DIB section must fit under the
    // pixel-memory cap; a DIB section needs none.
    Canvas canvas(4, 4);
    const CompatibleSurface compatible(canvas);
    profile->pixelMemoryCap = 16;
    EXPECT_FALSE(Access::blend(image, compatible.dc, buffer, 0, 0, 0, 0, 4, 4, 255, nullptr));
    compatible.copyInto(canvas);
    EXPECT_EQ(canvas.pixel(0, 0), (Bgra{0, 0, 0, 0}));
    EXPECT_TRUE(Access::blend(image, canvas.dc, buffer, 0, 0, 0, 0, 4, 4, 255, nullptr));
    EXPECT_EQ(canvas.pixel(0, 0), (Bgra{100, 100, 100, 0}));
}

TEST(SoftwareAlphaBlend, AgreesWithAlphaBlendByteForByte)
{
    // The same picture through AlphaBlend and through the software path: every alpha and
    // opacity, over every background, into host images (alpha compared too) and, scaled with
    // high quality off, nearest-neighbour on both.
    ScopedProfile profile;
    profile->gdiplusPresent = false;
    const int alphas[] = {0, 1, 127, 128, 254, 255};
    const int opacities[] = {100, 50};   // SourceConstantAlpha 255 and 127
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(6, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const int a = alphas[x];
            put(image, x, y, {a * y / 5, a * (5 - y) / 5, a / 2, a});
        }
    image.Alpha(true);
    image.HighQualityInterpolation(false);
    ASSERT_TRUE(image.isAlphaBlendFriendly());

    for (int opacity : opacities)
        for (const auto& [w, h] : {std::pair{6, 6}, std::pair{9, 7}, std::pair{4, 3}}) {
            c32bppDIB viaAlphaBlend, viaSoftware;
            for (c32bppDIB* host : {&viaAlphaBlend, &viaSoftware}) {
                ASSERT_TRUE(host->InitializeDIB(12, 12));
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 12; ++x)
                        put(*host, x, y, {(x * 21) & 0xFF, (y * 21) & 0xFF, 255, 255 - x * 3});
            }
            CallLog::reset();
            ASSERT_TRUE(image.Render(0, 2, 1, w, h, 0, 0, 0, 0, opacity, true, true, &viaAlphaBlend));
            EXPECT_EQ(CallLog::current().alphaBlend, 1);
            image.isAlphaBlendFriendly(false);
            ASSERT_TRUE(image.Render(0, 2, 1, w, h, 0, 0, 0, 0, opacity, true, true, &viaSoftware));
            EXPECT_EQ(CallLog::current().alphaBlend, 1);
            image.isAlphaBlendFriendly(true);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(pixel(viaSoftware, x, y), pixel(viaAlphaBlend, x, y))
                        << "opacity " << opacity << " size " << w << "x" << h << " at " << x << "," << y;
        }
}

TEST(SoftwareAlphaBlend, PhotoSizedBlendEqualsTheBlendInSmallStrips)
{
    // One call large enough to be shared out over threads against the same blend made strip by
    // strip, onto a host and onto a device context.
    ScopedProfile profile;
    constexpr int width = 1600, height = 1300, strip = 100;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int a = (x + 2 * y) % 256;
            put(image, x, y, {a * (x % 7) / 6, a * (y % 5) / 4, a / 2, a});
        }
    c32bppDIB whole, strips;
    Canvas wholeCanvas(width, height), stripCanvas(width, height);
    for (c32bppDIB* host : {&whole, &strips}) {
        ASSERT_TRUE(host->InitializeDIB(width, height));
        fill(*host, {30, 60, 90, 200});
    }
    wholeCanvas.fill({30, 60, 90, 200});
    stripCanvas.fill({30, 60, 90, 200});
    ImageMemory none;
    ASSERT_TRUE(Access::blend(image, 0, none, 0, 0, 0, 0, width, height, 127, &whole, 0));
    ASSERT_TRUE(Access::blend(image, wholeCanvas.dc, none, 0, 0, 0, 0, width, height, 127, nullptr, 0));
    for (int top = 0; top < height; top += strip) {
        ASSERT_TRUE(Access::blend(image, 0, none, 0, top, 0, top, width, strip, 127, &strips, 0));
        ASSERT_TRUE(Access::blend(image, stripCanvas.dc, none, 0, top, 0, top, width, strip, 127, nullptr, 0));
    }
    const size_t bytes = size_t(width) * size_t(height) * 4;
    EXPECT_TRUE(pixelcompare::samePixels({whole.BitsPointer(), bytes}, {strips.BitsPointer(), bytes}, width));
    EXPECT_EQ(wholeCanvas.bytes(), stripCanvas.bytes());
}
