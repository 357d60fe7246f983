// Whatever the central loader takes from arbitrary bytes is saved with every writer and loaded
// again, and must come back as the formats' rules say (fuzz/RoundTrip.h). The input is the loader's
// (fuzz/LoaderInput.h); the choice byte's bits 2, 3 and 0 also choose the TGA options. GDI+ is off
// and zlib present, so that the library's own PNG writer and reader run; the CRCs of a PNG at the
// start of the picture are made right, so that mutated PNGs load.

#include "fuzz/FuzzSetup.h"
#include "fuzz/LoaderInput.h"
#include "fuzz/PngCrc.h"
#include "fuzz/RoundTrip.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::zlib);
    if (size < 1)
        return 0;
    std::vector<uint8_t> input(data, data + size);
    const loaderinput::Choice choice = loaderinput::choiceOf(input[0]);
    pngcrc::repair(input, 1 + size_t(choice.ranged ? loaderinput::rangeMargin : 0));
    c32bppDIB image;
    if (!loaderinput::load(input.data(), input.size(), image))
        return 0;
    const uint8_t options = uint8_t(((data[0] >> 2) & 3) | ((data[0] & 1) << 2));
    roundtrip::check(image, options);
    return 0;
}
