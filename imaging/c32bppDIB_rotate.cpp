// Drawing turned by an angle: through GDI+ when it is on and draws, otherwise by the library's
// own inverse mapping from a square working buffer back into the source, then the software blend.

#include "imaging/PixelRows.h"
#include "imaging/c32bppDIB.h"
#include "imaging/cGDIPlus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace winstub;

namespace {

// The floor of a non-negative weighted sum as a byte; truncation is the floor here, and is one
// instruction where floor() would be a call.
inline uint8_t flooredByte(double sum)
{
    const int32_t whole = int32_t(sum);
    return uint8_t(whole > 255 ? 255 : whole);
}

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

// Positions here are never negative (they lie inside the source rectangle), so truncation is
// their floor. t counts rows from the top.
inline void sampleNearest(const PixelRows& source, double u, double t, uint8_t* to)
{
    std::memcpy(to, source.topRow(int64_t(t)) + size_t(int64_t(u)) * 4, 4);
}

// Bilinear as the resampler does it, at memory position (u, v): row iy paired with the row below
// it, the rectangle's bottom row and its last column standing alone, every byte the floor of its
// weighted sum. Positions above the rectangle's top row take that row alone.
inline void sampleBilinear(const PixelRows& source, double u, double v, int32_t bottom, int32_t top,
                           int32_t lastColumn, uint8_t* to)
{
    const int32_t iy = int32_t(v);
    const int32_t ix = int32_t(u);
    const bool rowAlone = iy == bottom || iy > top;
    const uint8_t* upper = source.memoryRow(iy > top ? top : iy) + size_t(ix) * 4;
    const bool columnAlone = ix == lastColumn;
    const double fx = u - ix;
    const double weight0 = columnAlone ? 1.0 : 1.0 - std::fabs(fx - 0.0);
    const double weight1 = columnAlone ? 0.0 : 1.0 - std::fabs(fx - 1.0);
    if (rowAlone) {
        if (columnAlone) {
            std::memcpy(to, upper, 4);
            return;
        }
        for (int channel = 0; channel < 4; ++channel) {
            const double sum = double(upper[channel]) * weight0 * 1.0 + double(upper[channel + 4]) * weight1 * 1.0;
            to[channel] = flooredByte(sum);
        }
        return;
    }
    const double wy = std::fabs(1.0 - (v - iy));
    const double upperWeight = 1.0 - std::fabs(0.0 - wy);
    const double lowerWeight = 1.0 - std::fabs(1.0 - wy);
    const uint8_t* lower = source.memoryRow(iy - 1) + size_t(ix) * 4;
    if (columnAlone) {
        for (int channel = 0; channel < 4; ++channel) {
            const double sum = double(upper[channel]) * 1.0 * upperWeight + double(lower[channel]) * 1.0 * lowerWeight;
            to[channel] = flooredByte(sum);
        }
        return;
    }
#if defined(__SSE2__)
    // Two channels per register, every product and sum the same double operation in the same
    // order as one channel at a time, so the bytes are the same.
    const __m128i zero = _mm_setzero_si128();
    const __m128i upperWords = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
    const __m128i lowerWords = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)), zero);
    const __m128i upper0 = _mm_unpacklo_epi16(upperWords, zero);
    const __m128i upper1 = _mm_unpackhi_epi16(upperWords, zero);
    const __m128i lower0 = _mm_unpacklo_epi16(lowerWords, zero);
    const __m128i lower1 = _mm_unpackhi_epi16(lowerWords, zero);
    const __m128d w0 = _mm_set1_pd(weight0);
    const __m128d w1 = _mm_set1_pd(weight1);
    const __m128d wu = _mm_set1_pd(upperWeight);
    const __m128d wl = _mm_set1_pd(lowerWeight);
    const auto weighted = [&](__m128i u0, __m128i u1, __m128i l0, __m128i l1) {
        __m128d sum = _mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(u0), w0), wu);
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(u1), w1), wu));
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(l0), w0), wl));
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(l1), w1), wl));
        return _mm_cvttpd_epi32(sum);
    };
    const __m128i blueGreen = weighted(upper0, upper1, lower0, lower1);
    const __m128i redAlpha = weighted(_mm_srli_si128(upper0, 8), _mm_srli_si128(upper1, 8),
                                      _mm_srli_si128(lower0, 8), _mm_srli_si128(lower1, 8));
    // The sums are never negative; saturating packs keep them to at most 255 as flooredByte does.
    const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(blueGreen, redAlpha), zero);
    const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
    std::memcpy(to, &packed, 4);
#else
    for (int channel = 0; channel < 4; ++channel) {
        const double sum = double(upper[channel]) * weight0 * upperWeight
                         + double(upper[channel + 4]) * weight1 * upperWeight
                         + double(lower[channel]) * weight0 * lowerWeight
                         + double(lower[channel + 4]) * weight1 * lowerWeight;
        to[channel] = flooredByte(sum);
    }
#endif
}

int32_t saturatedInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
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
            cGDIPlus* bridge = m_KeptGDIplus.get();
            if (!bridge) {
                ownBridge = std::make_unique<cGDIPlus>();
                bridge = ownBridge.get();
            }
            if (bridge->RenderGDIplus(*this, destinationDC, angle, OpacityPercent, destX, destY, destWidth,
                                      destHeight, SrcX, SrcY, srcWidth, srcHeight, m_HighQualityInterpolation,
                                      grayScale, m_gdiToken, LightAdjustment))
                return true;
        }

        // Source preparation: a mirrored copy, or a brightened or darkened copy, or the pixels
        // themselves; the brightness change is applied here once.
        Bytes prepared;
        if (!MirrorImageBits(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, prepared, nullptr,
                             LightAdjustment)
            && LightAdjustment != 0) {
            ApplyLightAdjustment(this, LightAdjustment, prepared, SrcX, SrcY, srcWidth, srcHeight);
            if (prepared.empty())
                return false;
        }
        const PixelRows source = prepared.empty() ? PixelRows::over(m_BitsPointer, m_Width, m_Height)
                                                  : PixelRows::overBuffer(prepared, srcWidth);
        if (!source.holds(SrcX, SrcY, srcWidth, srcHeight) || destWidth < 1 || destHeight < 1)
            return false;

        const Turn turn = turnOf(angle);
        const double sx = double(destWidth) / double(srcWidth);
        const double sy = double(destHeight) / double(srcHeight);

        // The square holds the turned picture whatever the angle; its squared sides must stay in
        // the 32-bit range and its memory under the pixel-memory cap.
        const int64_t squared = int64_t(destWidth) * destWidth + int64_t(destHeight) * destHeight;
        if (squared > std::numeric_limits<int32_t>::max())
            return false;
        const int64_t side = squareSide(destWidth, destHeight, squared);
        Bytes turned;
        if (!makeWorkingBuffer(turned, side, side))
            return false;
        const PixelRows target = PixelRows::over(turned.data(), int32_t(side), int32_t(side));

        TurnMapping mapping;
        mapping.c1 = turn.cosine / sy;
        mapping.s1 = turn.sine / sy;
        mapping.c2 = turn.cosine / sx;
        mapping.s2 = turn.sine / sx;
        mapping.uBase = double(SrcX) + double(destWidth / 2) / sx;
        mapping.tBase = double(SrcY) + double(destHeight / 2) / sy;
        mapping.half = double(side / 2);

        const double left = SrcX;
        const double right = double(SrcX) + srcWidth;
        const double top = SrcY;
        const double bottomEdge = double(SrcY) + srcHeight;
        const int32_t bottom = source.rows - srcHeight - SrcY;
        const int32_t topRow = source.rows - SrcY - 1;
        const int32_t lastColumn = SrcX + srcWidth - 1;
        // The bilinear sampler holds a pixel's value at its top-left corner; a pixel centre lies
        // half a pixel right of and below that.
        const double rowsAboveCorner = double(source.rows) + 0.5;

        // Every position is computed from its row's own, so rows can be turned in bands on several
        // threads with the same bytes.
        const bool bilinear = m_HighQualityInterpolation;
        // A bilinear pixel costs about as much as eight copied ones, so a display-sized turn is
        // already worth sharing out.
        const int64_t costPerRow = bilinear ? side * 8 : side;
        winstub::runInRowBands(side, costPerRow, [&](int64_t firstRow, int64_t endRow) {
            for (int64_t r = firstRow; r < endRow; ++r) {
                const double uRow = mapping.rowU(r);
                const double tRow = mapping.rowT(r);
                uint8_t* to = target.topRow(r);
                for (int64_t bx = 0; bx < side; ++bx, to += 4) {
                    const double dx = mapping.columnOffset(bx);
                    const double u = uRow + dx * mapping.c2;
                    const double t = tRow - dx * mapping.s1;
                    if (!(u >= left && u < right && t >= top && t < bottomEdge))
                        continue;
                    if (!bilinear) {
                        sampleNearest(source, u, t, to);
                        continue;
                    }
                    const double corner = u - 0.5;
                    sampleBilinear(source, corner < left ? left : corner, rowsAboveCorner - t, bottom, topRow,
                                   lastColumn, to);
                }
            }
        });
        releaseWorkingBuffer(prepared);

        const int32_t x0 = saturatedInt32(int64_t(destX) + destWidth / 2 - side / 2);
        const int32_t y0 = saturatedInt32(int64_t(destY) + destHeight / 2 - side / 2);
        return SoftwareAlphaBlend(destinationDC, turned, 0, 0, x0, y0, int32_t(side), int32_t(side),
                                  OpacityPercent * 255 / 100, destHostDIB, grayScale, 0);
    } catch (...) {
        return false;
    }
}
