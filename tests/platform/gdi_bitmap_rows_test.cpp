// Whole-row transfers and blends between 24- and 32-bpp surfaces (the road photo-sized drawing
// takes, shared out over threads) against hand-worked pixels and the one-pixel blend, and
// photo-sized DIB sections.

#include "gdi_test_support.h"

#include "platform/gdi_bitmap.h"
#include "platform/msimg32.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace winstub;
using gditest::Bgra;
using gditest::Surface;

namespace {

// Distinct bytes in every pixel, alpha included.
void paint(const Surface& surface)
{
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x)
            surface.set(x, y, Bgra{uint8_t(x * 7 + y), uint8_t(x + y * 11), uint8_t(x * 3 + y * 5 + 1), uint8_t(200 + x)});
}

} // namespace

TEST(GdiBitmapRows, BlitsAndTransfersMoveEveryPixelOfOddWidths)
{
    // Widths around the four-pixel steps, with a source offset and a clipped destination.
    for (int width : {1, 3, 4, 5, 9, 13}) {
        for (int fromDepth : {32, 24}) {
            for (int toDepth : {32, 24}) {
                Surface from(width + 2, 3, fromDepth);
                paint(from);
                Surface to(width + 1, 3, toDepth);
                ASSERT_TRUE(BitBlt(to.dc, 1, 0, width, 3, from.dc, 2, 0, SRCCOPY));
                for (int y = 0; y < 3; ++y)
                    for (int x = 1; x < width + 1; ++x) {
                        Bgra expected = from.pixel(x + 1, y);
                        // The fourth byte travels only from 32 to 32 bpp.
                        expected.a = fromDepth == 32 && toDepth == 32 ? expected.a : 0;
                        ASSERT_EQ(to.pixel(x, y), expected)
                            << "BitBlt " << fromDepth << "->" << toDepth << " width " << width << " at " << x;
                    }
                EXPECT_EQ(to.pixel(0, 0), Bgra{});
            }
            // SetDIBitsToDevice from a packed DIB of this depth always writes the fourth byte 0.
            Surface packed(width, 2, fromDepth);
            paint(packed);
            BITMAPINFO info{};
            info.bmiHeader = gditest::dibHeader(width, 2, fromDepth);
            Surface target(width + 3, 2, 32);
            target.fill(Bgra{9, 9, 9, 9});
            ASSERT_EQ(SetDIBitsToDevice(target.dc, 3, 0, width, 2, 0, 0, 0, 2, packed.bits, &info, DIB_RGB_COLORS), 2);
            for (int y = 0; y < 2; ++y) {
                EXPECT_EQ(target.pixel(2, y), (Bgra{9, 9, 9, 9}));
                for (int x = 0; x < width; ++x) {
                    Bgra expected = packed.pixel(x, y);
                    expected.a = 0;
                    ASSERT_EQ(target.pixel(x + 3, y), expected) << "SetDIBitsToDevice " << fromDepth << " at " << x;
                }
            }
        }
    }
}

TEST(GdiBitmapRows, PhotoSizedSectionsAreZeroedAndFreed)
{
    for (int round = 0; round < 2; ++round) {
        Surface big(1500, 1200, 32);
        ASSERT_NE(big.bits, nullptr);
        for (int y = 0; y < big.height; y += 97)
            for (int x = 0; x < big.width; x += 89)
                ASSERT_EQ(big.pixel(x, y), Bgra{}) << x << "," << y;
        big.fill(Bgra{1, 2, 3, 4});
        EXPECT_EQ(big.pixel(1499, 1199), (Bgra{1, 2, 3, 4}));
    }
}

TEST(GdiBitmapRows, PhotoSizedBlitsTransfersAndBlendsMatchThePixelRule)
{
    // Large enough to be shared out over several threads; every pixel is checked against the
    // one-pixel rule.
    constexpr int width = 1501, height = 1400;
    Surface photo(width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            photo.set(x, y, Bgra{uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t((x * 3 + y) % 256)});

    Surface copy(width, height, 24);
    ASSERT_TRUE(BitBlt(copy.dc, 0, 0, width, height, photo.dc, 0, 0, SRCCOPY));
    Surface back(width, height, 32);
    BITMAPINFO info{};
    info.bmiHeader = gditest::dibHeader(width, height, 24);
    ASSERT_EQ(SetDIBitsToDevice(back.dc, 0, 0, width, height, 0, 0, 0, height, copy.bits, &info, DIB_RGB_COLORS),
              height);

    // Premultiplied source-over with per-pixel alpha at constant alpha 127.
    Surface blended(width, height, 32);
    blended.fill(Bgra{200, 100, 50, 255});
    Surface premultiplied(width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgra p = photo.pixel(x, y);
            premultiplied.set(x, y, Bgra{uint8_t(p.b * p.a / 255), uint8_t(p.g * p.a / 255), uint8_t(p.r * p.a / 255), p.a});
        }
    ASSERT_TRUE(AlphaBlend(blended.dc, 0, 0, width, height, premultiplied.dc, 0, 0, width, height, DWORD(0x017F0000)));

    // A few pixels worked out by hand: (x, y, x ^ y, (3x + y) % 256) premultiplied, then
    // k = 255 - a * 127 / 255 and (target * k + source * 127) / 255; alpha 0 keeps the target.
    struct Probe {
        int x, y;
        Bgra expected;
    };
    const Probe probes[] = {
        {0, 0, {200, 100, 50, 255}},     {1, 0, {199, 99, 49, 255}},      {85, 0, {142, 50, 67, 255}},
        {100, 50, {181, 90, 56, 255}},   {700, 3, {198, 89, 65, 255}},    {1500, 1399, {200, 100, 52, 255}},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(blended.pixel(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;

    // Every other pixel as the same blend of that one pixel gives it, so that sharing the rows out
    // changes nothing.
    std::map<uint32_t, Bgra> onePixel;
    Surface single(1, 1, 32);
    Surface singleTarget(1, 1, 32);
    const auto blendAlone = [&](const Bgra& s) {
        const uint32_t key = uint32_t(s.b) | uint32_t(s.g) << 8 | uint32_t(s.r) << 16 | uint32_t(s.a) << 24;
        auto found = onePixel.find(key);
        if (found == onePixel.end()) {
            single.set(0, 0, s);
            singleTarget.fill(Bgra{200, 100, 50, 255});
            AlphaBlend(singleTarget.dc, 0, 0, 1, 1, single.dc, 0, 0, 1, 1, DWORD(0x017F0000));
            found = onePixel.emplace(key, singleTarget.pixel(0, 0)).first;
        }
        return found->second;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgra p = photo.pixel(x, y);
            ASSERT_EQ(copy.pixel(x, y), (Bgra{p.b, p.g, p.r, 0})) << x << "," << y;
            ASSERT_EQ(back.pixel(x, y), (Bgra{p.b, p.g, p.r, 0})) << x << "," << y;
            ASSERT_EQ(blended.pixel(x, y), blendAlone(premultiplied.pixel(x, y))) << x << "," << y;
        }
}
