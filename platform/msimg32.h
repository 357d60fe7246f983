#pragma once
// msimg32: AlphaBlend and GradientFill.

#include "platform/wintypes.h"

namespace winstub {

constexpr BYTE AC_SRC_OVER = 0;
constexpr BYTE AC_SRC_ALPHA = 1;

struct BLENDFUNCTION {
    BYTE BlendOp = AC_SRC_OVER;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

// The system passes the record by value as one 32-bit number, BlendOp in the lowest byte.
inline BLENDFUNCTION blendFunctionOf(DWORD packed)
{
    return BLENDFUNCTION{BYTE(packed & 0xFF), BYTE((packed >> 8) & 0xFF), BYTE((packed >> 16) & 0xFF),
                         BYTE((packed >> 24) & 0xFF)};
}

// Premultiplied source-over of the source DC's bitmap onto the destination DC, in the integer
// forms the library's software blend uses, so both paths give the same bytes; a stretch takes the
// nearest source pixel. FALSE for a handle that is no DC, a negative size, an operation other
// than AC_SRC_OVER, a source DC without a bitmap, a source rectangle outside its bitmap, or
// per-pixel alpha from a bitmap that is not 32 bpp. A destination DC without a bitmap, or an
// empty rectangle, draws nothing and succeeds.
BOOL AlphaBlend(HDC dest, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSrc, int ySrc,
                int widthSrc, int heightSrc, BLENDFUNCTION blend);
BOOL AlphaBlend(HDC dest, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD blend);

struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    WORD Red = 0;      // 16-bit channels: the colour byte in the upper half
    WORD Green = 0;
    WORD Blue = 0;
    WORD Alpha = 0;
};

struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};

constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;

// Rectangle gradients only: columns left..right-1 and rows top..bottom-1 of each rectangle, the
// first vertex's colour on the first column (H) or row (V).
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode);

} // namespace winstub
