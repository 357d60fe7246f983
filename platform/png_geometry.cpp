/*
 * Works out where each Adam7 pass lies and how many bytes a PNG's filtered data take, for the
 * callers that refuse image data too short for its rows. A fixed table holds each pass's start and
 * step. pngPassSize counts the positions a pass covers. pngFilteredBytes adds, over the passes
 * that have pixels, one filter byte plus the packed samples of each row, saturating at UINT64_MAX
 * instead of wrapping.
 */
#include "platform/png_geometry.h"

#include <algorithm>
#include <array>

namespace winstub {

namespace {

// Indexed by pass number less one; the eighth entry starts at 0,0 with both steps 1, so it covers
// every pixel.
constexpr std::array<PngPass, 8> passes = {{
    {0, 0, 8, 8},
    {0, 4, 8, 8},
    {4, 0, 8, 4},
    {0, 2, 4, 4},
    {2, 0, 4, 2},
    {0, 1, 2, 2},
    {1, 0, 2, 1},
    {0, 0, 1, 1},
}};

// Positions first, first + step, ... below extent.
int64_t placesFrom(int64_t first, int64_t step, int64_t extent)
{
    // A ceiling of (extent - first) / step: first 4, step 8 and extent 13 give (13 - 4 + 7) / 8 =
    // 2, the positions 4 and 12.
    return extent > first ? (extent - first + step - 1) / step : 0;
}

} // namespace

PngPass pngPass(int32_t pass)
{
    // Numbers outside 1..8 are clamped rather than refused, so 0 reads as pass 1 and 9 as the
    // whole image.
    return passes[size_t(std::clamp(pass, pngFirstPass, pngWholeImagePass) - 1)];
}

PngPassSize pngPassSize(int32_t pass, int64_t width, int64_t height)
{
    const PngPass where = pngPass(pass);
    return {placesFrom(where.startColumn, where.columnStep, width), placesFrom(where.startRow, where.rowStep, height)};
}

uint64_t pngFilteredBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel, bool interlaced)
{
    // Sides of 32 bits and pixels of at most 64 bits keep a row's count within 64 bits.
    width = std::min<uint64_t>(width, UINT32_MAX);
    height = std::min<uint64_t>(height, UINT32_MAX);
    uint64_t total = 0;
    const int32_t first = interlaced ? pngFirstPass : pngWholeImagePass;
    const int32_t last = interlaced ? pngLastAdam7Pass : pngWholeImagePass;
    for (int32_t pass = first; pass <= last; ++pass) {
        const PngPassSize size = pngPassSize(pass, int64_t(width), int64_t(height));
        if (size.columns == 0 || size.rows == 0)
            continue;
        // The +1 is the row's filter byte; 5 columns at 24 bits give (120 + 7) / 8 = 15 sample
        // bytes, so 16 in all.
        const uint64_t rowBytes = pngRowBytes(uint64_t(size.columns), bitsPerPixel) + 1;
        const uint64_t rows = uint64_t(size.rows);
        // Both the pass product and the running total stop at UINT64_MAX.
        const uint64_t passBytes = rowBytes > UINT64_MAX / rows ? UINT64_MAX : rows * rowBytes;
        total += std::min(passBytes, UINT64_MAX - total);
    }
    return total;
}

} // namespace winstub
