/*
 * Keeps one process-wide CallLog, built on first use; reset puts every counter back to zero and
 * the last JPEG quality back to -1 on that shared log.
 */
#include "platform/call_log.h"

namespace winstub {

CallLog& CallLog::current()
{
    static CallLog log;
    return log;
}

void CallLog::reset()
{
    CallLog& log = current();
    for (std::atomic<int>* counter : {&log.alphaBlend, &log.gdipDrawImage, &log.gdiplusStartup, &log.gdiplusShutdown,
                                      &log.bitBlt, &log.setDIBitsToDevice, &log.stretchBlt, &log.gdiFlush,
                                      &log.gradientFill, &log.gdipEncode})
        counter->store(0);
    log.lastJpegQuality = -1;
}

} // namespace winstub
