// PNG scanlines: unfiltering, the Adam7 passes and the conversion of every colour type and depth
// into the host's premultiplied blue, green, red, alpha rows (bottom row first).

#include "imaging/readers/cPNGparser.h"

#include "imaging/readers/PaethPredictor.h"
#include "platform/environment.h"
#include "platform/png_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace {

constexpr int32_t nonInterlacedPass = winstub::pngWholeImagePass;

// Room for the rows between the inflater and the converters: a few rows of a photo, small enough
// to stay in the cache while they are unfiltered and converted.
constexpr int64_t rollingRowBytes = 128 * 1024;

enum FilterType : uint8_t { filterNone = 0, filterSub = 1, filterUp = 2, filterAverage = 3,
                            filterPaeth = 4 };

// c * a / 255 with truncation for every c and a from 0 to 255, without a division.
inline uint8_t scaleByAlpha(uint32_t c, uint32_t a)
{
    return uint8_t((c * a * 0x8081u) >> 23);
}

// The one premultiplication rule of every converter: alpha 0 leaves the pixel untouched (all
// zero), alpha 255 copies, anything else scales each colour with truncation.
inline void storePixel(uint8_t* target, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (alpha == 0)
        return;
    if (alpha == 255) {
        target[0] = blue;
        target[1] = green;
        target[2] = red;
    } else {
        target[0] = scaleByAlpha(blue, alpha);
        target[1] = scaleByAlpha(green, alpha);
        target[2] = scaleByAlpha(red, alpha);
    }
    target[3] = alpha;
}

#if defined(__SSE2__)
// Whole pixels of 3, 4, 6 or 8 bytes at once, one 16-bit lane per byte: the filters of such
// rows depend on the pixel to the left, so a row goes pixel by pixel, but every byte of a pixel
// at the same time.
template <typename T>
inline T loadBytes(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
inline void storeBytes(uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// Pixels are put together in registers from loads of their exact size: going through memory in
// pieces would stall every pixel on the store just made.
template <int Bpp>
inline __m128i loadPixel(const uint8_t* p)
{
    uint64_t bytes;
    if constexpr (Bpp == 3)
        bytes = loadBytes<uint16_t>(p) | uint64_t(p[2]) << 16;
    else if constexpr (Bpp == 4)
        bytes = loadBytes<uint32_t>(p);
    else if constexpr (Bpp == 6)
        bytes = loadBytes<uint32_t>(p) | uint64_t(loadBytes<uint16_t>(p + 4)) << 32;
    else
        bytes = loadBytes<uint64_t>(p);
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(bytes)), _mm_setzero_si128());
}

template <int Bpp>
inline void storePixelBytes(uint8_t* p, __m128i lanes)
{
    const uint64_t bytes = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
    if constexpr (Bpp == 3) {
        storeBytes(p, uint16_t(bytes));
        p[2] = uint8_t(bytes >> 16);
    } else if constexpr (Bpp == 4) {
        storeBytes(p, uint32_t(bytes));
    } else if constexpr (Bpp == 6) {
        storeBytes(p, uint32_t(bytes));
        storeBytes(p + 4, uint16_t(bytes >> 32));
    } else {
        storeBytes(p, bytes);
    }
}

inline __m128i addBytes(__m128i a, __m128i b)
{
    return _mm_and_si128(_mm_add_epi16(a, b), _mm_set1_epi16(0xFF));
}

inline __m128i absLanes(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// The Paeth choice: left when its distance is the smallest, else up when its distance is no
// larger than the upper-left one's, else upper-left.
inline __m128i paethLanes(__m128i left, __m128i up, __m128i upperLeft)
{
    const __m128i pa = absLanes(_mm_sub_epi16(up, upperLeft));
    const __m128i pb = absLanes(_mm_sub_epi16(left, upperLeft));
    const __m128i pc = absLanes(_mm_sub_epi16(_mm_add_epi16(left, up), _mm_add_epi16(upperLeft, upperLeft)));
    const __m128i smallest = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
    return select(_mm_cmpeq_epi16(smallest, pa), left,
                  select(_mm_cmpeq_epi16(smallest, pb), up, upperLeft));
}

template <int Bpp>
void averagePixels(uint8_t* cur, const uint8_t* prev, int64_t count)
{
    __m128i left = _mm_setzero_si128();
    for (int64_t x = 0; x + Bpp <= count; x += Bpp) {
        const __m128i up = loadPixel<Bpp>(prev + x);
        left = addBytes(loadPixel<Bpp>(cur + x), _mm_srli_epi16(_mm_add_epi16(left, up), 1));
        storePixelBytes<Bpp>(cur + x, left);
    }
}

template <int Bpp>
void paethPixels(uint8_t* cur, const uint8_t* prev, int64_t count)
{
    __m128i left = _mm_setzero_si128();
    __m128i upperLeft = _mm_setzero_si128();
    for (int64_t x = 0; x + Bpp <= count; x += Bpp) {
        const __m128i up = loadPixel<Bpp>(prev + x);
        left = addBytes(loadPixel<Bpp>(cur + x), paethLanes(left, up, upperLeft));
        storePixelBytes<Bpp>(cur + x, left);
        upperLeft = up;
    }
}

template <int Bpp>
void subPixels(uint8_t* cur, int64_t count)
{
    __m128i left = _mm_setzero_si128();
    for (int64_t x = 0; x + Bpp <= count; x += Bpp) {
        left = addBytes(loadPixel<Bpp>(cur + x), left);
        storePixelBytes<Bpp>(cur + x, left);
    }
}

// Runs one of the pixel loops for the pixel sizes it serves; false for the others. Rows always
// hold whole pixels at these sizes (8 bits per sample or more).
template <typename Loop>
bool forWholePixels(int32_t bpp, int64_t count, Loop loop)
{
    if (count % bpp != 0)
        return false;
    switch (bpp) {
    case 3:
        loop(std::integral_constant<int, 3>{});
        return true;
    case 4:
        loop(std::integral_constant<int, 4>{});
        return true;
    case 6:
        loop(std::integral_constant<int, 6>{});
        return true;
    case 8:
        loop(std::integral_constant<int, 8>{});
        return true;
    default:
        return false;
    }
}
#endif

// Opaque RGB samples into blue, green, red, 255, several pixels at a time where the processor
// can reorder bytes within a register; returns how many of the pixels it converted, leaving the
// rest to the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("ssse3"))) int64_t opaqueRgbRunSsse3(const uint8_t* source, uint8_t* target,
                                                           int64_t pixels)
{
    const __m128i toBgra = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int64_t x = 0;
    // Each load takes 16 bytes for 4 pixels' 12, so the last 2 pixels stay for the plain loop.
    for (; x + 6 <= pixels; x += 4) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x * 4),
                         _mm_or_si128(_mm_shuffle_epi8(samples, toBgra), opaque));
    }
    return x;
}

int64_t opaqueRgbRun(const uint8_t* source, uint8_t* target, int64_t pixels)
{
    static const bool reorders = __builtin_cpu_supports("ssse3");
    return reorders && winstub::vectorPathsOn() ? opaqueRgbRunSsse3(source, target, pixels) : 0;
}
#else
int64_t opaqueRgbRun(const uint8_t*, uint8_t*, int64_t) { return 0; }
#endif

} // namespace

int64_t cPNGparser::RowByteCount(int64_t pixels, int32_t bitsPerPixel)
{
    return int64_t(winstub::pngRowBytes(uint64_t(pixels), uint64_t(bitsPerPixel)));
}

cPNGparser::PixelLayoutInfo cPNGparser::PixelLayout() const
{
    const int32_t depth = m_BitDepth;
    switch (m_ColorType) {
    case 6:
        return {depth * 4, depth / 8 * 4, 32, 4};
    case 4:
        return {depth * 2, depth / 8 * 2, 32, 4};
    case 2:
        return {depth * 3, depth / 8 * 3, 32, 4};
    case 0:
        return {depth, depth < 8 ? 1 : depth / 8, 32, 4};
    default:
        return {depth, 1, 32, 4};
    }
}

// Shared by the expected inflated size and both decoding paths, so that the row offsets the
// decoder walks are the ones the buffer was sized for.
cPNGparser::PassGeometry cPNGparser::GeometryOfPass(int32_t pass) const
{
    const winstub::PngPass where = winstub::pngPass(pass);
    const winstub::PngPassSize size = winstub::pngPassSize(pass, m_Width, m_Height);
    return {where.startRow, where.startColumn, where.rowStep, where.columnStep, int32_t(size.columns),
            int32_t(size.rows)};
}

uint8_t* cPNGparser::HostRow(int64_t y)
{
    return m_HostPixels.data() + (int64_t(m_Height) - 1 - y) * int64_t(m_Width) * 4;
}

uint8_t cPNGparser::ExtractSample(int32_t shift, uint8_t byte) const
{
    return uint8_t((byte >> shift) & ((1 << m_BitDepth) - 1));
}

void cPNGparser::UnfilterSub(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp)
{
    uint8_t* cur = buffer + rowIndex * stride + 1;
    const int64_t count = stride - 1;
#if defined(__SSE2__)
    if (winstub::vectorPathsOn()
        && forWholePixels(bpp, count, [&](auto size) { subPixels<decltype(size)::value>(cur, count); }))
        return;
#endif
    for (int64_t x = bpp; x < count; ++x)
        cur[x] = uint8_t(cur[x] + cur[x - bpp]);
}

void cPNGparser::UnfilterUp(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t /*bpp*/)
{
    if (rowIndex == 0)
        return;
    uint8_t* cur = buffer + rowIndex * stride + 1;
    const uint8_t* prev = cur - stride;
    for (int64_t x = 0; x < stride - 1; ++x)
        cur[x] = uint8_t(cur[x] + prev[x]);
}

void cPNGparser::UnfilterAverage(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp)
{
    uint8_t* cur = buffer + rowIndex * stride + 1;
    const int64_t count = stride - 1;
    if (rowIndex == 0) {
        for (int64_t x = bpp; x < count; ++x)
            cur[x] = uint8_t(cur[x] + cur[x - bpp] / 2);
        return;
    }
    const uint8_t* prev = cur - stride;
#if defined(__SSE2__)
    if (winstub::vectorPathsOn()
        && forWholePixels(bpp, count, [&](auto size) { averagePixels<decltype(size)::value>(cur, prev, count); }))
        return;
#endif
    for (int64_t x = 0; x < bpp && x < count; ++x)
        cur[x] = uint8_t(cur[x] + prev[x] / 2);
    for (int64_t x = bpp; x < count; ++x)
        cur[x] = uint8_t(cur[x] + (cur[x - bpp] + prev[x]) / 2);
}

void cPNGparser::UnfilterPaeth(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp)
{
    if (rowIndex == 0) {
        UnfilterSub(buffer, rowIndex, stride, bpp);
        return;
    }
    uint8_t* cur = buffer + rowIndex * stride + 1;
    const uint8_t* prev = cur - stride;
    const int64_t count = stride - 1;
#if defined(__SSE2__)
    if (winstub::vectorPathsOn()
        && forWholePixels(bpp, count, [&](auto size) { paethPixels<decltype(size)::value>(cur, prev, count); }))
        return;
#endif
    for (int64_t x = 0; x < bpp && x < count; ++x)
        cur[x] = uint8_t(cur[x] + prev[x]);
    for (int64_t x = bpp; x < count; ++x)
        cur[x] = uint8_t(cur[x] + PaethPredictor(cur[x - bpp], prev[x], prev[x - bpp]));
}

// Applies the row's filter; false for a filter type above 4, which the two paths treat apart.
bool cPNGparser::Unfilter(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp)
{
    switch (buffer[rowIndex * stride]) {
    case filterNone:
        return true;
    case filterSub:
        UnfilterSub(buffer, rowIndex, stride, bpp);
        return true;
    case filterUp:
        UnfilterUp(buffer, rowIndex, stride, bpp);
        return true;
    case filterAverage:
        UnfilterAverage(buffer, rowIndex, stride, bpp);
        return true;
    case filterPaeth:
        UnfilterPaeth(buffer, rowIndex, stride, bpp);
        return true;
    default:
        return false;
    }
}

// The passes the data hold: the seven of Adam7, or the one covering the whole image.
cPNGparser::PassRange cPNGparser::Passes() const
{
    return m_Interlace == 0 ? PassRange{nonInterlacedPass, nonInterlacedPass}
                            : PassRange{winstub::pngFirstPass, winstub::pngLastAdam7Pass};
}

void cPNGparser::NextPass()
{
    const int32_t bits = PixelLayout().sourceBits;
    for (++m_Pass; m_Pass <= Passes().last; ++m_Pass) {
        const PassGeometry size = GeometryOfPass(m_Pass);
        // A pass without columns or rows has no bytes in the data.
        if (size.width < 1 || size.height < 1)
            continue;
        m_PassRow = 0;
        m_PassHeight = size.height;
        m_PassStride = RowByteCount(size.width, bits) + 1;
        return;
    }
    m_Pass = 0;
}

bool cPNGparser::BeginRows()
{
    m_RowsRefused = false;
    m_RowsConverted = false;
    m_RowFill = 0;
    const PassRange passes = Passes();
    const int32_t bits = PixelLayout().sourceBits;
    int64_t widest = 0;
    for (int32_t pass = passes.first; pass <= passes.last; ++pass) {
        const PassGeometry size = GeometryOfPass(pass);
        if (size.width >= 1 && size.height >= 1)
            widest = std::max(widest, RowByteCount(size.width, bits) + 1);
    }
    BuildIndexedPixels();
    m_Pass = passes.first - 1;
    NextPass();
    const int64_t capacity = std::max(rollingRowBytes, widest);
    if (!m_RowBuffer || m_RowSlot < widest || m_RowCapacity < capacity) {
        m_RowBuffer.reset(new (std::nothrow) uint8_t[size_t(widest + capacity)]);
        if (!m_RowBuffer)
            return false;
        m_RowSlot = widest;
        m_RowCapacity = capacity;
    }
    return int64_t(m_HostPixels.size()) >= int64_t(m_Width) * m_Height * 4;
}

uint8_t* cPNGparser::RowSpace(int64_t& room)
{
    room = m_RowCapacity - m_RowFill;
    return m_RowBuffer.get() + m_RowSlot + m_RowFill;
}

bool cPNGparser::RowsWritten(int64_t count)
{
    uint8_t* const rows = m_RowBuffer.get() + m_RowSlot;
    m_RowFill += count;
    int64_t at = 0;
    const int32_t bpp = PixelLayout().sourceBytes;
    while (m_Pass != 0 && m_RowFill - at >= m_PassStride) {
        uint8_t* row = rows + at;
        const int64_t stride = m_PassStride;
        // The first row of a pass has no row above it; any other finds it just before, in these
        // rows or in the slot.
        const bool unfiltered =
            m_PassRow == 0 ? Unfilter(row, 0, stride, bpp) : Unfilter(row - stride, 1, stride, bpp);
        // A filter type above 4 fails an interlaced image and leaves a row of a plain one as
        // stored.
        if ((!unfiltered && m_Interlace != 0) || !ConvertRows(row, m_Pass, m_PassRow, 1, stride)) {
            m_RowsRefused = true;
            return false;
        }
        m_RowsConverted = true;
        at += stride;
        if (++m_PassRow == m_PassHeight)
            NextPass();
    }
    if (m_Pass == 0) {
        // Bytes beyond the last row (an interlaced image's room for empty passes) are not used.
        m_RowFill = 0;
        return true;
    }
    if (at == 0)
        return true;
    if (m_PassRow > 0)
        std::memcpy(rows - m_PassStride, rows + at - m_PassStride, size_t(m_PassStride));
    m_RowFill -= at;
    std::memmove(rows, rows + at, size_t(m_RowFill));
    return true;
}

bool cPNGparser::TakeRows(const uint8_t* data, int64_t count)
{
    while (count > 0) {
        int64_t room = 0;
        uint8_t* space = RowSpace(room);
        const int64_t piece = std::min(room, count);
        std::memcpy(space, data, size_t(piece));
        if (!RowsWritten(piece))
            return false;
        data += piece;
        count -= piece;
    }
    return true;
}

bool cPNGparser::FinishRows()
{
    while (m_Pass != 0) {
        int64_t room = 0;
        uint8_t* space = RowSpace(room);
        const int64_t missing = m_PassStride - m_RowFill;
        std::memset(space, 0, size_t(missing));
        if (!RowsWritten(missing))
            return false;
    }
    return true;
}

bool cPNGparser::DecodeRows(std::span<const uint8_t> rows)
{
    return BeginRows() && TakeRows(rows.data(), int64_t(rows.size())) && FinishRows();
}

bool cPNGparser::ConvertRows(const uint8_t* buffer, int32_t pass, int64_t firstRow, int64_t rowCount,
                             int64_t stride)
{
    if (m_BitDepth == 16)
        return ConvertRows16(buffer, pass, firstRow, rowCount, stride);
    if (m_ColorType == 6 || m_ColorType == 4 || m_ColorType == 2)
        return ConvertRows8(buffer, pass, firstRow, rowCount, stride);
    return ConvertRowsIndexed(buffer, pass, firstRow, rowCount, stride);
}

bool cPNGparser::ConvertRows8(const uint8_t* buffer, int32_t pass, int64_t firstRow, int64_t rowCount,
                              int64_t stride)
{
    const PassGeometry geometry = GeometryOfPass(pass);
    const bool keyed = m_TransKey != -1;
    const uint8_t keyRed = uint8_t(m_TransKey >> 16);
    const uint8_t keyGreen = uint8_t(m_TransKey >> 8);
    const uint8_t keyBlue = uint8_t(m_TransKey);

    // One loop per colour type, so that the pixel loop carries no decisions but the alpha ones.
    for (int64_t k = 0; k < rowCount; ++k) {
        const uint8_t* source = buffer + k * stride + 1;
        uint8_t* const target = HostRow(geometry.startRow + (firstRow + k) * geometry.rowStep);
        const int64_t end = int64_t(m_Width) * 4;
        const int64_t step = int64_t(geometry.columnStep) * 4;
        switch (m_ColorType) {
        case 6:
            for (int64_t at = int64_t(geometry.startColumn) * 4; at < end; at += step, source += 4)
                storePixel(target + at, source[0], source[1], source[2], source[3]);
            break;
        case 4:
            for (int64_t at = int64_t(geometry.startColumn) * 4; at < end; at += step, source += 2)
                storePixel(target + at, source[0], source[0], source[0], source[1]);
            break;
        default:
            if (!keyed) {
                int64_t at = int64_t(geometry.startColumn) * 4;
                if (geometry.columnStep == 1) {
                    const int64_t done = opaqueRgbRun(source, target + at, m_Width - geometry.startColumn);
                    at += done * 4;
                    source += done * 3;
                }
                for (; at < end; at += step, source += 3) {
                    uint8_t* pixel = target + at;
                    pixel[0] = source[2];
                    pixel[1] = source[1];
                    pixel[2] = source[0];
                    pixel[3] = 255;
                }
                break;
            }
            for (int64_t at = int64_t(geometry.startColumn) * 4; at < end; at += step, source += 3) {
                const bool transparent =
                    source[0] == keyRed && source[1] == keyGreen && source[2] == keyBlue;
                storePixel(target + at, source[0], source[1], source[2], transparent ? 0 : 255);
            }
            break;
        }
    }
    return true;
}

void cPNGparser::BuildIndexedPixels()
{
    m_IndexedPixels.fill(0);
    m_IndexedLimit = 0;
    if ((m_ColorType != 0 && m_ColorType != 3) || m_BitDepth > 8)
        return;
    const int32_t samples = 1 << m_BitDepth;
    const int32_t paletteEntries = int32_t(std::min<size_t>(m_Palette.size() / 3, 256));
    m_IndexedLimit = std::min(samples, paletteEntries);
    if (m_ColorType == 3 && m_TransKey != -1)
        m_IndexedLimit = std::min(m_IndexedLimit, int32_t(std::min<size_t>(m_TransData.size(), 256)));
    for (int32_t sample = 0; sample < m_IndexedLimit; ++sample) {
        const uint8_t* entry = m_Palette.data() + sample * 3;
        uint8_t pixel[4] = {0, 0, 0, 0};
        if (m_ColorType == 3)
            storePixel(pixel, entry[0], entry[1], entry[2], m_TransKey != -1 ? m_TransData[size_t(sample)] : 255);
        else if (sample != m_TransKey)
            storePixel(pixel, entry[0], entry[0], entry[0], 255);
        std::memcpy(&m_IndexedPixels[size_t(sample)], pixel, 4);
    }
}

// Every sample value's pixel is worked out once (BuildIndexedPixels): a row is then a look-up per
// pixel. A transparent pixel's entry is zero, which is what a host made for a transparent image
// already holds.
bool cPNGparser::ConvertRowsIndexed(const uint8_t* buffer, int32_t pass, int64_t firstRow,
                                    int64_t rowCount, int64_t stride)
{
    const PassGeometry geometry = GeometryOfPass(pass);
    const int32_t depth = m_BitDepth;
    const uint32_t* const pixels = m_IndexedPixels.data();
    const int32_t limit = m_IndexedLimit;

    for (int64_t k = 0; k < rowCount; ++k) {
        const uint8_t* source = buffer + k * stride + 1;
        uint8_t* target = HostRow(geometry.startRow + (firstRow + k) * geometry.rowStep);
        if (depth == 8) {
            const int64_t count = geometry.width;
            uint8_t largest = 0;
            for (int64_t i = 0; i < count; ++i)
                largest = std::max(largest, source[i]);
            if (largest >= limit)
                return false;
            uint8_t* pixel = target + int64_t(geometry.startColumn) * 4;
            const int64_t step = int64_t(geometry.columnStep) * 4;
            for (int64_t i = 0; i < count; ++i, pixel += step)
                std::memcpy(pixel, &pixels[source[i]], 4);
            continue;
        }
        int32_t shift = 8 - depth;
        for (int64_t x = geometry.startColumn; x < m_Width; x += geometry.columnStep) {
            const int32_t sample = ExtractSample(shift, *source);
            if (shift == 0) {
                shift = 8 - depth;
                ++source;
            } else {
                shift -= depth;
            }
            if (sample >= limit)
                return false;
            std::memcpy(target + x * 4, &pixels[sample], 4);
        }
    }
    return true;
}

// Samples are cut to their high byte, and the transparency keys compare on high bytes only.
bool cPNGparser::ConvertRows16(const uint8_t* buffer, int32_t pass, int64_t firstRow,
                               int64_t rowCount, int64_t stride)
{
    const PassGeometry geometry = GeometryOfPass(pass);
    const int32_t bpp = PixelLayout().sourceBytes;
    const bool keyed = m_TransKey != -1;
    if (keyed && ((m_ColorType == 2 && m_TransData.size() < 5) ||
                  (m_ColorType == 0 && m_TransData.empty())))
        return false;

    for (int64_t k = 0; k < rowCount; ++k) {
        const uint8_t* source = buffer + k * stride + 1;
        uint8_t* target = HostRow(geometry.startRow + (firstRow + k) * geometry.rowStep);
        for (int64_t x = geometry.startColumn; x < m_Width; x += geometry.columnStep, source += bpp) {
            uint8_t* pixel = target + x * 4;
            switch (m_ColorType) {
            case 6:
                storePixel(pixel, source[0], source[2], source[4], source[6]);
                break;
            case 4:
                storePixel(pixel, source[0], source[0], source[0], source[2]);
                break;
            case 2: {
                const bool transparent = keyed && source[0] == m_TransData[0] &&
                                         source[2] == m_TransData[2] &&
                                         source[4] == m_TransData[4];
                storePixel(pixel, source[0], source[2], source[4], transparent ? 0 : 255);
                break;
            }
            default: {
                const bool transparent = keyed && source[0] == m_TransData[0];
                storePixel(pixel, source[0], source[0], source[0], transparent ? 0 : 255);
                break;
            }
            }
        }
    }
    return true;
}
