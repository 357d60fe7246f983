// The PNG reader with the zlib library present and GDI+ off: every chunk's CRC is made right before
// the reader sees the bytes, so that mutations pass the CRC checks made through the cdecl bridge
// and reach zlib's uncompress (and the own inflate behind it when zlib refuses the data).

#include "fuzz/FuzzSetup.h"
#include "fuzz/PngCrc.h"
#include "imaging/readers/cPNGparser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::zlib);
    std::vector<uint8_t> bytes(data, data + size);
    pngcrc::repair(bytes);
    return fuzzsetup::loadWhole<cPNGparser>(bytes.data(), bytes.size());
}
