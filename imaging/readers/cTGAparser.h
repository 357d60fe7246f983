#pragma once
// TGA reader (and, in imaging/output, writer): true-colour, colour-mapped and grey images, raw or
// run-length encoded.

#include <cstdint>
#include <span>

class c32bppDIB;

class cTGAparser {
public:
    bool LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset, int32_t streamLength);
};
