#pragma once
// Device contexts and object selection: the screen DC, memory DCs, windows' DCs.

#include "platform/wintypes.h"

namespace winstub {

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int BITSPIXEL = 12;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;

HWND GetDesktopWindow();
// GetDC(0) and GetDC(desktop) give the screen DC: 32 bpp, 96 dpi, nothing selected to draw on.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
BOOL IsWindowUnicode(HWND window);

// A fresh memory DC holds a stock 1 x 1 bitmap, so the first SelectObject of a bitmap returns a
// non-zero previous bitmap; selecting that one back deselects.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Bitmaps, fonts, brushes, pens and regions; returns the previous object of that kind, 0 on
// failure (a bitmap already selected into another DC is refused).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
// Frees a bitmap, font, brush, pen or region; FALSE for a selected bitmap or an unknown handle.
BOOL DeleteObject(HGDIOBJ object);
// BITMAP for bitmaps (DIBSECTION when size allows), LOGFONT-sized records are the fonts' unit.
int GetObjectA(HGDIOBJ object, int size, void* out);

// GDI batches nothing here, so nothing is pending; the call is counted, since it is what code
// does before it writes a DIB section's memory itself.
BOOL GdiFlush();
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

} // namespace winstub
