#pragma once
// GIF reader: the first frame of a GIF87a/89a stream, with its transparent index.

#include "imaging/readers/CheckedBytes.h"

#include <cstdint>
#include <span>
#include <vector>

class c32bppDIB;

class cGIFparser {
public:
    bool LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset, int32_t streamLength);

private:
    bool ParseFirstFrame(c32bppDIB& host);
    void SkipSubBlocks(int64_t& position);
    bool ConvertFrameTo32bpp(int32_t transparentIndex, int64_t tablePosition, c32bppDIB& host);

    // Both live for one call: the caller's GIF bytes, and the first frame rebuilt as a GIF of
    // its own for the system picture loader.
    CheckedBytes m_Stream;
    std::vector<uint8_t> m_WorkBuffer;
};
