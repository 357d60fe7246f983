#pragma once
// The 512-bit lanes the own turn and the bilinear resampler share (VectorKernels_turn.cpp and
// VectorKernels_resample.cpp): eight pixels of the bilinear formula side by side, each lane the
// same double operations in the same order as the plain sum (the drawing units are built without
// contracting them into fused multiply-adds), so the bytes are the same. Internal to the drawing
// units of the image library.

#if defined(__x86_64__)
#include <immintrin.h>

#define EIGHT_WIDE __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))

namespace eightwide {

// One channel of eight gathered pairs of pixels, the left or the right pixel of each pair, each
// byte widened to a double in its lane.
template <int Channel, bool Right>
EIGHT_WIDE inline __m512d channelAsDoubles(__m512i pairs)
{
    constexpr char c = char(Channel + (Right ? 4 : 0));
    const __m512i pick = _mm512_set_epi8(-1, -1, -1, -1, -1, -1, -1, char(8 + c), -1, -1, -1, -1, -1, -1, -1, c,
                                         -1, -1, -1, -1, -1, -1, -1, char(8 + c), -1, -1, -1, -1, -1, -1, -1, c,
                                         -1, -1, -1, -1, -1, -1, -1, char(8 + c), -1, -1, -1, -1, -1, -1, -1, c,
                                         -1, -1, -1, -1, -1, -1, -1, char(8 + c), -1, -1, -1, -1, -1, -1, -1, c);
    return _mm512_maskz_cvtepi64_pd(0xFF, _mm512_shuffle_epi8(pairs, pick));
}

// The weights of eight pixels: of the left and right pixel of a pair, and of the upper and lower
// row. A partner that stands alone weighs 0, which adds exactly nothing to the sum.
struct Weights {
    __m512d weight0, weight1, upperWeight, lowerWeight;
};

// One channel of eight pixels from their upper and lower pairs, summed in the plain formula's
// order, truncated, at most 255, and moved to its place in the pixel.
template <int Channel>
EIGHT_WIDE inline __m256i channelBytes(__m512i upper, __m512i lower, const Weights& w)
{
    __m512d sum = _mm512_mul_pd(_mm512_mul_pd(channelAsDoubles<Channel, false>(upper), w.weight0), w.upperWeight);
    sum = _mm512_add_pd(sum,
                        _mm512_mul_pd(_mm512_mul_pd(channelAsDoubles<Channel, true>(upper), w.weight1), w.upperWeight));
    sum = _mm512_add_pd(sum,
                        _mm512_mul_pd(_mm512_mul_pd(channelAsDoubles<Channel, false>(lower), w.weight0), w.lowerWeight));
    sum = _mm512_add_pd(sum,
                        _mm512_mul_pd(_mm512_mul_pd(channelAsDoubles<Channel, true>(lower), w.weight1), w.lowerWeight));
    // As the plain sum's byte: at most 255, and only its low eight bits kept.
    const __m256i whole = _mm256_min_epi32(_mm512_maskz_cvttpd_epi32(0xFF, sum), _mm256_set1_epi32(255));
    return Channel == 3 ? _mm256_slli_epi32(whole, 24)
                        : _mm256_slli_epi32(_mm256_and_si256(whole, _mm256_set1_epi32(0xFF)), 8 * Channel);
}

// Eight whole pixels, B, G, R, A, from their upper and lower pairs.
EIGHT_WIDE inline __m256i pixels(__m512i upper, __m512i lower, const Weights& w)
{
    __m256i made = channelBytes<0>(upper, lower, w);
    made = _mm256_or_si256(made, channelBytes<1>(upper, lower, w));
    made = _mm256_or_si256(made, channelBytes<2>(upper, lower, w));
    return _mm256_or_si256(made, channelBytes<3>(upper, lower, w));
}

} // namespace eightwide

#endif
