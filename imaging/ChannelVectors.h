#pragma once
// The plain forms' bilinear pixel, shared by the resampler and the own turn: the four channels of
// a pixel side by side in the compiler's own vectors, which name no instruction set. The x86-64
// baseline runs them in SSE2 registers (byte unpacks, conversions, two doubles a register), where
// the same sum written channel by channel stays scalar. Each lane is the plain sum's double
// operations in its order (the drawing units are built without contracting them into fused
// multiply-adds), so the bytes are those of the wide kernels. Internal to the drawing units.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace channelvectors {

using SixteenBytes = uint8_t __attribute__((vector_size(16)));
using EightWords = uint16_t __attribute__((vector_size(16)));
using FourInts = int32_t __attribute__((vector_size(16)));
using TwoLongs = uint64_t __attribute__((vector_size(16)));
using TwoDoubles = double __attribute__((vector_size(16)));

// A pixel and its partner, each with its blue and green, and its red and alpha, as doubles.
struct ChannelPair {
    TwoDoubles pixelLow, pixelHigh, partnerLow, partnerHigh;
};

// The low two of four ints as doubles: one baseline instruction.
inline TwoDoubles lowDoubles(FourInts ints)
{
    return TwoDoubles{double(ints[0]), double(ints[1])};
}

// The pixel at byte offset `first` of a row and its partner at `partner` (the pixel itself where
// it stands alone), widened.
inline void channelPairOf(const uint8_t* row, size_t first, size_t partner, ChannelPair& pair)
{
    uint32_t pixel, next;
    std::memcpy(&pixel, row + first, 4);
    std::memcpy(&next, row + partner, 4);
    const SixteenBytes bytes = SixteenBytes(TwoLongs{uint64_t(pixel) | uint64_t(next) << 32, 0});
    const SixteenBytes zero = {};
    const EightWords words =
        EightWords(__builtin_shufflevector(bytes, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    const EightWords zeroWords = {};
    const FourInts pixelInts = FourInts(__builtin_shufflevector(words, zeroWords, 0, 8, 1, 9, 2, 10, 3, 11));
    const FourInts partnerInts = FourInts(__builtin_shufflevector(words, zeroWords, 4, 12, 5, 13, 6, 14, 7, 15));
    const FourInts noInts = {};
    pair.pixelLow = lowDoubles(pixelInts);
    pair.pixelHigh = lowDoubles(__builtin_shufflevector(pixelInts, noInts, 2, 3, 4, 5));
    pair.partnerLow = lowDoubles(partnerInts);
    pair.partnerHigh = lowDoubles(__builtin_shufflevector(partnerInts, noInts, 2, 3, 4, 5));
}

// The bilinear pixel of a pair in the upper row and the same pair in the lower row: each byte the
// floor (truncation, the sums are never negative) of upper x w0 x wu + partner x w1 x wu + lower x
// w0 x wl + its partner x w1 x wl, at most 255. A partner that stands alone weighs 0.
inline uint32_t bilinearPixel(const uint8_t* upperRow, const uint8_t* lowerRow, size_t first, size_t partner,
                              double weight0, double weight1, double upperWeight, double lowerWeight)
{
    const TwoDoubles w0 = {weight0, weight0}, w1 = {weight1, weight1};
    const TwoDoubles wu = {upperWeight, upperWeight}, wl = {lowerWeight, lowerWeight};
    ChannelPair upper, lower;
    channelPairOf(upperRow, first, partner, upper);
    channelPairOf(lowerRow, first, partner, lower);
    const TwoDoubles low = upper.pixelLow * w0 * wu + upper.partnerLow * w1 * wu + lower.pixelLow * w0 * wl
                         + lower.partnerLow * w1 * wl;
    const TwoDoubles high = upper.pixelHigh * w0 * wu + upper.partnerHigh * w1 * wu + lower.pixelHigh * w0 * wl
                          + lower.partnerHigh * w1 * wl;
    const FourInts most = {255, 255, 255, 255}, noInts = {};
    FourInts whole = {int32_t(low[0]), int32_t(low[1]), int32_t(high[0]), int32_t(high[1])};
    whole = whole > most ? most : whole;
    // The four bytes into the lowest lane: each lane's neighbour shifted in beside it, twice.
    whole |= __builtin_shufflevector(whole, noInts, 1, 2, 3, 4) << 8;
    whole |= __builtin_shufflevector(whole, noInts, 2, 3, 4, 5) << 16;
    return uint32_t(whole[0]);
}

} // namespace channelvectors
