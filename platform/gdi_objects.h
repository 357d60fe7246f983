#pragma once
// The objects behind GDI handles, shared by the stand-in's own units (DCs, blits, AlphaBlend,
// GDI+, pictures, text). Nothing outside platform/ includes this header.

#include "platform/handle_table.h"
#include "platform/image_memory.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace winstub {

// A bitmap is always a DIB in memory: rows bottom-up unless the header asked for top-down, each
// row DWORD-aligned. Device coordinates are top-down, so device row y lives in memory row
// (height - 1 - y) of a bottom-up bitmap.
class BitmapObject : public StandInObject {
public:
    int32_t width = 0;
    int32_t height = 0;        // always positive
    uint16_t bitCount = 32;
    int32_t stride = 0;        // bytes per memory row
    bool topDown = false;
    bool isDibSection = true;  // bmBits is handed out only for DIB sections
    bool isStock = false;      // the 1 x 1 bitmap every fresh memory DC holds
    std::vector<RGBQUAD> colorTable;
    HDC selectedInto = 0;

    // A section made while a DibSectionsFilledByDraw scope lived is cleared at its first use
    // through here; the GDI+ draw that covers it pixel for pixel takes bitsToFill instead.
    uint8_t* bits()
    {
        clearIfPending();
        return m_storage.data();
    }
    const uint8_t* bits() const
    {
        clearIfPending();
        return m_storage.data();
    }
    // The address alone, for handing out with the new section; nothing is cleared.
    uint8_t* address() const { return m_storage.data(); }
    bool clearPending() const { return m_clearPending; }
    void deferClear() { m_clearPending = true; }
    // For a writer about to set every byte: a pending clear is dropped.
    uint8_t* bitsToFill()
    {
        m_clearPending = false;
        return m_storage.data();
    }
    size_t byteCount() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }
    // First byte of device row y (0 = top).
    uint8_t* deviceRow(int32_t y) { return bits() + static_cast<size_t>(memoryRowOf(y)) * stride; }
    const uint8_t* deviceRow(int32_t y) const { return bits() + static_cast<size_t>(memoryRowOf(y)) * stride; }
    int32_t memoryRowOf(int32_t deviceY) const { return topDown ? deviceY : height - 1 - deviceY; }

    // False when the size is refused (the caller then fails cleanly). Memory is zeroed only when
    // the caller asks for it; decoders that write every row do not.
    bool allocate(int32_t newWidth, int32_t newHeight, uint16_t newBitCount, bool newTopDown,
                  ImageMemory::Contents contents);

private:
    void clearIfPending() const
    {
        if (m_clearPending) {
            std::memset(m_storage.data(), 0, m_storage.size());
            m_clearPending = false;
        }
    }

    ImageMemory m_storage;
    mutable bool m_clearPending = false;
};

class DeviceContextObject : public StandInObject {
public:
    bool isMemory = true;        // False for the screen DC and window DCs
    HBITMAP bitmap = 0;          // the selected bitmap (the stock one in a fresh memory DC)
    HBITMAP stockBitmap = 0;
    HFONT font = 0;
    HBRUSH brush = 0;
    HPEN pen = 0;
    HRGN clipRegion = 0;
    COLORREF textColor = 0x000000;
    COLORREF backgroundColor = 0xFFFFFF;
    int backgroundMode = 2;      // OPAQUE
    int stretchBltMode = BLACKONWHITE;
    POINT viewportOrigin;
    POINT currentPosition;       // MoveToEx / LineTo
    UINT textAlign = 0;          // TA_LEFT | TA_TOP
    HWND window = 0;             // window DCs: the window they belong to
    ~DeviceContextObject() override;
};

class BrushObject : public StandInObject {
public:
    UINT style = BS_SOLID;
    COLORREF color = 0;
};

class PenObject : public StandInObject {
public:
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

class FontObject : public StandInObject {
public:
    LOGFONTW logical;
};

BitmapObject* bitmapObject(HBITMAP bitmap);
DeviceContextObject* deviceContextObject(HDC dc);
BrushObject* brushObject(HBRUSH brush);
PenObject* penObject(HPEN pen);
FontObject* fontObject(HFONT font);

// The process-wide stock objects (created on first use, never freed) and the test for them.
HGDIOBJ stockObject(int index);
bool isStockObject(HGDIOBJ object);
// GetObject for brushes (LOGBRUSH), pens (LOGPEN) and fonts (LOGFONTA): bytes written, or the
// size needed when out is null.
int logicalRecordOf(HGDIOBJ object, int size, void* out);
// LOGFONTA of a font (its face name in the narrow code page); lives with the font calls.
int fontRecordA(const FontObject& font, int size, void* out);

// The bitmap a DC draws into, or nullptr (screen DC, stock bitmap of an empty memory DC).
BitmapObject* selectedSurface(HDC dc);

} // namespace winstub
