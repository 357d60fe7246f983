/*
 * Checks GdiplusStartup and GdiplusShutdown against the CallLog counters and the environment
 * profile. It also checks that other GDI+ calls are refused without a live token, and that
 * gdiplus.dll exports the named calls through GetProcAddress.
 */
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_module.h"
#include "platform/gdiplus_startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace winstub;

TEST(GdiplusStartup, TokensAreCountedAndEachShutsDownOnce)
{
    // Reset so that the counts checked below start from zero.
    CallLog::reset();
    GdiplusStartupInput input;
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_EQ(GdiplusStartup(&first, &input, nullptr), Ok);
    ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(CallLog::current().gdiplusStartup, 2);
    // Shutting down an already shut token, or token 0, is ignored, so the shutdown count stays at
    // 1.
    GdiplusShutdown(first);
    GdiplusShutdown(first);
    GdiplusShutdown(0);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 1) << "only a live token shuts down";
    GdiplusShutdown(second);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 2);
}

TEST(GdiplusStartup, FailsAsTheProfileSaysAndForAnotherVersion)
{
    GdiplusStartupInput input;
    uint32_t token = 123;
    {
        ScopedProfile profile;
        profile->gdiplusStartupFails = true;
        EXPECT_NE(GdiplusStartup(&token, &input, nullptr), Ok);
        // A failed startup writes 0 into the token. The token was seeded with 123 so that the
        // overwrite shows.
        EXPECT_EQ(token, 0u);
    }
    {
        ScopedProfile profile;
        profile->gdiplusPresent = false;
        token = 123;
        EXPECT_NE(GdiplusStartup(&token, &input, nullptr), Ok);
        EXPECT_EQ(token, 0u);
    }
    // Outside any ScopedProfile, asking for version 2 still fails, with its own status.
    input.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    EXPECT_EQ(token, 0u);
}

TEST(GdiplusStartup, OtherCallsNeedALiveToken)
{
    uint8_t pixels[16] = {};
    // Seeded with 77. With no startup the call fails and zeroes it.
    GpBitmap bitmap = 77;
    EXPECT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB, pixels, &bitmap),
              GdiplusNotInitialized);
    EXPECT_EQ(bitmap, 0u);
}

TEST(GdiplusModule, ExportsTheCallsTheSystemMakes)
{
    const HMODULE module = LoadLibraryA("gdiplus.dll");
    ASSERT_NE(module, 0u);
    for (const char* name : {"GdiplusStartup", "GdiplusShutdown", "GdipCreateBitmapFromScan0",
                             "GdipDrawImageRectRectI", "GdipSetImageAttributesColorMatrix"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    FreeLibrary(module);
}
