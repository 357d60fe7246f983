#pragma once
// Interface and class identifiers in the platform's 16-byte layout, and their text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include "platform/wintypes.h"

#include <string>

namespace winstub {

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;

bool IsEqualGUID(const GUID& a, const GUID& b);
inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }

// S_OK with the identifier; CO_E_CLASSSTRING (and a zero identifier) when the text is not one.
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
HRESULT CLSIDFromString(const std::string& text, CLSID* clsid);

} // namespace winstub
