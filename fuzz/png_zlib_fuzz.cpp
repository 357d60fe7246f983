// The PNG reader with the zlib library present and GDI+ off: every chunk's CRC is made right
// before the reader sees the bytes, so that mutations pass the CRC checks made through the cdecl
// bridge and reach zlib's uncompress (and the own inflate behind it when zlib refuses the data).

#include "fuzz/FuzzSetup.h"
#include "imaging/readers/cPNGparser.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t signatureBytes = 8;
constexpr size_t lengthBytes = 4;
constexpr size_t typeBytes = 4;
constexpr size_t crcBytes = 4;

uint32_t bigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Walks the chunks as far as they lie whole inside the bytes and writes each one's CRC.
void repairCrcs(std::vector<uint8_t>& bytes)
{
    size_t at = signatureBytes;
    while (at + lengthBytes + typeBytes + crcBytes <= bytes.size()) {
        const uint64_t length = bigEndian(bytes.data() + at);
        const uint64_t crcAt = at + lengthBytes + typeBytes + length;
        if (crcAt + crcBytes > bytes.size())
            return;
        const uint8_t* typed = bytes.data() + at + lengthBytes;
        const auto crc = uint32_t(crc32(0, typed, uInt(typeBytes + length)));
        for (size_t i = 0; i < crcBytes; ++i)
            bytes[size_t(crcAt) + i] = uint8_t(crc >> (24 - 8 * i));
        at = size_t(crcAt) + crcBytes;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::zlib);
    std::vector<uint8_t> bytes(data, data + size);
    repairCrcs(bytes);
    return fuzzsetup::loadWhole<cPNGparser>(bytes.data(), bytes.size());
}
