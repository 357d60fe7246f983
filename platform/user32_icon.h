#pragma once
// Icons and cursors: a colour image and an AND mask behind one handle. GetIconInfo hands out new
// bitmaps that the caller deletes: the mask, and the colour bitmap (0 for a monochrome icon,
// whose mask bitmap is twice the icon's height).

#include "platform/wintypes.h"

namespace winstub {

struct ICONINFO {
    BOOL fIcon = TRUE;        // FALSE for a cursor
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = 0;
    HBITMAP hbmColor = 0;
};

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// Copies the given bitmaps; the caller keeps them. A 32-bpp colour bitmap whose fourth bytes are
// not all 0 gives an icon with straight per-pixel alpha. Without a colour bitmap the mask holds
// two halves of the icon's height: in this stand-in the XOR bits first (top) and the AND bits
// below them, so that the first scan lines a bottom-up read returns are the AND mask.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// cx, cy 0 draw at the icon's own size; the fourth byte of a 32-bpp destination is 0 where a
// masked icon draws, and blended alpha where a 32-bit icon draws.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree,
                UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

} // namespace winstub
