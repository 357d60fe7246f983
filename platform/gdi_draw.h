#pragma once
// Brushes, pens and the drawing calls onto a DC's bitmap: rectangles, rounded rectangles, lines
// and pixels. Every primitive writes pixels itself (no antialiasing); right and bottom edges
// are exclusive, a line leaves out its end pixel, and 32-bpp targets get a fourth byte of 0.

#include "platform/wintypes.h"

namespace winstub {


HGDIOBJ GetStockObject(int index);
HBRUSH CreateSolidBrush(COLORREF color);
// Width 0 or 1 is the one-pixel cosmetic pen; PS_DOT, PS_DASH and their mixes are drawn with
// the platform's cosmetic patterns.
HPEN CreatePen(int style, int width, COLORREF color);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outline with the DC's pen, interior with its brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// The corner rule is CreateRoundRectRgn's, so outline and window region meet exactly.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
// The colour written, or CLR_INVALID outside the bitmap.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

} // namespace winstub
