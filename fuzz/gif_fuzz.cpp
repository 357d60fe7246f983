// The GIF reader on arbitrary bytes: block search, the rebuilt one-frame stream, giflib's decode of
// it in the system picture loader and the palette-index conversion; pixel memory capped as
// fuzz/FuzzSetup.h sets it.

#include "fuzz/FuzzSetup.h"
#include "imaging/readers/cGIFparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce();
    return fuzzsetup::loadWhole<cGIFparser>(data, size);
}
