#include "platform/gdi_objects.h"

#include "platform/environment.h"

#include <cstring>
#include <new>

namespace winstub {

bool BitmapObject::allocate(int32_t newWidth, int32_t newHeight, uint16_t newBitCount, bool newTopDown)
{
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    const int64_t rowBits = int64_t(newWidth) * newBitCount;
    const int64_t rowBytes = ((rowBits + 31) & ~int64_t(31)) / 8;
    const int64_t total = rowBytes * newHeight;
    if (rowBytes > INT32_MAX || total > INT32_MAX || !pixelMemoryAllowed(uint64_t(total)))
        return false;
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[size_t(total)]);
    if (!storage)
        return false;
    std::memset(storage.get(), 0, size_t(total));
    m_storage = std::move(storage);
    width = newWidth;
    height = newHeight;
    bitCount = newBitCount;
    stride = int32_t(rowBytes);
    topDown = newTopDown;
    return true;
}

DeviceContextObject::~DeviceContextObject()
{
    // The bitmap that was selected survives its DC, as on the platform; only the stock one dies.
    if (auto* selected = bitmapObject(bitmap))
        selected->selectedInto = 0;
    if (stockBitmap)
        HandleTable::instance().remove(stockBitmap, ObjectKind::Bitmap);
}

BitmapObject* bitmapObject(HBITMAP bitmap)
{
    return HandleTable::instance().get<BitmapObject>(bitmap, ObjectKind::Bitmap);
}

DeviceContextObject* deviceContextObject(HDC dc)
{
    return HandleTable::instance().get<DeviceContextObject>(dc, ObjectKind::DeviceContext);
}

BitmapObject* selectedSurface(HDC dc)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return nullptr;
    BitmapObject* surface = bitmapObject(context->bitmap);
    if (!surface || surface->isStock)
        return nullptr;
    return surface;
}

DWORD GetObjectType(HGDIOBJ handle)
{
    switch (HandleTable::instance().kindOf(handle)) {
    case ObjectKind::DeviceContext:
        return deviceContextObject(handle)->isMemory ? OBJ_MEMDC : OBJ_DC;
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Region: return OBJ_REGION;
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::Metafile: return OBJ_METAFILE;
    case ObjectKind::EnhMetafile: return OBJ_ENHMETAFILE;
    default: return 0;
    }
}

} // namespace winstub
