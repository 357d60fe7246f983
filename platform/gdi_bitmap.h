#pragma once
// DIB sections, device-dependent bitmaps (kept as DIBs) and the blits between them. GDI-style
// writes into 32-bpp memory leave the fourth byte 0.

#include "platform/wintypes.h"

namespace winstub {

// The header as the system fills it: biHeight > 0 bottom-up, < 0 top-down; depths 1, 4, 8, 24,
// 32 (colour table from info for depths up to 8). Memory is zeroed (unless an UnzeroedDibSections
// scope says the caller writes every byte), rows DWORD-aligned.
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

} // namespace winstub
