/*
 * Device contexts and the objects selected into them live in the shared HandleTable. GetDC makes
 * screen DCs and CreateCompatibleDC makes memory DCs, both through addDeviceContext, which selects
 * the stock system font, white brush and black pen. A memory DC also owns a 1 x 1 stock bitmap
 * that stays selected until SelectObject swaps another bitmap in through selectBitmap, which keeps
 * each bitmap's selectedInto naming the DC that holds it. DeleteObject reads that field to refuse
 * freeing a selected or stock bitmap, and GetObjectA reads a bitmap's fields back as a BITMAP or
 * DIBSECTION record.
 */
#include "platform/gdi_dc.h"

#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/user32_window.h"

#include <cstring>

namespace winstub {

namespace {

// Fixed metrics of the pretend screen; GetDeviceCaps returns them for every DC, memory or not.
constexpr int screenDotsPerInch = 96;
constexpr int screenBitsPerPixel = 32;
constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;

// The desktop is a window like the runtime's own, so every user32 call on its handle finds the
// same kind of object; it keeps a region it is given and draws nothing.
class DesktopEndpoint : public WindowEndpoint {
public:
    // Region changes on the desktop are accepted and dropped, since nothing is painted for it.
    void windowRegionChanged(HRGN, bool) override {}
};

// The DC is registered first and filled in afterwards through the raw pointer kept from before the
// move into the table; if the table gives no handle the result is 0. For a memory DC, a failed
// stock-bitmap allocation removes the DC again, so no memory DC is handed out without a selected
// bitmap.
HDC addDeviceContext(bool isMemory)
{
    auto context = std::make_unique<DeviceContextObject>();
    context->isMemory = isMemory;
    DeviceContextObject* raw = context.get();
    const HDC dc = HandleTable::instance().add(ObjectKind::DeviceContext, std::move(context));
    if (!dc)
        return 0;
    raw->font = stockObject(SYSTEM_FONT);
    raw->brush = stockObject(WHITE_BRUSH);
    raw->pen = stockObject(BLACK_PEN);
    if (isMemory) {
        // Every fresh memory DC holds a monochrome 1 x 1 bitmap, which is why the first
        // SelectObject of a bitmap answers with a non-zero previous bitmap.
        auto stock = std::make_unique<BitmapObject>();
        if (!stock->allocate(1, 1, 1, false, ImageMemory::Zeroed))
            return HandleTable::instance().remove(dc, ObjectKind::DeviceContext), 0;
        stock->isStock = true;
        stock->isDibSection = false;
        stock->colorTable = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        // The stock bitmap counts as selected into its own DC from the start, so SelectObject into
        // another DC refuses it.
        stock->selectedInto = dc;
        raw->stockBitmap = HandleTable::instance().add(ObjectKind::Bitmap, std::move(stock));
        raw->bitmap = raw->stockBitmap;
    }
    return dc;
}

// Only memory DCs take bitmaps, and a bitmap already in another DC is refused with 0. Reselecting
// the current bitmap returns it unchanged. Otherwise the old bitmap's selectedInto is cleared,
// which lets DeleteObject free it, before the new one is marked. Example: in a fresh memory DC,
// selecting bitmap B returns the stock bitmap S; selecting S back returns B, and B can then be
// deleted.
HGDIOBJ selectBitmap(HDC dc, DeviceContextObject& context, HBITMAP handle, BitmapObject& bitmap)
{
    if (!context.isMemory)
        return 0;
    if (bitmap.selectedInto != 0 && bitmap.selectedInto != dc)
        return 0;
    const HBITMAP previous = context.bitmap;
    if (previous == handle)
        return previous;
    if (auto* old = bitmapObject(previous))
        old->selectedInto = 0;
    bitmap.selectedInto = dc;
    context.bitmap = handle;
    return previous;
}

} // namespace

// The desktop handle is registered on first use and registered again whenever IsWindow no longer
// accepts the stored handle; the endpoint is static, so every registration shares it.
HWND GetDesktopWindow()
{
    static DesktopEndpoint endpoint;
    static HWND desktop = 0;
    if (!IsWindow(desktop))
        desktop = registerWindow(&endpoint);
    return desktop;
}

// Only the null window and the desktop get a DC; each call makes a new screen DC with no bitmap,
// which ReleaseDC has to remove.
HDC GetDC(HWND window)
{
    if (window != 0 && window != GetDesktopWindow())
        return 0;
    return addDeviceContext(false);
}

// Memory DCs are refused here and belong to DeleteDC; the window argument is not checked.
int ReleaseDC(HWND, HDC dc)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context || context->isMemory)
        return 0;
    return HandleTable::instance().remove(dc, ObjectKind::DeviceContext) ? 1 : 0;
}

// Every valid DC reports the same screen numbers, whatever bitmap it holds; unknown indexes and
// unknown DCs give 0.
int GetDeviceCaps(HDC dc, int index)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return screenDotsPerInch;
    case BITSPIXEL:
        return screenBitsPerPixel;
    case HORZRES:
        return screenWidth;
    case VERTRES:
        return screenHeight;
    default:
        return 0;
    }
}

BOOL IsWindowUnicode(HWND window)
{
    if (!HandleTable::instance().find(window, ObjectKind::Window))
        return FALSE;
    // Unicode only when the environment reports platform id 2; any other id gives FALSE, and so
    // does a handle that is not a window.
    return Environment::current().version.platformId == 2 ? TRUE : FALSE;
}

// A non-zero source DC has to exist, but nothing of it is copied: the new memory DC starts from
// the same stock state as any other.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc != 0 && !deviceContextObject(dc))
        return 0;
    return addDeviceContext(true);
}

BOOL DeleteDC(HDC dc)
{
    return HandleTable::instance().remove(dc, ObjectKind::DeviceContext) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context || object == 0)
        return 0;
    auto& table = HandleTable::instance();
    HGDIOBJ previous = 0;
    // Fonts, brushes and pens each have one slot in the DC; the previous handle is returned, not
    // deleted, so the caller still owns it.
    switch (table.kindOf(object)) {
    case ObjectKind::Bitmap:
        return selectBitmap(dc, *context, object, *bitmapObject(object));
    case ObjectKind::Font:
        previous = context->font;
        context->font = object;
        return previous;
    case ObjectKind::Brush:
        previous = context->brush;
        context->brush = object;
        return previous;
    case ObjectKind::Pen:
        previous = context->pen;
        context->pen = object;
        return previous;
    default:
        return 0;
    }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return 0;
    switch (kind) {
    case OBJ_BITMAP: return context->bitmap;
    case OBJ_FONT: return context->font;
    case OBJ_BRUSH: return context->brush;
    case OBJ_PEN: return context->pen;
    default: return 0;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    auto& table = HandleTable::instance();
    // Stock fonts, brushes and pens report TRUE without being removed, so they stay usable after a
    // delete.
    const ObjectKind kind = table.kindOf(object);
    switch (kind) {
    case ObjectKind::Bitmap: {
        const BitmapObject* bitmap = bitmapObject(object);
        // A bitmap in a DC, and a DC's own stock bitmap, are not the caller's to free.
        if (bitmap->selectedInto != 0 || bitmap->isStock)
            return FALSE;
        return table.remove(object, kind) ? TRUE : FALSE;
    }
    case ObjectKind::Font:
    case ObjectKind::Brush:
    case ObjectKind::Pen:
        // Stock objects ignore DeleteObject and stay valid, as on the platform.
        if (isStockObject(object))
            return TRUE;
        return table.remove(object, kind) ? TRUE : FALSE;
    case ObjectKind::Region:
        return table.remove(object, kind) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// One DIBSECTION is built, and either its leading BITMAP part or all of it is copied. A null out
// asks for the size only and is answered before size is checked; a buffer smaller than BITMAP gets
// 0. The full form is used only for DIB sections and only when size holds it, and bmBits is null
// for other bitmaps.
int GetObjectA(HGDIOBJ object, int size, void* out)
{
    switch (HandleTable::instance().kindOf(object)) {
    case ObjectKind::Bitmap: {
        BitmapObject* bitmap = bitmapObject(object);
        DIBSECTION record;
        record.dsBm.bmType = 0;
        record.dsBm.bmWidth = bitmap->width;
        record.dsBm.bmHeight = bitmap->height;
        record.dsBm.bmWidthBytes = bitmap->stride;
        record.dsBm.bmPlanes = 1;
        record.dsBm.bmBitsPixel = bitmap->bitCount;
        record.dsBm.bmBits = bitmap->isDibSection ? bitmap->bits() : nullptr;
        const bool wholeSection = bitmap->isDibSection && size >= int(sizeof(DIBSECTION));
        const int written = wholeSection ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
        if (!out)
            return written;
        if (size < int(sizeof(BITMAP)))
            return 0;
        if (wholeSection) {
            record.dsBmih.biWidth = bitmap->width;
            // A negative height marks a top-down section, matching the header CreateDIBSection
            // reads.
            record.dsBmih.biHeight = bitmap->topDown ? -bitmap->height : bitmap->height;
            record.dsBmih.biBitCount = bitmap->bitCount;
            record.dsBmih.biSizeImage = DWORD(bitmap->byteCount());
            record.dsBmih.biClrUsed = DWORD(bitmap->colorTable.size());
        }
        std::memcpy(out, &record, size_t(written));
        return written;
    }
    case ObjectKind::Font:
    case ObjectKind::Brush:
    case ObjectKind::Pen:
        return logicalRecordOf(object, size, out);
    default:
        return 0;
    }
}

BOOL GdiFlush()
{
    ++CallLog::current().gdiFlush;
    return TRUE;
}

// Modes outside BLACKONWHITE to HALFTONE leave the DC unchanged and return 0; otherwise the
// previous mode comes back.
int SetStretchBltMode(HDC dc, int mode)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int previous = context->stretchBltMode;
    context->stretchBltMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc)
{
    DeviceContextObject* context = deviceContextObject(dc);
    return context ? context->stretchBltMode : 0;
}

} // namespace winstub
