#include "platform/ole_guid.h"

namespace winstub {

bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a == b;
}

} // namespace winstub
