#pragma once
// Little-endian numbers appended to (or set in) a byte vector, as the BMP, ICO and TGA fixtures
// write their headers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace littleendian {

inline void putWord(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void putDword(std::vector<uint8_t>& out, uint32_t value)
{
    putWord(out, value & 0xFFFF);
    putWord(out, value >> 16);
}

inline void setDword(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (8 * i));
}

} // namespace littleendian
