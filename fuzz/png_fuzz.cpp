// The PNG reader's own path on arbitrary bytes: GDI+ off, no zlib library (own inflate, no CRC
// checks, so mutations reach the chunk and row code), pixel memory capped as fuzz/FuzzSetup.h sets
// it.

#include "fuzz/FuzzSetup.h"
#include "imaging/readers/cPNGparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::own);
    return fuzzsetup::loadWhole<cPNGparser>(data, size);
}
