#pragma once
// Logical fonts. Heights are pixels: negative = character height (the em), positive = cell
// height. The system's Chinese faces and Tahoma resolve to the installed CJK faces.

#include "platform/wintypes.h"

namespace winstub {

// The only CJK face installed on Linux; it stands in for the faces the system's windows name.
inline constexpr char installedCjkFamily[] = "WenQuanYi Zen Hei";
// Its member whose Latin letters are fixed-pitch and half as wide as a Chinese character, as the
// system's Song faces draw them: the catalogue's columns are lined up with blanks on that pitch.
inline constexpr char installedCjkFixedPitchFamily[] = "WenQuanYi Zen Hei Mono";

HFONT CreateFontIndirectW(const LOGFONTW* font);
// The face name is in the narrow code page.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const WCHAR* face);

// The lfHeight of a font of that many points on the 96-dpi screen (9 points: -12).
LONG fontHeightForPoints(double points);

} // namespace winstub
