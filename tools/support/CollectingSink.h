#pragma once
// An inflate sink that keeps every byte it is handed, for comparing a streamed decode with a
// whole-buffer one (the reader tests and the inflater's fuzz target).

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
