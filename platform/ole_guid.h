#pragma once
// Interface identifiers, on the class ids of com_clsid.h.

#include "platform/com_clsid.h"

namespace winstub {

using IID = GUID;

bool IsEqualGUID(const GUID& a, const GUID& b);
inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }

} // namespace winstub
