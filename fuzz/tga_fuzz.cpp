// The TGA reader on arbitrary bytes, pixel memory capped at 64 MiB.

#include "fuzz/FuzzSetup.h"
#include "imaging/readers/cTGAparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce();
    return fuzzsetup::loadWhole<cTGAparser>(data, size);
}
