#include "platform/gdiplus_startup.h"

#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdiplus_objects.h"

#include <set>

namespace winstub {

static std::set<uint32_t>& liveTokens()
{
    static std::set<uint32_t> tokens;
    return tokens;
}

bool gdiplusRunning()
{
    return !liveTokens().empty();
}

GpStatus GdiplusStartup(uint32_t* token, const GdiplusStartupInput* input, void* output)
{
    if (!token)
        return InvalidParameter;
    *token = 0;
    if (!input || output)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    const Environment& environment = Environment::current();
    if (!environment.gdiplusPresent || environment.gdiplusStartupFails)
        return GenericError;
    static uint32_t nextToken = 1;
    *token = nextToken++;
    liveTokens().insert(*token);
    ++CallLog::current().gdiplusStartup;
    return Ok;
}

void GdiplusShutdown(uint32_t token)
{
    if (liveTokens().erase(token))
        ++CallLog::current().gdiplusShutdown;
}

} // namespace winstub
