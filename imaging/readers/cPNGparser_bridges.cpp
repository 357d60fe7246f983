// The PNG reader's two bridges: GDI+ decoding, and the zlib library called through the cdecl
// bridge for chunk CRCs and decompression.

#include "imaging/readers/cPNGparser.h"

#include "imaging/cCDECL.h"
#include "imaging/cGDIPlus.h"
#include "imaging/modParsers.h"
#include "platform/environment.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace {

constexpr const char* zlibModules[] = {"zlib1.dll", "zlib.dll"};
constexpr int32_t zlibOk = 0;

// rtLong results arrive as 32-bit values.
int32_t longResult(const CallResult& result)
{
    const int32_t* value = std::get_if<int32_t>(&result);
    return value ? *value : -1;
}

constexpr uint32_t adlerModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before they are reduced.
constexpr int64_t adlerRun = 5552;

uint32_t adler32Plain(uint32_t adler, const uint8_t* data, int64_t count)
{
    uint32_t s1 = adler & 0xFFFF;
    uint32_t s2 = adler >> 16;
    while (count > 0) {
        const int64_t run = std::min(count, adlerRun);
        for (int64_t i = 0; i < run; ++i) {
            s1 += data[i];
            s2 += s1;
        }
        s1 %= adlerModulus;
        s2 %= adlerModulus;
        data += run;
        count -= run;
    }
    return s2 << 16 | s1;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// 32 bytes a turn: the byte sums for s1, and for s2 the bytes weighted by how many sums each
// still enters within the block (32 down to 1) plus 32 times the s1 of every block before.
__attribute__((target("ssse3"))) uint32_t adler32Ssse3(uint32_t adler, const uint8_t* data, int64_t count)
{
    constexpr int64_t block = 32;
    uint32_t s1 = adler & 0xFFFF;
    uint32_t s2 = adler >> 16;
    const __m128i firstWeights = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i secondWeights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    int64_t blocks = count / block;
    while (blocks > 0) {
        const int64_t n = std::min(blocks, adlerRun / block);
        blocks -= n;
        __m128i earlierSums = _mm_cvtsi32_si128(int32_t(s1 * uint32_t(n)));
        __m128i sums = zero;
        __m128i weighted = _mm_cvtsi32_si128(int32_t(s2));
        for (int64_t k = 0; k < n; ++k, data += block) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
            earlierSums = _mm_add_epi32(earlierSums, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(first, zero));
            sums = _mm_add_epi32(sums, _mm_sad_epu8(second, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(first, firstWeights), ones));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(second, secondWeights), ones));
        }
        weighted = _mm_add_epi32(weighted, _mm_slli_epi32(earlierSums, 5));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
        weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(2, 3, 0, 1)));
        weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(1, 0, 3, 2)));
        s1 = (s1 + uint32_t(_mm_cvtsi128_si32(sums))) % adlerModulus;
        s2 = uint32_t(_mm_cvtsi128_si32(weighted)) % adlerModulus;
    }
    return adler32Plain(s2 << 16 | s1, data, count % block);
}
#endif

} // namespace

namespace detail {

uint32_t Adler32(uint32_t adler, const uint8_t* data, int64_t count)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && winstub::vectorPathsOn())
        return adler32Ssse3(adler, data, count);
#endif
    return adler32Plain(adler, data, count);
}

} // namespace detail

bool cPNGparser::DecodeWithGDIplus(const std::string& filename, std::span<const uint8_t> bytes,
                                   uint32_t token)
{
    try {
        cGDIPlus bridge;
        return bridge.LoadImageGDIplus(filename, bytes, *m_Host, token);
    } catch (...) {
        return false;
    }
}

// Only "uncompress" is probed; "crc32" lives in the same library.
bool cPNGparser::LocateZlib()
{
    m_Zlib.reset();
    for (const char* module : zlibModules) {
        m_ZlibDll = module;
        if (modParsers::IsDllExportAvailable(m_ZlibDll, "uncompress")) {
            m_Zlib = std::make_shared<cCDECL>();
            return true;
        }
    }
    return false;
}

bool cPNGparser::CheckChunkCrc(const uint8_t* address, int64_t count, uint32_t storedCrc)
{
    if (!m_Zlib)
        return false;
    try {
        const int32_t crc = longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "crc32", {0, address, count}));
        // The stored CRC was taken in file byte order; 0 counts as a mismatch.
        return crc != 0 && uint32_t(modParsers::SwapLongBytes(crc)) == storedCrc;
    } catch (const CdeclError&) {
        return false;
    }
}

uint32_t cPNGparser::ChunkCrc(uint32_t crc, const uint8_t* address, int64_t count)
{
    if (!m_Zlib)
        return 0;
    try {
        return uint32_t(longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "crc32", {crc, address, count})));
    } catch (const CdeclError&) {
        return 0;
    }
}

namespace {

// zlib's stream record as its library lays it out on this platform (the field types of its
// header: pointers, 32-bit unsigned counts, unsigned long totals).
struct ZlibStream {
    const uint8_t* next_in;
    uint32_t avail_in;
    unsigned long total_in;
    uint8_t* next_out;
    uint32_t avail_out;
    unsigned long total_out;
    const char* msg;
    void* state;
    void* zalloc;
    void* zfree;
    void* opaque;
    int data_type;
    unsigned long adler;
    unsigned long reserved;
};

// The last four input bytes zlib has read, across the pieces it was handed: where it ends the
// stream they hold its Adler-32 value, most significant byte first.
class LastFourBytes {
public:
    void take(const uint8_t* data, int64_t count)
    {
        for (int64_t i = std::max<int64_t>(0, count - 4); i < count; ++i) {
            m_value = m_value << 8 | data[i];
            m_count = std::min(m_count + 1, 4);
        }
    }
    bool hold(uint32_t adler) const { return m_count == 4 && m_value == adler; }

private:
    uint32_t m_value = 0;
    int m_count = 0;
};

// zlib compares only the first digit of the version a caller was written for.
constexpr const char* zlibInterfaceVersion = "1.2";
constexpr int32_t zlibNoFlush = 0;
constexpr int32_t zlibStreamEnd = 1;
constexpr int32_t zlibNoProgress = -5;

} // namespace

// As uncompress would: the stream must end within limit bytes with the right Adler-32 value. Each
// turn hands zlib the room left in the rolling rows, and the next piece of input once it has
// taken the last; the rows take what it wrote. Where zlib lets the caller check the value, the
// reader does so itself, several bytes at a time, which costs a fraction of zlib's own check.
bool cPNGparser::ZlibInflate(const InputPieces& pieces, int64_t limit)
{
    if (!m_Zlib)
        return false;
    ZlibStream stream{};
    try {
        if (longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "inflateInit_",
                                        {&stream, zlibInterfaceVersion, int32_t(sizeof stream)})) != zlibOk)
            return false;
    } catch (const CdeclError&) {
        return false;
    }
    bool ownCheck = false;
    try {
        ownCheck = longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "inflateValidate", {&stream, 0})) == zlibOk;
    } catch (const CdeclError&) {
        ownCheck = false;   // an older zlib checks the value itself
    }
    uint32_t adler = 1;
    bool ended = false;
    bool inputLeft = true;
    int64_t produced = 0;
    LastFourBytes lastRead;
    try {
        for (;;) {
            if (stream.avail_in == 0 && inputLeft) {
                const uint8_t* data = nullptr;
                int64_t count = 0;
                inputLeft = pieces(data, count) && count > 0 && count <= int64_t(UINT32_MAX);
                if (inputLeft) {
                    stream.next_in = data;
                    stream.avail_in = uint32_t(count);
                }
            }
            int64_t room = 0;
            stream.next_out = RowSpace(room);
            const int64_t offered = std::min(room, limit - produced);
            stream.avail_out = uint32_t(offered);
            const uint8_t* const readFrom = stream.next_in;
            const int32_t status =
                longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "inflate", {&stream, zlibNoFlush}));
            lastRead.take(readFrom, stream.next_in - readFrom);
            const int64_t written = offered - int64_t(stream.avail_out);
            produced += written;
            if (ownCheck)
                adler = detail::Adler32(adler, stream.next_out - written, written);
            if (written > 0 && !RowsWritten(written))
                break;
            if (status == zlibStreamEnd) {
                ended = !ownCheck || lastRead.hold(adler);
                break;
            }
            // Taking the last of a piece, zlib asks for the next one; anything else but progress
            // is damaged data, a dictionary asked for, input that ended early or output beyond the
            // limit.
            const bool wantsInput = (status == zlibOk || status == zlibNoProgress) && stream.avail_in == 0 && inputLeft;
            if (status != zlibOk && !wantsInput)
                break;
        }
    } catch (const CdeclError&) {
        ended = false;
    }
    try {
        m_Zlib->CallFunc(m_ZlibDll, rtLong, "inflateEnd", {&stream});
    } catch (const CdeclError&) {
    }
    return ended;
}
