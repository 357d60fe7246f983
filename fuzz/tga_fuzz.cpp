// The TGA reader on arbitrary bytes, pixel memory capped at 64 MiB.

#include "imaging/c32bppDIB.h"
#include "imaging/readers/cTGAparser.h"
#include "platform/environment.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool configured = [] {
        winstub::Environment::current().pixelMemoryCap = uint64_t(64) << 20;
        return true;
    }();
    (void)configured;
    c32bppDIB host;
    cTGAparser parser;
    parser.LoadStream({data, size}, host, 0, int32_t(size));
    return 0;
}
