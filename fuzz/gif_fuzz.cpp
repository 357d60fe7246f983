// The GIF reader on arbitrary bytes: block search, the rebuilt one-frame stream, giflib's decode
// of it in the system picture loader and the palette-index conversion; pixel memory capped at
// 64 MiB.

#include "imaging/c32bppDIB.h"
#include "imaging/readers/cGIFparser.h"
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
    cGIFparser parser;
    parser.LoadStream({data, size}, host, 0, int32_t(size));
    return 0;
}
