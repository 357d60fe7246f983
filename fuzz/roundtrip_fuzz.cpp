// Whatever the central loader takes from arbitrary bytes is saved with every writer and loaded
// again, and must come back as the formats' rules say (fuzz/RoundTrip.h). The input is the
// loader's (fuzz/LoaderInput.h); the choice byte's bits 2, 3 and 0 also choose the TGA options.
// GDI+ is off and zlib present, so that the library's own PNG writer and reader run.

#include "fuzz/FuzzSetup.h"
#include "fuzz/LoaderInput.h"
#include "fuzz/RoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::zlib);
    c32bppDIB image;
    if (!loaderinput::load(data, size, image))
        return 0;
    const uint8_t options = uint8_t(((data[0] >> 2) & 3) | ((data[0] & 1) << 2));
    roundtrip::check(image, options);
    return 0;
}
