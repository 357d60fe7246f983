#pragma once
// The own DEFLATE decoder run into a whole buffer and streamed through a sink (as the PNG reader
// runs it, a window at a time): both must give the same outcome and the same bytes.

#include "tools/support/CollectingSink.h"
#include "imaging/readers/cPNGparser.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// out is sized to limit and zero-filled first, as the whole-buffer decode expects.
inline bool inflateBothWays(std::vector<uint8_t>& out, std::span<const uint8_t> in, int32_t limit)
{
    detail::Inflater inflater;
    out.assign(size_t(std::max(limit, 0)), 0);
    const bool whole = inflater.Inflate(out, in, limit);
    CollectingSink sink;
    const bool streamed = inflater.Inflate(in, limit, sink);
    EXPECT_EQ(streamed, whole) << "the streamed decode disagrees with the whole one";
    if (whole && streamed) {
        EXPECT_LE(sink.bytes.size(), out.size());
        std::vector<uint8_t> padded = sink.bytes;
        padded.resize(out.size(), 0);
        EXPECT_TRUE(pixelcompare::sameBytes(out, padded)) << "the streamed bytes differ from the whole decode";
    }
    return whole;
}
