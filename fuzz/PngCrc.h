#pragma once
// Makes every chunk CRC of a PNG right, so that mutated PNG data passes the reader's CRC checks
// where a zlib library is present and reaches the chunk code and the decompression.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pngcrc {

constexpr size_t signatureBytes = 8;
constexpr size_t lengthBytes = 4;
constexpr size_t typeBytes = 4;
constexpr size_t crcBytes = 4;

inline uint32_t bigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Walks the chunks of the PNG that starts at `start`, as far as they lie whole inside the bytes,
// and writes each one's CRC.
inline void repair(std::vector<uint8_t>& bytes, size_t start = 0)
{
    size_t at = start + signatureBytes;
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

} // namespace pngcrc
