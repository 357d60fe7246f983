// The first stages of the software drawing pipeline: scaling a rectangle by nearest-neighbour or
// bilinear sampling, brightening or darkening premultiplied pixels, and mirrored copies. They
// read pixel memory in place and write only their result.

#include "imaging/ChannelVectors.h"
#include "imaging/PixelRows.h"
#include "imaging/VectorKernels.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/vector_widths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using vectorkernels::BilinearColumnLanes;
using vectorkernels::BilinearRows;
using winstub::VectorWidth;

namespace {

// The source of a resampling: a buffer handed in holds the rectangle's width per row; without
// one the image's own memory is read.
PixelRows resampleSource(const winstub::ImageMemory& inBits, uint8_t* imageBits, int32_t imageWidth, int32_t imageHeight,
                         int32_t srcWidth)
{
    if (inBits)
        return PixelRows::overBuffer(inBits, srcWidth);
    return PixelRows::over(imageBits, imageWidth, imageHeight);
}

int32_t floorToColumn(double position, int32_t first, int32_t last)
{
    const double floored = std::floor(position);
    // Clamped as a double first so that no value outside the rectangle is ever converted.
    if (!(floored >= first))
        return first;
    if (floored >= last)
        return last;
    return int32_t(floored);
}

void resampleNearest(const PixelRows& source, uint8_t* out, int32_t outWidth, int32_t outHeight, int32_t ox,
                     int32_t oy, double xs, double ys, int32_t SrcX, int32_t srcWidth, int32_t bottom,
                     int32_t srcHeight)
{
    std::vector<uint32_t> columnOffsets(static_cast<size_t>(outWidth));
    for (int32_t x = 0; x < outWidth; ++x)
        columnOffsets[size_t(x)] =
            uint32_t(floorToColumn((double(x) + ox) * xs + SrcX, SrcX, SrcX + srcWidth - 1)) * 4u;
    const size_t outStride = size_t(outWidth) * 4;
    winstub::runInRowBands(outHeight, outWidth, [&](int64_t firstRow, int64_t endRow) {
        for (int32_t y = int32_t(firstRow); y < int32_t(endRow); ++y) {
            const int32_t sy = bottom + floorToColumn((double(y) + oy) * ys, 0, srcHeight - 1);
            const uint8_t* from = source.memoryRow(sy);
            uint8_t* to = out + size_t(y) * outStride;
            const uint32_t* offsets = columnOffsets.data();
            for (int32_t x = 0; x < outWidth; ++x)
                std::memcpy(to + size_t(x) * 4, from + offsets[x], 4);
        }
    });
}

// Per output column: the first source column, its partner (the column itself where it stands
// alone, as the rectangle's last column does) and the two column weights as the sampling formula
// gives them; a partner that stands alone weighs 0, which adds exactly nothing to the sum.
BilinearColumnLanes bilinearColumns(int32_t outWidth, int32_t ox, double xs, int32_t SrcX, int32_t srcWidth)
{
    const int32_t lastColumn = SrcX + srcWidth - 1;
    BilinearColumnLanes lanes;
    const size_t count = size_t(outWidth);
    lanes.first.resize(count);
    lanes.partner.resize(count);
    lanes.weight0.resize(count);
    lanes.weight1.resize(count);
    for (size_t x = 0; x < count; ++x) {
        const double px = (double(x) + ox) * xs + SrcX;
        const int32_t ix = floorToColumn(px, SrcX, lastColumn);
        const bool alone = ix == lastColumn;
        const double fx = px - ix;
        lanes.first[x] = ix;
        lanes.partner[x] = alone ? ix : ix + 1;
        lanes.weight0[x] = alone ? 1.0 : 1.0 - std::fabs(fx - 0.0);
        lanes.weight1[x] = alone ? 0.0 : 1.0 - std::fabs(fx - 1.0);
    }
    return lanes;
}

// The cache lines of the two rows the next output row reads, asked for while this row is made:
// a fit reads a few pixels of every tenth row or so, far apart in memory.
inline void prefetchRows(const BilinearRows& rows, size_t fromByte, size_t toByte)
{
    for (size_t at = fromByte; at < toByte; at += 64) {
        __builtin_prefetch(rows.upper + at);
        __builtin_prefetch(rows.lower + at);
    }
}

// Output pixels from..outWidth of a row by the one formula the lanes use.
void resampleRowPlainly(const BilinearColumnLanes& lanes, const BilinearRows& rows, uint8_t* to, int32_t from,
                        int32_t outWidth)
{
    for (int32_t x = from; x < outWidth; ++x) {
        const uint32_t pixel = channelvectors::bilinearPixel(
            rows.upper, rows.lower, size_t(lanes.first[size_t(x)]) * 4, size_t(lanes.partner[size_t(x)]) * 4,
            lanes.weight0[size_t(x)], lanes.weight1[size_t(x)], rows.upperWeight, rows.lowerWeight);
        std::memcpy(to + size_t(x) * 4, &pixel, 4);
    }
}

// The rows of output row position fy and their weights, as the plain row loop below takes them.
BilinearRows bilinearRowsOf(const PixelRows& source, double fy, int32_t bottom, int32_t topRow)
{
    const int32_t iy = floorToColumn(fy, bottom, topRow);
    const uint8_t* upper = source.memoryRow(iy);
    if (iy == bottom)
        return {upper, upper, 1.0, 0.0};
    const double wy = std::fabs(1.0 - (fy - iy));
    return {upper, source.memoryRow(iy - 1), 1.0 - std::fabs(0.0 - wy), 1.0 - std::fabs(1.0 - wy)};
}

void resampleBilinear(const PixelRows& source, uint8_t* out, int32_t outWidth, int32_t outHeight, int32_t ox,
                      int32_t oy, double xs, double ys, int32_t SrcX, int32_t srcWidth, int32_t bottom,
                      int32_t srcHeight)
{
    const BilinearColumnLanes lanes = bilinearColumns(outWidth, ox, xs, SrcX, srcWidth);
    const size_t outStride = size_t(outWidth) * 4;
    const int32_t topRow = bottom + srcHeight - 1;
    const VectorWidth width = winstub::vectorWidthUpTo(VectorWidth::bits512);
    winstub::noteVectorWidth(width);
    // The lanes read each pair as eight bytes, which reach one pixel past a pair's first column:
    // only the source's last memory row has no memory there, and its output rows go plainly.
    const uint8_t* lastRow = source.memoryRow(source.rows - 1);
    const size_t firstByte = size_t(lanes.first.front()) * 4;
    const size_t endByte = size_t(lanes.partner.back()) * 4 + 4;
    // Every output row is made on its own, so rows can be shared out over threads with the same
    // bytes; a bilinear pixel costs about as much as eight copied ones.
    winstub::runInRowBands(outHeight, int64_t(outWidth) * 8, [&](int64_t firstRow, int64_t endRow) {
        BilinearRows rows = bilinearRowsOf(source, (double(firstRow) + oy) * ys + bottom, bottom, topRow);
        for (int32_t y = int32_t(firstRow); y < int32_t(endRow); ++y) {
            const BilinearRows next =
                y + 1 < endRow ? bilinearRowsOf(source, (double(y + 1) + oy) * ys + bottom, bottom, topRow) : rows;
            prefetchRows(next, firstByte, endByte);
            uint8_t* to = out + size_t(y) * outStride;
            int32_t done = 0;
            if (rows.upper != lastRow && width == VectorWidth::bits512)
                done = vectorkernels::resampleRow512(lanes, rows, to, outWidth);
            else if (rows.upper != lastRow && width == VectorWidth::bits256)
                done = vectorkernels::resampleRow256(lanes, rows, to, outWidth);
            resampleRowPlainly(lanes, rows, to, done, outWidth);
            rows = next;
        }
    });
}

} // namespace

bool c32bppDIB::ResampleImage(winstub::ImageMemory& outBits, winstub::ImageMemory& inBits, c32bppDIB* destDIB, int32_t SrcX, int32_t SrcY,
                              int32_t srcWidth, int32_t srcHeight, int32_t destX, int32_t destY,
                              int32_t& destWidth, int32_t& destHeight, float& LightAdjustment)
{
    try {
        if (srcWidth == 0)
            srcWidth = m_Width;
        if (srcHeight == 0)
            srcHeight = m_Height;

        int64_t dW = 0;
        int64_t dH = 0;
        int64_t ox = 0;
        int64_t oy = 0;
        double xs = 0;
        double ys = 0;
        if (destDIB) {
            if (!destDIB->m_Handle || !destDIB->m_BitsPointer)
                return false;
            dW = destDIB->m_Width;
            dH = destDIB->m_Height;
            xs = double(srcWidth) / double(dW);
            ys = double(srcHeight) / double(dH);
            ox = destX;
            oy = destY;
        } else {
            dW = std::llabs(int64_t(destWidth));
            dH = std::llabs(int64_t(destHeight));
            if (dW == 0 || dH == 0)
                return false;
            // The factors come from the whole destination; only its visible part is made.
            xs = double(srcWidth) / double(dW);
            ys = double(srcHeight) / double(dH);
            if (destX < 0) {
                dW += destX;
                ox = -int64_t(destX);
            }
            if (destY < 0)
                dH += destY;
        }
        if (dW < 1 || dH < 1)
            return false;
        // Target-mode offsets only move the sampling positions, which are clamped to the
        // rectangle; offsets beyond the 32-bit range would place every sample on its edge.
        ox = std::clamp<int64_t>(ox, -int64_t(INT32_MAX), INT32_MAX);
        oy = std::clamp<int64_t>(oy, -int64_t(INT32_MAX), INT32_MAX);

        const PixelRows source = resampleSource(inBits, m_BitsPointer, m_Width, m_Height, srcWidth);
        if (!source.holds(SrcX, SrcY, srcWidth, srcHeight))
            return false;
        const int32_t bottom = source.rows - srcHeight - SrcY;

        winstub::ImageMemory result;
        uint8_t* out = nullptr;
        if (destDIB) {
            out = destDIB->m_BitsPointer;
        } else {
            if (!makeWorkingBuffer(result, dW, dH))
                return false;
            out = result.data();
        }

        if (m_HighQualityInterpolation)
            resampleBilinear(source, out, int32_t(dW), int32_t(dH), int32_t(ox), int32_t(oy), xs, ys, SrcX,
                             srcWidth, bottom, srcHeight);
        else
            resampleNearest(source, out, int32_t(dW), int32_t(dH), int32_t(ox), int32_t(oy), xs, ys, SrcX,
                            srcWidth, bottom, srcHeight);

        destWidth = int32_t(dW);
        destHeight = int32_t(dH);
        releaseWorkingBuffer(inBits);
        if (!destDIB)
            HandOverStageResult(result, outBits, LightAdjustment, destWidth, destHeight);
        return true;
    } catch (...) {
        return false;
    }
}

void c32bppDIB::HandOverStageResult(winstub::ImageMemory& result, winstub::ImageMemory& outBits, float& LightAdjustment, int32_t Width,
                                    int32_t Height)
{
    std::swap(outBits, result);
    if (LightAdjustment != 0) {
        int32_t x = 0;
        int32_t y = 0;
        ApplyLightAdjustment(nullptr, LightAdjustment, outBits, x, y, Width, Height);
        LightAdjustment = 0;
    }
}

void c32bppDIB::ApplyLightAdjustment(const c32bppDIB* sourceImage, float Percent, winstub::ImageMemory& bits, int32_t& X,
                                     int32_t& Y, int32_t Width, int32_t Height)
{
    // A non-finite change has no brightness meaning; it is treated as none.
    if (Percent == 0 || !std::isfinite(Percent))
        return;
    if (sourceImage && !sourceImage->m_Handle)
        return;
    try {
        const float p = float(double(Percent) / 100.0 * 255.0);
        // The change depends on alpha alone: d = nearbyint(a x p) \ 255, truncating toward zero.
        int32_t change[256];
        for (int a = 0; a < 256; ++a) {
            const double product = std::clamp(std::nearbyint(double(a) * double(p)), -65025.0, 65025.0);
            change[a] = int32_t(product) / 255;
        }
        const bool brighten = p > 0;

        uint8_t* to = nullptr;
        size_t pixelCount = 0;
        if (sourceImage) {
            const PixelRows image = PixelRows::over(sourceImage->m_BitsPointer, sourceImage->m_Width,
                                                    sourceImage->m_Height);
            if (!image.holds(X, Y, Width, Height)) {
                releaseWorkingBuffer(bits);
                return;
            }
            winstub::ImageMemory result;
            if (!makeWorkingBuffer(result, Width, Height)) {
                releaseWorkingBuffer(bits);
                return;
            }
            const size_t rowBytes = size_t(Width) * 4;
            for (int32_t r = 0; r < Height; ++r)
                std::memcpy(result.data() + size_t(Height - 1 - r) * rowBytes, image.topRow(Y + r) + size_t(X) * 4,
                            rowBytes);
            std::swap(bits, result);
        }
        to = bits.data();
        pixelCount = bits.size() / 4;

        for (size_t i = 0; i < pixelCount; ++i, to += 4) {
            const unsigned a = to[3];
            if (a == 0)
                continue;
            const int32_t d = change[a];
            for (int channel = 0; channel < 3; ++channel) {
                const int32_t c = int32_t(to[channel]) + d;
                to[channel] = uint8_t(brighten ? std::min<int32_t>(c, int32_t(a)) : std::max<int32_t>(c, 0));
            }
        }
        X = 0;
        Y = 0;
    } catch (...) {
    }
}

bool c32bppDIB::MirrorImageBits(int32_t& SrcX, int32_t& SrcY, int32_t srcWidth, int32_t srcHeight,
                                int32_t& destWidth, int32_t& destHeight, winstub::ImageMemory& outBits, c32bppDIB* destDIB,
                                float& LightAdjustment)
{
    try {
        if (destWidth > 0 && destHeight > 0)
            return false;
        // The most negative size has no positive counterpart to hand back.
        if (destWidth == std::numeric_limits<int32_t>::min() || destHeight == std::numeric_limits<int32_t>::min())
            return false;
        if (srcWidth == 0)
            srcWidth = m_Width;
        if (srcHeight == 0)
            srcHeight = m_Height;
        const PixelRows image = PixelRows::over(m_BitsPointer, m_Width, m_Height);
        if (!image.holds(SrcX, SrcY, srcWidth, srcHeight))
            return false;

        winstub::ImageMemory result;
        PixelRows out;
        if (destDIB) {
            if (destDIB->m_Width != srcWidth || destDIB->m_Height != srcHeight || !destDIB->m_BitsPointer)
                return false;
            out = PixelRows::over(destDIB->m_BitsPointer, srcWidth, srcHeight);
        } else {
            if (!makeWorkingBuffer(result, srcWidth, srcHeight))
                return false;
            out = PixelRows::over(result.data(), srcWidth, srcHeight);
        }

        // Left-right reverses the rectangle itself; the other two read it from the picture turned
        // upside down or by 180 degrees, so SrcX and SrcY then count from the right and bottom.
        const size_t rowBytes = size_t(srcWidth) * 4;
        for (int32_t r = 0; r < srcHeight; ++r) {
            uint8_t* to = out.topRow(r);
            if (destHeight >= 0) {
                const uint32_t* from = reinterpret_cast<const uint32_t*>(image.topRow(int64_t(SrcY) + r)) + SrcX
                                     + srcWidth - 1;
                for (int32_t u = 0; u < srcWidth; ++u)
                    std::memcpy(to + size_t(u) * 4, from - u, 4);
            } else if (destWidth > 0) {
                std::memcpy(to, image.topRow(int64_t(m_Height) - 1 - SrcY - r) + size_t(SrcX) * 4, rowBytes);
            } else {
                const uint8_t* row = image.topRow(int64_t(m_Height) - 1 - SrcY - r);
                const uint32_t* from = reinterpret_cast<const uint32_t*>(row) + (m_Width - 1 - SrcX);
                for (int32_t u = 0; u < srcWidth; ++u)
                    std::memcpy(to + size_t(u) * 4, from - u, 4);
            }
        }

        SrcX = 0;
        SrcY = 0;
        destWidth = std::abs(destWidth);
        destHeight = std::abs(destHeight);
        if (!destDIB)
            HandOverStageResult(result, outBits, LightAdjustment, srcWidth, srcHeight);
        return true;
    } catch (...) {
        return false;
    }
}
