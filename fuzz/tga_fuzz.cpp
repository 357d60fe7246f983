// The TGA reader on arbitrary bytes, pixel memory capped as fuzz/FuzzSetup.h sets it.

#include "fuzz/FuzzSetup.h"
#include "imaging/readers/cTGAparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce();
    return fuzzsetup::loadWhole<cTGAparser>(data, size);
}
