/*
 * Checks device-context bookkeeping: the screen DC's depth, resolution and release,
 * IsWindowUnicode under each version preset, and the stock bitmap a fresh memory DC holds. It also
 * checks the selection rules, where a bitmap sits in one DC at a time and cannot be deleted while
 * selected. Further tests cover refused SelectObject and CreateCompatibleDC arguments, GetObjectA
 * records for sections and device bitmaps, and the per-DC stretch mode. HandleTable's live bitmap
 * count, taken before and after, shows that a DC's stock bitmap is released with the DC.
 */
#include "gdi_test_support.h"

#include "platform/environment.h"
#include "platform/handle_table.h"

#include <gtest/gtest.h>

using namespace winstub;
using gditest::Surface;

TEST(GdiDc, ScreenDcIsThirtyTwoBitsAtNinetySixDpi)
{
    // A null window and the desktop window must both give a screen DC with the same properties.
    for (HWND window : {HWND(0), GetDesktopWindow()}) {
        const HDC screen = GetDC(window);
        ASSERT_NE(screen, 0u);
        EXPECT_EQ(GetObjectType(screen), OBJ_DC);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
        EXPECT_EQ(ReleaseDC(window, screen), 1);
        // Once released, the handle names no object.
        EXPECT_EQ(GetObjectType(screen), 0u) << "a released DC is gone";
    }
    EXPECT_EQ(GetDesktopWindow(), GetDesktopWindow());
}

TEST(GdiDc, IsWindowUnicodeFollowsThePlatformFamily)
{
    struct Row {
        const char* name;
        VersionProfile version;
        BOOL unicode;
    };
    const Row rows[] = {
        {"95", presets::windows95(), FALSE},   {"98", presets::windows98(), FALSE},
        {"ME", presets::windowsME(), FALSE},   {"NT4 SP5", presets::nt4sp5(), TRUE},
        {"2000", presets::windows2000(), TRUE}, {"current", presets::currentNT(), TRUE},
    };
    for (const Row& row : rows) {
        // The profile is set per row, so each call sees that row's version: NT-family presets
        // answer TRUE and the others FALSE.
        ScopedProfile profile(row.version);
        EXPECT_EQ(IsWindowUnicode(GetDesktopWindow()), row.unicode) << row.name;
    }
}

TEST(GdiDc, FreshMemoryDcHoldsAStockBitmap)
{
    // The count is taken before the DC exists, so the final comparison includes the stock bitmap
    // the DC creates.
    const auto bitmapsBefore = HandleTable::instance().liveCount(ObjectKind::Bitmap);
    const HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);

    BITMAPINFO info{};
    info.bmiHeader = gditest::dibHeader(4, 4, 32);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    const HGDIOBJ stock = SelectObject(dc, bitmap);
    ASSERT_NE(stock, 0u) << "selection into a fresh DC answers with the stock bitmap";
    BITMAP record;
    ASSERT_EQ(GetObjectA(stock, sizeof(record), &record), int(sizeof(record)));
    EXPECT_EQ(record.bmWidth, 1);
    EXPECT_EQ(record.bmHeight, 1);
    EXPECT_EQ(record.bmBitsPixel, 1);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);

    // The order matters from here on. The bitmap must leave dc, by selecting the stock bitmap back
    // in, before another DC can take it.
    EXPECT_EQ(DeleteObject(bitmap), FALSE) << "a selected bitmap cannot be deleted";
    const HDC other = CreateCompatibleDC(0);
    EXPECT_EQ(SelectObject(other, bitmap), 0u) << "a bitmap selected elsewhere is refused";

    EXPECT_EQ(SelectObject(dc, stock), bitmap) << "selecting the stock bitmap back deselects";
    EXPECT_NE(SelectObject(other, bitmap), 0u);
    // Deleting a DC with the bitmap still selected leaves the bitmap alive, as the next check
    // shows.
    EXPECT_EQ(DeleteDC(other), TRUE);
    EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP) << "the bitmap survives its DC";
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    EXPECT_EQ(DeleteDC(dc), TRUE);
    // A second delete of the same DC fails.
    EXPECT_EQ(DeleteDC(dc), FALSE);
    EXPECT_EQ(HandleTable::instance().liveCount(ObjectKind::Bitmap), bitmapsBefore)
        << "stock bitmaps die with their DCs";
}

TEST(GdiDc, SelectObjectRefusesBadHandles)
{
    const HDC screen = GetDC(0);
    Surface surface(2, 2);
    EXPECT_EQ(SelectObject(screen, surface.bitmap), 0u) << "no bitmap goes into the screen DC";
    EXPECT_EQ(SelectObject(0, surface.bitmap), 0u);
    EXPECT_EQ(SelectObject(surface.dc, 0), 0u);
    EXPECT_EQ(SelectObject(surface.dc, screen), 0u) << "a DC is not selectable";
    EXPECT_EQ(CreateCompatibleDC(surface.bitmap), 0u) << "a bitmap is no DC";
    ReleaseDC(0, screen);
}

TEST(GdiDc, GetObjectDescribesBitmaps)
{
    Surface bottomUp(5, 3, 24);
    BITMAP plain;
    ASSERT_EQ(GetObjectA(bottomUp.bitmap, sizeof(plain), &plain), int(sizeof(plain)));
    EXPECT_EQ(plain.bmWidth, 5);
    EXPECT_EQ(plain.bmHeight, 3);
    // 5 pixels x 3 bytes = 15, padded to 16.
    EXPECT_EQ(plain.bmWidthBytes, 16);
    EXPECT_EQ(plain.bmBitsPixel, 24);
    EXPECT_EQ(plain.bmBits, bottomUp.bits);

    Surface topDown(2, -7, 32);
    DIBSECTION section;
    ASSERT_EQ(GetObjectA(topDown.bitmap, sizeof(section), &section), int(sizeof(section)));
    // The BITMAP part reports height 7, while the header keeps the top-down sign; biSizeImage = 2
    // x 4 x 7 = 56.
    EXPECT_EQ(section.dsBm.bmHeight, 7);
    EXPECT_EQ(section.dsBmih.biHeight, -7);
    EXPECT_EQ(section.dsBmih.biBitCount, 32);
    EXPECT_EQ(section.dsBmih.biSizeImage, 56u);

    const HDC screen = GetDC(0);
    const HBITMAP device = CreateCompatibleBitmap(screen, 3, 3);
    ASSERT_EQ(GetObjectA(device, sizeof(section), &section), int(sizeof(BITMAP)))
        << "a device-dependent bitmap has no DIBSECTION";
    EXPECT_EQ(section.dsBm.bmBits, nullptr);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    // A 4-byte buffer is too small for any record, so the call gives 0.
    EXPECT_EQ(GetObjectA(device, 4, &section), 0);
    DeleteObject(device);
    ReleaseDC(0, screen);
}

TEST(GdiDc, StretchModeIsKeptPerDc)
{
    Surface first(1, 1);
    Surface second(1, 1);
    EXPECT_EQ(GetStretchBltMode(first.dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(first.dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(first.dc), HALFTONE);
    EXPECT_EQ(GetStretchBltMode(second.dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(first.dc, BLACKONWHITE), HALFTONE);
    // An unaccepted mode value gives 0 and, as with the null DC, returns no previous mode.
    EXPECT_EQ(SetStretchBltMode(first.dc, 9), 0);
    EXPECT_EQ(SetStretchBltMode(0, HALFTONE), 0);
}
