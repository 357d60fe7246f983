// Drawing turned by an angle: through GDI+ when it is on and draws, otherwise by the library's
// own inverse mapping from the square that holds the turned picture back into the source, each
// turned row blended onto the target as it is made.

#include "imaging/ChannelVectors.h"
#include "imaging/PixelRows.h"
#include "imaging/RowBlend.h"
#include "imaging/VectorKernels.h"
#include "imaging/WholeNumbers.h"
#include "imaging/c32bppDIB.h"
#include "imaging/cGDIPlus.h"
#include "platform/environment.h"
#include "platform/vector_widths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace winstub;
using wholeNumbers::saturatedInt32;
using vectorkernels::TurnMapping;
using vectorkernels::TurnSource;
using vectorkernels::columnsBetween;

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
    const uint32_t pixel = channelvectors::bilinearPixel(source.pixel(0, row), source.pixel(0, lowerRow), size_t(ix) * 4,
                                                         size_t(next) * 4, weight0, weight1, upperWeight, lowerWeight);
    std::memcpy(to, &pixel, 4);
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


// The widest form of the bilinear span that the processor and the switch allow for this source;
// the 512-bit gathers index pixels in 32 bits.
VectorWidth turnWidthFor(const TurnSource& source)
{
    const bool indexable = int64_t(source.width) * int64_t(source.rows) <= std::numeric_limits<int32_t>::max();
    const VectorWidth width = vectorWidthUpTo(VectorWidth::bits512);
    return width == VectorWidth::bits512 && !indexable ? vectorWidthUpTo(VectorWidth::bits256) : width;
}

void sampleSpan(const TurnSource& source, VectorWidth width, const TurnMapping& mapping, double uRow, double tRow,
                int64_t first, int64_t end, uint8_t* out)
{
    if (!source.bilinear) {
        sampleSpanPlainly<false>(source, mapping, uRow, tRow, first, end, out);
        return;
    }
    int64_t done = first;
    if (width == VectorWidth::bits512)
        done = vectorkernels::turnSpan512(source, mapping, uRow, tRow, first, end, out);
    else if (width == VectorWidth::bits256)
        done = vectorkernels::turnSpan256(source, mapping, uRow, tRow, first, end, out);
    sampleSpanPlainly<true>(source, mapping, uRow, tRow, done, end, out + (done - first) * 4);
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
    const VectorWidth width = source.bilinear ? turnWidthFor(source) : VectorWidth::plain;
    if (source.bilinear)
        noteVectorWidth(width);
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
            sampleSpan(source, width, mapping, uRow, tRow, first, end, row.data());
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
