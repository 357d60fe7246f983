// The PNG reader's DEFLATE decoder against a plain model of its rules: bits fetched one byte at a
// time exactly as far as a request needs, codes found by one probe per length, matches copied byte
// by byte. The decoder's lookup tables, word-wide reads and block copies must change no result and
// no refusal, down to where a stored block starts after bytes were read ahead, on zlib streams of
// every level, with flushes between blocks, cut at any point and mutated.

#include "imaging/readers/cPNGparser.h"
#include "imaging/readers/DeflateBitWriter.h"
#include "imaging/readers/InflateBothWays.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <random>
#include <vector>

namespace {

// Reference inflater that the decoder's results are compared against. It fetches bits one byte at
// a time only as far as each request needs, finds each code by probing one length at a time, and
// copies matches byte by byte. It refuses by returning false from run().
class ModelInflater {
public:
    // Both vectors are held by reference and must outlive the object. The caller must size out to
    // at least limit bytes, because writes index it directly and are bounded only by limit.
    ModelInflater(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int64_t limit)
        : m_In(in), m_Out(out), m_Limit(limit)
    {
    }

    bool run()
    {
        // Starts past the two zlib header bytes without checking them. Nothing after the final
        // block, such as the checksum, is read.
        m_InPos = 2;
        bool fixedBuilt = false;
        Code fixedLit, fixedDist;
        for (;;) {
            uint32_t final = 0, type = 0;
            // Header bits come least significant first: BFINAL, then a 2-bit BTYPE. Running out of
            // input here refuses.
            if (!get(1, final) || !get(2, type))
                return false;
            if (type == 3)
                return false;
            if (type == 0) {
                if (!stored())
                    return false;
            } else {
                Code lit, dist;
                if (type == 1) {
                    // The fixed code is built once, on the first fixed block, and reused by later
                    // fixed blocks. Its lengths are 144 eights, 112 nines, 24 sevens and 8 eights,
                    // which sum to exactly 1 in 2^-length, so build accepts it.
                    if (!fixedBuilt) {
                        std::array<uint8_t, 288> l{};
                        for (int s = 0; s < 288; ++s)
                            l[size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
                        std::array<uint8_t, 32> d;
                        d.fill(5);
                        build(fixedLit, l.data(), 288);
                        build(fixedDist, d.data(), 32);
                        fixedBuilt = true;
                    }
                    lit = fixedLit;
                    dist = fixedDist;
                } else if (!dynamic(lit, dist)) {
                    return false;
                }
                if (!symbols(lit, dist))
                    return false;
            }
            if (final == 1)
                return true;
        }
    }

private:
    // A code keeps a table of 2^maxLen entries, indexed by the code's bits in the order they are
    // read. Only the entry at each code's own reversed value is filled; every other length stays
    // 0, which no probe of length 1 or more can match.
    struct Code {
        std::vector<int> length, symbol;
        int minLen = 16, maxLen = 0;
    };

    // Fetches whole bytes until n bits are buffered or the input ends. Because m_Count is below n
    // (at most 15) before each fetch, the 64-bit buffer never overflows.
    void need(int n)
    {
        while (m_Count < n && m_InPos < int64_t(m_In.size())) {
            m_Buffer |= uint64_t(m_In[size_t(m_InPos++)]) << m_Count;
            m_Count += 8;
        }
    }
    void drop(int n)
    {
        m_Buffer >>= n;
        m_Count -= n;
    }
    // Takes n bits, least significant first. When fewer than n bits remain after fetching, it
    // refuses and consumes nothing.
    bool get(int n, uint32_t& value)
    {
        need(n);
        if (m_Count < n)
            return false;
        value = uint32_t(m_Buffer & ((uint64_t(1) << n) - 1));
        drop(n);
        return true;
    }

    // Only complete codes are accepted.
    static bool build(Code& code, const uint8_t* lengths, int symbols)
    {
        std::array<int, 17> count{};
        code = Code{};
        for (int s = 0; s < symbols; ++s) {
            ++count[lengths[s]];
            code.maxLen = std::max<int>(code.maxLen, lengths[s]);
            if (lengths[s] > 0)
                code.minLen = std::min<int>(code.minLen, lengths[s]);
        }
        // Kraft check: left is the number of unused codes at the current length. It must end at
        // exactly 0, so an over-full code (left goes negative and stays negative) and an
        // incomplete one are both refused. All zero lengths leave left at 1, so an empty code is
        // refused too.
        int left = 1;
        for (int i = 1; i <= code.maxLen; ++i)
            left = left * 2 - count[size_t(i)];
        if (left != 0)
            return false;
        code.length.assign(size_t(1) << code.maxLen, 0);
        code.symbol.assign(size_t(1) << code.maxLen, 0);
        std::array<uint32_t, 17> next{};
        // Clearing the zero-length count keeps unused symbols from shifting where length-1 codes
        // start.
        count[0] = 0;
        uint32_t value = 0;
        // Canonical first codes. For example, lengths B=1, A=2, C=3, D=3 give next[1]=0,
        // next[2]=(0+1)<<1=2 and next[3]=(2+1)<<1=6, so B=0, A=10, C=110 and D=111.
        for (int bits = 1; bits <= code.maxLen; ++bits)
            next[size_t(bits)] = value = (value + uint32_t(count[size_t(bits - 1)])) << 1;
        for (int s = 0; s < symbols; ++s) {
            const int n = lengths[s];
            if (n == 0)
                continue;
            // Codes are defined most significant bit first but arrive least significant first, so
            // each code is reversed before it is stored. For example, A=10 is stored at index 1.
            uint32_t c = next[size_t(n)]++, reversed = 0;
            for (int i = 0; i < n; ++i, c >>= 1)
                reversed = (reversed << 1) | (c & 1);
            code.length[reversed] = n;
            code.symbol[reversed] = s;
        }
        return true;
    }

    int decode(const Code& code)
    {
        need(code.maxLen);
        // Probes the shortest length first. In a prefix code no shorter code's bits begin a longer
        // one, so the first match is the only one.
        for (int n = code.minLen; n <= code.maxLen; ++n) {
            const size_t index = size_t(m_Buffer & ((uint64_t(1) << n) - 1));
            if (code.length[index] == n) {
                drop(n);
                return code.symbol[index];
            }
        }
        // With a complete code, any maxLen bits begin with some code, so this point is reached
        // only if build went wrong.
        ADD_FAILURE() << "a complete code always matches";
        return -1;
    }

    bool stored()
    {
        // The room check uses m_InPos before read-ahead bytes are given back. It requires
        // m_InPos+4 <= last; for example, with 20 input bytes, m_InPos 15 passes and 16 refuses.
        const int64_t last = int64_t(m_In.size()) - 1;
        if (m_InPos + 4 > last)
            return false;
        // Whole bytes that were buffered but not consumed go back to the input. The leftover
        // m_Count%8 bits are the rest of the current byte, and they are skipped by the reset
        // below.
        if (m_Count >= 8) {
            m_InPos -= m_Count / 8;
            m_Count %= 8;
        }
        const uint32_t len = m_In[size_t(m_InPos)] | uint32_t(m_In[size_t(m_InPos + 1)]) << 8;
        const uint32_t nlen = m_In[size_t(m_InPos + 2)] | uint32_t(m_In[size_t(m_InPos + 3)]) << 8;
        m_InPos += 4;
        // NLEN must be the ones' complement of LEN, for example LEN 0x0005 with NLEN 0xFFFA.
        if (len != (~nlen & 0xFFFF))
            return false;
        // A zero LEN always fits here, so an empty stored block needs only its header room.
        if (m_InPos + int64_t(len) - 1 > last || m_OutPos + int64_t(len) > m_Limit)
            return false;
        for (uint32_t i = 0; i < len; ++i)
            m_Out[size_t(m_OutPos++)] = m_In[size_t(m_InPos++)];
        m_Buffer = 0;
        m_Count = 0;
        return true;
    }

    bool dynamic(Code& lit, Code& dist)
    {
        static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        uint32_t hlit, hdist, hclen;
        if (!get(5, hlit) || !get(5, hdist) || !get(4, hclen))
            return false;
        // HLIT gives 257 to 288 literal/length codes, HDIST 1 to 32 distance codes, and HCLEN 4 to
        // 19 code-length lengths. Entries not sent stay 0.
        hlit += 257;
        hdist += 1;
        hclen += 4;
        std::array<uint8_t, 19> codeLengths{};
        for (uint32_t j = 0; j < hclen; ++j) {
            uint32_t v;
            if (!get(3, v))
                return false;
            codeLengths[size_t(order[j])] = uint8_t(v);
        }
        Code lengthCode;
        if (!build(lengthCode, codeLengths.data(), 19))
            return false;
        // Literal and distance lengths are decoded into one run, so a repeat may cross from the
        // literal lengths into the distance lengths.
        std::vector<uint8_t> lens(hlit + hdist + 1, 0);
        uint32_t i = 0;
        while (i < hlit + hdist) {
            const int symbol = decode(lengthCode);
            if (symbol < 16) {
                lens[i++] = uint8_t(symbol);
                continue;
            }
            uint32_t repeat = 0;
            uint8_t value = 0;
            if (symbol == 16) {
                // Symbol 16 repeats the previous length 3 to 6 times, so it is refused when it
                // comes first. Symbol 17 writes 3 to 10 zeros and symbol 18 writes 11 to 138.
                if (i == 0 || !get(2, repeat))
                    return false;
                value = lens[i - 1];
                repeat += 3;
            } else if (symbol == 17) {
                if (!get(3, repeat))
                    return false;
                repeat += 3;
            } else {
                if (!get(7, repeat))
                    return false;
                repeat += 11;
            }
            if (i + repeat > hlit + hdist)
                return false;
            while (repeat-- > 0)
                lens[i++] = value;
        }
        // Both codes must be complete. The literal code uses the first hlit lengths and the
        // distance code the next hdist.
        return build(lit, lens.data(), int(hlit)) && build(dist, lens.data() + hlit, int(hdist));
    }

    bool symbols(const Code& lit, const Code& dist)
    {
        static const uint32_t lengthBase[32] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,
                                                17, 19, 23, 27, 31, 35, 43, 51, 59,  67,  83,
                                                99, 115, 131, 163, 195, 227, 258, 0, 0, 0};
        static const int lengthExtra[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                            3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0, 0};
        for (;;) {
            const int symbol = decode(lit);
            if (symbol < 0)
                return false;
            if (symbol < 256) {
                if (m_OutPos >= m_Limit)
                    return false;
                m_Out[size_t(m_OutPos++)] = uint8_t(symbol);
                continue;
            }
            if (symbol == 256)
                return true;
            uint32_t extra;
            // Length symbols start at 257. For example, 266 maps to index 9, which has base 13 and
            // 1 extra bit, giving 13 or 14.
            if (!get(lengthExtra[symbol - 257], extra))
                return false;
            const uint32_t length = lengthBase[symbol - 257] + extra;
            const int d = decode(dist);
            if (d < 0)
                return false;
            // Distance codes 0 to 3 mean 1 to 4. From code 4 on, each pair shares an extra-bit
            // count of d/2-1. For example, d=5 has 1 extra bit and base (3<<1)+1=7, giving 7 or 8;
            // d=29 has 13 extra bits and base 24577.
            const int distanceExtra = d < 4 ? 0 : d / 2 - 1;
            const uint32_t distanceBase =
                d < 4 ? uint32_t(d + 1) : (uint32_t(2 + (d & 1)) << distanceExtra) + 1;
            if (!get(distanceExtra, extra))
                return false;
            const int64_t distance = distanceBase + extra;
            // Copying one byte at a time lets a match overlap its own output. For example,
            // distance 1 with length 5 repeats the last byte five times.
            for (uint32_t k = 0; k < length; ++k) {
                // Checked per byte, so a refusal can come partway through a copy, after some bytes
                // were already written.
                if (m_OutPos >= m_Limit || distance > m_OutPos)
                    return false;
                m_Out[size_t(m_OutPos)] = m_Out[size_t(m_OutPos - distance)];
                ++m_OutPos;
            }
        }
    }

    const std::vector<uint8_t>& m_In;
    std::vector<uint8_t>& m_Out;
    // Output cap. Any write at or past this refuses.
    int64_t m_Limit;
    // Index of the next input byte that need() will fetch.
    int64_t m_InPos = 0;
    // Buffered bits, oldest in the low end. m_Count says how many of them are valid.
    uint64_t m_Buffer = 0;
    int m_Count = 0;
    int64_t m_OutPos = 0;
};

// The output counts only on success: after a refusal the caller throws it away.
struct Outcome {
    bool ok;
    std::vector<uint8_t> out;
    bool operator==(const Outcome& other) const
    {
        // A model output has limit bytes, zero where nothing was written.
        return ok == other.ok && (!ok || out == other.out);
    }
};

Outcome model(const std::vector<uint8_t>& in, int32_t limit)
{
    // A negative limit gives an empty buffer, and any output byte then refuses.
    Outcome o{false, std::vector<uint8_t>(size_t(std::max(limit, 0)), 0)};
    o.ok = ModelInflater(in, o.out, limit).run();
    return o;
}

Outcome decoder(const std::vector<uint8_t>& in, int32_t limit)
{
    Outcome o{false, {}};
    o.ok = inflateBothWays(o.out, in, limit);
    return o;
}

// Filtered-looking rows: smooth ramps, noise and repeats at short and long distances.
std::vector<uint8_t> photoLike(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        const uint32_t r = random();
        // After the first 301 bytes, about one byte in nine copies a byte 1 to 300 back. The
        // others combine a ramp that rises every 97 bytes, a 3-step pattern of 0, 40 and 80, and
        // noise of 0 to 4.
        if (i > 300 && r % 9 == 0)
            bytes[i] = bytes[i - 1 - r % 300];
        else
            bytes[i] = uint8_t(i / 97 + (i % 3) * 40 + r % 5);
    }
    return bytes;
}

// zlib output in pieces, each ended by the given flush: sync and full flushes end a compressed
// block with an empty stored one, partial flushes with an empty fixed one.
std::vector<uint8_t> compressInPieces(const std::vector<uint8_t>& data, int level, int strategy,
                                      int flush, size_t piece)
{
    z_stream stream{};
    // Window bits 15 give the zlib wrapper, which the model skips past as two header bytes.
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    // Adds 64 bytes of room for each piece beyond the bound for one finishing call, to hold the
    // markers each flush adds.
    std::vector<uint8_t> out(deflateBound(&stream, uLong(data.size())) + 64 * (data.size() / piece + 2));
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    for (size_t at = 0; at < data.size(); at += piece) {
        stream.next_in = const_cast<Bytef*>(data.data() + at);
        stream.avail_in = uInt(std::min(piece, data.size() - at));
        EXPECT_EQ(deflate(&stream, flush), Z_OK);
    }
    stream.avail_in = 0;
    // Z_STREAM_END here also shows that all of the output fit in the buffer.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(InflateModel, AgreesOnWholeAndCutStreams)
{
    // Level 0 in the loop below gives stored blocks only.
    const std::vector<std::vector<uint8_t>> corpora = {photoLike(12000, 1), photoLike(700, 2)};
    const struct {
        int strategy;
        int flush;
        size_t piece;
    } shapes[] = {{Z_DEFAULT_STRATEGY, Z_NO_FLUSH, 1 << 20},  {Z_DEFAULT_STRATEGY, Z_SYNC_FLUSH, 997},
                  {Z_DEFAULT_STRATEGY, Z_FULL_FLUSH, 4096},   {Z_DEFAULT_STRATEGY, Z_PARTIAL_FLUSH, 61},
                  {Z_FIXED, Z_SYNC_FLUSH, 300},               {Z_HUFFMAN_ONLY, Z_SYNC_FLUSH, 5000},
                  {Z_RLE, Z_BLOCK, 333},                      {Z_FILTERED, Z_SYNC_FLUSH, 7}};
    for (const auto& data : corpora) {
        for (int level = 0; level <= 9; ++level) {
            for (const auto& shape : shapes) {
                const auto stream =
                    compressInPieces(data, level, shape.strategy, shape.flush, shape.piece);
                const int32_t size = int32_t(data.size());
                SCOPED_TRACE(testing::Message() << "size " << size << " level " << level
                                                << " strategy " << shape.strategy << " flush "
                                                << shape.flush << " piece " << shape.piece);
                // The exact limit must decode the original. The limits one below and five above
                // need only agree with the model.
                const Outcome whole = decoder(stream, size);
                ASSERT_TRUE(whole.ok);
                ASSERT_EQ(whole.out, data);
                for (int32_t limit : {size - 1, size + 5})
                    ASSERT_EQ(decoder(stream, limit), model(stream, limit)) << "limit " << limit;
                // Every cut in the last bytes (where stored blocks meet the end of the input),
                // and a spread of cuts before.
                const size_t n = stream.size();
                // The step is 1+n/60 until the last 40 cuts, which are all tried. For example,
                // with n=600 the step is 11 while cut+40 < 600, then 1. Cut 0 is an empty input.
                for (size_t cut = 0; cut < n; cut += cut + 40 < n ? 1 + n / 60 : 1) {
                    const std::vector<uint8_t> prefix(stream.begin(), stream.begin() + long(cut));
                    ASSERT_EQ(decoder(prefix, size), model(prefix, size)) << "cut " << cut;
                }
            }
        }
    }
}

TEST(InflateModel, AgreesOnMutatedStreams)
{
    std::mt19937 random(11);
    const auto data = photoLike(6000, 3);
    for (int round = 0; round < 4000; ++round) {
        const int level = round % 10;
        const int flush = round % 3 == 0 ? Z_SYNC_FLUSH : round % 3 == 1 ? Z_PARTIAL_FLUSH : Z_NO_FLUSH;
        auto stream = compressInPieces(data, level, round % 7 == 0 ? Z_FIXED : Z_DEFAULT_STRATEGY,
                                       flush, 500 + round % 900);
        // Flips one to three single bits, never in the two header bytes. Every fifth round also
        // drops up to 11 trailing bytes.
        for (int k = 0; k < 1 + round % 3; ++k)
            stream[2 + random() % (stream.size() - 2)] ^= uint8_t(1 << (random() % 8));
        if (round % 5 == 0)
            stream.resize(stream.size() - random() % 12);
        // The limit is one below, equal to or one above the original size.
        const int32_t limit = int32_t(data.size()) + int32_t(random() % 3) - 1;
        ASSERT_EQ(decoder(stream, limit), model(stream, limit)) << "round " << round;
    }
}

// A dynamic block whose end-of-block code is 1 bit long in a code of up to 15 bits, then a final
// empty stored block. Looking up that last code reads 15 bits ahead, two bytes past where the
// stored block's LEN starts; the room check counts those bytes before they are given back, so
// two bytes must follow NLEN, not one.
TEST(InflateModel, StoredBlockCheckCountsTheBytesALookupReadAhead)
{
    DeflateBitWriter w;
    w.blockHeader(false, 2);
    // Code-length code: symbols 0 to 14 take 4 bits (15/16 of the space) and symbols 15 and 16
    // take 5 bits (2/32), so the code is complete. Symbols 17 and 18 are unused, so every length
    // is sent one by one.
    w.bits(0, 5);        // HLIT 257
    w.bits(1, 5);        // HDIST 2
    w.bits(19 - 4, 4);   // HCLEN 19
    std::vector<int> codeLengthLengths(19, 0);
    for (int s = 0; s < 15; ++s)
        codeLengthLengths[size_t(s)] = 4;
    codeLengthLengths[15] = codeLengthLengths[16] = 5;
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int j = 0; j < 19; ++j)
        w.bits(uint32_t(codeLengthLengths[size_t(order[j])]), 3);
    // Literals 0..13 take 2..15 bits, literal 14 15 bits, end of block 1 bit; two 1-bit
    // distances.
    std::vector<int> lengths(257 + 2, 0);
    for (int s = 0; s < 14; ++s)
        lengths[size_t(s)] = s + 2;
    lengths[14] = 15;
    lengths[256] = 1;
    // Literal lengths sum to 1/2 + (1/2 - 2^-15) + 2^-15 = 1, a complete code.
    lengths[257] = lengths[258] = 1;
    const auto codeLengthCodes = DeflateBitWriter::canonical(codeLengthLengths);
    for (int n : lengths) {
        const auto& [code, size] = codeLengthCodes.at(uint32_t(n));
        w.code(code, size);
    }
    const auto literalCodes =
        DeflateBitWriter::canonical(std::vector<int>(lengths.begin(), lengths.begin() + 257));
    const auto& [eob, eobSize] = literalCodes.at(256);
    ASSERT_EQ(eobSize, 1);
    w.code(eob, eobSize);
    w.storedBlock(true, {});
    const auto stream = w.bytes();

    auto withTail = [&](size_t extra) {
        auto bytes = stream;
        bytes.resize(bytes.size() + extra, 0);
        return bytes;
    };
    for (size_t extra = 0; extra <= 3; ++extra) {
        const auto bytes = withTail(extra);
        // Zero tail bytes are appended after the stream. Only two or more let the decoder accept,
        // and the model must agree for every count from zero to three.
        EXPECT_EQ(decoder(bytes, 10).ok, extra >= 2) << extra;
        EXPECT_EQ(decoder(bytes, 10), model(bytes, 10)) << extra;
    }
}
