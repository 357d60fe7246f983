// The GDI+ stand-in's decoders (BMP, GIF, JPEG, PNG, TIFF, ICO, detected from the bytes) on
// arbitrary bytes, through the bridge the image library loads with: load from a stream, draw into a
// 32-bpp image, classify its alpha, all inside the load the central loader holds around GDI+.
// Pixel memory is capped as fuzz/FuzzSetup.h sets it.

#include "fuzz/FuzzSetup.h"
#include "imaging/cGDIPlus.h"

#include <vector>

// The bridge's loading member is reserved to the image classes and to this access class.
class cGDIPlusTestAccess {
public:
    static bool load(const std::vector<uint8_t>& bytes, c32bppDIB& target)
    {
        cGDIPlus bridge;
        return bridge.LoadImageGDIplus("", bytes, target, 0);
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::system);
    c32bppDIB target;
    const fuzzsetup::LoadScope load;
    cGDIPlusTestAccess::load(std::vector<uint8_t>(data, data + size), target);
    return 0;
}
