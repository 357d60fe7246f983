// The central loader with GDI+ off and the zlib library present: PNG data is CRC-checked and
// decompressed through the cdecl bridge's calls into zlib, with the own inflate behind it.

#include "fuzz/FuzzSetup.h"
#include "fuzz/LoaderInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::zlib);
    c32bppDIB image;
    loaderinput::load(data, size, image);
    return 0;
}
