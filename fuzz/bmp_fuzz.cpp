// The BMP reader on arbitrary bytes: its own 32-bpp path and, for everything else, the system
// picture loader behind it (BMP of every kind, JPEG, GIF, icons) with the conversion into the
// host; pixel memory capped at 64 MiB.

#include "imaging/c32bppDIB.h"
#include "imaging/readers/cBMPparser.h"
#include "platform/environment.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool configured = [] {
        winstub::Environment::current().pixelMemoryCap = uint64_t(64) << 20;
        return true;
    }();
    (void)configured;
    if (size > size_t(INT32_MAX))
        return 0;
    c32bppDIB host;
    cBMPparser parser;
    parser.LoadStream({data, size}, host, 0, int32_t(size));
    return 0;
}
