/*
 * Keeps icons in the handle table as row-major, top-down pixels: 32-bit colour with an AND mask,
 * or monochrome XOR and AND masks. CreateIconIndirect reads these out of the caller's mask and
 * colour bitmaps, and GetIconInfo builds new device bitmaps from them on each call. DrawIconEx
 * draws an icon onto the bitmap selected into a 24- or 32-bit device context, stretched by nearest
 * sample. Icons with any nonzero alpha are blended; the others AND the mask into the surface and
 * XOR the image over it.
 */
#include "platform/user32_icon.h"

#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/picture_drawing.h"
#include "platform/picture_objects.h"

#include <algorithm>
#include <new>

namespace winstub {

bool IconObject::allocate(int32_t newWidth, int32_t newHeight, bool withColour)
{
    // The memory check counts 4 bytes a pixel whatever vectors are kept, and 64-bit products keep
    // width times height from overflowing.
    if (newWidth <= 0 || newHeight <= 0
        || !pixelMemoryAllowed(uint64_t(newWidth) * uint64_t(newHeight) * 4))
        return false;
    const size_t count = size_t(newWidth) * size_t(newHeight);
    try {
        // Colour icons keep colour and andMask; monochrome ones keep andMask and xorMask, and the
        // unused vector is emptied.
        colour.assign(withColour ? count : 0, 0u);
        andMask.assign(count, 0);
        xorMask.assign(withColour ? 0 : count, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The size and kind change only after every vector is allocated, so a failure leaves them as
    // they were.
    width = newWidth;
    height = newHeight;
    monochrome = !withColour;
    return true;
}

IconObject* iconObject(HICON icon)
{
    return HandleTable::instance().get<IconObject>(icon, ObjectKind::Icon);
}

namespace {

uint32_t blendChannel(uint32_t source, uint32_t destination, uint32_t alpha)
{
    // For example, source 200, destination 100 and alpha 128 give 200·128/255 = 100 plus
    // 100·127/255 = 49, so 149; the result is capped at 255.
    return std::min<uint32_t>(source * alpha / 255 + destination * (255 - alpha) / 255, 255);
}

void drawIconPixel(BitmapObject& surface, uint8_t* pixel, const IconObject& icon, size_t at, UINT flags)
{
    const bool wide = surface.bitCount == 32;
    // Bytes are packed with the first byte lowest; a 24-bit surface has no fourth byte, so it
    // reads as 0 and is never written back.
    uint32_t destination = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16
        | (wide ? uint32_t(pixel[3]) << 24 : 0);
    // The alpha path ignores DI_MASK and the AND mask; the surface alpha becomes a + da·(255 −
    // a)/255.
    if (icon.hasAlpha && (flags & DI_IMAGE)) {
        const uint32_t colour = icon.colour[at];
        const uint32_t alpha = colour >> 24;
        uint32_t result = 0;
        for (int channel = 0; channel < 3; ++channel)
            result |= blendChannel((colour >> (8 * channel)) & 255, (destination >> (8 * channel)) & 255, alpha)
                << (8 * channel);
        result |= std::min<uint32_t>(alpha + (destination >> 24) * (255 - alpha) / 255, 255) << 24;
        destination = result;
    } else {
        // The mask expands to white (0x00FFFFFF) or black, so the AND clears the fourth byte.
        if (flags & DI_MASK)
            destination &= icon.andMask[at] ? 0x00FFFFFFu : 0u;
        if (flags & DI_IMAGE) {
            // A monochrome icon's XOR bit becomes white or black; a colour icon's alpha byte is
            // dropped.
            const uint32_t image = icon.monochrome ? (icon.xorMask[at] ? 0x00FFFFFFu : 0u) : (icon.colour[at] & 0x00FFFFFFu);
            // DI_IMAGE alone overwrites the pixel; with DI_MASK the image is XORed over the masked
            // pixel, so white AND bits with a black image keep the surface.
            destination = (flags & DI_MASK) ? destination ^ image : image;
        }
    }
    pixel[0] = uint8_t(destination);
    pixel[1] = uint8_t(destination >> 8);
    pixel[2] = uint8_t(destination >> 16);
    if (wide)
        pixel[3] = uint8_t(destination >> 24);
}

// Bit (x, y) of a top-down 1-bpp view of rows [first, first + height) of a bitmap.
std::vector<uint8_t> readMaskBits(const BitmapObject& bitmap, int32_t firstRow, int32_t width, int32_t height)
{
    // Any nonzero value in a fetched row counts as a set bit.
    std::vector<uint8_t> bits(size_t(width) * size_t(height), 0);
    std::vector<uint32_t> row;
    for (int32_t y = 0; y < height; ++y) {
        fetchBitmapRow(bitmap, firstRow + y, -1, row);
        for (int32_t x = 0; x < width; ++x)
            bits[size_t(y) * size_t(width) + size_t(x)] = row[size_t(x)] != 0 ? 1 : 0;
    }
    return bits;
}

HBITMAP newBitmap(int32_t width, int32_t height, uint16_t bitCount)
{
    auto bitmap = std::make_unique<BitmapObject>();
    // Zeroed memory matters because setMaskBit only ever sets bits, so unset pixels stay 0.
    if (!bitmap->allocate(width, height, bitCount, false, ImageMemory::Zeroed))
        return 0;
    // What GetIconInfo hands out are device bitmaps: their bits are reached through GetDIBits.
    bitmap->isDibSection = false;
    // A 1-bit bitmap gets a black-then-white table, so bit 0 reads as black and bit 1 as white.
    if (bitCount == 1)
        bitmap->colorTable = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
}

void setMaskBit(BitmapObject& bitmap, int32_t deviceRow, int32_t x, bool set)
{
    // The most significant bit of each byte is the leftmost pixel: x = 10 sets 0x20 in byte 1.
    if (set)
        bitmap.deviceRow(deviceRow)[x / 8] |= uint8_t(0x80 >> (x & 7));
}

} // namespace

void drawIconOnSurface(BitmapObject& surface, int x, int y, int cx, int cy, const IconObject& icon, UINT flags)
{
    if (surface.bitCount != 32 && surface.bitCount != 24)
        return;
    // A size of 0 takes the icon's own; a negative one puts the rectangle to the left of or above
    // the point, e.g. x = 50 with cx = −16 covers columns 34 to 49.
    int64_t left = x, top = y, width = cx ? cx : icon.width, height = cy ? cy : icon.height;
    if (width < 0) {
        left += width;
        width = -width;
    }
    if (height < 0) {
        top += height;
        height = -height;
    }
    // The rectangle is clipped to the surface, so off-surface parts are skipped and not wrapped.
    const int64_t firstColumn = std::max<int64_t>(left, 0);
    const int64_t lastColumn = std::min<int64_t>(left + width, surface.width);
    const int64_t firstRow = std::max<int64_t>(top, 0);
    const int64_t lastRow = std::min<int64_t>(top + height, surface.height);
    const int bytesPerPixel = surface.bitCount / 8;
    for (int64_t row = firstRow; row < lastRow; ++row) {
        // Nearest-sample scaling: a 32-row icon drawn 64 rows tall uses each source row twice.
        const int64_t sourceRow = (row - top) * icon.height / height;
        uint8_t* out = surface.deviceRow(int32_t(row));
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            const int64_t sourceColumn = (column - left) * icon.width / width;
            const size_t at = size_t(sourceRow) * size_t(icon.width) + size_t(sourceColumn);
            drawIconPixel(surface, out + column * bytesPerPixel, icon, at, flags);
        }
    }
}

// The mask is required and the colour bitmap is optional. Without one, the mask holds both halves
// and the icon is half its height, e.g. a 32×64 mask gives a 32×32 icon.
HICON CreateIconIndirect(const ICONINFO* info)
{
    if (!info)
        return 0;
    const BitmapObject* mask = bitmapObject(info->hbmMask);
    const BitmapObject* colour = bitmapObject(info->hbmColor);
    if (!mask || !mask->bits() || (info->hbmColor && (!colour || !colour->bits())))
        return 0;
    auto icon = std::make_unique<IconObject>();
    const int32_t width = colour ? colour->width : mask->width;
    const int32_t height = colour ? colour->height : mask->height / 2;
    // The mask must cover the colour image; a failed allocation lets the unique_ptr free the icon.
    if (mask->width < width || mask->height < height || !icon->allocate(width, height, colour != nullptr))
        return 0;
    icon->isIcon = info->fIcon != FALSE;
    icon->hotspotX = info->xHotspot;
    icon->hotspotY = info->yHotspot;
    try {
        if (colour) {
            icon->andMask = readMaskBits(*mask, 0, width, height);
            bool anyAlpha = false;
            std::vector<uint32_t> row;
            for (int32_t y = 0; y < height; ++y) {
                fetchBitmapRow(*colour, y, -1, row);
                // The alpha byte is read from the raw row and ORed into the fetched colour.
                const uint8_t* raw = const_cast<BitmapObject*>(colour)->deviceRow(y);
                for (int32_t x = 0; x < width; ++x) {
                    uint32_t value = row[size_t(x)];
                    if (colour->bitCount == 32) {
                        value |= uint32_t(raw[4 * x + 3]) << 24;
                        anyAlpha = anyAlpha || raw[4 * x + 3] != 0;
                    }
                    icon->colour[size_t(y) * size_t(width) + size_t(x)] = value;
                }
            }
            // A 32-bit colour bitmap whose alpha bytes are all 0 is drawn through the masks
            // instead of blended.
            icon->hasAlpha = anyAlpha;
        } else {
            // The top half of a monochrome mask holds the XOR bits and the bottom half the AND
            // bits.
            icon->xorMask = readMaskBits(*mask, 0, width, height);
            icon->andMask = readMaskBits(*mask, height, width, height);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return HandleTable::instance().add(ObjectKind::Icon, std::move(icon));
}

BOOL GetIconInfo(HICON handle, ICONINFO* info)
{
    // Every call creates new bitmap handles and passes them to the caller.
    const IconObject* icon = iconObject(handle);
    if (!icon || !info)
        return FALSE;
    const int32_t maskHeight = icon->monochrome ? icon->height * 2 : icon->height;
    const HBITMAP maskHandle = newBitmap(icon->width, maskHeight, 1);
    if (!maskHandle)
        return FALSE;
    BitmapObject& mask = *bitmapObject(maskHandle);
    HBITMAP colourHandle = 0;
    // The bottom-up read of the first scan lines (how the system's code reads a monochrome
    // icon's mask) must meet the AND bits, so they sit in the lower half here.
    const int32_t andRow = icon->monochrome ? icon->height : 0;
    for (int32_t y = 0; y < icon->height; ++y) {
        for (int32_t x = 0; x < icon->width; ++x) {
            const size_t at = size_t(y) * size_t(icon->width) + size_t(x);
            setMaskBit(mask, andRow + y, x, icon->andMask[at] != 0);
            if (icon->monochrome)
                setMaskBit(mask, y, x, icon->xorMask[at] != 0);
        }
    }
    if (!icon->monochrome) {
        colourHandle = newBitmap(icon->width, icon->height, 32);
        if (!colourHandle) {
            // The mask made above is removed so that a failed call leaves no new handle behind.
            HandleTable::instance().remove(maskHandle, ObjectKind::Bitmap);
            return FALSE;
        }
        BitmapObject& colour = *bitmapObject(colourHandle);
        for (int32_t y = 0; y < icon->height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(colour.deviceRow(y));
            // Whole 32-bit values are copied, so the alpha byte goes into the colour bitmap too.
            std::copy_n(icon->colour.begin() + ptrdiff_t(size_t(y) * size_t(icon->width)), icon->width, row);
        }
    }
    info->fIcon = icon->isIcon ? TRUE : FALSE;
    // An icon reports its centre, e.g. 16, 16 for 32×32; only a cursor reports the hotspot it was
    // created with.
    info->xHotspot = icon->isIcon ? DWORD(icon->width / 2) : icon->hotspotX;
    info->yHotspot = icon->isIcon ? DWORD(icon->height / 2) : icon->hotspotY;
    info->hbmMask = maskHandle;
    info->hbmColor = colourHandle;
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int cx, int cy, UINT, HBRUSH, UINT flags)
{
    const IconObject* icon = iconObject(handle);
    DeviceContextObject* context = deviceContextObject(dc);
    // Flags with neither DI_MASK nor DI_IMAGE fail. The step and brush arguments are ignored.
    if (!icon || !context || (flags & DI_NORMAL) == 0)
        return FALSE;
    BitmapObject* surface = selectedSurface(dc);
    // A context with no bitmap selected draws nothing but still reports success; the viewport
    // origin shifts the icon onto the surface.
    if (surface)
        drawIconOnSurface(*surface, x + context->viewportOrigin.x, y + context->viewportOrigin.y, cx, cy,
                          *icon, flags);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    // Sizes of 0 draw the icon at its own size with mask and image.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, 0, DI_NORMAL);
}

BOOL DestroyIcon(HICON icon)
{
    return HandleTable::instance().remove(icon, ObjectKind::Icon) ? TRUE : FALSE;
}

// Cursors are stored as icons in the table, so they are destroyed the same way.
BOOL DestroyCursor(HCURSOR cursor)
{
    return DestroyIcon(cursor);
}

} // namespace winstub
