// The BMP reader on arbitrary bytes: its own 32-bpp path and, for everything else, the system
// picture loader behind it (BMP of every kind, JPEG, GIF, icons) with the conversion into the host;
// pixel memory capped as fuzz/FuzzSetup.h sets it.

#include "fuzz/FuzzSetup.h"
#include "imaging/readers/cBMPparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce();
    return fuzzsetup::loadWhole<cBMPparser>(data, size);
}
