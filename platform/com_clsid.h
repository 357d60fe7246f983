#pragma once
// Class and interface ids, and their text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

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
using CLSID = GUID;

bool operator==(const GUID& left, const GUID& right);

constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// Wide text arrives as UTF-8 here. Only the braced form is read; anything else leaves clsid
// zeroed and answers CO_E_CLASSSTRING.
HRESULT CLSIDFromString(const std::string& text, CLSID* clsid);

} // namespace winstub
