#pragma once
// The environment every target runs in, set once per process: pixel memory capped at 16 MiB, so
// that a hostile size is refused well inside the fuzzer's memory limit and the largest picture a
// few header bytes may ask for (the system picture loader draws a 13-megapixel GIF of 47 bytes
// in a third of a second, but in seconds under the sanitizers) stays inside its time limit; and
// one of three roads for PNG data: the platform as it is (GDI+ and the zlib library present), the
// reader's own path (GDI+ off, no zlib library: the own inflate runs without CRC checks, so
// mutations reach the chunk and row code), or zlib through the cdecl bridge with GDI+ off.
//
// The small cap hides whatever a load holds beside its counted pixels, which grows with the cap:
// FUZZ_PIXEL_CAP_MB names another cap in MiB, and scripts/fuzz also runs every target at the
// profile's own cap with libFuzzer's resident-set limit just above it, where such memory shows.

#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/image_memory.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzzsetup {

enum class PngPath { system, own, zlib };

inline uint64_t pixelMemoryCap()
{
    constexpr uint64_t mebibyte = uint64_t(1) << 20;
    const char* named = std::getenv("FUZZ_PIXEL_CAP_MB");
    const uint64_t megabytes = named ? std::strtoull(named, nullptr, 10) : 0;
    return (megabytes ? megabytes : 16) * mebibyte;
}

inline void configureOnce(PngPath png = PngPath::system)
{
    static const bool configured = [png] {
        winstub::Environment& environment = winstub::Environment::current();
        if (png != PngPath::system)
            environment.gdiplusPresent = false;
        if (png == PngPath::own) {
            environment.hideModule("zlib1.dll");
            environment.hideModule("zlib.dll");
        }
        environment.pixelMemoryCap = pixelMemoryCap();
        return true;
    }();
    (void)configured;
}

// The memory scope the central loader holds around its readers and GDI+: the cap bounds what the
// whole load holds at once (a decoder's picture and the host's image together), not each buffer
// alone. Every target that stands for a step of that road holds it around the step.
using LoadScope = winstub::PixelLoad;

// Hands the whole input to a reader whose LoadStream takes (bytes, host, offset, length), the way
// the central loader does.
template <typename Reader>
int loadWhole(const uint8_t* data, size_t size)
{
    if (size > size_t(INT32_MAX))
        return 0;
    c32bppDIB host;
    const LoadScope load;
    Reader reader;
    reader.LoadStream({data, size}, host, 0, int32_t(size));
    return 0;
}

} // namespace fuzzsetup
