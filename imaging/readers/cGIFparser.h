#pragma once
// GIF reader: the first frame of a GIF87a/89a stream, with its transparent index.

#include <cstdint>
#include <span>

class c32bppDIB;

class cGIFparser {
public:
    bool LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset, int32_t streamLength);
};
