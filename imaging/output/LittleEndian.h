#pragma once
// Little-endian fields of the file headers the writers build (BMP, TGA).

#include <cstdint>

struct LittleEndian {
    static void put16(uint8_t* at, uint32_t value)
    {
        at[0] = uint8_t(value);
        at[1] = uint8_t(value >> 8);
    }
    static void put32(uint8_t* at, uint32_t value)
    {
        put16(at, value);
        put16(at + 2, value >> 16);
    }
};
