/*
 * Tests a 32-bpp DIB image class against platform behaviour chosen per test by a ScopedProfile,
 * which sets the Windows version, whether GDI+ is present, a pixel memory cap and hidden modules.
 * Each test builds a fresh c32bppDIB under its profile and checks the public accessors. Private
 * state is read through c32bppDIBInternalsTestAccess. GDI+ start-up and shutdown calls are counted
 * through CallLog, and live device contexts through the process-wide HandleTable.
 */
#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"
#include "imaging/c32bppDIBTestAccess.h"
#include "imaging/cGDIPlus.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace winstub;

namespace {

// Returns the raw capability bit field, so tests can compare exact flag sums rather than single
// accessors.
uint32_t capabilitiesOf(const c32bppDIB& image)
{
    return c32bppDIBInternalsTestAccess::capabilities(image);
}

// Whether the GDI+ stand-in starts on the current profile, asked of a bridge of its own.
bool gdiplusStarts()
{
    cGDIPlus bridge;
    uint32_t token = 0;
    return bridge.isGDIplusOk(token, false);
}

size_t liveDeviceContexts()
{
    // The screen DC may be made on first use; make sure it is not counted as the image's.
    ReleaseDC(0, GetDC(0));
    // Counts every live DC in the process, not just the image's, so callers compare against a
    // count taken earlier in the same test.
    return HandleTable::instance().liveCount(ObjectKind::DeviceContext);
}

} // namespace

TEST(c32bppDIB, NewObjectHoldsNoImage)
{
    ScopedProfile profile;
    c32bppDIB image;
    EXPECT_EQ(image.Handle(), 0u);
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_EQ(image.scanWidth(), 0);
    EXPECT_EQ(image.BitsPointer(), nullptr);
    EXPECT_EQ(image.ImageType(), itcNone);
    EXPECT_FALSE(image.Alpha());
    EXPECT_FALSE(image.ManageOwnDC());
    EXPECT_FALSE(image.KeepGDIplusActive());
    EXPECT_EQ(image.gdiToken(), 0u);
    // High-quality interpolation is switched on at construction exactly when GDI+ turns out
    // usable, so the two agree on a new object.
    EXPECT_EQ(image.HighQualityInterpolation(), image.isGDIplusEnabled());
    EXPECT_TRUE(image.isAlphaBlendFriendly());
    EXPECT_FALSE(image.Tag().has_value());
}

// Each version profile is checked twice: once with GDI+ absent, to see the bare start value, and
// once with it present, so the constructor's probe can run.
TEST(c32bppDIB, CapabilitiesFollowTheWindowsVersion)
{
    struct Row {
        const char* name;
        VersionProfile version;
        uint32_t startValue;
        bool alphaBlendAllowed;   // isAlphaBlendFriendly(True) takes effect
        uint32_t withGDIplus;     // after the probe, GDI+ present and starting
    };
    // Where capNoGDIplus (32) is not set the probe adds capGDIplusUsable (2).
    const Row rows[] = {
        {"Windows 95", presets::windows95(), 32, false, 32},
        {"Windows 98", presets::windows98(), 16, true, 18},
        {"Windows ME", presets::windowsME(), 16, true, 18},
        {"NT 4 SP5", presets::nt4sp5(), 96, false, 96},
        {"NT 4 SP6", presets::nt4sp6(), 64, false, 66},
        {"Windows 2000", presets::windows2000(), 73, true, 75},
        {"Windows XP", presets::windowsXP(), 73, true, 75},
        {"current NT", presets::currentNT(), 73, true, 75},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            ScopedProfile profile(row.version);
            profile->gdiplusPresent = false;
            c32bppDIB image;
            EXPECT_EQ(capabilitiesOf(image), row.startValue);
            EXPECT_FALSE(image.isGDIplusEnabled());
            EXPECT_FALSE(image.HighQualityInterpolation());

            // Turning alpha-blend support off always takes effect, but turning it back on only
            // sticks where the profile allows it.
            image.isAlphaBlendFriendly(false);
            EXPECT_FALSE(image.isAlphaBlendFriendly());
            image.isAlphaBlendFriendly(true);
            EXPECT_EQ(image.isAlphaBlendFriendly(), row.alphaBlendAllowed);
        }
        {
            ScopedProfile profile(row.version);
            c32bppDIB image;
            // Usability is read off the table itself: Windows 98 gives 18 != 16, so true, while
            // Windows 95 gives 32 == 32, so false.
            const bool usable = row.withGDIplus != row.startValue;
            EXPECT_EQ(capabilitiesOf(image), row.withGDIplus);
            EXPECT_EQ(image.isGDIplusEnabled(), usable);
            EXPECT_EQ(image.HighQualityInterpolation(), usable);
        }
    }
}

// Covers both ways GDI+ can be unavailable: profiles whose start value carries 32, and Windows
// 2000 with GDI+ removed. Keep-active is refused as well, since it needs GDI+ enabled.
TEST(c32bppDIB, GDIplusIsNeverEnabledWithoutIt)
{
    for (const VersionProfile& version : {presets::windows95(), presets::nt4sp5()}) {
        ScopedProfile profile(version);
        c32bppDIB image;
        image.isGDIplusEnabled(true);
        EXPECT_FALSE(image.isGDIplusEnabled());
        image.KeepGDIplusActive(true);
        EXPECT_FALSE(image.KeepGDIplusActive());
    }
    ScopedProfile profile(presets::windows2000());
    profile->gdiplusPresent = false;
    c32bppDIB image;
    image.isGDIplusEnabled(true);
    EXPECT_FALSE(image.isGDIplusEnabled());
    image.KeepGDIplusActive(true);
    EXPECT_FALSE(image.KeepGDIplusActive());
}

TEST(c32bppDIB, GDIplusProbeRunsOnlyOnAChange)
{
    ScopedProfile profile(presets::windows2000());
    // A start-up that fails here is a fault of the bridge, not a reason to skip.
    ASSERT_TRUE(gdiplusStarts());
    c32bppDIB image;
    ASSERT_TRUE(image.isGDIplusEnabled());
    // The log is cleared after construction, so the constructor's own probe is not counted below.
    CallLog::reset();
    image.isGDIplusEnabled(true);
    // Asking for the state the object already has must not probe again.
    EXPECT_EQ(CallLog::current().gdiplusStartup, 0);

    image.isGDIplusEnabled(false);
    EXPECT_FALSE(image.isGDIplusEnabled());
    // Disabling GDI+ does not clear the interpolation setting, which only the constructor derived
    // from GDI+.
    EXPECT_TRUE(image.HighQualityInterpolation());   // only construction sets it
    image.KeepGDIplusActive(true);
    EXPECT_FALSE(image.KeepGDIplusActive());

    image.isGDIplusEnabled(true);
    EXPECT_TRUE(image.isGDIplusEnabled());
    // One start-up and one shutdown: re-enabling probes GDI+ by starting it and closing it again,
    // rather than keeping it running.
    EXPECT_EQ(CallLog::current().gdiplusStartup, 1);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 1);
    image.KeepGDIplusActive(true);
    EXPECT_TRUE(image.KeepGDIplusActive());
    // GDI+ off leaves keep-active alone.
    image.isGDIplusEnabled(false);
    EXPECT_TRUE(image.KeepGDIplusActive());
}

TEST(c32bppDIB, InitializeDIBGivesABlankTransparentImage)
{
    ScopedProfile profile;
    c32bppDIB image;
    // A negative width is taken by its absolute value: -5 becomes 5, so a row is 5 * 4 = 20 bytes.
    ASSERT_TRUE(image.InitializeDIB(-5, 3));
    EXPECT_NE(image.Handle(), 0u);
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.scanWidth(), 20);
    EXPECT_EQ(image.ImageType(), itcBlank);
    EXPECT_TRUE(image.Alpha());
    ASSERT_NE(image.BitsPointer(), nullptr);
    for (int i = 0; i < 5 * 3 * 4; ++i)
        ASSERT_EQ(image.BitsPointer()[i], 0) << "byte " << i;

    // The bitmap itself, as the platform reports it: a bottom-up 32-bpp section over those bits.
    BITMAP info{};
    ASSERT_NE(GetObjectA(image.Handle(), sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 5);
    // The positive height matches the bottom-up layout noted above.
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmWidthBytes, 20);
    EXPECT_EQ(info.bmBits, image.BitsPointer());
}

TEST(c32bppDIB, InitializeDIBRefusesSizesWithoutLeavingAnImage)
{
    struct Row {
        int32_t width;
        int32_t height;
    };
    // A zero side, byte counts beyond 32 bits, and the most negative integer, whose absolute value
    // has no 32-bit form.
    const Row rows[] = {{5, 0}, {0, 5}, {0, 0}, {46341, 46341}, {INT_MIN, 1}, {1, INT_MIN},
                        {INT_MAX, 1}, {0x20000000, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        ScopedProfile profile;
        c32bppDIB image;
        // A valid image with a marked byte is made first, so each row shows that a refused size
        // also discards the earlier image rather than keeping it.
        ASSERT_TRUE(image.InitializeDIB(4, 4));
        image.BitsPointer()[0] = 7;
        EXPECT_FALSE(image.InitializeDIB(row.width, row.height));
        EXPECT_EQ(image.Handle(), 0u);
        EXPECT_EQ(image.BitsPointer(), nullptr);
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.Height(), 0);
        EXPECT_EQ(image.ImageType(), itcNone);
        EXPECT_FALSE(image.Alpha());
    }
}

TEST(c32bppDIB, InitializeDIBHonoursThePixelMemoryCap)
{
    ScopedProfile profile;
    // The cap counts pixel bytes: 5 * 5 * 4 = 100 fits exactly, while 5 * 6 * 4 = 120 is refused,
    // and the refusal leaves no handle behind.
    profile->pixelMemoryCap = 100;
    c32bppDIB image;
    EXPECT_TRUE(image.InitializeDIB(5, 5));
    EXPECT_FALSE(image.InitializeDIB(5, 6));
    EXPECT_EQ(image.Handle(), 0u);
}

TEST(c32bppDIB, EraseDIB)
{
    ScopedProfile profile;
    c32bppDIB image;
    // Erasing with no image leaves the object empty instead of creating a blank one.
    image.EraseDIB();
    EXPECT_EQ(image.ImageType(), itcNone);
    EXPECT_FALSE(image.Alpha());

    ASSERT_TRUE(image.InitializeDIB(3, 2));
    for (int i = 0; i < 3 * 2 * 4; ++i)
        image.BitsPointer()[i] = 0xAB;
    c32bppDIBInternalsTestAccess::setImageType(image, itcPng);
    image.Alpha(false);
    // With an image, erasing zeroes every byte and also resets the type to blank and alpha to on,
    // whatever they were before.
    image.EraseDIB();
    EXPECT_EQ(image.ImageType(), itcBlank);
    EXPECT_TRUE(image.Alpha());
    for (int i = 0; i < 3 * 2 * 4; ++i)
        ASSERT_EQ(image.BitsPointer()[i], 0) << "byte " << i;
}

// DestroyDIB releases only the image; the tag, the caller-set flags, the token and the capability
// bits must all survive it.
TEST(c32bppDIB, DestroyDIBKeepsTagAndSettings)
{
    ScopedProfile profile;
    c32bppDIB image;
    image.Tag(std::string("caller's value"));
    image.HighQualityInterpolation(false);
    image.isAlphaBlendFriendly(false);
    image.ManageOwnDC(true);
    image.gdiToken(1234);
    const uint32_t capabilities = capabilitiesOf(image);
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    c32bppDIBInternalsTestAccess::setImageType(image, itcPng);

    image.DestroyDIB();
    EXPECT_EQ(image.Handle(), 0u);
    EXPECT_EQ(image.ImageType(), itcNone);
    EXPECT_FALSE(image.Alpha());
    EXPECT_EQ(std::any_cast<std::string>(image.Tag()), "caller's value");
    EXPECT_FALSE(image.HighQualityInterpolation());
    EXPECT_TRUE(image.ManageOwnDC());
    EXPECT_EQ(image.gdiToken(), 1234u);
    EXPECT_EQ(capabilitiesOf(image), capabilities);
}

TEST(c32bppDIB, TagCopiesValuesAndKeepsObjectsByReference)
{
    ScopedProfile profile;
    c32bppDIB image;
    std::string text = "first";
    // Tag stores its own copy, so later changes to the source string are not seen.
    image.Tag(text);
    text = "changed";
    EXPECT_EQ(std::any_cast<std::string>(image.Tag()), "first");

    auto object = std::make_shared<std::string>("shared");
    // TagRef stores a shared_ptr<void>, so reading it back needs an any_cast to that type and then
    // a static_pointer_cast to the real one.
    image.TagRef(object);
    *object = "seen through the reference";
    auto held = std::static_pointer_cast<std::string>(std::any_cast<std::shared_ptr<void>>(image.Tag()));
    EXPECT_EQ(held.get(), object.get());
    EXPECT_EQ(*held, "seen through the reference");
}

TEST(c32bppDIB, LoadDIBinDCSelectsOnceAndUndoesOnce)
{
    ScopedProfile profile;
    c32bppDIB image;
    EXPECT_EQ(image.LoadDIBinDC(true), 0u);   // no image

    ASSERT_TRUE(image.InitializeDIB(4, 3));
    const size_t before = liveDeviceContexts();
    const HDC dc = image.LoadDIBinDC(true);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), image.Handle());
    // A second request returns the same DC instead of making another, as the count of one extra
    // context confirms.
    EXPECT_EQ(image.LoadDIBinDC(true), dc);
    EXPECT_EQ(liveDeviceContexts(), before + 1);

    // Passing false deletes the DC, and the handle count goes back to where it was.
    EXPECT_EQ(image.LoadDIBinDC(false), 0u);
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(liveDeviceContexts(), before);
    // The bitmap is free again: it can be selected elsewhere and deleted by its owner.
    const HDC other = CreateCompatibleDC(0);
    // SelectObject into a new DC only succeeds if the bitmap was taken out of the deleted one
    // first.
    const HGDIOBJ previous = SelectObject(other, image.Handle());
    EXPECT_NE(previous, 0u);
    SelectObject(other, previous);
    DeleteDC(other);
}

TEST(c32bppDIB, ManageOwnDCKeepsTheContextBetweenCalls)
{
    ScopedProfile profile;
    const size_t before = liveDeviceContexts();
    {
        c32bppDIB image;
        image.ManageOwnDC(true);
        EXPECT_EQ(liveDeviceContexts(), before);   // nothing to select yet

        // With ManageOwnDC on, making an image creates its DC right away, not on the first
        // LoadDIBinDC call.
        ASSERT_TRUE(image.InitializeDIB(2, 2));
        EXPECT_EQ(liveDeviceContexts(), before + 1);
        const HDC dc = image.LoadDIBinDC(true);
        ASSERT_NE(dc, 0u);
        // Here false only takes the bitmap out; the DC itself stays alive for the next call, which
        // hands back the same handle.
        EXPECT_EQ(image.LoadDIBinDC(false), 0u);
        EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);   // kept, image taken out
        EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), image.Handle());
        EXPECT_EQ(image.LoadDIBinDC(true), dc);

        // DestroyDIB deletes the context even while ManageOwnDC is on.
        image.DestroyDIB();
        EXPECT_EQ(GetObjectType(dc), 0u);
        EXPECT_EQ(liveDeviceContexts(), before);

        ASSERT_TRUE(image.InitializeDIB(2, 2));
        const HDC again = image.LoadDIBinDC(true);
        ASSERT_NE(again, 0u);
        // Switching ManageOwnDC off deletes the kept DC but leaves the bitmap a valid object.
        image.ManageOwnDC(false);
        EXPECT_EQ(GetObjectType(again), 0u);
        EXPECT_EQ(liveDeviceContexts(), before);
        EXPECT_EQ(image.LoadDIBinDC(false), 0u);
        EXPECT_EQ(GetObjectType(image.Handle()), OBJ_BITMAP);

        image.ManageOwnDC(true);
        EXPECT_EQ(liveDeviceContexts(), before + 1);   // with an image, True makes one at once
    }
    // Leaving scope destroys the DC made at the last ManageOwnDC(true), so none remain.
    EXPECT_EQ(liveDeviceContexts(), before);
}

TEST(c32bppDIB, ZlibIsFoundUnderEitherName)
{
    struct Row {
        std::vector<std::string> hidden;
        bool enabled;
    };
    // zlib counts as available if either module name can be found; only hiding both disables it.
    const Row rows[] = {
        {{}, true},
        {{"zlib1.dll"}, true},
        {{"zlib.dll"}, true},
        {{"zlib1.dll", "zlib.dll"}, false},
    };
    for (const Row& row : rows) {
        ScopedProfile profile;
        for (const std::string& name : row.hidden)
            profile->hideModule(name);
        c32bppDIB image;
        EXPECT_EQ(image.isZlibEnabled(), row.enabled) << row.hidden.size() << " hidden";
    }
}
