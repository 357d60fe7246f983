#pragma once
// Premultiplied source-over of rows of 32-bit pixels into a target row, with an opacity and an
// optional grey formula: the per-pixel arithmetic of the software blend, shared by the blend
// itself and the own rotation, which blends each turned row as it makes it. Internal to the
// drawing units of the image library.

#include "imaging/modParsers.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/vector_widths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace rowblend {

using namespace winstub;

// Premultiplied input never exceeds 255 in these sums; colours above their alpha (broken input)
// saturate instead of wrapping.
inline uint8_t saturated(unsigned value)
{
    return uint8_t(value > 255u ? 255u : value);
}

struct BlendSettings {
    unsigned opacity = 255;
    bool grey = false;
    float blueWeight = 0;
    float greenWeight = 0;
    float redWeight = 0;
    // The widest form the loops may take: 256-bit, 128-bit (the x86-64 baseline) or plain.
    VectorWidth width = VectorWidth::plain;
};

// The grey of a premultiplied pixel: the blue, green and red terms in 32-bit floats, added in
// that order, rounded half to even.
inline unsigned greyOf(const uint8_t* source, const BlendSettings& settings)
{
    const float blueTerm = float(source[0]) * settings.blueWeight;
    const float greenTerm = float(source[1]) * settings.greenWeight;
    const float redTerm = float(source[2]) * settings.redWeight;
    const float sum = (blueTerm + greenTerm) + redTerm;
    if (!(sum > 0))
        return 0;
    return unsigned(std::nearbyint(std::min(sum, 65535.0f)));
}

// What a blended row is written into: a host image (alpha blended too), the 24-bit copy of a
// device context's background, or a 32-bpp device surface itself, whose fourth byte GDI's write
// of that copy leaves 0 on every pixel of the rectangle.
enum class Target { host, copy24, device32 };

template <Target Kind>
constexpr int64_t bytesOf()
{
    return Kind == Target::copy24 ? 3 : 4;
}

// An opaque run at full opacity, copied without arithmetic.
template <Target Kind>
void copyOpaqueRun(const uint8_t* s, uint8_t* t, int64_t run, bool vectorPaths)
{
    if (Kind == Target::host) {
        std::memcpy(t, s, size_t(run) * 4);
        return;
    }
    int64_t j = 0;
    if (Kind == Target::device32) {
#if defined(__SSE2__)
        const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
        for (; vectorPaths && j + 4 <= run; j += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + j * 4),
                             _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j * 4)), colours));
#else
        (void)vectorPaths;
#endif
        for (; j < run; ++j) {
            uint32_t p;
            std::memcpy(&p, s + j * 4, 4);
            p &= 0x00FFFFFFu;
            std::memcpy(t + j * 4, &p, 4);
        }
        return;
    }
    // Four pixels at a time: four 32-bit words in, three out.
    for (; j + 4 <= run; j += 4) {
        uint32_t p[4];
        std::memcpy(p, s + j * 4, 16);
        const uint32_t w[3] = {(p[0] & 0xFFFFFFu) | (p[1] << 24), ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16),
                               ((p[2] >> 16) & 0xFFu) | (p[3] << 8)};
        std::memcpy(t + j * 3, w, 12);
    }
    for (; j < run; ++j) {
        t[j * 3] = s[j * 4];
        t[j * 3 + 1] = s[j * 4 + 1];
        t[j * 3 + 2] = s[j * 4 + 2];
    }
}

#if defined(__x86_64__)
// The opaque groups eight pixels at a time into a four-byte target: a whole photo drawn unscaled
// is one long opaque run, and the wider steps keep more of its memory in flight.
template <Target Kind>
__attribute__((target("avx2"))) int64_t copyOpaqueEights(const uint8_t* source, uint8_t* target, int64_t i,
                                                         int64_t count)
{
    const __m256i alphas = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i colours = _mm256_set1_epi32(0x00FFFFFF);
    for (; i + 8 <= count; i += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        if (!_mm256_testc_si256(pixels, alphas))
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i * 4),
                            Kind == Target::host ? pixels : _mm256_and_si256(pixels, colours));
    }
    return i;
}

// Four pixels widened to 16 bits a channel: t x (255 - a) / 255 + s, the division exact below 2^16.
__attribute__((target("avx2"), always_inline)) inline __m256i blendFourOver(__m256i source, __m256i target,
                                                                           __m256i alphaOfEachChannel)
{
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shuffle_epi8(source, alphaOfEachChannel));
    const __m256i product = _mm256_mullo_epi16(target, keep);
    const __m256i kept = _mm256_srli_epi16(_mm256_mulhi_epu16(product, _mm256_set1_epi16(int16_t(0x8081))), 7);
    return _mm256_add_epi16(kept, source);
}

// Eight pixels of any alpha at full opacity into a four-byte target, by the per-pixel formula
// below: t x (255 - a) / 255 + s in each channel (the division exact as a multiply and shift),
// a target left as it is under a transparent pixel, and a device surface's fourth byte 0.
template <Target Kind>
__attribute__((target("avx2"))) void blendEightOver(const uint8_t* s, uint8_t* t)
{
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaOfEachChannel =
        _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14,
                         15, 14, 15, 14, 15);
    const __m256i low = blendFourOver(_mm256_unpacklo_epi8(source, zero), _mm256_unpacklo_epi8(target, zero),
                                      alphaOfEachChannel);
    const __m256i high = blendFourOver(_mm256_unpackhi_epi8(source, zero), _mm256_unpackhi_epi8(target, zero),
                                       alphaOfEachChannel);
    const __m256i transparent =
        _mm256_cmpeq_epi32(_mm256_and_si256(source, _mm256_set1_epi32(int32_t(0xFF000000u))), zero);
    __m256i blended = _mm256_blendv_epi8(_mm256_packus_epi16(low, high), target, transparent);
    if (Kind == Target::device32)
        blended = _mm256_and_si256(blended, _mm256_set1_epi32(0x00FFFFFF));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), blended);
}
#endif

// Copies groups of four fully opaque pixels from pixel i on, each tested and copied in one
// operation, and returns where the first group that is not all opaque (or the row's tail) starts.
template <Target Kind>
int64_t copyOpaqueGroups(const uint8_t* source, uint8_t* target, int64_t i, int64_t count, VectorWidth width)
{
    const bool vectorPaths = width != VectorWidth::plain;
#if defined(__x86_64__)
    if constexpr (Kind != Target::copy24) {
        if (width == VectorWidth::bits256)
            i = copyOpaqueEights<Kind>(source, target, i, count);
    }
#endif
#if defined(__SSE2__)
    if (vectorPaths) {
        const __m128i alphas = _mm_set1_epi32(int32_t(0xFF000000u));
        const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
        for (; i + 4 <= count; i += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, alphas), alphas)) != 0xFFFF)
                break;
            if (Kind == Target::host)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i * 4), pixels);
            else if (Kind == Target::device32)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i * 4), _mm_and_si128(pixels, colours));
            else
                copyOpaqueRun<Kind>(source + i * 4, target + i * 3, 4, true);
        }
        return i;
    }
#endif
    // Plainly, a four-byte target takes sixteen pixels at a time, tested in a loop of fixed length
    // and copied in another, which the compiler runs in the baseline's vector registers.
    if constexpr (Kind != Target::copy24) {
        for (; i + 16 <= count; i += 16) {
            uint32_t p[16];
            std::memcpy(p, source + i * 4, 64);
            uint32_t all = 0xFFFFFFFFu;
            for (int k = 0; k < 16; ++k)
                all &= p[k];
            if (all < 0xFF000000u)
                break;
            if (Kind == Target::device32)
                for (int k = 0; k < 16; ++k)
                    p[k] &= 0x00FFFFFFu;
            std::memcpy(target + i * 4, p, 64);
        }
    }
    for (; i + 4 <= count; i += 4) {
        uint32_t p[4];
        std::memcpy(p, source + i * 4, 16);
        if ((p[0] & p[1] & p[2] & p[3]) < 0xFF000000u)
            break;
        copyOpaqueRun<Kind>(source + i * 4, target + i * bytesOf<Kind>(), 4, vectorPaths);
    }
    return i;
}

// Blends count source pixels into one target row.
template <Target Kind, bool Grey>
void blendRow(const uint8_t* source, uint8_t* target, int64_t count, const BlendSettings& settings)
{
    constexpr int64_t targetBytes = bytesOf<Kind>();
    const unsigned op = settings.opacity;
#if defined(__x86_64__)
    const bool blendsEights =
        Kind != Target::copy24 && !Grey && op == 255 && settings.width == VectorWidth::bits256;
#endif
    int64_t i = 0;
    while (i < count) {
        const uint8_t* s = source + i * 4;
        uint8_t* t = target + i * targetBytes;
        const unsigned a = s[3];
#if defined(__x86_64__)
        if constexpr (Kind != Target::copy24 && !Grey) {
            if (blendsEights && a != 255 && i + 8 <= count) {
                blendEightOver<Kind>(s, t);
                i += 8;
                continue;
            }
        }
#endif
        if (a == 0) {
            if (Kind == Target::device32)
                t[3] = 0;
            ++i;
            continue;
        }
        if (!Grey && op == 255 && a == 255) {
            copyOpaqueRun<Kind>(s, t, 1, settings.width != VectorWidth::plain);
            ++i;
            i = copyOpaqueGroups<Kind>(source, target, i, count, settings.width);
            continue;
        }
        ++i;
        if (Kind == Target::device32)
            t[3] = 0;
        unsigned blue = s[0], green = s[1], red = s[2];
        if (Grey) {
            const unsigned grey = greyOf(s, settings);
            if (op == 255 && a == 255) {
                t[0] = t[1] = t[2] = saturated(grey);
                if (Kind == Target::host)
                    t[3] = 255;
                continue;
            }
            blue = green = red = grey & 0xFFu;
        }
        if (op == 255) {
            const unsigned keep = 255 - a;
            t[0] = saturated(t[0] * keep / 255 + blue);
            t[1] = saturated(t[1] * keep / 255 + green);
            t[2] = saturated(t[2] * keep / 255 + red);
            if (Kind == Target::host)
                t[3] = saturated(t[3] * keep / 255 + a);
        } else {
            const unsigned k = 255 - a * op / 255;
            t[0] = saturated((t[0] * k + blue * op) / 255);
            t[1] = saturated((t[1] * k + green * op) / 255);
            t[2] = saturated((t[2] * k + red * op) / 255);
            if (Kind == Target::host)
                t[3] = saturated((t[3] * k + a * op) / 255);
        }
    }
}

// Rows of a target surface, device row 0 at the top.
struct TargetRows {
    uint8_t* bits = nullptr;
    size_t stride = 0;
    int64_t rows = 0;
    bool topDown = false;

    uint8_t* deviceRow(int64_t y) const { return bits + size_t(topDown ? y : rows - 1 - y) * stride; }
};

inline bool overlaps(const PixelRows& source, const TargetRows& target)
{
    const uint8_t* sourceEnd = source.bits + size_t(source.rows) * source.stride;
    const uint8_t* targetEnd = target.bits + size_t(target.rows) * target.stride;
    return source.bits < targetEnd && target.bits < sourceEnd;
}


// The settings of a blend at an opacity byte and a GrayScaleFormula (-1 keeps the colours).
inline BlendSettings settingsFor(int32_t opacityByte, int32_t grayScale)
{
    BlendSettings settings;
    settings.opacity = unsigned(std::clamp(opacityByte, 0, 255));
    settings.width = vectorWidthUpTo(VectorWidth::bits256);
    if (grayScale != -1) {
        settings.grey = true;
        modParsers::GetGrayscaleWeights(grayScale, settings.redWeight, settings.greenWeight, settings.blueWeight);
    }
    return settings;
}

// A surface blended into row by row: a host image's memory or a DIB section's.
struct Surface {
    Target kind = Target::host;
    TargetRows rows;
    int64_t width = 0;

    // Blends count pixels of a source row onto device row y from column x; the span lies on
    // the surface.
    void blend(const uint8_t* from, int64_t x, int64_t y, int64_t count, const BlendSettings& settings) const
    {
        uint8_t* to = rows.deviceRow(y);
        // The 24-bit copy has 128-bit forms only.
        noteVectorWidth(kind == Target::copy24 ? std::min(settings.width, VectorWidth::bits128) : settings.width);
        switch (kind) {
        case Target::host:
            return settings.grey ? blendRow<Target::host, true>(from, to + x * 4, count, settings)
                                 : blendRow<Target::host, false>(from, to + x * 4, count, settings);
        case Target::copy24:
            return settings.grey ? blendRow<Target::copy24, true>(from, to + x * 3, count, settings)
                                 : blendRow<Target::copy24, false>(from, to + x * 3, count, settings);
        case Target::device32:
            return settings.grey ? blendRow<Target::device32, true>(from, to + x * 4, count, settings)
                                 : blendRow<Target::device32, false>(from, to + x * 4, count, settings);
        }
    }
};

// The surface of a host image.
inline Surface hostSurface(uint8_t* bits, int32_t width, int32_t height)
{
    Surface surface;
    surface.rows = TargetRows{bits, size_t(width) * 4, height, false};
    surface.width = width;
    return surface;
}

// The surface of the 24- or 32-bpp DIB section a device context draws into, for blending straight
// into its rows; false for any other, which takes the 24-bit round trip.
inline bool deviceSurface(HDC dc, Surface& surface)
{
    const HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section{};
    if (!bitmap || GetObjectA(bitmap, int(sizeof(section)), &section) != int(sizeof(section)))
        return false;
    const BITMAP& shape = section.dsBm;
    if (!shape.bmBits || (shape.bmBitsPixel != 24 && shape.bmBitsPixel != 32) || shape.bmWidth < 1
        || shape.bmHeight < 1 || shape.bmWidthBytes < shape.bmWidth * (shape.bmBitsPixel / 8))
        return false;
    surface.kind = shape.bmBitsPixel == 32 ? Target::device32 : Target::copy24;
    surface.rows = TargetRows{static_cast<uint8_t*>(shape.bmBits), size_t(shape.bmWidthBytes), shape.bmHeight,
                              section.dsBmih.biHeight < 0};
    surface.width = shape.bmWidth;
    return true;
}

} // namespace rowblend
