#pragma once
// DIB sections, device-dependent bitmaps (kept as DIBs) and the blits between them. GDI-style
// writes into 32-bpp memory leave the fourth byte 0.

#include "platform/wintypes.h"

#include <vector>

namespace winstub {

// The header as the system fills it: biHeight > 0 bottom-up, < 0 top-down; depths 1, 4, 8, 24,
// 32 (colour table from info for depths up to 8). Memory is zeroed (unless an UnzeroedDibSections
// scope says the caller writes every byte, or a DibSectionsFilledByDraw scope defers it), rows
// DWORD-aligned.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE32 section,
                         DWORD offset);
// CBM_INIT copies the given bits into a new 32-bpp screen-compatible bitmap.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Scan lines of a bitmap in the layout info asks for; bits 0 only fills in the header.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop);

// While one lives on a thread, the DIB sections created there are not cleared at once: the first
// GDI+ draw that covers one pixel for pixel writes every pixel as it would over zeros, any other
// use of it through the stand-in clears it first, and what is still uncleared when the scope
// ends is cleared then. For a caller whose next step is such a draw (a decoded picture drawn
// into its new image), which then writes a photo's memory once rather than twice. Not a call of
// the platform, whose sections always start zeroed.
class DibSectionsFilledByDraw {
public:
    DibSectionsFilledByDraw();
    ~DibSectionsFilledByDraw();
    DibSectionsFilledByDraw(const DibSectionsFilledByDraw&) = delete;
    DibSectionsFilledByDraw& operator=(const DibSectionsFilledByDraw&) = delete;

    static bool active();
    // A section created in the innermost scope, to be cleared at its end if still pending.
    static void remember(HBITMAP section);

private:
    std::vector<HBITMAP> m_sections;
    DibSectionsFilledByDraw* m_outer;
};

} // namespace winstub
