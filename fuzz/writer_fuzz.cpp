// The writers on images made straight from the input: the first byte is the width less one, the
// second chooses the alpha flag (bit 0), the TGA options (bits 1 to 3, as fuzz/RoundTrip.h reads
// them) and whether the pixels are taken as they come (bit 4) instead of being made valid
// premultiplied pixels; the rest are the pixels, bottom row first. Valid images must survive the
// round trip through every writer; raw ones only have to be written without a fault.

#include "fuzz/FuzzSetup.h"
#include "fuzz/RoundTrip.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t headerBytes = 2;

// Without alpha the fourth byte means nothing (GDI drawing leaves it 0), so only an image with
// alpha needs its colours at most their alpha.
void makeValid(uint8_t* bits, size_t count, bool alpha)
{
    if (!alpha)
        return;
    for (size_t i = 0; i < count; i += 4)
        for (size_t c = 0; c < 3; ++c)
            bits[i + c] = std::min(bits[i + c], bits[i + 3]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::zlib);
    if (size < headerBytes + 4)
        return 0;
    const int32_t width = int32_t(data[0]) + 1;
    const bool alpha = data[1] & 1;
    const uint8_t options = uint8_t((data[1] >> 1) & 7);
    const bool raw = data[1] & 0x10;
    const size_t rowBytes = size_t(width) * 4;
    const auto height = int32_t(std::min<size_t>((size - headerBytes) / rowBytes, size_t(roundtrip::maximumPixels)));
    if (height < 1)
        return 0;
    c32bppDIB image;
    if (!image.InitializeDIB(width, height))
        return 0;
    const size_t count = rowBytes * size_t(height);
    std::memcpy(image.BitsPointer(), data + headerBytes, count);
    image.Alpha(alpha);
    if (raw) {
        Bytes out;
        image.SaveToStream(out);
        image.SaveToStream_PNG(out);
        image.SaveToStream_TGA(out, options & 1, options & 2, options & 4);
        return 0;
    }
    makeValid(image.BitsPointer(), count, alpha);
    roundtrip::check(image, options);
    return 0;
}
