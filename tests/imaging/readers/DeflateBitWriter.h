/*
 * Builds zlib-wrapped DEFLATE streams bit by bit for decoder tests. bits packs values least
 * significant bit first into the growing byte vector, and code feeds Huffman codes through it most
 * significant bit first. m_BitCount is the shared position within the last byte, and byte and
 * storedBlock reset it. withAdler appends the big-endian Adler-32 of the given uncompressed data
 * to finish the stream.
 */
#pragma once
// Hand-made DEFLATE streams for the decoder's tests: bits least significant first, Huffman codes
// most significant bit first, as the format has them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class DeflateBitWriter {
public:
    // A zlib header (no dictionary, fastest) so that the result is a whole zlib stream.
    DeflateBitWriter() : m_Bytes{0x78, 0x01} {}

    void bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            // A byte is opened only when the position wraps to zero, so after alignToByte the
            // partly filled byte keeps its bits and the rest stay zero.
            if (m_BitCount == 0)
                m_Bytes.push_back(0);
            m_Bytes.back() |= uint8_t(((value >> i) & 1) << m_BitCount);
            m_BitCount = (m_BitCount + 1) % 8;
        }
    }
    void code(uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bits((value >> i) & 1, 1);
    }
    void blockHeader(bool final, int type)
    {
        bits(final ? 1 : 0, 1);
        bits(uint32_t(type), 2);
    }
    void alignToByte() { m_BitCount = 0; }
    void byte(uint8_t value)
    {
        alignToByte();
        m_Bytes.push_back(value);
    }
    void storedBlock(bool final, const std::vector<uint8_t>& data)
    {
        blockHeader(final, 0);
        alignToByte();
        const uint16_t len = uint16_t(data.size());
        // LEN then its one's complement NLEN, each little-endian: 3 data bytes give 03 00 FC FF.
        for (uint8_t b : {uint8_t(len), uint8_t(len >> 8), uint8_t(~len), uint8_t(~len >> 8)})
            m_Bytes.push_back(b);
        m_Bytes.insert(m_Bytes.end(), data.begin(), data.end());
    }

    // The fixed code of the format.
    void fixedLiteral(uint32_t symbol)
    {
        // For example, literal 65 gives 0x30+65 = 0x71 in 8 bits, and end-of-block 256 gives 0 in
        // 7 bits.
        if (symbol < 144)
            code(0x30 + symbol, 8);
        else if (symbol < 256)
            code(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            code(symbol - 256, 7);
        else
            code(0xC0 + symbol - 280, 8);
    }
    void fixedDistance(uint32_t symbol) { code(symbol, 5); }

    // Canonical codes of a length list, for dynamic blocks.
    static std::map<uint32_t, std::pair<uint32_t, int>> canonical(const std::vector<int>& lengths)
    {
        int count[17] = {};
        for (int n : lengths)
            ++count[n];
        // Symbols of length 0 must not shift the codes, hence the clear.
        count[0] = 0;
        uint32_t next[17] = {};
        uint32_t code = 0;
        for (int bits = 1; bits <= 16; ++bits) {
            // With lengths {2,1,3,3}, next[1]=0, next[2]=(0+1)<<1=2 and next[3]=(2+1)<<1=6, so the
            // symbols get 10, 0, 110 and 111.
            code = (code + uint32_t(count[bits - 1])) << 1;
            next[bits] = code;
        }
        std::map<uint32_t, std::pair<uint32_t, int>> codes;
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] != 0)
                codes[uint32_t(s)] = {next[lengths[s]]++, lengths[s]};
        return codes;
    }

    std::vector<uint8_t> bytes() const { return m_Bytes; }
    std::vector<uint8_t> withAdler(const std::vector<uint8_t>& data) const
    {
        uint32_t a = 1, b = 0;
        for (uint8_t v : data) {
            a = (a + v) % 65521;
            b = (b + a) % 65521;
        }
        const uint32_t adler = (b << 16) | a;
        std::vector<uint8_t> out = m_Bytes;
        for (int shift : {24, 16, 8, 0})
            out.push_back(uint8_t(adler >> shift));
        return out;
    }

private:
    std::vector<uint8_t> m_Bytes;
    int m_BitCount = 0;
};
