// The central loader on arbitrary bytes through LoadPicture_Stream: the whole reader chain (PNG,
// GIF, ICO/CUR, BMP with the system picture loader behind it, TGA), the range rules and the kept
// bytes. GDI+ is off (its decoders are the platform's, and with it on the PNG and TGA readers' own
// code would rarely run), no zlib library is found (own inflate, no CRC checks, so mutations reach
// the chunk and row code), and pixel memory is capped as fuzz/FuzzSetup.h sets it.

#include "fuzz/FuzzSetup.h"
#include "fuzz/LoaderInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::own);
    c32bppDIB image;
    loaderinput::load(data, size, image);
    return 0;
}
