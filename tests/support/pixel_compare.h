#pragma once
// Pictures compared pixel by pixel. A failure names the first pixel that differs by its place in
// the picture (x, and y counted from the top row) with both values, and how many pixels differ,
// where a comparison of byte buffers would only say that they are not equal.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

namespace pixelcompare {

// How the rows of 4-byte pixels lie in memory: the host's bottom row first, or the top row first
// as libpng and Qt give them.
enum class Rows { bottomUp, topDown };

inline ::testing::AssertionResult samePixels(std::span<const uint8_t> expected, std::span<const uint8_t> actual,
                                             int width, Rows rows = Rows::bottomUp)
{
    const size_t rowBytes = size_t(width > 0 ? width : 0) * 4;
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "pictures of different sizes: expected " << expected.size()
                                             << " bytes, got " << actual.size();
    if (rowBytes == 0 || expected.size() % rowBytes != 0)
        return ::testing::AssertionFailure() << expected.size() << " bytes are no whole rows of " << width << " pixels";
    const size_t height = expected.size() / rowBytes;
    size_t differing = 0;
    std::ostringstream first;
    for (size_t at = 0; at < expected.size(); at += 4) {
        const std::span<const uint8_t> want = expected.subspan(at, 4);
        const std::span<const uint8_t> got = actual.subspan(at, 4);
        if (std::equal(want.begin(), want.end(), got.begin()))
            continue;
        if (differing++ == 0) {
            const size_t memoryRow = at / rowBytes;
            const size_t y = rows == Rows::bottomUp ? height - 1 - memoryRow : memoryRow;
            first << "first difference at x " << (at % rowBytes) / 4 << ", y " << y << ": expected";
            for (uint8_t b : want)
                first << ' ' << int(b);
            first << ", got";
            for (uint8_t b : got)
                first << ' ' << int(b);
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << first.str() << " (" << differing << " of " << expected.size() / 4
                                         << " pixels differ)";
}

} // namespace pixelcompare
