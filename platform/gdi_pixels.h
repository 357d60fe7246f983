#pragma once
// One view over DIB-shaped memory, the stand-in's own bitmaps and the caller's packed DIBs alike,
// so every blit, transfer and drawing call reads and writes pixels through the same bounds-checked
// row arithmetic. Device rows are top-down whatever the memory order. Internal to platform/.

#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>

namespace winstub {

class BitmapObject;

class DibView {
public:
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;          // always positive
    uint16_t bitCount = 0;
    int64_t stride = 0;          // bytes per memory row
    bool topDown = false;
    const RGBQUAD* colors = nullptr;
    int colorCount = 0;

    bool contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t* deviceRow(int32_t y) const;
    // The colour at (x, y); rgbReserved is the fourth byte of a 32-bpp pixel and 0 otherwise.
    RGBQUAD pixel(int32_t x, int32_t y) const;
    // withFourthByte False is how GDI writes: the fourth byte of a 32-bpp pixel becomes 0.
    void setPixel(int32_t x, int32_t y, RGBQUAD colour, bool withFourthByte) const;
    int nearestColorIndex(RGBQUAD colour) const;
};

DibView viewOf(BitmapObject& bitmap);

// Checks a caller's BITMAPINFO (BI_RGB, depths 1, 4, 8, 16, 24, 32, no section) and lays a view
// over bits; byteCount receives the size the header implies. False for anything else.
bool describePackedDib(const BITMAPINFO* info, UINT usage, const void* bits, DibView& view,
                       uint64_t* byteCount = nullptr);

// Bytes of one DWORD-aligned row, or -1 when it does not fit in 32 bits.
int64_t dibRowBytes(int64_t width, int bitCount);

// A colour field of 'bits' bits widened to 0..255 by repeating its bits from the top, as the
// platform expands 16-bit colours (5 bits: 31 gives 255, 16 gives 132); a wider field keeps its
// top 8 bits.
inline uint8_t widenField(uint32_t field, int bits)
{
    if (bits <= 0)
        return 0;
    if (bits >= 8)
        return uint8_t(field >> (bits - 8));
    uint32_t repeated = 0;
    int filled = 0;
    for (; filled < 8; filled += bits)
        repeated = repeated << bits | field;
    return uint8_t(repeated >> (filled - 8));
}

// The colour of a 16-bit pixel without masks: 5-5-5, the top bit unused.
inline RGBQUAD quadOf555(uint32_t word)
{
    return RGBQUAD{widenField(word & 31, 5), widenField((word >> 5) & 31, 5), widenField((word >> 10) & 31, 5), 0};
}

inline COLORREF colorRefOf(RGBQUAD colour)
{
    return COLORREF(colour.rgbRed) | (COLORREF(colour.rgbGreen) << 8) | (COLORREF(colour.rgbBlue) << 16);
}

inline RGBQUAD quadOf(COLORREF colour)
{
    return RGBQUAD{BYTE((colour >> 16) & 0xFF), BYTE((colour >> 8) & 0xFF), BYTE(colour & 0xFF), 0};
}

} // namespace winstub
