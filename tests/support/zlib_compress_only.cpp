// A zlib module that exports "compress" and "crc32" but not "compress2", as some builds of the
// library do; the PNG writer's tests load it under a zlib module name. The CRC is computed here
// because an export named crc32 cannot forward to zlib's own without calling itself.

#include <zlib.h>

#include <array>
#include <cstdint>

#define ZLIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::array<uint32_t, 256> crcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

} // namespace

ZLIB_EXPORT unsigned long crc32(unsigned long crc, const unsigned char* buffer, unsigned int length)
{
    static const std::array<uint32_t, 256> table = crcTable();
    uint32_t c = uint32_t(crc) ^ 0xFFFFFFFFu;
    for (unsigned int k = 0; k < length; ++k)
        c = table[(c ^ buffer[k]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

ZLIB_EXPORT int compress(unsigned char* destination, unsigned long* destinationLength, const unsigned char* source,
                         unsigned long sourceLength)
{
    return compress2(destination, destinationLength, source, sourceLength, Z_DEFAULT_COMPRESSION);
}
