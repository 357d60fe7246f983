#pragma once
// A sink for the own DEFLATE decoder's streamed output that keeps every byte it is handed; the
// tests and the decoder's fuzz target compare it with a whole-buffer decode.

#include "imaging/readers/cPNGparser.h"

#include <cstdint>
#include <vector>

class CollectingSink final : public detail::InflateSink {
public:
    bool take(const uint8_t* data, int64_t count) override
    {
        bytes.insert(bytes.end(), data, data + count);
        return true;
    }
    std::vector<uint8_t> bytes;
};
