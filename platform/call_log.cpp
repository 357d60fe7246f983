#include "platform/call_log.h"

namespace winstub {

CallLog& CallLog::current()
{
    static CallLog log;
    return log;
}

void CallLog::reset()
{
    current() = CallLog{};
}

} // namespace winstub
