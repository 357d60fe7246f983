#pragma once
// The most memory one step of a test held at once, seen two ways: the image allocator's own
// counters (what the pixel-memory cap bounds) and the process's resident set (what the machine
// pays, whatever allocator handed it out: libpng's chunk buffers, Qt's decoded images, giflib's
// frames). The kernel's resident high-water mark can be reset between steps, so one test process
// can measure many loads one after another.

#include "platform/image_memory.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace peakmemory {

// The process's resident high-water mark in bytes (VmHWM), 0 where the kernel does not say.
inline uint64_t residentPeakBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;   // the kernel reports kB
    }
    return 0;
}

// The process's resident set now in bytes (VmRSS), 0 where the kernel does not say.
inline uint64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

// Starts a measured step: the high-water marks go back to what is held now.
inline void resetPeaks()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    winstub::resetImageMemoryPeak();
}

struct Peaks {
    uint64_t imageMemoryBytes = 0;   // the most image memory held at once
    uint64_t residentBytes = 0;      // the resident high-water mark of the whole process
};

// Runs step and reports what it held at most; residentBytes includes what was resident before.
template <typename Step>
Peaks measure(Step&& step)
{
    resetPeaks();
    step();
    return {winstub::imageMemoryCounters().peakBytes, residentPeakBytes()};
}

} // namespace peakmemory
