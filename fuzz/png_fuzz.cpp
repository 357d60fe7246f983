// The PNG reader's own path on arbitrary bytes: GDI+ off, no zlib library (own inflate, no CRC
// checks, so mutations reach the chunk and row code), pixel memory capped at 64 MiB.

#include "imaging/c32bppDIB.h"
#include "imaging/readers/cPNGparser.h"
#include "platform/environment.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool configured = [] {
        winstub::Environment& environment = winstub::Environment::current();
        environment.gdiplusPresent = false;
        environment.hideModule("zlib1.dll");
        environment.hideModule("zlib.dll");
        environment.pixelMemoryCap = uint64_t(64) << 20;
        return true;
    }();
    (void)configured;
    c32bppDIB host;
    cPNGparser parser;
    parser.LoadStream({data, size}, host, 0, int32_t(size));
    return 0;
}
