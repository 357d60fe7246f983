#pragma once
// Text onto a DC's bitmap through its selected font: TextOut with the text alignment, DrawText,
// extents and metrics. Glyphs are grey-antialiased coverage blended into the target; 32-bpp
// targets get a fourth byte of 0, as from any GDI write.

#include "platform/wintypes.h"

namespace winstub {

// SetTextAlign flags.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// DrawText formats.
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
// TRANSPARENT or OPAQUE; 0 on failure.
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);

// count -1 means up to the terminating 0.
BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count);
// The height of the text drawn (or measured with DT_CALCRECT), 0 on failure.
int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format);
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

} // namespace winstub
