/*
 * Fixes each Windows type name to an exact-width integer and declares the records with default
 * member values, so a new record is zero except where a field has a set default. The bitmap info
 * header and file header are byte-packed and checked by static_assert against their stored sizes,
 * as are both font records, so code can copy them to and from raw bytes. The constants carry the
 * platform's numeric values, so results and flags compare directly with the platform's codes.
 */
#pragma once
// The plain types, records and constants of the Windows interfaces the system calls, in the
// layouts the system fills them in. Handles are 32-bit ids from the handle table; 0 means none.

#include <cstdint>

namespace winstub {

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using ULONG = uint32_t;
using COLORREF = uint32_t;   // 0x00BBGGRR
using HRESULT = int32_t;

using HANDLE32 = uint32_t;
using HGDIOBJ = HANDLE32;
using HDC = HANDLE32;
using HBITMAP = HANDLE32;
using HRGN = HANDLE32;
using HFONT = HANDLE32;
using HBRUSH = HANDLE32;
using HPEN = HANDLE32;
using HICON = HANDLE32;
using HCURSOR = HANDLE32;
using HMETAFILE = HANDLE32;
using HENHMETAFILE = HANDLE32;
using HGLOBAL = HANDLE32;
using HWND = HANDLE32;
using HMODULE = HANDLE32;
using FileHandle = intptr_t;   // CreateFile's result; INVALID_HANDLE_VALUE on failure

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// File handles fail with -1, unlike the table handles, where 0 means none.
constexpr FileHandle INVALID_HANDLE_VALUE = -1;

// Failure codes below have the high bit set, so cast to the signed HRESULT they are negative; S_OK
// and S_FALSE are both non-negative success codes.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// Right and bottom are exclusive in the platform's rectangle convention, so the width is right
// minus left.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

#pragma pack(push, 1)
// Packed and asserted at 40 bytes, the value biSize defaults to, so the header matches its stored
// form field for field.
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Blue, green, red, then reserved: the same byte order a 32-bpp pixel has in memory.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

// The header followed by as many colour-table entries as the depth needs; callers that pass a
// colour table allocate the record with room for it, as on the platform.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // One entry is declared so the table's start has a name; with the packing, sizeof(BITMAPINFO)
    // is 44, the header plus that one entry.
    RGBQUAD bmiColors[1];
};

struct BITMAPFILEHEADER {
    // Defaults to the signature word a bitmap file starts with.
    WORD bfType = 0x4D42;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};
// Without pack(1), bfSize would be aligned to offset 4, making the header 16 bytes and shifting
// every field after bfType.
static_assert(sizeof(BITMAPFILEHEADER) == 14);
#pragma pack(pop)

// Not packed: on a 64-bit build the bmBits pointer is aligned after the two WORD fields, so this
// record's size differs between 32- and 64-bit builds.
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    // The red, green and blue masks, read when the compression is BI_BITFIELDS.
    DWORD dsBitfields[3] = {};
    HANDLE32 dshSection = 0;
    DWORD dsOffset = 0;
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD CBM_INIT = 4;

// GetObjectType codes.
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_METADC = 4;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_METAFILE = 9;
constexpr DWORD OBJ_MEMDC = 10;
constexpr DWORD OBJ_EXTPEN = 11;
constexpr DWORD OBJ_ENHMETADC = 12;
constexpr DWORD OBJ_ENHMETAFILE = 13;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;


using WCHAR = char16_t;

// Logical drawing objects, in the layouts CreateFontIndirect, GetObject and GetTextMetrics use.
constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
// Twenty bytes of LONGs, eight BYTEs and a 32-byte face name give 60 with no padding.
static_assert(sizeof(LOGFONTA) == 60);

// Same as LOGFONTA except that the face name holds UTF-16 units.
struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};
// The same 28 bytes before a face name of 32 two-byte units (64 bytes) give 92.
static_assert(sizeof(LOGFONTW) == 92);

struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

// Matches TEXTMETRICA except that the four character fields are 16-bit WCHARs.
struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    WCHAR tmFirstChar = 0;
    WCHAR tmLastChar = 0;
    WCHAR tmDefaultChar = 0;
    WCHAR tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    // Pointer-sized, so the record is 12 bytes on 32-bit builds and 16 on 64-bit builds.
    uintptr_t lbHatch = 0;
};

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

// Brush styles.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
// Hollow and null name one style and share its value; HOLLOW_BRUSH below does the same for the
// stock brush.
constexpr UINT BS_HOLLOW = BS_NULL;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Font weights.
constexpr LONG FW_DONTCARE = 0;
// FW_DONTCARE above leaves the weight to the font matcher.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

} // namespace winstub
