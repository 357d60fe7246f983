#pragma once
// Pictures and byte streams compared so that a failure says where they part: the first pixel that
// differs by its place in the picture (x, and y counted from the top row) with both values and how
// many pixels differ, or the first differing byte's offset, where a comparison of buffers would
// only say that they are not equal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>

namespace pixelcompare {

// How the rows of 4-byte pixels lie in memory: the host's bottom row first, or the top row first
// as libpng and Qt give them.
enum class Rows { bottomUp, topDown };

// Equal when every channel of actual lies within tolerance of expected.
inline ::testing::AssertionResult samePixels(std::span<const uint8_t> expected, std::span<const uint8_t> actual,
                                             int width, Rows rows = Rows::bottomUp, int tolerance = 0)
{
    const size_t rowBytes = size_t(std::max(width, 0)) * 4;
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "pictures of different sizes: expected " << expected.size()
                                             << " bytes, got " << actual.size();
    if (expected.empty())
        return ::testing::AssertionSuccess();
    if (rowBytes == 0 || expected.size() % rowBytes != 0)
        return ::testing::AssertionFailure() << expected.size() << " bytes are no whole rows of " << width << " pixels";
    const size_t height = expected.size() / rowBytes;
    const auto close = [tolerance](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    size_t differing = 0;
    std::ostringstream first;
    for (size_t at = 0; at < expected.size(); at += 4) {
        const std::span<const uint8_t> want = expected.subspan(at, 4);
        const std::span<const uint8_t> got = actual.subspan(at, 4);
        if (std::equal(want.begin(), want.end(), got.begin(), close))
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
    first << " (" << differing << " of " << expected.size() / 4 << " pixels differ";
    if (tolerance > 0)
        first << " by more than " << tolerance;
    first << ")";
    return ::testing::AssertionFailure() << first.str();
}

inline ::testing::AssertionResult sameBytes(std::span<const uint8_t> expected, std::span<const uint8_t> actual)
{
    const auto parting = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (parting.first == expected.end() && parting.second == actual.end())
        return ::testing::AssertionSuccess();
    const size_t at = size_t(parting.first - expected.begin());
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "first difference at byte " << at << " of " << expected.size() << " expected, " << actual.size()
            << " got: expected ";
    if (parting.first == expected.end())
        failure << "the end";
    else
        failure << int(*parting.first);
    failure << ", got ";
    if (parting.second == actual.end())
        failure << "the end";
    else
        failure << int(*parting.second);
    return failure;
}

} // namespace pixelcompare
