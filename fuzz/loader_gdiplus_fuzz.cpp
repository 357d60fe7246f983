// The central loader with GDI+ present and the image's GDI+ use on, as the cropping tool loads:
// PNG goes to GDI+ first, and whatever every reader declines goes to GDI+'s decoders before TGA.

#include "fuzz/FuzzSetup.h"
#include "fuzz/LoaderInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::system);
    c32bppDIB image;
    image.isGDIplusEnabled(true);
    loaderinput::load(data, size, image);
    return 0;
}
