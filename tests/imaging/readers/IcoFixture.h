#pragma once
// Icon and cursor files built byte by byte: BMP-style entries (header, colour table, colour bits,
// AND mask) from random samples, PNG entries from given bytes, and the host pixels each BMP entry
// stands for (premultiplied with truncation, blue, green, red, alpha, bottom row first).

#include "support/little_endian.h"

#include <cstdint>
#include <random>
#include <vector>

namespace icofixture {

using littleendian::putDword;
using littleendian::putWord;

struct BmpSpec {
    int width = 16;
    int height = 16;
    int bitCount = 4;
    int colorsUsed = 0;         // entries in the colour table; 0 = 2^bitCount (bitCount <= 8)
    int headerBitCount = -1;    // the header's own bit count; -1 = bitCount
    bool masked = true;         // some AND-mask bits set
    bool zeroAlpha = false;     // 32 bpp: every alpha byte 0
    uint32_t seed = 1;
};

struct BmpEntry {
    std::vector<uint8_t> data;
    std::vector<uint8_t> expected;   // host pixels
    bool anyMaskBit = false;
};

struct DirEntry {
    std::vector<uint8_t> data;
    int width = 0;   // as stored: 0 = 256
    int height = 0;
    int bitCount = 0;
    int planes = 1;
};

inline int rowBytes(int bits, int width) { return ((bits * width + 31) & ~31) / 8; }

inline BmpEntry bmpEntry(const BmpSpec& spec)
{
    std::mt19937 random(spec.seed);
    const int w = spec.width, h = spec.height, b = spec.bitCount;
    const int tableSize = b <= 8 ? (spec.colorsUsed ? spec.colorsUsed : 1 << b) : 0;
    BmpEntry entry;
    std::vector<uint8_t>& out = entry.data;
    putDword(out, 40);
    putDword(out, uint32_t(w));
    putDword(out, uint32_t(2 * h));
    putWord(out, 1);
    putWord(out, uint32_t(spec.headerBitCount < 0 ? b : spec.headerBitCount));
    putDword(out, 0);
    putDword(out, 0);
    putDword(out, 0);
    putDword(out, 0);
    putDword(out, uint32_t(b <= 8 ? spec.colorsUsed : 0));
    putDword(out, 0);
    std::vector<uint8_t> table;
    for (int i = 0; i < tableSize; ++i)
        for (int c = 0; c < 4; ++c)
            table.push_back(c == 3 ? 0 : uint8_t(random()));
    out.insert(out.end(), table.begin(), table.end());

    entry.expected.assign(size_t(w) * size_t(h) * 4, 0);
    std::vector<uint8_t> mask(size_t(rowBytes(1, w)) * size_t(h), 0);
    std::vector<bool> masked(size_t(w) * size_t(h), false);
    if (spec.masked)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (random() % 4 == 0) {
                    mask[size_t(y * rowBytes(1, w) + x / 8)] |= uint8_t(0x80 >> (x % 8));
                    masked[size_t(y * w + x)] = true;
                    entry.anyMaskBit = true;
                }

    // Rows as stored: bottom row first, exactly the host's order.
    std::vector<uint8_t> bits(size_t(rowBytes(b, w)) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bits.data() + size_t(y) * size_t(rowBytes(b, w));
        for (int x = 0; x < w; ++x) {
            uint8_t* e = entry.expected.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (b <= 8) {
                // Only indexes the table holds.
                const uint32_t index = random() % uint32_t(tableSize);
                row[x * b / 8] |= uint8_t(index << (8 - b - (x * b) % 8));
                e[0] = table[index * 4];
                e[1] = table[index * 4 + 1];
                e[2] = table[index * 4 + 2];
                e[3] = 255;
            } else if (b == 16) {
                // Five bits each of red, green and blue, the top bit unused; a field widens to
                // eight bits with its top bits repeated below it (31 -> 255, 16 -> 132).
                const uint16_t value = uint16_t(random() & 0x7FFF);
                row[x * 2] = uint8_t(value);
                row[x * 2 + 1] = uint8_t(value >> 8);
                const auto widen = [](unsigned field) { return uint8_t(field << 3 | field >> 2); };
                e[0] = widen(value & 31);
                e[1] = widen((value >> 5) & 31);
                e[2] = widen((value >> 10) & 31);
                e[3] = 255;
            } else if (b == 24) {
                for (int c = 0; c < 3; ++c)
                    e[c] = row[x * 3 + c] = uint8_t(random());
                e[3] = 255;
            } else {
                const uint32_t pick = random() % 4;
                const uint8_t alpha = spec.zeroAlpha ? 0 : pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(1 + random() % 254);
                for (int c = 0; c < 3; ++c) {
                    row[x * 4 + c] = uint8_t(random());
                    e[c] = uint8_t(row[x * 4 + c] * alpha / 255);
                }
                row[x * 4 + 3] = alpha;
                e[3] = alpha;
                continue;   // 32-bit entries ignore the mask
            }
            if (masked[size_t(y * w + x)])
                std::fill(e, e + 4, uint8_t(0));
        }
    }
    out.insert(out.end(), bits.begin(), bits.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return entry;
}

inline DirEntry dirEntry(const std::vector<uint8_t>& data, int width, int height, int bitCount, int planes = 1)
{
    return DirEntry{data, width == 256 ? 0 : width, height == 256 ? 0 : height, bitCount, planes};
}

// The directory, then the entries' data in order. idType 1 icon, 2 cursor.
inline std::vector<uint8_t> iconFile(const std::vector<DirEntry>& entries, int type = 1)
{
    std::vector<uint8_t> out;
    putWord(out, 0);
    putWord(out, uint32_t(type));
    putWord(out, uint32_t(entries.size()));
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (const DirEntry& e : entries) {
        out.push_back(uint8_t(e.width));
        out.push_back(uint8_t(e.height));
        out.push_back(0);
        out.push_back(0);
        putWord(out, uint32_t(e.planes));
        putWord(out, uint32_t(e.bitCount));
        putDword(out, uint32_t(e.data.size()));
        putDword(out, offset);
        offset += uint32_t(e.data.size());
    }
    for (const DirEntry& e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

// Directory fields of entry i (0-based) for tests that damage them.
inline size_t entryField(size_t i, size_t field) { return 6 + 16 * i + field; }

inline void set32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + size_t(k)] = uint8_t(v >> (8 * k));
}

} // namespace icofixture
