// Drawing turned by an angle: through GDI+ when it is on and draws, otherwise by the library's
// own inverse mapping from the square that holds the turned picture back into the source, each
// turned row blended onto the target as it is made.

#include "imaging/EightWideLanes.h"
#include "imaging/PixelRows.h"
#include "imaging/RowBlend.h"
#include "imaging/WholeNumbers.h"
#include "imaging/c32bppDIB.h"
#include "imaging/cGDIPlus.h"
#include "platform/environment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace winstub;
using wholeNumbers::saturatedInt32;

namespace {

// The own rotation turns by whole degrees, clockwise on the screen for a positive angle. At
// multiples of 90 degrees the cosine and sine are taken exactly, so the turned picture is an exact
// permutation of its pixels (from pi, cos 90 is 6e-17 and positions drift off the pixel centres).
struct Turn {
    double cosine = 1;
    double sine = 0;
};

Turn turnOf(float angle)
{
    const double degrees = std::isfinite(angle) ? std::fmod(std::nearbyint(double(angle)), 360.0) : 0.0;
    Turn turn;
    if (std::fmod(degrees, 90.0) == 0) {
        const int quarter = ((int(degrees) / 90) % 4 + 4) % 4;
        static constexpr double cosines[4] = {1, 0, -1, 0};
        static constexpr double sines[4] = {0, 1, 0, -1};
        turn.cosine = cosines[quarter];
        turn.sine = sines[quarter];
        return turn;
    }
    const double pi = 4 * std::atan(1.0);
    turn.cosine = std::cos(degrees * pi / 180);
    turn.sine = std::sin(degrees * pi / 180);
    return turn;
}

// The square that holds the turned picture. The picture turns about the destination rectangle's
// centre (x + w \ 2, y + h \ 2), a pixel corner, as GDI+ turns it, so its farthest corner lies
// (w - w \ 2, h - h \ 2) away from the turn point; every pixel whose centre that far corner can
// reach at some angle must lie in the square on either side of the turn point. The diagonal alone
// falls a pixel short for some sizes (a 1 x 1 picture turned by 90 degrees needs a 2 x 2 square).
int64_t squareSide(int64_t width, int64_t height, int64_t squaredDiagonal)
{
    const int64_t reachX = width - width / 2;
    const int64_t reachY = height - height / 2;
    const int64_t quadrupled = 4 * (reachX * reachX + reachY * reachY);
    int64_t root = int64_t(std::sqrt(double(quadrupled)));
    while (root * root > quadrupled)
        --root;
    while ((root + 1) * (root + 1) <= quadrupled)
        ++root;
    // Pixel centres m + 0.5 (m >= 0) with (2m + 1)^2 <= 4 reach^2 on each side of the turn point.
    const int64_t centresEachSide = (root + 1) / 2;
    const int64_t diagonal = int64_t(std::nearbyint(std::sqrt(double(squaredDiagonal))));
    return std::max(diagonal, 2 * centresEachSide);
}

// Where the centre of each pixel of the square comes from in the source, in image coordinates
// counted from the top-left corner: the inverse of scaling the source rectangle to the
// destination size and turning it about the turn point, which lies at (half, half) in the square.
struct TurnMapping {
    double c1 = 0, s1 = 0, c2 = 0, s2 = 0;   // cosine and sine over the vertical and horizontal scale
    double uBase = 0;                         // source column of the turn point
    double tBase = 0;                         // source row of the turn point, from the top
    double half = 0;

    // Square row r (from the top): the position of its column 0 centre and the per-column steps.
    double rowU(int64_t r) const { return uBase + (double(r) + 0.5 - half) * s2; }
    double rowT(int64_t r) const { return tBase + (double(r) + 0.5 - half) * c1; }
    double columnOffset(int64_t bx) const { return double(bx) + 0.5 - half; }
};

enum class TurnSampler { nearest, bilinear, bilinearFourWide, bilinearEightWide };

// What the sampling of one turned row needs: the source, the inside test in image coordinates
// (rows from the top) and the bilinear sampler's edges in memory rows.
struct TurnSource {
    const uint8_t* bits = nullptr;
    int32_t width = 0;            // pixels per memory row
    int32_t rows = 0;
    double left = 0, right = 0, top = 0, bottomEdge = 0;
    // The bilinear sampler holds a pixel's value at its top-left corner, half a pixel left of and
    // above its centre; memory rows count upwards.
    double rowsAboveCorner = 0;
    int32_t bottom = 0, topRow = 0, lastColumn = 0;
    bool bilinear = false;
    TurnSampler sampler = TurnSampler::nearest;

    bool inside(double u, double t) const { return u >= left && u < right && t >= top && t < bottomEdge; }
    const uint8_t* pixel(int64_t column, int64_t memoryRow) const
    {
        return bits + (size_t(memoryRow) * size_t(width) + size_t(column)) * 4;
    }
};

// Positions inside the source rectangle are never negative, so truncation is their floor.
inline void sampleNearest(const TurnSource& source, double u, double t, uint8_t* to)
{
    std::memcpy(to, source.pixel(int64_t(u), int64_t(source.rows) - 1 - int64_t(t)), 4);
}

// Bilinear as the resampler does it, at the corner position of the centre (u, t): row iy paired
// with the row below it, the rectangle's bottom row and its last column standing alone (positions
// beyond its left column or top row take that edge alone), every byte the floor of its weighted
// sum. A partner that stands alone gets weight 0, which adds exactly nothing to the sum, so one
// formula serves every case and lanes of pixels can run it side by side.
inline void sampleBilinear(const TurnSource& source, double u, double t, uint8_t* to)
{
    const double corner = u - 0.5;
    const double cu = corner < source.left ? source.left : corner;
    const double v = source.rowsAboveCorner - t;
    const int32_t ix = int32_t(cu);
    const int32_t iy = int32_t(v);
    const bool rowAlone = iy == source.bottom || iy > source.topRow;
    const bool columnAlone = ix == source.lastColumn;
    const int32_t row = iy > source.topRow ? source.topRow : iy;
    const double fx = cu - ix;
    const double weight0 = columnAlone ? 1.0 : 1.0 - std::fabs(fx - 0.0);
    const double weight1 = columnAlone ? 0.0 : 1.0 - std::fabs(fx - 1.0);
    double upperWeight = 1.0;
    double lowerWeight = 0.0;
    if (!rowAlone) {
        const double wy = std::fabs(1.0 - (v - iy));
        upperWeight = 1.0 - std::fabs(0.0 - wy);
        lowerWeight = 1.0 - std::fabs(1.0 - wy);
    }
    const int32_t next = columnAlone ? ix : ix + 1;
    const int32_t lowerRow = rowAlone ? row : row - 1;
    const uint8_t* upper0 = source.pixel(ix, row);
    const uint8_t* upper1 = source.pixel(next, row);
    const uint8_t* lower0 = source.pixel(ix, lowerRow);
    const uint8_t* lower1 = source.pixel(next, lowerRow);
    for (int channel = 0; channel < 4; ++channel) {
        const double sum = double(upper0[channel]) * weight0 * upperWeight
                         + double(upper1[channel]) * weight1 * upperWeight
                         + double(lower0[channel]) * weight0 * lowerWeight
                         + double(lower1[channel]) * weight1 * lowerWeight;
        const int32_t whole = int32_t(sum);
        to[channel] = uint8_t(whole > 255 ? 255 : whole);
    }
}

template <bool Bilinear>
void sampleSpanPlainly(const TurnSource& source, const TurnMapping& mapping, double uRow, double tRow, int64_t first,
                       int64_t end, uint8_t* out)
{
    for (int64_t bx = first; bx < end; ++bx, out += 4) {
        const double dx = mapping.columnOffset(bx);
        const double u = uRow + dx * mapping.c2;
        const double t = tRow - dx * mapping.s1;
        if (!source.inside(u, t)) {
            std::memset(out, 0, 4);
            continue;
        }
        if (Bilinear)
            sampleBilinear(source, u, t, out);
        else
            sampleNearest(source, u, t, out);
    }
}

// The square columns, as real numbers from..to, whose centres satisfy low <= base + (bx + 0.5 -
// half) x step <= high, for a step that is not 0.
void columnsBetween(double base, double step, double low, double high, double half, double& from, double& to)
{
    from = (low - base) / step + half - 0.5;
    to = (high - base) / step + half - 0.5;
    if (from > to)
        std::swap(from, to);
}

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

// One neighbour of each of four pixels, a whole pixel (four bytes) a lane: the pixel at the lane's
// column, or its right-hand partner. A partner that stands alone weighs 0; the pixel itself stands
// in for it, since past the last column there may be no memory.
FOUR_WIDE inline __m128i fourNeighbours(const TurnSource& source, const FourPositions& at, bool lowerRow,
                                        bool partner)
{
    const int32_t* rows = lowerRow ? at.lowerRows : at.rows;
    int32_t pixels[4];
    for (int lane = 0; lane < 4; ++lane) {
        const int32_t column = at.columns[lane] + (partner && !at.alone[lane] ? 1 : 0);
        std::memcpy(&pixels[lane], source.pixel(column, rows[lane]), 4);
    }
    return _mm_setr_epi32(pixels[0], pixels[1], pixels[2], pixels[3]);
}

FOUR_WIDE inline __m256i pairedLanes(__m128i low, __m128i high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

FOUR_WIDE inline __m128i lowLanes(__m256i lanes)
{
    return _mm256_castsi256_si128(lanes);
}

FOUR_WIDE inline __m128i highLanes(__m256i lanes)
{
    return _mm256_extracti128_si256(lanes, 1);
}

// The four neighbours of eight pixels, the first four pixels in the low lanes.
struct EightNeighbours {
    __m256i upper0, upper1, lower0, lower1;
};

FOUR_WIDE inline __m256i eightNeighbours(const TurnSource& source, const FourPositions& low,
                                         const FourPositions& high, bool lowerRow, bool partner)
{
    return pairedLanes(fourNeighbours(source, low, lowerRow, partner),
                       fourNeighbours(source, high, lowerRow, partner));
}

// One channel of eight pixels, one a lane.
template <int Channel>
FOUR_WIDE inline __m256i channelOf(__m256i pixels)
{
    const __m256i shifted = Channel == 0 ? pixels : _mm256_srli_epi32(pixels, 8 * Channel);
    return Channel == 3 ? shifted : _mm256_and_si256(shifted, _mm256_set1_epi32(0xFF));
}

// One channel of four pixels summed and truncated, each lane the same double operations in the
// same order as sampleBilinear's sum of that channel (this unit is built without contracting them
// into fused multiply-adds), so the bytes are the same. Weights of 0 add exactly nothing.
FOUR_WIDE inline __m128i channelSums(__m128i upper0, __m128i upper1, __m128i lower0, __m128i lower1,
                                     const FourPositions& at)
{
    const __m256d w0 = _mm256_load_pd(at.weight0), w1 = _mm256_load_pd(at.weight1);
    const __m256d wu = _mm256_load_pd(at.upperWeight), wl = _mm256_load_pd(at.lowerWeight);
    __m256d sum = _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(upper0), w0), wu);
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(upper1), w1), wu));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(lower0), w0), wl));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(lower1), w1), wl));
    return _mm256_cvttpd_epi32(sum);
}

// One channel of eight pixels as bytes, at most 255 as sampleBilinear keeps them, each in its
// place in the pixel.
template <int Channel>
FOUR_WIDE inline __m256i channelBytes(const EightNeighbours& n, const FourPositions& low, const FourPositions& high)
{
    const __m256i upper0 = channelOf<Channel>(n.upper0), upper1 = channelOf<Channel>(n.upper1);
    const __m256i lower0 = channelOf<Channel>(n.lower0), lower1 = channelOf<Channel>(n.lower1);
    const __m256i sums =
        pairedLanes(channelSums(lowLanes(upper0), lowLanes(upper1), lowLanes(lower0), lowLanes(lower1), low),
                    channelSums(highLanes(upper0), highLanes(upper1), highLanes(lower0), highLanes(lower1), high));
    const __m256i bytes = _mm256_min_epi32(sums, _mm256_set1_epi32(255));
    return Channel == 0 ? bytes : _mm256_slli_epi32(bytes, 8 * Channel);
}

// The bilinear formula eight pixels at a time: the positions and weights of four pixels side by
// side, twice, then each channel of the eight pixels in turn, the four pixels of a position block
// side by side. The rest of the span, fewer than eight pixels, is sampled pixel by pixel.
FOUR_WIDE void sampleBilinearSpanFourWide(const TurnSource& source, const TurnMapping& mapping, double uRow,
                                          double tRow, int64_t first, int64_t end, uint8_t* out)
{
    const FourWideRow row = fourWideRowOf(source, mapping, uRow, tRow);
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    int64_t bx = first;
    for (; bx + 8 <= end; bx += 8, out += 32) {
        FourPositions low, high;
        fourPositionsOf(row, bx, low);
        fourPositionsOf(row, bx + 4, high);
        const int insideLanes = low.insideLanes | high.insideLanes << 4;
        if (insideLanes == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_setzero_si256());
            continue;
        }
        // A block of four wholly outside the source leaves its positions unset; the other block's
        // stand in for them, and none of its pixels is drawn.
        if (low.insideLanes == 0)
            low = high;
        if (high.insideLanes == 0)
            high = low;
        const EightNeighbours n{eightNeighbours(source, low, high, false, false),
                                eightNeighbours(source, low, high, false, true),
                                eightNeighbours(source, low, high, true, false),
                                eightNeighbours(source, low, high, true, true)};
        __m256i pixels = channelBytes<0>(n, low, high);
        pixels = _mm256_or_si256(pixels, channelBytes<1>(n, low, high));
        pixels = _mm256_or_si256(pixels, channelBytes<2>(n, low, high));
        pixels = _mm256_or_si256(pixels, channelBytes<3>(n, low, high));
        const __m256i drawn =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(insideLanes), laneBits), laneBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(pixels, drawn));
    }
    sampleSpanPlainly<true>(source, mapping, uRow, tRow, bx, end, out);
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

bool fourWideAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

#endif

// The widest sampler of the turned rows that the processor and the profile allow for this source;
// the gathers index pixels in 32 bits.
TurnSampler turnSamplerFor(const TurnSource& source)
{
    if (!source.bilinear)
        return TurnSampler::nearest;
#if defined(__x86_64__)
    const bool indexable = int64_t(source.width) * int64_t(source.rows) <= std::numeric_limits<int32_t>::max();
    if (winstub::widestVectorPathsOn() && eightWideAvailable() && indexable)
        return TurnSampler::bilinearEightWide;
    if (winstub::vectorPathsOn() && fourWideAvailable())
        return TurnSampler::bilinearFourWide;
#endif
    return TurnSampler::bilinear;
}

void sampleSpan(const TurnSource& source, const TurnMapping& mapping, double uRow, double tRow, int64_t first,
                int64_t end, uint8_t* out)
{
    switch (source.sampler) {
    case TurnSampler::nearest:
        sampleSpanPlainly<false>(source, mapping, uRow, tRow, first, end, out);
        return;
#if defined(__x86_64__)
    case TurnSampler::bilinearEightWide:
        sampleBilinearSpanEightWide(source, mapping, uRow, tRow, first, end, out);
        return;
    case TurnSampler::bilinearFourWide:
        sampleBilinearSpanFourWide(source, mapping, uRow, tRow, first, end, out);
        return;
#endif
    default:
        sampleSpanPlainly<true>(source, mapping, uRow, tRow, first, end, out);
        return;
    }
}

// The square columns of a row whose centres can satisfy low <= base + (bx + 0.5 - half) x step
// < high, a column wider on each side than the arithmetic needs; the sampling tests every centre.
void narrowSpan(double base, double step, double low, double high, double half, int64_t& first, int64_t& end)
{
    if (step == 0) {
        if (!(base >= low && base < high))
            end = first;
        return;
    }
    double from = 0, to = 0;
    columnsBetween(base, step, low, high, half, from, to);
    const double lowest = double(first) - 1, highest = double(end) + 1;
    from = std::clamp(std::floor(from) - 1, lowest, highest);
    to = std::clamp(std::ceil(to) + 2, lowest, highest);
    first = std::max(first, int64_t(from));
    end = std::max(first, std::min(end, int64_t(to)));
}

// Pixels from to end of a row, their colours kept, their fourth bytes 0.
void clearFourthBytes(uint8_t* row, int64_t from, int64_t end)
{
    for (int64_t x = from; x < end; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, row + x * 4, 4);
        pixel &= 0x00FFFFFFu;
        std::memcpy(row + x * 4, &pixel, 4);
    }
}

// Turns the square onto a surface with its top-left corner at (x0, y0): row by row, the square
// columns that can hold the turned picture sampled into a row and blended, the rest skipped. A
// 32-bpp device surface still gets the fourth byte 0 on the skipped part of the square, as GDI's
// write of the whole square leaves it.
void turnOnto(const rowblend::Surface& surface, int64_t x0, int64_t y0, const rowblend::BlendSettings& settings,
              const TurnSource& source, const TurnMapping& mapping, int64_t side)
{
    const int64_t firstRow = std::clamp<int64_t>(-y0, 0, side);
    const int64_t endRow = std::clamp<int64_t>(surface.rows.rows - y0, firstRow, side);
    const int64_t firstColumn = std::clamp<int64_t>(-x0, 0, side);
    const int64_t endColumn = std::clamp<int64_t>(surface.width - x0, firstColumn, side);
    if (firstColumn >= endColumn)
        return;
    const bool clearsFourthByte = surface.kind == rowblend::Target::device32;
    // A bilinear pixel costs about as much as eight copied ones, so a display-sized turn is
    // already worth sharing out.
    const int64_t costPerRow = (endColumn - firstColumn) * (settings.grey ? 10 : 8);
    winstub::runInRowBands(endRow - firstRow, costPerRow, [&](int64_t bandFirst, int64_t bandEnd) {
        std::vector<uint8_t> row(size_t(endColumn - firstColumn) * 4);
        for (int64_t r = firstRow + bandFirst; r < firstRow + bandEnd; ++r) {
            const double uRow = mapping.rowU(r);
            const double tRow = mapping.rowT(r);
            int64_t first = firstColumn, end = endColumn;
            narrowSpan(uRow, mapping.c2, source.left, source.right, mapping.half, first, end);
            narrowSpan(tRow, -mapping.s1, source.top, source.bottomEdge, mapping.half, first, end);
            if (clearsFourthByte) {
                uint8_t* squareRow = surface.rows.deviceRow(y0 + r) + x0 * 4;
                clearFourthBytes(squareRow, firstColumn, std::min(first, endColumn));
                clearFourthBytes(squareRow, std::max(end, firstColumn), endColumn);
            }
            if (first >= end)
                continue;
            sampleSpan(source, mapping, uRow, tRow, first, end, row.data());
            surface.blend(row.data(), x0 + first, y0 + r, end - first, settings);
        }
    });
}

} // namespace

bool c32bppDIB::RenderRotated(HDC destinationDC, float angle, int32_t destX, int32_t destY, int32_t destWidth,
                              int32_t destHeight, int32_t SrcX, int32_t SrcY, int32_t srcWidth, int32_t srcHeight,
                              int32_t OpacityPercent, c32bppDIB* destHostDIB, int32_t grayScale,
                              float LightAdjustment)
{
    try {
        if (isGDIplusEnabled()) {
            std::unique_ptr<cGDIPlus> ownBridge;
            cGDIPlus& bridge = bridgeForCall(ownBridge, NewBridge::keepWhileActive);
            if (bridge.RenderGDIplus(*this, destinationDC, angle, OpacityPercent, destX, destY, destWidth,
                                      destHeight, SrcX, SrcY, srcWidth, srcHeight, m_HighQualityInterpolation,
                                      grayScale, m_gdiToken, LightAdjustment))
                return true;
        }

        // Source preparation: a mirrored copy, or a brightened or darkened copy, or the pixels
        // themselves; the brightness change is applied here once.
        winstub::ImageMemory prepared;
        if (!MirrorImageBits(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, prepared, nullptr,
                             LightAdjustment)
            && LightAdjustment != 0) {
            ApplyLightAdjustment(this, LightAdjustment, prepared, SrcX, SrcY, srcWidth, srcHeight);
            if (!prepared)
                return false;
        }
        const PixelRows source = prepared ? PixelRows::overBuffer(prepared, srcWidth)
                                          : PixelRows::over(m_BitsPointer, m_Width, m_Height);
        if (!source.holds(SrcX, SrcY, srcWidth, srcHeight) || destWidth < 1 || destHeight < 1)
            return false;

        const Turn turn = turnOf(angle);
        const double sx = double(destWidth) / double(srcWidth);
        const double sy = double(destHeight) / double(srcHeight);

        // The square holds the turned picture whatever the angle; its squared sides must stay in
        // the 32-bit range and its memory under the pixel-memory cap, as the working buffer it
        // stands for. Nothing of that size is taken, so it is judged alone, not beside the
        // memory the process holds.
        const int64_t squared = int64_t(destWidth) * destWidth + int64_t(destHeight) * destHeight;
        if (squared > std::numeric_limits<int32_t>::max())
            return false;
        const int64_t side = squareSide(destWidth, destHeight, squared);
        if (uint64_t(side) * uint64_t(side) * 4 > Environment::current().pixelMemoryCap)
            return false;

        TurnMapping mapping;
        mapping.c1 = turn.cosine / sy;
        mapping.s1 = turn.sine / sy;
        mapping.c2 = turn.cosine / sx;
        mapping.s2 = turn.sine / sx;
        mapping.uBase = double(SrcX) + double(destWidth / 2) / sx;
        mapping.tBase = double(SrcY) + double(destHeight / 2) / sy;
        mapping.half = double(side / 2);

        TurnSource turnSource;
        turnSource.bits = source.bits;
        turnSource.width = source.width;
        turnSource.rows = source.rows;
        turnSource.left = SrcX;
        turnSource.right = double(SrcX) + srcWidth;
        turnSource.top = SrcY;
        turnSource.bottomEdge = double(SrcY) + srcHeight;
        turnSource.rowsAboveCorner = double(source.rows) + 0.5;
        turnSource.bottom = source.rows - srcHeight - SrcY;
        turnSource.topRow = source.rows - SrcY - 1;
        turnSource.lastColumn = SrcX + srcWidth - 1;
        turnSource.bilinear = m_HighQualityInterpolation;
        turnSource.sampler = turnSamplerFor(turnSource);

        // The square's top-left corner on the target, so that its turn point lies on the
        // destination rectangle's centre.
        const int64_t x0 = int64_t(destX) + destWidth / 2 - side / 2;
        const int64_t y0 = int64_t(destY) + destHeight / 2 - side / 2;
        const int32_t opacityByte = OpacityPercent * 255 / 100;

        // A host image or a DIB section is blended into row by row as the turned rows are made;
        // any other device context gets the turned square through the software blend.
        rowblend::Surface surface;
        bool direct = false;
        if (destHostDIB) {
            if (!destHostDIB->m_BitsPointer)
                return false;
            surface = rowblend::hostSurface(destHostDIB->m_BitsPointer, destHostDIB->m_Width, destHostDIB->m_Height);
            direct = true;
        } else {
            direct = rowblend::deviceSurface(destinationDC, surface);
        }
        // A picture turned onto its own memory is turned whole before any of it is blended.
        direct = direct && !rowblend::overlaps(source, surface.rows);
        if (direct) {
            // The blend's own cut: nothing left of the square after its top and left edges (and,
            // on a host, its size) is no drawing.
            int64_t cutWidth = side + std::min<int64_t>(x0, 0);
            int64_t cutHeight = side + std::min<int64_t>(y0, 0);
            if (destHostDIB) {
                cutWidth = std::min<int64_t>(cutWidth, destHostDIB->m_Width);
                cutHeight = std::min<int64_t>(cutHeight, destHostDIB->m_Height);
            }
            if (cutWidth < 1 || cutHeight < 1)
                return false;
            if (!destHostDIB)
                GdiFlush();
            turnOnto(surface, x0, y0, rowblend::settingsFor(opacityByte, grayScale), turnSource, mapping, side);
            return true;
        }

        winstub::ImageMemory turned;
        if (!makeWorkingBuffer(turned, side, side))
            return false;
        turnOnto(rowblend::hostSurface(turned.data(), int32_t(side), int32_t(side)), 0, 0,
                 rowblend::settingsFor(255, -1), turnSource, mapping, side);
        releaseWorkingBuffer(prepared);
        return SoftwareAlphaBlend(destinationDC, turned, 0, 0, saturatedInt32(x0), saturatedInt32(y0), int32_t(side),
                                  int32_t(side), opacityByte, destHostDIB, grayScale, 0);
    } catch (...) {
        return false;
    }
}
