/*
 * Looks up the objects behind GDI handles in the shared handle table and lays out the DIB storage
 * of bitmaps. Each typed accessor returns null for a handle of another kind. Stock brushes, pens
 * and fonts are made lazily under one mutex and kept in a fixed slot array, so stockObject and
 * isStockObject agree across threads. logicalRecordOf answers GetObject by trying each kind in
 * turn, and GetObjectType maps a handle's kind to the platform's OBJ_ codes.
 */
#include "platform/gdi_objects.h"

#include "platform/environment.h"

#include <cstring>
#include <mutex>
#include <new>

namespace winstub {

bool BitmapObject::allocate(int32_t newWidth, int32_t newHeight, uint16_t newBitCount, bool newTopDown,
                            ImageMemory::Contents contents)
{
    // Zero or negative sizes are refused before any arithmetic, and every check comes before any
    // member changes, so a refused call leaves the bitmap as it was.
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    const int64_t rowBits = int64_t(newWidth) * newBitCount;
    // Rows are padded to whole DWORDs in 64-bit arithmetic so a huge width cannot wrap: width 3 at
    // 24 bpp is 72 bits, rounded up to 96, so 12 bytes per row.
    const int64_t rowBytes = ((rowBits + 31) & ~int64_t(31)) / 8;
    const int64_t total = rowBytes * newHeight;
    if (rowBytes > INT32_MAX || total > INT32_MAX || !pixelMemoryAllowed(uint64_t(total)))
        return false;
    ImageMemory memory = ImageMemory::allocate(size_t(total), contents);
    if (!memory)
        return false;
    // Storage and dimensions change together only after allocation succeeds, keeping stride and
    // height matched to the memory that byteCount and deviceRow rely on.
    m_storage = std::move(memory);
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
    // The stock bitmap belongs to this DC alone, so its handle goes with it.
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

BrushObject* brushObject(HBRUSH brush)
{
    return HandleTable::instance().get<BrushObject>(brush, ObjectKind::Brush);
}

PenObject* penObject(HPEN pen)
{
    return HandleTable::instance().get<PenObject>(pen, ObjectKind::Pen);
}

FontObject* fontObject(HFONT font)
{
    return HandleTable::instance().get<FontObject>(font, ObjectKind::Font);
}

namespace {

struct StockEntry {
    int index;
    ObjectKind kind;
    UINT style;
    COLORREF color;
};

// The stock objects the system's drawing relies on, with the platform's colours.
constexpr StockEntry stockEntries[] = {
    {WHITE_BRUSH, ObjectKind::Brush, BS_SOLID, 0xFFFFFF},
    {LTGRAY_BRUSH, ObjectKind::Brush, BS_SOLID, 0xC0C0C0},
    {GRAY_BRUSH, ObjectKind::Brush, BS_SOLID, 0x808080},
    {DKGRAY_BRUSH, ObjectKind::Brush, BS_SOLID, 0x404040},
    {BLACK_BRUSH, ObjectKind::Brush, BS_SOLID, 0x000000},
    {NULL_BRUSH, ObjectKind::Brush, BS_NULL, 0x000000},
    {WHITE_PEN, ObjectKind::Pen, PS_SOLID, 0xFFFFFF},
    {BLACK_PEN, ObjectKind::Pen, PS_SOLID, 0x000000},
    {NULL_PEN, ObjectKind::Pen, PS_NULL, 0x000000},
    {SYSTEM_FONT, ObjectKind::Font, 0, 0},
    {DEFAULT_GUI_FONT, ObjectKind::Font, 0, 0},
};

// The slot array is indexed directly by the stock index, so it must be larger than every index in
// stockEntries.
constexpr int stockSlots = 18;

HGDIOBJ (&stockHandles())[stockSlots]
{
    static HGDIOBJ handles[stockSlots] = {};
    return handles;
}

// Memory DCs are made on any thread, and each takes the stock objects.
std::mutex& stockMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<StandInObject> makeStock(const StockEntry& entry)
{
    if (entry.kind == ObjectKind::Brush) {
        auto brush = std::make_unique<BrushObject>();
        brush->style = entry.style;
        brush->color = entry.color;
        return brush;
    }
    if (entry.kind == ObjectKind::Pen) {
        auto pen = std::make_unique<PenObject>();
        pen->style = int(entry.style);
        pen->color = entry.color;
        return pen;
    }
    // The stock fonts stand for the platform's UI font: Tahoma, 8 points at 96 dpi.
    auto font = std::make_unique<FontObject>();
    // 8 points at 96 dpi is 8 × 96 / 72 ≈ 10.67 pixels, rounded to 11; it is negative because it
    // gives the character height, not the cell height.
    font->logical.lfHeight = -11;
    font->logical.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Tahoma";
    // The copy runs over the whole array, so the face name's terminating zero is copied too.
    for (size_t i = 0; i < sizeof(face) / sizeof(face[0]); ++i)
        font->logical.lfFaceName[i] = face[i];
    return font;
}

} // namespace

HGDIOBJ stockObject(int index)
{
    // An index not in the table gives 0.
    for (const StockEntry& entry : stockEntries) {
        if (entry.index != index)
            continue;
        // The lock covers both the liveness check and the creation, so two threads asking at once
        // share one object.
        const std::lock_guard lock(stockMutex());
        HGDIOBJ& handle = stockHandles()[index];
        // The handle is remade when it is 0 or no longer names a live object of the expected kind.
        if (!HandleTable::instance().find(handle, entry.kind)) {
            handle = HandleTable::instance().add(entry.kind, makeStock(entry));
            HandleTable::instance().shareWithEveryThread(handle);
        }
        return handle;
    }
    return 0;
}

bool isStockObject(HGDIOBJ object)
{
    // 0 is never reported as stock, even though unused slots hold 0.
    if (object == 0)
        return false;
    const std::lock_guard lock(stockMutex());
    for (HGDIOBJ handle : stockHandles())
        if (handle == object)
            return true;
    return false;
}

int logicalRecordOf(HGDIOBJ object, int size, void* out)
{
    // Each typed lookup returns null for a handle of another kind, so at most one branch matches;
    // an unknown handle gives 0.
    if (BrushObject* brush = brushObject(object)) {
        // A null out asks only for the size the record needs.
        if (!out)
            return int(sizeof(LOGBRUSH));
        // A buffer too small for the whole record gets nothing, and the result is 0.
        if (size < int(sizeof(LOGBRUSH)))
            return 0;
        LOGBRUSH record;
        record.lbStyle = brush->style;
        record.lbColor = brush->color;
        std::memcpy(out, &record, sizeof(record));
        return int(sizeof(record));
    }
    if (PenObject* pen = penObject(object)) {
        if (!out)
            return int(sizeof(LOGPEN));
        if (size < int(sizeof(LOGPEN)))
            return 0;
        LOGPEN record;
        record.lopnStyle = UINT(pen->style);
        record.lopnWidth.x = pen->width;
        record.lopnColor = pen->color;
        std::memcpy(out, &record, sizeof(record));
        return int(sizeof(record));
    }
    // Fonts go to fontRecordA, which writes the LOGFONTA form.
    if (FontObject* font = fontObject(object))
        return fontRecordA(*font, size, out);
    return 0;
}

BitmapObject* selectedSurface(HDC dc)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return nullptr;
    BitmapObject* surface = bitmapObject(context->bitmap);
    // The 1 x 1 stock bitmap of a fresh memory DC counts as no surface.
    if (!surface || surface->isStock)
        return nullptr;
    return surface;
}

DWORD GetObjectType(HGDIOBJ handle)
{
    switch (HandleTable::instance().kindOf(handle)) {
    case ObjectKind::DeviceContext:
        // The kind was just read from the table, so this lookup finds the DC.
        return deviceContextObject(handle)->isMemory ? OBJ_MEMDC : OBJ_DC;
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Region: return OBJ_REGION;
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::Metafile: return OBJ_METAFILE;
    case ObjectKind::EnhMetafile: return OBJ_ENHMETAFILE;
    // Handles unknown to the table, and kinds without an OBJ_ code, give 0.
    default: return 0;
    }
}

} // namespace winstub
