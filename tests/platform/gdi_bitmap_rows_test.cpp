// Whole-row transfers between 24- and 32-bpp surfaces (the road photo-sized blits take) against
// the pixel-by-pixel rule, and photo-sized DIB sections.

#include "gdi_test_support.h"

#include "platform/gdi_bitmap.h"

#include <gtest/gtest.h>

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
