#pragma once
// Counters of the drawing and encoding calls, so a test can tell which drawing path or writer ran. Drawing runs on any
// thread, so each counter is counted atomically.

#include <atomic>

namespace winstub {

struct CallLog {
    std::atomic<int> alphaBlend = 0;
    std::atomic<int> gdipDrawImage = 0;
    std::atomic<int> gdiplusStartup = 0;
    std::atomic<int> gdiplusShutdown = 0;
    std::atomic<int> bitBlt = 0;
    std::atomic<int> setDIBitsToDevice = 0;
    std::atomic<int> stretchBlt = 0;
    std::atomic<int> gdiFlush = 0;       // drawing straight into a DIB section's memory flushes GDI first
    std::atomic<int> gradientFill = 0;
    std::atomic<int> gdipEncode = 0;         // pictures handed to a GDI+ encoder, whatever its format
    std::atomic<int> lastJpegQuality = -1;   // the quality the last JPEG encode was given

    static CallLog& current();
    static void reset();
};

} // namespace winstub
