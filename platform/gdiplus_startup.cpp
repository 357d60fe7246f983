/*
 * Keeps GDI+ start-up tokens in one process-wide set under a mutex: GdiplusStartup checks its
 * arguments and the environment profile, then issues the next counter value as a token;
 * GdiplusShutdown erases one; gdiplusRunning reports whether any remain. The call log counts only
 * successful starts and shutdowns of known tokens.
 */
#include "platform/gdiplus_startup.h"

#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdiplus_objects.h"

#include <mutex>
#include <set>

namespace winstub {

namespace {

// Any thread may start and shut down GDI+ with a token of its own.
struct LiveTokens {
    std::mutex mutex;
    std::set<uint32_t> tokens;
    uint32_t next = 1;
};

LiveTokens& liveTokens()
{
    static LiveTokens live;
    return live;
}

} // namespace

bool gdiplusRunning()
{
    LiveTokens& live = liveTokens();
    const std::lock_guard lock(live.mutex);
    return !live.tokens.empty();
}

GpStatus GdiplusStartup(uint32_t* token, const GdiplusStartupInput* input, void* output)
{
    if (!token)
        return InvalidParameter;
    *token = 0;
    // The token is already cleared, so every failure from here on leaves it 0.
    if (!input || output)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    const Environment& environment = Environment::current();
    if (!environment.gdiplusPresent || environment.gdiplusStartupFails)
        return GenericError;
    LiveTokens& live = liveTokens();
    {
        const std::lock_guard lock(live.mutex);
        *token = live.next++;
        live.tokens.insert(*token);
    }
    ++CallLog::current().gdiplusStartup;
    return Ok;
}

void GdiplusShutdown(uint32_t token)
{
    LiveTokens& live = liveTokens();
    bool erased = false;
    {
        const std::lock_guard lock(live.mutex);
        erased = live.tokens.erase(token) != 0;
    }
    // Only an erased token is counted, so a second shutdown of the same token changes nothing.
    if (erased)
        ++CallLog::current().gdiplusShutdown;
}

} // namespace winstub
