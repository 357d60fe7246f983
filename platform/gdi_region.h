#pragma once
// Regions: rectangles, rounded rectangles and rectangle lists, combined and moved. Coordinates
// are device pixels; right and bottom edges are exclusive. The caller owns every region it gets.

#include "platform/wintypes.h"

namespace winstub {

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Region complexity, the result of CombineRgn, OffsetRgn and GetRgnBox; ERROR is 0.
constexpr int REGION_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
    DWORD dwSize = 32;
    DWORD iType = RDH_RECTANGLES;
    DWORD nCount = 0;
    DWORD nRgnSize = 0;
    RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

// The header followed by nCount RECTs; callers allocate the record with room for them.
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};

HRGN CreateRectRgn(int left, int top, int right, int bottom);
// The corners follow the same ellipse rule as RoundRect, so a window shaped by this region and a
// border drawn with RoundRect over the same box meet pixel for pixel.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
// transform must be null; count is the byte size of data. Refuses more than 2000 rectangles when
// the profile's regionRectangleLimit is on.
HRGN ExtCreateRegion(const void* transform, DWORD count, const RGNDATA* data);
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
int OffsetRgn(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL EqualRgn(HRGN first, HRGN second);

} // namespace winstub
