/*
 * Implements the image surface's life cycle and settings. The constructor turns the reported
 * system version into capability flags in m_Capabilities and probes GDI+. InitializeDIB creates
 * the 32-bpp DIB section and DestroyDIB frees it. LoadDIBinDC and ManageOwnDC select the image
 * into a memory DC the object owns. The GDI+ probe reaches a bridge through bridgeForCall, which
 * prefers the bridge kept while KeepGDIplusActive is on. DestroyDIB drops that kept bridge before
 * the pixel memory goes, and the destructor runs DestroyDIB.
 */
#include "imaging/c32bppDIB.h"

#include "imaging/cGDIPlus.h"
#include "imaging/modParsers.h"
#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/kernel_version.h"

#include <cstdlib>
#include <cstring>
#include <limits>

using namespace winstub;

namespace {

constexpr DWORD windows9xPlatform = 1;
// GDI+ needs NT 4 with service pack 6 at least.
constexpr WORD firstServicePackWithGDIplus = 6;

} // namespace

c32bppDIB::c32bppDIB()
{
    // Zero stays in each field the system does not report, so if both queries fail the NT branch
    // runs with major 0 and service pack 0, giving capNoGDIplus | capNTPlatform.
    DWORD platformId = 0;
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    WORD servicePackMajor = 0;
    OSVERSIONINFOEXA extended;
    if (GetVersionExA(&extended)) {
        platformId = extended.dwPlatformId;
        majorVersion = extended.dwMajorVersion;
        minorVersion = extended.dwMinorVersion;
        servicePackMajor = extended.wServicePackMajor;
    } else {
        // Systems before NT 4 SP6 know only the short record, which carries no service pack.
        OSVERSIONINFOA basic;
        if (GetVersionExA(&basic)) {
            platformId = basic.dwPlatformId;
            majorVersion = basic.dwMajorVersion;
            minorVersion = basic.dwMinorVersion;
        }
    }

    // Worked values: platform 1 with minor 0 gives 32 (capNoGDIplus), and any other minor gives
    // 16. On the other branch, major 5 gives 8 | 1 | 64 = 73, major 4 with service pack 6 gives
    // only 64, and major 4 with an earlier pack gives 32 | 64 = 96.
    if (platformId == windows9xPlatform) {
        m_Capabilities = minorVersion == 0 ? capNoGDIplus : capWin98ME;
    } else {
        if (majorVersion > 4)
            m_Capabilities = capWin2000Plus | capUseAlphaBlend;
        else if (servicePackMajor < firstServicePackWithGDIplus)
            m_Capabilities = capNoGDIplus;
        m_Capabilities |= capNTPlatform;
    }

    // With capNoGDIplus set, no probe runs; HighQualityInterpolation starts on only when the probe
    // succeeds.
    isGDIplusEnabled(true);
    if (isGDIplusEnabled())
        m_HighQualityInterpolation = true;
    m_ImageType = itcNone;
}

c32bppDIB::~c32bppDIB()
{
    DestroyDIB();
}

void c32bppDIB::Alpha(bool isAlpha) { m_Alpha = isAlpha; }
bool c32bppDIB::Alpha() const { return m_Alpha; }
void c32bppDIB::HighQualityInterpolation(bool Value) { m_HighQualityInterpolation = Value; }
bool c32bppDIB::HighQualityInterpolation() const { return m_HighQualityInterpolation; }
int32_t c32bppDIB::ImageType() const { return m_ImageType; }
void c32bppDIB::ImageType(int32_t newCode) { m_ImageType = newCode; }

void c32bppDIB::ManageOwnDC(bool bManage)
{
    // Switching off restores the earlier bitmap and deletes the DC now. Switching on creates the
    // DC only when an image exists; otherwise InitializeDIB creates it.
    if (!bManage) {
        if (m_OwnDC) {
            if (m_Handle && m_PrevBitmap)
                SelectObject(m_OwnDC, m_PrevBitmap);
            m_PrevBitmap = 0;
            DeleteDC(m_OwnDC);
            m_OwnDC = 0;
        }
    } else if (!m_OwnDC && m_Handle) {
        m_OwnDC = createScreenCompatibleDC();
    }
    m_ManageOwnDC = bManage;
}

bool c32bppDIB::ManageOwnDC() const { return m_ManageOwnDC; }

bool c32bppDIB::isAlphaBlendFriendly() const { return (m_Capabilities & capUseAlphaBlend) != 0; }

// Enabling does nothing where neither capWin2000Plus nor capWin98ME was set, such as NT 4 or
// platform 1 with minor 0.
void c32bppDIB::isAlphaBlendFriendly(bool Enabled)
{
    // AlphaBlend is trusted only where the system ships a working one.
    if (!Enabled)
        m_Capabilities &= ~capUseAlphaBlend;
    else if (m_Capabilities & (capWin2000Plus | capWin98ME))
        m_Capabilities |= capUseAlphaBlend;
}

bool c32bppDIB::isGDIplusEnabled() const { return (m_Capabilities & capGDIplusUsable) != 0; }

void c32bppDIB::isGDIplusEnabled(bool Enabled)
{
    // A request for the current state returns at once, so repeated calls do not probe again.
    if (Enabled == isGDIplusEnabled())
        return;
    m_Capabilities &= ~capGDIplusUsable;
    if (!Enabled || (m_Capabilities & capNoGDIplus))
        return;
    // Turning GDI+ off keeps a kept bridge; turning it on asks that bridge first, so a bridge
    // holding its own token answers without another start-up.
    bool usable = false;
    try {
        uint32_t probeToken = 0;
        std::unique_ptr<cGDIPlus> ownBridge;
        // With dropAfterCall, a bridge made for the probe lives in ownBridge and dies at the end
        // of this block; only an existing kept bridge outlives the probe.
        usable = bridgeForCall(ownBridge, NewBridge::dropAfterCall).isGDIplusOk(probeToken, false);
    } catch (...) {
        usable = false;
    }
    if (usable)
        m_Capabilities |= capGDIplusUsable;
}

// m_KeepGDIplusActive stays set, so the next keepWhileActive request to bridgeForCall makes a
// fresh kept bridge.
void c32bppDIB::gdiToken(uint32_t token)
{
    // A kept bridge may hold its own token; the caller's token replaces it.
    if (m_KeepGDIplusActive)
        releaseKeptGDIplus();
    m_gdiToken = token;
}

uint32_t c32bppDIB::gdiToken() const { return m_gdiToken; }

void c32bppDIB::Tag(const std::any& vValue) { m_Tag = vValue; }
void c32bppDIB::TagRef(std::shared_ptr<void> vValue) { m_Tag = std::move(vValue); }
std::any c32bppDIB::Tag() const { return m_Tag; }

bool c32bppDIB::KeepGDIplusActive() const { return m_KeepGDIplusActive; }

void c32bppDIB::KeepGDIplusActive(bool keepActive)
{
    m_KeepGDIplusActive = keepActive;
    // The flag stays true only while GDI+ is enabled; turning it off drops the kept bridge at
    // once.
    if (!keepActive)
        releaseKeptGDIplus();
    else if (!isGDIplusEnabled())
        m_KeepGDIplusActive = false;
}

int32_t c32bppDIB::Width() const { return m_Width; }
int32_t c32bppDIB::Height() const { return m_Height; }
uint8_t* c32bppDIB::BitsPointer() const { return m_BitsPointer; }
// Rows need no padding because 32-bit rows always end on a 4-byte boundary, so this is also the
// row stride.
int32_t c32bppDIB::scanWidth() const { return m_Width * 4; }
HBITMAP c32bppDIB::Handle() const { return m_Handle; }

bool c32bppDIB::isZlibEnabled() const
{
    // The second file is checked only when the first lacks the export.
    static constexpr const char* zlibExport = "crc32";
    return modParsers::IsDllExportAvailable("zlib1.dll", zlibExport)
        || modParsers::IsDllExportAvailable("zlib.dll", zlibExport);
}

HDC c32bppDIB::LoadDIBinDC(bool Value)
{
    if (Value) {
        if (!m_Handle)
            return 0;
        if (!m_OwnDC)
            m_OwnDC = createScreenCompatibleDC();
        // Selection does not nest: m_PrevBitmap <> 0 says the image is already in the DC.
        if (m_OwnDC && !m_PrevBitmap)
            m_PrevBitmap = SelectObject(m_OwnDC, m_Handle);
        // This can be 0 when the memory DC could not be created.
        return m_OwnDC;
    }
    // Handing back reselects the earlier bitmap and deletes the DC unless ManageOwnDC keeps it;
    // this path always returns 0.
    if (m_PrevBitmap)
        SelectObject(m_OwnDC, m_PrevBitmap);
    if (!m_ManageOwnDC && m_OwnDC) {
        DeleteDC(m_OwnDC);
        m_OwnDC = 0;
    }
    m_PrevBitmap = 0;
    return 0;
}

bool c32bppDIB::InitializeDIB(int32_t Width, int32_t Height)
{
    // The old image goes first, so a failed call leaves the object empty rather than holding the
    // previous picture.
    DestroyDIB();
    // In 64 bits, so the absolute value of the most negative integer and any overflowing byte
    // count fail cleanly instead of wrapping.
    const int64_t width = std::llabs(static_cast<int64_t>(Width));
    const int64_t height = std::llabs(static_cast<int64_t>(Height));
    if (height == 0 || width == 0)
        return false;
    // Example: 10000 x 10000 gives 400,000,000 bytes, under the limit; 30000 x 30000 gives
    // 3,600,000,000, above the 32-bit maximum, and fails.
    const int64_t byteCount = width * height * 4;
    if (byteCount > std::numeric_limits<int32_t>::max() || !pixelMemoryAllowed(static_cast<uint64_t>(byteCount)))
        return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = static_cast<LONG>(height);   // positive: bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(byteCount);

    HDC screen = GetDC(0);
    void* bits = nullptr;
    m_Handle = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, 0, 0);
    ReleaseDC(0, screen);
    // A handle that came back without pixel memory is deleted, and the call fails.
    if (m_Handle && !bits) {
        DeleteObject(m_Handle);
        m_Handle = 0;
    }
    m_BitsPointer = static_cast<uint8_t*>(bits);

    // The own DC is made here even if creation then fails; it lasts until DestroyDIB or
    // ManageOwnDC(false).
    if (m_ManageOwnDC && !m_OwnDC)
        m_OwnDC = createScreenCompatibleDC();

    if (!m_Handle) {
        m_BitsPointer = nullptr;
        return false;
    }
    m_Width = static_cast<int32_t>(width);
    m_Height = static_cast<int32_t>(height);
    // A new DIB section's memory is zeroed already: a photo-sized image need not be cleared twice.
    m_ImageType = itcBlank;
    m_Alpha = true;
    return true;
}

void c32bppDIB::DestroyDIB()
{
    // The kept bridge's cached bitmap lies over the pixel memory, so it goes first.
    releaseKeptGDIplus();
    // The own DC is deleted whatever ManageOwnDC says; with ManageOwnDC on, the next InitializeDIB
    // makes a new one.
    if (m_OwnDC) {
        if (m_PrevBitmap)
            SelectObject(m_OwnDC, m_PrevBitmap);
        DeleteDC(m_OwnDC);
        m_OwnDC = 0;
    }
    if (m_Handle) {
        DeleteObject(m_Handle);
        // Kept file bytes are cleared only when an image existed.
        m_OriginalFormat = OriginalFormat();
    }
    m_Width = 0;
    m_Height = 0;
    m_Handle = 0;
    m_BitsPointer = nullptr;
    m_PrevBitmap = 0;
    m_Alpha = false;
    m_ImageType = itcNone;
}

void c32bppDIB::EraseDIB()
{
    if (!m_Handle || !m_BitsPointer)
        return;
    // The product is taken in size_t so it cannot overflow int32, and it matches the byte count
    // InitializeDIB allocated.
    std::memset(m_BitsPointer, 0, static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 4);
    m_ImageType = itcBlank;
    m_Alpha = true;
}

void c32bppDIB::releaseKeptGDIplus()
{
    m_KeptGDIplus.reset();
}

cGDIPlus& c32bppDIB::bridgeForCall(std::unique_ptr<cGDIPlus>& own, NewBridge whenNew)
{
    // An existing kept bridge wins. A new one is kept only for keepWhileActive callers while
    // KeepGDIplusActive is on; otherwise own holds it. The returned reference lives only as long
    // as its holder, so releaseKeptGDIplus must not run while it is in use.
    if (m_KeptGDIplus)
        return *m_KeptGDIplus;
    if (whenNew == NewBridge::keepWhileActive && m_KeepGDIplusActive) {
        m_KeptGDIplus = std::make_unique<cGDIPlus>();
        return *m_KeptGDIplus;
    }
    own = std::make_unique<cGDIPlus>();
    return *own;
}

HDC c32bppDIB::createScreenCompatibleDC() const
{
    // The screen DC is released at once; the returned memory DC belongs to the caller, who frees
    // it with DeleteDC.
    const HWND desktop = GetDesktopWindow();
    const HDC screen = GetDC(desktop);
    const HDC memoryDC = CreateCompatibleDC(screen);
    ReleaseDC(desktop, screen);
    return memoryDC;
}
