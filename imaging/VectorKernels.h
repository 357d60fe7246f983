#pragma once
// The 256- and 512-bit forms of the drawing loops that have them, one place for every wide kernel:
// the own turn's bilinear span and the resampler's bilinear row. Each computes the plain loop's
// formula, the same double operations in the same order (the drawing units are built without
// contracting them into fused multiply-adds), so every width gives the same bytes; the plain forms
// stay in c32bppDIB_rotate.cpp and c32bppDIB_resample.cpp. Which width runs is the caller's choice
// (winstub::vectorWidthUpTo). Internal to the drawing units of the image library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vectorkernels {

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

    bool inside(double u, double t) const { return u >= left && u < right && t >= top && t < bottomEdge; }
    const uint8_t* pixel(int64_t column, int64_t memoryRow) const
    {
        return bits + (size_t(memoryRow) * size_t(width) + size_t(column)) * 4;
    }
};

// The square columns, as real numbers from..to, whose centres satisfy low <= base + (bx + 0.5 -
// half) x step <= high, for a step that is not 0.
inline void columnsBetween(double base, double step, double low, double high, double half, double& from, double& to)
{
    from = (low - base) / step + half - 0.5;
    to = (high - base) / step + half - 0.5;
    if (from > to)
        std::swap(from, to);
}

// The bilinear span of a turned row, square columns first..end into out: returns the column
// where the plain form must go on (end when the kernel did the whole span).
int64_t turnSpan256(const TurnSource& source, const TurnMapping& mapping, double uRow, double tRow, int64_t first,
                    int64_t end, uint8_t* out);
int64_t turnSpan512(const TurnSource& source, const TurnMapping& mapping, double uRow, double tRow, int64_t first,
                    int64_t end, uint8_t* out);

// The resampler's columns laid out for lanes of pixels: the first source column and its partner
// (the column itself where it stands alone, weighing 0, since past the last column there may be
// no memory), and the two weights, each in an array of its own.
struct BilinearColumnLanes {
    std::vector<int32_t> first, partner;
    std::vector<double> weight0, weight1;
};

// The two rows of an output row and their weights; a row that stands alone is its own partner
// with weight 0.
struct BilinearRows {
    const uint8_t* upper;
    const uint8_t* lower;
    double upperWeight;
    double lowerWeight;
};

// A resampled row from output column 0 on: returns the column where the plain form must go on.
// Each pixel's pair is read as eight bytes, so the rows must not be the source's last memory row.
int32_t resampleRow256(const BilinearColumnLanes& lanes, const BilinearRows& rows, uint8_t* to, int32_t outWidth);
int32_t resampleRow512(const BilinearColumnLanes& lanes, const BilinearRows& rows, uint8_t* to, int32_t outWidth);

} // namespace vectorkernels
