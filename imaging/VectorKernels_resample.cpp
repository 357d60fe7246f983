// The resampler's bilinear row in 256- and 512-bit lanes.

#include "imaging/EightWideLanes.h"
#include "imaging/VectorKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vectorkernels {

namespace {

#if defined(__x86_64__)
// Each column's pixel with its right-hand neighbour, eight bytes a lane; a column that stands
// alone weighs its neighbour 0, so any bytes in memory do there.
EIGHT_WIDE inline __m512i pairsAt(const uint8_t* row, __m256i first)
{
    return _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, first, reinterpret_cast<const long long*>(row),
                                       4);
}

EIGHT_WIDE inline __m256i eightResampledPixels(const BilinearColumnLanes& lanes, const BilinearRows& rows,
                                               int32_t x)
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.first.data() + x));
    const __m512i upper = pairsAt(rows.upper, first);
    const __m512i lower = pairsAt(rows.lower, first);
    const eightwide::Weights weights{_mm512_loadu_pd(lanes.weight0.data() + x),
                                     _mm512_loadu_pd(lanes.weight1.data() + x), _mm512_set1_pd(rows.upperWeight),
                                     _mm512_set1_pd(rows.lowerWeight)};
    return eightwide::pixels(upper, lower, weights);
}

// A row eight output pixels at a time, the neighbours gathered by the column tables.
EIGHT_WIDE int32_t resampleRowEightWide(const BilinearColumnLanes& lanes, const BilinearRows& rows, uint8_t* to,
                                        int32_t outWidth)
{
    int32_t x = 0;
    for (; x + 8 <= outWidth; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + size_t(x) * 4), eightResampledPixels(lanes, rows, x));
    return x;
}

#define FOUR_WIDE __attribute__((target("avx2")))

// One output pixel, its four channels side by side in the lanes: the pair of each row read as
// eight bytes and widened, then the plain sum's products and additions in its order, truncated.
// Every channel of a pixel shares its weights, so nothing is shuffled between lanes.
FOUR_WIDE inline __m128i resampledPixel(const BilinearColumnLanes& lanes, const BilinearRows& rows, __m256d upperWeight,
                                        __m256d lowerWeight, int32_t x)
{
    const size_t at = size_t(lanes.first[size_t(x)]) * 4;
    const __m256i upper = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.upper + at)));
    const __m256i lower = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.lower + at)));
    const __m256d w0 = _mm256_broadcast_sd(lanes.weight0.data() + x);
    const __m256d w1 = _mm256_broadcast_sd(lanes.weight1.data() + x);
    const __m256d upper0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(upper));
    const __m256d upper1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(upper, 1));
    const __m256d lower0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(lower));
    const __m256d lower1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(lower, 1));
    __m256d sum = _mm256_mul_pd(_mm256_mul_pd(upper0, w0), upperWeight);
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(upper1, w1), upperWeight));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(lower0, w0), lowerWeight));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(lower1, w1), lowerWeight));
    return _mm256_cvttpd_epi32(sum);
}

FOUR_WIDE int32_t resampleRowFourWide(const BilinearColumnLanes& lanes, const BilinearRows& rows, uint8_t* to,
                                      int32_t outWidth)
{
    const __m256d upperWeight = _mm256_set1_pd(rows.upperWeight);
    const __m256d lowerWeight = _mm256_set1_pd(rows.lowerWeight);
    int32_t x = 0;
    for (; x + 4 <= outWidth; x += 4) {
        // The sums are never negative; the unsigned packs keep them at most 255, as the plain
        // form's bytes are.
        const __m128i first = _mm_packus_epi32(resampledPixel(lanes, rows, upperWeight, lowerWeight, x),
                                               resampledPixel(lanes, rows, upperWeight, lowerWeight, x + 1));
        const __m128i second = _mm_packus_epi32(resampledPixel(lanes, rows, upperWeight, lowerWeight, x + 2),
                                                resampledPixel(lanes, rows, upperWeight, lowerWeight, x + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size_t(x) * 4), _mm_packus_epi16(first, second));
    }
    return x;
}
#endif

} // namespace

int32_t resampleRow256(const BilinearColumnLanes& lanes, const BilinearRows& rows, uint8_t* to, int32_t outWidth)
{
#if defined(__x86_64__)
    return resampleRowFourWide(lanes, rows, to, outWidth);
#else
    (void)lanes, (void)rows, (void)to, (void)outWidth;
    return 0;
#endif
}

int32_t resampleRow512(const BilinearColumnLanes& lanes, const BilinearRows& rows, uint8_t* to, int32_t outWidth)
{
#if defined(__x86_64__)
    return resampleRowEightWide(lanes, rows, to, outWidth);
#else
    (void)lanes, (void)rows, (void)to, (void)outWidth;
    return 0;
#endif
}

} // namespace vectorkernels
