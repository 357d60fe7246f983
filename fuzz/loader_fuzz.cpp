// The central loader on arbitrary bytes through LoadPicture_Stream: the whole reader chain (PNG,
// GIF, ICO/CUR, BMP with the system picture loader behind it, TGA), the range rules and the kept
// bytes. GDI+ is off (its decoders are the platform's, and with it on the PNG and TGA readers'
// own code would rarely run), no zlib library is found (own inflate, no CRC checks, so mutations
// reach the chunk and row code), and pixel memory is capped at 64 MiB. The first byte chooses the
// range, the wanted icon size and whether the bytes are kept and reloaded.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool configured = [] {
        winstub::Environment& environment = winstub::Environment::current();
        environment.gdiplusPresent = false;
        environment.hideModule("zlib1.dll");
        environment.hideModule("zlib.dll");
        environment.pixelMemoryCap = uint64_t(64) << 20;
        return true;
    }();
    (void)configured;
    if (size < 1 || size > size_t(INT32_MAX))
        return 0;
    static constexpr int32_t wantedSizes[] = {0, 16, 32, 256};
    const uint8_t choice = data[0];
    const int32_t count = int32_t(size - 1);
    // A picture at the start of the array, or inside it with a few bytes on either side.
    const int32_t start = (choice & 0x10) ? 3 : 0;
    const int32_t length = (choice & 0x20) ? count - 2 * start : 0;
    const bool keep = (choice & 0x40) != 0;
    const int32_t side = wantedSizes[choice & 3];

    ByteArray bytes(std::vector<uint8_t>(data + 1, data + size));
    c32bppDIB image;
    if (image.LoadPicture_Stream(bytes, side, side, start, length, keep, (choice & 0x80) ? 8 : 32) && keep)
        image.LoadPicture_FromOrignalFormat(32, 32, 32);
    return 0;
}
