// The PNG reader's own DEFLATE decoder, used where no zlib library is found or zlib's uncompress
// refuses the data.

#include "imaging/readers/cPNGparser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace detail {

namespace {

// Symbols 257..288 of the literal/length code. 286 and 287 are reserved by the format; they find
// length 0 here, so they read a distance and copy nothing.
constexpr std::array<uint16_t, 32> m_LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 15,
                                                   17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83,
                                                   99, 115, 131, 163, 195, 227, 258, 0, 0, 0};
constexpr std::array<uint8_t, 32> m_LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0, 0};
// Distance symbols 30 and 31 are reserved by the format; they are taken as the next two steps of
// the table rather than refused.
constexpr std::array<uint32_t, 32> m_DistBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025,  1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<uint8_t, 32> m_DistExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,
                                                 4, 5, 5, 6, 6, 7, 7,  8,  8,  9,  9,
                                                 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::array<uint8_t, 19> m_CodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

// Table entries: bits 0..4 the code length, then flags, bits 8..11 the extra bits of a length or
// distance (or a link's second-level width), bits 16..31 the value (a literal, a base length or
// distance, a code-length symbol, or where a link's second level starts).
constexpr uint32_t lengthMask = 31;
constexpr uint32_t literalFlag = 0x20;
constexpr uint32_t endOfBlockFlag = 0x40;
constexpr uint32_t linkFlag = 0x80;

// First-level widths: wide enough that most codes resolve in one lookup, small enough that the
// table of every dynamic block is cheap to build.
constexpr int32_t literalPrimaryBits = 10;
constexpr int32_t distancePrimaryBits = 8;
constexpr int32_t codeLengthPrimaryBits = 7;
constexpr int32_t widestPrimaryBits = literalPrimaryBits;

// What an entry says about its symbol, before the code length is added.
constexpr std::array<uint32_t, 288> literalLengthMeanings = [] {
    std::array<uint32_t, 288> meanings{};
    for (uint32_t s = 0; s < 256; ++s)
        meanings[s] = (s << 16) | literalFlag;
    meanings[256] = endOfBlockFlag;
    for (uint32_t k = 0; k < 31; ++k)
        meanings[257 + k] = (uint32_t(m_LengthBase[k]) << 16) | (uint32_t(m_LengthExtra[k]) << 8);
    return meanings;
}();
constexpr std::array<uint32_t, 32> distanceMeanings = [] {
    std::array<uint32_t, 32> meanings{};
    for (uint32_t d = 0; d < 32; ++d)
        meanings[d] = (m_DistBase[d] << 16) | (uint32_t(m_DistExtra[d]) << 8);
    return meanings;
}();
constexpr std::array<uint32_t, 19> codeLengthMeanings = [] {
    std::array<uint32_t, 19> meanings{};
    for (uint32_t s = 0; s < 19; ++s)
        meanings[s] = s << 16;
    return meanings;
}();

inline uint64_t loadWord(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

inline void copyWord(uint8_t* dest, const uint8_t* source)
{
    uint64_t word;
    std::memcpy(&word, source, 8);
    std::memcpy(dest, &word, 8);
}

// A copy of at most 16 bytes whose source lies wholly before its destination: every byte is
// loaded before any is stored.
inline void copyShort(uint8_t* dest, const uint8_t* source, int64_t length)
{
    if (length >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, source, 8);
        std::memcpy(&tail, source + length - 8, 8);
        std::memcpy(dest, &head, 8);
        std::memcpy(dest + length - 8, &tail, 8);
    } else if (length >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, source, 4);
        std::memcpy(&tail, source + length - 4, 4);
        std::memcpy(dest, &head, 4);
        std::memcpy(dest + length - 4, &tail, 4);
    } else {
        // 1 to 3 bytes.
        const uint8_t first = source[0], middle = source[length / 2], last = source[length - 1];
        dest[0] = first;
        dest[length / 2] = middle;
        dest[length - 1] = last;
    }
}

// A back-reference inside the output: the bytes are as if copied one by one, so an overlapping
// copy repeats the pattern. Nothing is written outside [dest, dest + length).
inline void copyMatch(uint8_t* dest, int64_t distance, int64_t length)
{
    const uint8_t* source = dest - distance;
    if (distance >= length) {
        if (length <= 16)
            copyShort(dest, source, length);
        else
            std::memcpy(dest, source, size_t(length));
        return;
    }
    if (distance == 1) {
        std::memset(dest, *source, size_t(length));
        return;
    }
    uint8_t* const end = dest + length;
    if (distance >= 8) {
        // Each word read lies at least 8 bytes behind the write, so it is already final.
        while (end - dest >= 8) {
            copyWord(dest, source);
            dest += 8;
            source += 8;
        }
        if (dest < end)
            copyWord(end - 8, end - 8 - distance);
        return;
    }
    // Short patterns: copy what exists, which doubles the pattern each time.
    while (dest < end) {
        const int64_t step = std::min<int64_t>(end - dest, dest - source);
        std::memcpy(dest, source, size_t(step));
        dest += step;
    }
}

// Back-references reach at most 32768 bytes back, or 65536 with the reserved distance codes this
// decoder accepts; a streaming window keeps that much behind the bytes it hands on.
constexpr int64_t historyBytes = 65536;
constexpr int64_t streamingWindowBytes = historyBytes + 3 * historyBytes;

// Status values; the caller sees only whether the status is 0.
constexpr int statusOk = 0;
constexpr int statusStored = -1;        // stored block cut short or too large, or block type 3
constexpr int statusStoredLength = -2;  // LEN and NLEN disagree
constexpr int statusRepeatFirst = -5;   // code 16 with no length before it
constexpr int statusRepeatOverrun = -6; // a repeat runs past the code lengths
constexpr int statusCodesRefused = 9;
constexpr int statusFault = 1;          // input or output ran out, a reference before the start

} // namespace

void Inflater::BitReader::NeedBits(int32_t n)
{
    while (m_BitCount < n) {
        if (m_InPos >= size)
            return;   // the missing high bits read as 0
        m_BitBuffer |= uint64_t(data[m_InPos]) << m_BitCount;
        m_BitCount += 8;
        ++m_InPos;
    }
}

void Inflater::BitReader::DropBits(int32_t n)
{
    m_BitBuffer >>= n;
    m_BitCount -= n;
}

bool Inflater::BitReader::GetBits(int32_t n, uint32_t& value)
{
    while (m_BitCount < n) {
        if (m_InPos >= size)
            return false;
        m_BitBuffer |= uint64_t(data[m_InPos]) << m_BitCount;
        m_BitCount += 8;
        ++m_InPos;
    }
    value = uint32_t(m_BitBuffer & ((uint64_t(1) << n) - 1));
    DropBits(n);
    return true;
}

namespace {

inline uint32_t lookUp(const uint32_t* entries, int32_t primaryBits, uint64_t bits)
{
    uint32_t entry = entries[bits & ((uint32_t(1) << primaryBits) - 1)];
    if (entry & linkFlag) {
        const uint32_t subBits = (entry >> 8) & 15;
        entry = entries[(entry >> 16) + ((bits >> primaryBits) & ((uint32_t(1) << subBits) - 1))];
    }
    return entry;
}

} // namespace

// Returns the whole table entry.
uint32_t Inflater::BitReader::Decode(const HuffmanTable& table, int32_t maxLen)
{
    reach = std::max(reach, bitPosition() + maxLen);
    NeedBits(maxLen);
    const uint32_t entry = lookUp(table.Entries.data(), table.primaryBits, m_BitBuffer);
    DropBits(int32_t(entry & lengthMask));
    return entry;
}

uint32_t Inflater::ReverseBits(uint32_t value, int32_t n)
{
    uint32_t result = 0;
    for (int32_t i = 0; i < n; ++i) {
        result = (result << 1) | (value & 1);
        value >>= 1;
    }
    return result;
}

// Canonical codes; the status is 0 for a complete code, negative when over-subscribed, positive
// when incomplete. Every caller refuses anything but a complete code, so no lookup can land on an
// empty entry.
int Inflater::BuildHuffmanTable(HuffmanTable& table, const uint8_t* lengths, int32_t lastSymbol,
                                int32_t& maxLen, int32_t& minLen, TableKind kind)
{
    const uint32_t* meanings = kind == TableKind::literalLength ? literalLengthMeanings.data()
                               : kind == TableKind::distance    ? distanceMeanings.data()
                                                                : codeLengthMeanings.data();
    const int32_t primaryBits = kind == TableKind::literalLength ? literalPrimaryBits
                                : kind == TableKind::distance    ? distancePrimaryBits
                                                                 : codeLengthPrimaryBits;
    std::array<int32_t, 17> count{};
    minLen = 16;
    maxLen = 0;
    for (int32_t s = 0; s <= lastSymbol; ++s) {
        const int32_t n = lengths[s];
        ++count[n];
        maxLen = std::max(maxLen, n);
        if (n >= 1)
            minLen = std::min(minLen, n);
    }
    int32_t left = 1;
    for (int32_t i = 1; i <= maxLen; ++i) {
        left = left * 2 - count[i];
        if (left < 0)
            return left;
    }
    if (left != 0)
        return left;

    std::array<uint32_t, 17> next{};
    count[0] = 0;
    uint32_t code = 0;
    for (int32_t bits = 1; bits <= maxLen; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }

    const int32_t primary = std::min(maxLen, primaryBits);
    const uint32_t primarySize = uint32_t(1) << primary;
    table.primaryBits = primary;
    table.Entries.assign(primarySize, 0);

    std::array<uint32_t, 288> reversed{};
    std::array<uint8_t, 1 << widestPrimaryBits> groupMax{};
    for (int32_t s = 0; s <= lastSymbol; ++s) {
        const int32_t n = lengths[s];
        if (n == 0)
            continue;
        reversed[s] = ReverseBits(next[n]++, n);
        if (n > primary) {
            uint8_t& widest = groupMax[reversed[s] & (primarySize - 1)];
            widest = uint8_t(std::max<int32_t>(widest, n));
        }
    }
    for (uint32_t index = 0; index < primarySize; ++index) {
        if (groupMax[index] == 0)
            continue;
        const uint32_t subBits = groupMax[index] - primary;
        const uint32_t start = uint32_t(table.Entries.size());
        table.Entries.resize(start + (size_t(1) << subBits), 0);
        table.Entries[index] = (start << 16) | (subBits << 8) | linkFlag;
    }
    for (int32_t s = 0; s <= lastSymbol; ++s) {
        const int32_t n = lengths[s];
        if (n == 0)
            continue;
        const uint32_t entry = meanings[s] | uint32_t(n);
        if (n <= primary) {
            for (uint32_t i = reversed[s]; i < primarySize; i += uint32_t(1) << n)
                table.Entries[i] = entry;
        } else {
            const uint32_t link = table.Entries[reversed[s] & (primarySize - 1)];
            const uint32_t start = link >> 16;
            const uint32_t subSize = uint32_t(1) << ((link >> 8) & 15);
            for (uint32_t i = reversed[s] >> primary; i < subSize; i += uint32_t(1) << (n - primary))
                table.Entries[start + i] = entry;
        }
    }
    return statusOk;
}

void Inflater::InitInflateTables()
{
    m_Reader = BitReader{};
    m_Output = nullptr;
    m_OutPos = 0;
    m_WindowSize = 0;
    m_WindowStart = 0;
    m_Limit = 0;
    m_Handed = 0;
    m_Sink = nullptr;
    m_LitTable = {};
    m_DistTable = {};
    m_FixedLitTable = {};
    m_FixedDistTable = {};
}

int Inflater::SetFixedCodes(int32_t& minLit, int32_t& maxLit, int32_t& minDist, int32_t& maxDist,
                            bool& built)
{
    int status = statusOk;
    if (built) {
        minLit = 7;
        maxLit = 9;
        minDist = 5;
        maxDist = 5;
    } else {
        std::array<uint8_t, 288> literalLengths{};
        std::fill(literalLengths.begin(), literalLengths.begin() + 144, 8);
        std::fill(literalLengths.begin() + 144, literalLengths.begin() + 256, 9);
        std::fill(literalLengths.begin() + 256, literalLengths.begin() + 280, 7);
        std::fill(literalLengths.begin() + 280, literalLengths.end(), 8);
        if (BuildHuffmanTable(m_FixedLitTable, literalLengths.data(), 287, maxLit, minLit,
                              TableKind::literalLength) != statusOk)
            return statusStored;
        std::array<uint8_t, 32> distanceLengths;
        distanceLengths.fill(5);
        status = BuildHuffmanTable(m_FixedDistTable, distanceLengths.data(), 31, maxDist, minDist,
                                   TableKind::distance);
        built = true;
    }
    m_LitTable = m_FixedLitTable;
    m_DistTable = m_FixedDistTable;
    return status;
}

int Inflater::ReadDynamicCodes(int32_t& minLit, int32_t& maxLit, int32_t& minDist,
                               int32_t& maxDist)
{
    BitReader& bits = m_Reader;
    uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!bits.GetBits(5, hlit) || !bits.GetBits(5, hdist) || !bits.GetBits(4, hclen))
        return statusStored;
    hlit += 257;
    hdist += 1;
    hclen += 4;

    std::array<uint8_t, 19> codeLengthLengths{};
    for (uint32_t j = 0; j < hclen; ++j) {
        uint32_t value = 0;
        if (!bits.GetBits(3, value))
            return statusStored;
        codeLengthLengths[m_CodeLengthOrder[j]] = uint8_t(value);
    }
    HuffmanTable codeLengthTable;
    int32_t minCode = 0, maxCode = 0;
    if (BuildHuffmanTable(codeLengthTable, codeLengthLengths.data(), 18, maxCode, minCode,
                          TableKind::codeLength) != statusOk)
        return statusStored;

    const uint32_t total = hlit + hdist;
    std::array<uint8_t, 288 + 32 + 1> lens{};
    uint32_t i = 0;
    while (i < total) {
        const uint32_t symbol = bits.Decode(codeLengthTable, maxCode) >> 16;
        if (symbol < 16) {
            lens[i++] = uint8_t(symbol);
            continue;
        }
        uint8_t value = 0;
        uint32_t repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                return statusRepeatFirst;
            value = lens[i - 1];
            if (!bits.GetBits(2, repeat))
                return statusStored;
            repeat += 3;
        } else if (symbol == 17) {
            if (!bits.GetBits(3, repeat))
                return statusStored;
            repeat += 3;
        } else {
            if (!bits.GetBits(7, repeat))
                return statusStored;
            repeat += 11;
        }
        if (i + repeat > total)
            return statusRepeatOverrun;
        std::fill(lens.begin() + i, lens.begin() + i + repeat, value);
        i += repeat;
    }
    if (BuildHuffmanTable(m_LitTable, lens.data(), int32_t(hlit) - 1, maxLit, minLit,
                          TableKind::literalLength) != statusOk)
        return statusStored;
    return BuildHuffmanTable(m_DistTable, lens.data() + hlit, int32_t(hdist) - 1, maxDist, minDist,
                             TableKind::distance);
}

int Inflater::StoredBlock()
{
    BitReader& bits = m_Reader;
    const int64_t lastIndex = bits.size - 1;
    const int64_t position = bits.bitPosition();
    // The check counts the bytes a one-byte-at-a-time reader would have taken in by now (up to
    // the furthest bit any request asked for), before they are given back; so a stored block
    // needs one byte more than its LEN and NLEN, which the Adler value ending every zlib stream
    // provides.
    const int64_t readAhead = std::min(bits.size, (std::max(position, bits.reach) + 7) / 8);
    if (readAhead + 4 > lastIndex)
        return statusStored;
    // Whole bytes read ahead are given back and the rest of the current byte is dropped.
    bits.m_InPos = (position + 7) / 8;
    const uint8_t* p = bits.data + bits.m_InPos;
    const uint32_t len = p[0] | (uint32_t(p[1]) << 8);
    const uint32_t nlen = p[2] | (uint32_t(p[3]) << 8);
    bits.m_InPos += 4;
    if (len != (~nlen & 0xFFFF))
        return statusStoredLength;
    if (bits.m_InPos + int64_t(len) - 1 > lastIndex || m_WindowStart + m_OutPos + int64_t(len) > m_Limit)
        return statusStored;
    const uint8_t* source = bits.data + bits.m_InPos;
    int64_t end = WindowEnd();
    for (int64_t left = len; left > 0;) {
        if (m_OutPos == end && !MakeRoom(m_OutPos, 1, end))
            return statusFault;
        const int64_t piece = std::min(left, end - m_OutPos);
        std::memcpy(m_Output + m_OutPos, source, size_t(piece));
        m_OutPos += piece;
        source += piece;
        left -= piece;
    }
    bits.m_InPos += len;
    bits.m_BitBuffer = 0;
    bits.m_BitCount = 0;
    bits.reach = 0;
    return statusOk;
}

int Inflater::DecodeSymbols(int32_t maxLit, int32_t maxDist)
{
    // Working copies the compiler can keep in registers: the output bytes may alias anything.
    const uint8_t* const data = m_Reader.data;
    const int64_t size = m_Reader.size;
    // Up to here a whole word can be read at the input position.
    const int64_t wordEnd = size - 8;
    int64_t inPos = m_Reader.m_InPos;
    uint64_t buffer = m_Reader.m_BitBuffer;
    int32_t count = m_Reader.m_BitCount;
    uint8_t* const out = m_Output;
    int64_t outPos = m_OutPos;
    int64_t end = WindowEnd();
    const uint32_t* const litEntries = m_LitTable.Entries.data();
    const int32_t litPrimary = m_LitTable.primaryBits;
    const uint32_t* const distEntries = m_DistTable.Entries.data();
    const int32_t distPrimary = m_DistTable.primaryBits;
    int64_t lastDistanceAt = -1;   // bit position of the last distance code's lookup
    int status = statusOk;

    // A byte at a time, as far as a request needs; past the input's end the missing bits read
    // as 0 (the count goes negative once they are dropped).
    auto needBits = [&](int32_t n) {
        while (count < n && inPos < size) {
            buffer |= uint64_t(data[inPos]) << count;
            count += 8;
            ++inPos;
        }
    };
    // Fills the buffer to 56 bits or more: enough for a length code, its extra bits, a distance
    // code and its extra bits. Bits above the count are the next input bits, never garbage.
    auto refill = [&](int32_t n) {
        if (inPos <= wordEnd) {
            buffer |= loadWord(data + inPos) << count;
            inPos += (63 - count) >> 3;
            count |= 56;
        } else {
            needBits(n);
        }
    };
    // Extra bits must exist in the input.
    auto takeBits = [&](int32_t n, uint32_t& value) {
        if (count < n) {
            needBits(n);
            if (count < n)
                return false;
        }
        value = uint32_t(buffer & ((uint64_t(1) << n) - 1));
        buffer >>= n;
        count -= n;
        return true;
    };

    for (;;) {
        refill(maxLit);
        uint32_t entry = lookUp(litEntries, litPrimary, buffer);
        int32_t n = int32_t(entry & lengthMask);
        buffer >>= n;
        count -= n;
        if (entry & literalFlag) {
            // Runs of literals go on while the buffer holds a whole code, without refilling.
            bool fault = false, moreBits = false;
            do {
                if (outPos >= end && !MakeRoom(outPos, 1, end)) {
                    fault = true;
                    break;
                }
                out[outPos++] = uint8_t(entry >> 16);
                if (count < maxLit) {
                    moreBits = true;
                    break;
                }
                entry = lookUp(litEntries, litPrimary, buffer);
                n = int32_t(entry & lengthMask);
                buffer >>= n;
                count -= n;
            } while (entry & literalFlag);
            if (fault) {
                status = statusFault;
                break;
            }
            if (moreBits)
                continue;
            if (!(entry & endOfBlockFlag))
                refill(maxDist);   // a length code was taken with what was left
        }
        if (entry & endOfBlockFlag) {
            // The furthest any lookup of this block reached: the last one of each code.
            m_Reader.reach = std::max({m_Reader.reach, inPos * 8 - count - n + maxLit,
                                       lastDistanceAt < 0 ? 0 : lastDistanceAt + maxDist});
            break;
        }
        uint32_t extra = 0;
        if (!takeBits(int32_t((entry >> 8) & 15), extra)) {
            status = statusFault;
            break;
        }
        const int64_t length = int64_t(entry >> 16) + extra;
        if (count < maxDist)
            needBits(maxDist);
        lastDistanceAt = inPos * 8 - count;
        entry = lookUp(distEntries, distPrimary, buffer);
        n = int32_t(entry & lengthMask);
        buffer >>= n;
        count -= n;
        if (!takeBits(int32_t((entry >> 8) & 15), extra)) {
            status = statusFault;
            break;
        }
        const int64_t distance = int64_t(entry >> 16) + extra;
        if (length == 0)
            continue;   // symbols 286 and 287: a distance is read and nothing copied
        // A window that moved on keeps the whole reach of a distance behind outPos.
        if (distance > outPos || (outPos + length > end && !MakeRoom(outPos, length, end))) {
            status = statusFault;
            break;
        }
        copyMatch(out + outPos, distance, length);
        outPos += length;
    }
    m_Reader.m_InPos = inPos;
    m_Reader.m_BitBuffer = buffer;
    m_Reader.m_BitCount = count;
    m_OutPos = outPos;
    return status;
}

int Inflater::InflateBlocks()
{
    bool fixedBuilt = false;
    for (;;) {
        uint32_t final = 0, type = 0;
        if (!m_Reader.GetBits(1, final) || !m_Reader.GetBits(2, type))
            return statusFault;
        if (type == 0) {
            if (const int status = StoredBlock(); status != statusOk)
                return status;
        } else if (type == 3) {
            return statusStored;
        } else {
            int32_t minLit = 0, maxLit = 0, minDist = 0, maxDist = 0;
            const int codes = type == 1
                                  ? SetFixedCodes(minLit, maxLit, minDist, maxDist, fixedBuilt)
                                  : ReadDynamicCodes(minLit, maxLit, minDist, maxDist);
            if (codes != statusOk)
                return statusCodesRefused;
            if (const int status = DecodeSymbols(maxLit, maxDist); status != statusOk)
                return status;
        }
        if (final == 1)
            return statusOk;
    }
}

int64_t Inflater::WindowEnd() const
{
    return std::min(m_WindowSize, m_Limit - m_WindowStart);
}

bool Inflater::MakeRoom(int64_t& outPos, int64_t needed, int64_t& end)
{
    if (!m_Sink || m_WindowStart + outPos + needed > m_Limit)
        return false;
    if (!m_Sink->take(m_Output + m_Handed, outPos - m_Handed))
        return false;
    const int64_t kept = std::min(outPos, historyBytes);
    std::memmove(m_Output, m_Output + outPos - kept, size_t(kept));
    m_WindowStart += outPos - kept;
    outPos = kept;
    m_Handed = kept;
    end = WindowEnd();
    return outPos + needed <= end;
}

// The window and limit are set; the tables and the bit reader start here.
int Inflater::Run(std::span<const uint8_t> in)
{
    m_Reader = BitReader{};
    m_Reader.data = in.data();
    m_Reader.size = int64_t(in.size());
    m_Reader.m_InPos = 2;   // the zlib header is skipped unread
    m_OutPos = 0;
    m_WindowStart = 0;
    m_Handed = 0;
    const int status = InflateBlocks();
    if (status == statusOk && m_Sink && !m_Sink->take(m_Output + m_Handed, m_OutPos - m_Handed))
        return statusFault;
    return status;
}

bool Inflater::Inflate(std::span<uint8_t> out, std::span<const uint8_t> in, int32_t limit)
{
    int status = statusFault;
    try {
        InitInflateTables();
        m_Output = out.data();
        m_Limit = std::clamp<int64_t>(limit, 0, int64_t(out.size()));
        m_WindowSize = m_Limit;
        status = Run(in);
    } catch (const std::bad_alloc&) {
        status = statusFault;
    }
    InitInflateTables();
    return status == statusOk;
}

bool Inflater::Inflate(std::span<const uint8_t> in, int64_t limit, InflateSink& sink)
{
    int status = statusFault;
    try {
        InitInflateTables();
        m_Window.resize(size_t(streamingWindowBytes));
        m_Output = m_Window.data();
        m_WindowSize = streamingWindowBytes;
        m_Limit = std::max<int64_t>(limit, 0);
        m_Sink = &sink;
        status = Run(in);
    } catch (const std::bad_alloc&) {
        status = statusFault;
    }
    InitInflateTables();
    return status == statusOk;
}

} // namespace detail
