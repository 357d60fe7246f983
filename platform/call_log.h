#pragma once
// Counters of the drawing calls, so a test can tell which drawing path ran.

namespace winstub {

struct CallLog {
    int alphaBlend = 0;
    int gdipDrawImage = 0;
    int gdiplusStartup = 0;
    int gdiplusShutdown = 0;
    int bitBlt = 0;
    int setDIBitsToDevice = 0;
    int stretchBlt = 0;
    int gdiFlush = 0;       // drawing straight into a DIB section's memory flushes GDI first
    int gradientFill = 0;
    int lastJpegQuality = -1;   // the quality the last JPEG encode was given

    static CallLog& current();
    static void reset();
};

} // namespace winstub
