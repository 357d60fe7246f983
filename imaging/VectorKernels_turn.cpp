// The own turn's bilinear span in 256- and 512-bit lanes.

#include "imaging/EightWideLanes.h"
#include "imaging/VectorKernels.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vectorkernels {

namespace {

// Narrows [first, end) to the square columns whose centres surely satisfy low <= base + (bx + 0.5 -
// half) x step <= high: a column inside the arithmetic's bounds on each side.
void narrowInward(double base, double step, double low, double high, double half, int64_t& first, int64_t& end)
{
    if (!(low <= high)) {
        end = first;
        return;
    }
    if (step == 0) {
        if (!(base >= low && base <= high))
            end = first;
        return;
    }
    double from = 0, to = 0;
    columnsBetween(base, step, low, high, half, from, to);
    const double lowest = double(first), highest = double(end);
    const int64_t inFirst = int64_t(std::clamp(std::ceil(from) + 1, lowest, highest));
    const int64_t inEnd = int64_t(std::clamp(std::floor(to), lowest, highest));
    first = inFirst;
    end = std::max(inFirst, inEnd);
}

#if defined(__x86_64__)
#define FOUR_WIDE __attribute__((target("avx2")))

FOUR_WIDE inline __m256d absoluteOf(__m256d x)
{
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
}

// Lane masks of 32 bits widened to the 64-bit lanes of doubles.
FOUR_WIDE inline __m256d widened(__m128i mask)
{
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(mask));
}

// A weight, or in the lanes whose partner stands alone the weight it takes then. Inside the
// picture no lane stands alone, and the blend is skipped.
FOUR_WIDE inline __m256d unlessAlone(__m256d weight, __m256d aloneWeight, __m128i alone)
{
    return _mm_testz_si128(alone, alone) ? weight : _mm256_blendv_pd(weight, aloneWeight, widened(alone));
}

// The positions and weights of four neighbouring pixels of a turned row, worked out side by side.
struct FourPositions {
    alignas(32) double weight0[4], weight1[4], upperWeight[4], lowerWeight[4];
    alignas(16) int32_t columns[4], rows[4], lowerRows[4], alone[4];
    int insideLanes = 0;
};

// What every block of a row shares: the row's mapping and the source's edges, four lanes wide.
struct FourWideRow {
    __m256d left, right, top, bottomEdge, half, c2, s1, uBase, tBase, pointFive, zero, one, rowsAboveCorner;
    __m128i bottom, topRow, lastColumn, oneInt;
};

FOUR_WIDE inline FourWideRow fourWideRowOf(const TurnSource& source, const TurnMapping& mapping, double uRow,
                                           double tRow)
{
    FourWideRow row;
    row.left = _mm256_set1_pd(source.left);
    row.right = _mm256_set1_pd(source.right);
    row.top = _mm256_set1_pd(source.top);
    row.bottomEdge = _mm256_set1_pd(source.bottomEdge);
    row.half = _mm256_set1_pd(mapping.half);
    row.c2 = _mm256_set1_pd(mapping.c2);
    row.s1 = _mm256_set1_pd(mapping.s1);
    row.uBase = _mm256_set1_pd(uRow);
    row.tBase = _mm256_set1_pd(tRow);
    row.pointFive = _mm256_set1_pd(0.5);
    row.zero = _mm256_setzero_pd();
    row.one = _mm256_set1_pd(1.0);
    row.rowsAboveCorner = _mm256_set1_pd(source.rowsAboveCorner);
    row.bottom = _mm_set1_epi32(source.bottom);
    row.topRow = _mm_set1_epi32(source.topRow);
    row.lastColumn = _mm_set1_epi32(source.lastColumn);
    row.oneInt = _mm_set1_epi32(1);
    return row;
}

// The positions and weights of square columns bx to bx + 3 as sampleBilinear works them out, every
// operation the same double operation in the same order (this unit is built without contracting
// them into fused multiply-adds).
FOUR_WIDE __attribute__((always_inline)) inline void fourPositionsOf(const FourWideRow& at, int64_t bx,
                                                                     FourPositions& to)
{
    // Square columns lie far below 2^53, so adding the lane to the first column is exact.
    const __m256d columns = _mm256_add_pd(_mm256_set1_pd(double(bx)), _mm256_setr_pd(0, 1, 2, 3));
    const __m256d dx = _mm256_sub_pd(_mm256_add_pd(columns, at.pointFive), at.half);
    const __m256d u = _mm256_add_pd(at.uBase, _mm256_mul_pd(dx, at.c2));
    const __m256d t = _mm256_sub_pd(at.tBase, _mm256_mul_pd(dx, at.s1));
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(u, at.left, _CMP_GE_OQ), _mm256_cmp_pd(u, at.right, _CMP_LT_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(t, at.top, _CMP_GE_OQ), _mm256_cmp_pd(t, at.bottomEdge, _CMP_LT_OQ)));
    to.insideLanes = _mm256_movemask_pd(inside);
    if (to.insideLanes == 0)
        return;
    // Lanes outside the source compute on the left edge of the top row and are not drawn.
    const __m256d corner = _mm256_sub_pd(u, at.pointFive);
    const bool allInside = to.insideLanes == 0xF;
    const __m256d insideCu = _mm256_blendv_pd(corner, at.left, _mm256_cmp_pd(corner, at.left, _CMP_LT_OQ));
    const __m256d insideV = _mm256_sub_pd(at.rowsAboveCorner, t);
    const __m256d cu = allInside ? insideCu : _mm256_blendv_pd(at.left, insideCu, inside);
    const __m256d v = allInside ? insideV : _mm256_blendv_pd(at.rowsAboveCorner, insideV, inside);
    const __m128i ix = _mm256_cvttpd_epi32(cu);
    const __m128i iy = _mm256_cvttpd_epi32(v);
    const __m128i rowAlone = _mm_or_si128(_mm_cmpeq_epi32(iy, at.bottom), _mm_cmpgt_epi32(iy, at.topRow));
    const __m128i columnAlone = _mm_cmpeq_epi32(ix, at.lastColumn);
    const __m128i row = _mm_min_epi32(iy, at.topRow);
    const __m128i lowerRow = _mm_blendv_epi8(_mm_sub_epi32(row, at.oneInt), row, rowAlone);
    const __m256d fx = _mm256_sub_pd(cu, _mm256_cvtepi32_pd(ix));
    const __m256d one = at.one, zero = at.zero;
    const __m256d wy = absoluteOf(_mm256_sub_pd(one, _mm256_sub_pd(v, _mm256_cvtepi32_pd(iy))));
    _mm256_store_pd(to.weight0, unlessAlone(_mm256_sub_pd(one, absoluteOf(_mm256_sub_pd(fx, zero))), one, columnAlone));
    _mm256_store_pd(to.weight1, unlessAlone(_mm256_sub_pd(one, absoluteOf(_mm256_sub_pd(fx, one))), zero, columnAlone));
    _mm256_store_pd(to.upperWeight,
                    unlessAlone(_mm256_sub_pd(one, absoluteOf(_mm256_sub_pd(zero, wy))), one, rowAlone));
    _mm256_store_pd(to.lowerWeight,
                    unlessAlone(_mm256_sub_pd(one, absoluteOf(_mm256_sub_pd(one, wy))), zero, rowAlone));
    _mm_store_si128(reinterpret_cast<__m128i*>(to.columns), ix);
    _mm_store_si128(reinterpret_cast<__m128i*>(to.rows), row);
    _mm_store_si128(reinterpret_cast<__m128i*>(to.lowerRows), lowerRow);
    _mm_store_si128(reinterpret_cast<__m128i*>(to.alone), columnAlone);
}

// A pixel at a byte offset of the source with its right-hand neighbour, eight bytes. Only the
// source's very last pixel has no memory after it; it stands alone there (its neighbour weighs 0),
// so zero bytes do for the neighbour.
FOUR_WIDE inline __m128i pairAt(const TurnSource& source, size_t at, size_t sourceBytes)
{
    if (at + 8 <= sourceBytes)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source.bits + at));
    int32_t pixel;
    std::memcpy(&pixel, source.bits + at, 4);
    return _mm_cvtsi32_si128(pixel);
}

// The positions and weights of square columns bx to bx + 3 whose centres lie well inside the
// source, away from its edge rows and columns: nothing is clamped and nothing stands alone, so the
// formula needs none of its edge cases. The same double operations as sampleBilinear's, less those
// that change nothing here (subtracting 0, the size of a value never negative); 1 - |fx - 1| is
// 1 - (1 - fx) for 0 <= fx < 1, and 1 - fx is weight0, and so for the rows.
FOUR_WIDE __attribute__((always_inline)) inline void fourInteriorPositionsOf(const FourWideRow& at, int64_t bx,
                                                                             FourPositions& to)
{
    const __m256d columns = _mm256_add_pd(_mm256_set1_pd(double(bx)), _mm256_setr_pd(0, 1, 2, 3));
    const __m256d dx = _mm256_sub_pd(_mm256_add_pd(columns, at.pointFive), at.half);
    const __m256d u = _mm256_add_pd(at.uBase, _mm256_mul_pd(dx, at.c2));
    const __m256d t = _mm256_sub_pd(at.tBase, _mm256_mul_pd(dx, at.s1));
    const __m256d cu = _mm256_sub_pd(u, at.pointFive);
    const __m256d v = _mm256_sub_pd(at.rowsAboveCorner, t);
    const __m128i ix = _mm256_cvttpd_epi32(cu);
    const __m128i iy = _mm256_cvttpd_epi32(v);
    const __m256d one = at.one;
    const __m256d weight0 = _mm256_sub_pd(one, _mm256_sub_pd(cu, _mm256_cvtepi32_pd(ix)));
    const __m256d wy = _mm256_sub_pd(one, _mm256_sub_pd(v, _mm256_cvtepi32_pd(iy)));
    const __m256d upperWeight = _mm256_sub_pd(one, wy);
    _mm256_store_pd(to.weight0, weight0);
    _mm256_store_pd(to.weight1, _mm256_sub_pd(one, weight0));
    _mm256_store_pd(to.upperWeight, upperWeight);
    _mm256_store_pd(to.lowerWeight, _mm256_sub_pd(one, upperWeight));
    _mm_store_si128(reinterpret_cast<__m128i*>(to.columns), ix);
    _mm_store_si128(reinterpret_cast<__m128i*>(to.rows), iy);
    _mm_store_si128(reinterpret_cast<__m128i*>(to.lowerRows), _mm_sub_epi32(iy, at.oneInt));
    to.insideLanes = 0xF;
}

// One turned pixel from the positions worked out four at a time (lane `lane`): its four channels
// side by side in the lanes, so that every channel takes the pixel's weights without shuffling,
// each lane sampleBilinear's sum of that channel in its order, truncated.
FOUR_WIDE inline __m128i turnedPixel(const TurnSource& source, const FourPositions& at, int lane, size_t sourceBytes)
{
    const size_t width = size_t(source.width);
    const size_t column = size_t(at.columns[lane]);
    const __m256i upper =
        _mm256_cvtepu8_epi32(pairAt(source, (size_t(at.rows[lane]) * width + column) * 4, sourceBytes));
    const __m256i lower =
        _mm256_cvtepu8_epi32(pairAt(source, (size_t(at.lowerRows[lane]) * width + column) * 4, sourceBytes));
    const __m256d w0 = _mm256_broadcast_sd(at.weight0 + lane), w1 = _mm256_broadcast_sd(at.weight1 + lane);
    const __m256d wu = _mm256_broadcast_sd(at.upperWeight + lane), wl = _mm256_broadcast_sd(at.lowerWeight + lane);
    const __m256d upper0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(upper));
    const __m256d upper1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(upper, 1));
    const __m256d lower0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(lower));
    const __m256d lower1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(lower, 1));
    __m256d sum = _mm256_mul_pd(_mm256_mul_pd(upper0, w0), wu);
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(upper1, w1), wu));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(lower0, w0), wl));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(lower1, w1), wl));
    return _mm256_cvttpd_epi32(sum);
}

// The bilinear formula four pixels at a time: their positions and weights side by side, then each
// pixel with its channels side by side. A partner that stands alone weighs 0, where the pixel's
// own pair is read all the same. The rest of the span, fewer than four pixels, is left to the
// plain form.
FOUR_WIDE int64_t sampleBilinearSpanFourWide(const TurnSource& source, const TurnMapping& mapping, double uRow,
                                             double tRow, int64_t first, int64_t end, uint8_t* out)
{
    const FourWideRow row = fourWideRowOf(source, mapping, uRow, tRow);
    const size_t sourceBytes = size_t(source.width) * size_t(source.rows) * 4;
    const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
    // Centres a pixel inside the edges the formula treats apart: no corner left of the left
    // column, no partner past the last column, and neither the bottom row nor a row above the top.
    int64_t interiorFirst = first, interiorEnd = end;
    narrowInward(uRow, mapping.c2, source.left + 1, source.right - 1, mapping.half, interiorFirst, interiorEnd);
    narrowInward(tRow, -mapping.s1, source.top + 1, source.bottomEdge - 1, mapping.half, interiorFirst, interiorEnd);
    int64_t bx = first;
    for (; bx + 4 <= end; bx += 4, out += 16) {
        FourPositions at;
        if (bx >= interiorFirst && bx + 4 <= interiorEnd)
            fourInteriorPositionsOf(row, bx, at);
        else
            fourPositionsOf(row, bx, at);
        if (at.insideLanes == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_setzero_si128());
            continue;
        }
        // The sums are never negative; the unsigned packs keep them at most 255 as sampleBilinear
        // does. Lanes outside the source computed on its top-left pixel and are not drawn.
        const __m128i firstTwo =
            _mm_packus_epi32(turnedPixel(source, at, 0, sourceBytes), turnedPixel(source, at, 1, sourceBytes));
        const __m128i lastTwo =
            _mm_packus_epi32(turnedPixel(source, at, 2, sourceBytes), turnedPixel(source, at, 3, sourceBytes));
        const __m128i drawn = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(at.insideLanes), laneBits), laneBits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(_mm_packus_epi16(firstTwo, lastTwo), drawn));
    }
    return bx;
}

// What every block of eight pixels of a row shares, eight lanes wide.
struct EightWideRow {
    __m512d left, right, top, bottomEdge, c2, s1, uBase, tBase, pointFive, zero, one, rowsAboveCorner;
    __m256i bottom, topRow, lastColumn, width, oneInt, lastPixel;
    int32_t pixelCount = 0;
};

// The pixel at each index with its right-hand neighbour, eight bytes a lane. A pixel that stands
// alone weighs its neighbour 0, so any bytes do there; only the very last pixel of the source has
// no memory after it, and a block that reaches it takes the neighbours one pixel at a time.
EIGHT_WIDE inline __m512i pairsAt(const uint8_t* bits, __m256i index, __m256i partner, bool lastPixelReached)
{
    if (!lastPixelReached)
        return _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, index,
                                           reinterpret_cast<const long long*>(bits), 4);
    const auto* pixels = reinterpret_cast<const int*>(bits);
    const __m512i left = _mm512_maskz_cvtepu32_epi64(0xFF, _mm256_i32gather_epi32(pixels, index, 4));
    const __m512i right = _mm512_maskz_cvtepu32_epi64(0xFF, _mm256_i32gather_epi32(pixels, partner, 4));
    return _mm512_or_si512(left, _mm512_maskz_slli_epi64(0xFF, right, 32));
}

// The pairs of a block. A turned row walks the source nearly along its rows, so most blocks
// read eight neighbouring pixels of one row and the pixel after them: one load and a permute
// then make the pairs the gather would. Lanes outside care (not drawn, or weighing 0) take any
// pixel.
EIGHT_WIDE inline __m512i pairsOf(const uint8_t* bits, const EightWideRow& at, __m256i index, __m256i partner,
                                  __mmask8 care, bool lastPixelReached)
{
    const int32_t first = _mm256_cvtsi256_si32(index);
    const __m256i run = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __mmask8 inRun = _mm256_cmpeq_epi32_mask(index, run);
    if (__mmask8(care & ~inRun) == 0 && first <= at.pixelCount - 16) {
        const __m512i pixels = _mm512_loadu_si512(bits + size_t(first) * 4);
        return _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_setr_epi32(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8),
                                              pixels);
    }
    return pairsAt(bits, index, partner, lastPixelReached);
}

// Eight square columns from the one whose centre lies dx from the turn point: the positions,
// weights and neighbours as sampleBilinear works them out, every operation the same double
// operation in the same order, the neighbours gathered straight from the source. Lanes outside
// the source compute on the left edge of the top row, which is always there, and come out 0.
EIGHT_WIDE inline __m256i eightTurnedPixels(const TurnSource& source, const EightWideRow& at, __m512d dx)
{
    const __m512d u = _mm512_add_pd(at.uBase, _mm512_mul_pd(dx, at.c2));
    const __m512d t = _mm512_sub_pd(at.tBase, _mm512_mul_pd(dx, at.s1));
    __mmask8 inside = _mm512_cmp_pd_mask(u, at.left, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_pd_mask(inside, u, at.right, _CMP_LT_OQ);
    inside = _mm512_mask_cmp_pd_mask(inside, t, at.top, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_pd_mask(inside, t, at.bottomEdge, _CMP_LT_OQ);
    if (inside == 0)
        return _mm256_setzero_si256();
    const __m512d corner = _mm512_sub_pd(u, at.pointFive);
    const __m512d insideCu = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(corner, at.left, _CMP_LT_OQ), corner, at.left);
    const __m512d cu = _mm512_mask_blend_pd(inside, at.left, insideCu);
    const __m512d v = _mm512_mask_blend_pd(inside, at.rowsAboveCorner, _mm512_sub_pd(at.rowsAboveCorner, t));
    const __m256i ix = _mm512_maskz_cvttpd_epi32(0xFF, cu);
    const __m256i iy = _mm512_maskz_cvttpd_epi32(0xFF, v);
    const __mmask8 rowAlone = _mm256_cmpeq_epi32_mask(iy, at.bottom) | _mm256_cmpgt_epi32_mask(iy, at.topRow);
    const __mmask8 columnAlone = _mm256_cmpeq_epi32_mask(ix, at.lastColumn);
    const __m256i row = _mm256_min_epi32(iy, at.topRow);
    const __m256i lowerRow = _mm256_mask_sub_epi32(row, __mmask8(~rowAlone), row, at.oneInt);
    const __m512d one = at.one, zero = at.zero;
    const __m512d fx = _mm512_sub_pd(cu, _mm512_maskz_cvtepi32_pd(0xFF, ix));
    const __m512d wy = _mm512_abs_pd(_mm512_sub_pd(one, _mm512_sub_pd(v, _mm512_maskz_cvtepi32_pd(0xFF, iy))));
    eightwide::Weights w;
    w.weight0 = _mm512_mask_blend_pd(columnAlone, _mm512_sub_pd(one, _mm512_abs_pd(_mm512_sub_pd(fx, zero))), one);
    w.weight1 = _mm512_mask_blend_pd(columnAlone, _mm512_sub_pd(one, _mm512_abs_pd(_mm512_sub_pd(fx, one))), zero);
    w.upperWeight = _mm512_mask_blend_pd(rowAlone, _mm512_sub_pd(one, _mm512_abs_pd(_mm512_sub_pd(zero, wy))), one);
    w.lowerWeight = _mm512_mask_blend_pd(rowAlone, _mm512_sub_pd(one, _mm512_abs_pd(_mm512_sub_pd(one, wy))), zero);
    const __m256i partner = _mm256_mask_add_epi32(ix, __mmask8(~columnAlone), ix, at.oneInt);
    const __m256i upperIndex = _mm256_add_epi32(_mm256_mullo_epi32(row, at.width), ix);
    const __m256i lowerIndex = _mm256_add_epi32(_mm256_mullo_epi32(lowerRow, at.width), ix);
    // Only the top row holds the last pixel, and the lower row never lies above the upper one.
    const bool lastPixelReached = _mm256_cmpeq_epi32_mask(upperIndex, at.lastPixel) != 0;
    const __m256i step = _mm256_sub_epi32(partner, ix);
    const __m512i upper =
        pairsOf(source.bits, at, upperIndex, _mm256_add_epi32(upperIndex, step), inside, lastPixelReached);
    const __m512i lower = pairsOf(source.bits, at, lowerIndex, _mm256_add_epi32(lowerIndex, step),
                                  __mmask8(inside & ~rowAlone), lastPixelReached);
    return _mm256_maskz_mov_epi32(inside, eightwide::pixels(upper, lower, w));
}

// Eight square columns whose centres lie well inside the source, away from its edge rows and
// columns (dx from the turn point): nothing is clamped and nothing stands alone, so the formula
// needs none of its edge cases. The same double operations as sampleBilinear's, less those that
// change nothing here (subtracting 0, the size of a value never negative).
EIGHT_WIDE inline __m256i eightInteriorPixels(const TurnSource& source, const EightWideRow& at, __m512d dx)
{
    const __m512d u = _mm512_add_pd(at.uBase, _mm512_mul_pd(dx, at.c2));
    const __m512d t = _mm512_sub_pd(at.tBase, _mm512_mul_pd(dx, at.s1));
    const __m512d cu = _mm512_sub_pd(u, at.pointFive);
    const __m512d v = _mm512_sub_pd(at.rowsAboveCorner, t);
    const __m256i ix = _mm512_maskz_cvttpd_epi32(0xFF, cu);
    const __m256i iy = _mm512_maskz_cvttpd_epi32(0xFF, v);
    const __m512d one = at.one;
    eightwide::Weights w;
    // 1 - |fx - 1| is 1 - (1 - fx) for 0 <= fx < 1, and 1 - fx is weight0; so for the rows.
    w.weight0 = _mm512_sub_pd(one, _mm512_sub_pd(cu, _mm512_maskz_cvtepi32_pd(0xFF, ix)));
    w.weight1 = _mm512_sub_pd(one, w.weight0);
    const __m512d wy = _mm512_sub_pd(one, _mm512_sub_pd(v, _mm512_maskz_cvtepi32_pd(0xFF, iy)));
    w.upperWeight = _mm512_sub_pd(one, wy);
    w.lowerWeight = _mm512_sub_pd(one, w.upperWeight);
    const __m256i upperIndex = _mm256_add_epi32(_mm256_mullo_epi32(iy, at.width), ix);
    const __m256i lowerIndex = _mm256_sub_epi32(upperIndex, at.width);
    const __m256i oneInt = at.oneInt;
    const __m512i upper = pairsOf(source.bits, at, upperIndex, _mm256_add_epi32(upperIndex, oneInt), 0xFF, false);
    const __m512i lower = pairsOf(source.bits, at, lowerIndex, _mm256_add_epi32(lowerIndex, oneInt), 0xFF, false);
    return eightwide::pixels(upper, lower, w);
}

// The bilinear formula eight pixels at a time. The column offsets from the turn point are carried
// along the row by adding 8 (half-integers far below 2^53, so exactly what each column computes
// afresh); the last block stores only the pixels of the span.
EIGHT_WIDE void sampleBilinearSpanEightWide(const TurnSource& source, const TurnMapping& mapping, double uRow,
                                            double tRow, int64_t first, int64_t end, uint8_t* out)
{
    EightWideRow row;
    row.left = _mm512_set1_pd(source.left);
    row.right = _mm512_set1_pd(source.right);
    row.top = _mm512_set1_pd(source.top);
    row.bottomEdge = _mm512_set1_pd(source.bottomEdge);
    row.c2 = _mm512_set1_pd(mapping.c2);
    row.s1 = _mm512_set1_pd(mapping.s1);
    row.uBase = _mm512_set1_pd(uRow);
    row.tBase = _mm512_set1_pd(tRow);
    row.pointFive = _mm512_set1_pd(0.5);
    row.zero = _mm512_setzero_pd();
    row.one = _mm512_set1_pd(1.0);
    row.rowsAboveCorner = _mm512_set1_pd(source.rowsAboveCorner);
    row.bottom = _mm256_set1_epi32(source.bottom);
    row.topRow = _mm256_set1_epi32(source.topRow);
    row.lastColumn = _mm256_set1_epi32(source.lastColumn);
    row.width = _mm256_set1_epi32(source.width);
    row.oneInt = _mm256_set1_epi32(1);
    row.lastPixel = _mm256_set1_epi32(int32_t(int64_t(source.width) * source.rows - 1));
    row.pixelCount = int32_t(int64_t(source.width) * source.rows);
    const __m512d columns = _mm512_add_pd(_mm512_set1_pd(double(first)), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    __m512d dx = _mm512_sub_pd(_mm512_add_pd(columns, row.pointFive), _mm512_set1_pd(mapping.half));
    const __m512d eight = _mm512_set1_pd(8.0);
    // Centres a pixel inside the edges the formula treats apart: no corner left of the left
    // column, no partner past the last column, and neither the bottom row nor a row above the top.
    int64_t interiorFirst = first, interiorEnd = end;
    narrowInward(uRow, mapping.c2, source.left + 1, source.right - 1, mapping.half, interiorFirst, interiorEnd);
    narrowInward(tRow, -mapping.s1, source.top + 1, source.bottomEdge - 1, mapping.half, interiorFirst, interiorEnd);
    int64_t bx = first;
    for (; bx + 8 <= end; bx += 8, out += 32, dx = _mm512_add_pd(dx, eight)) {
        const bool interior = bx >= interiorFirst && bx + 8 <= interiorEnd;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), interior ? eightInteriorPixels(source, row, dx)
                                                                      : eightTurnedPixels(source, row, dx));
    }
    if (bx < end)
        _mm256_mask_storeu_epi32(out, __mmask8((1u << (end - bx)) - 1), eightTurnedPixels(source, row, dx));
}

#endif

} // namespace

int64_t turnSpan256(const TurnSource& source, const TurnMapping& mapping, double uRow, double tRow, int64_t first,
                    int64_t end, uint8_t* out)
{
#if defined(__x86_64__)
    return sampleBilinearSpanFourWide(source, mapping, uRow, tRow, first, end, out);
#else
    (void)source, (void)mapping, (void)uRow, (void)tRow, (void)end, (void)out;
    return first;
#endif
}

int64_t turnSpan512(const TurnSource& source, const TurnMapping& mapping, double uRow, double tRow, int64_t first,
                    int64_t end, uint8_t* out)
{
#if defined(__x86_64__)
    sampleBilinearSpanEightWide(source, mapping, uRow, tRow, first, end, out);
    return end;
#else
    (void)source, (void)mapping, (void)uRow, (void)tRow, (void)end, (void)out;
    return first;
#endif
}

} // namespace vectorkernels
