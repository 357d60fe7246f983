// The PNG reader's own DEFLATE decoder against zlib's encoder, and on hand-made streams that pin
// the cases where it differs from zlib or must refuse.

#include "imaging/readers/cPNGparser.h"
#include "imaging/readers/DeflateBitWriter.h"
#include "imaging/readers/InflateBothWays.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

namespace {

bool inflate(std::vector<uint8_t>& out, const std::vector<uint8_t>& in, int32_t limit)
{
    return inflateBothWays(out, in, limit);
}

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Words from a small vocabulary: long matches, all distances.
std::vector<uint8_t> textLike(size_t size, uint32_t seed)
{
    static const char* words[] = {"the ", "photo ", "crop ", "frame ", "passport ", "visa ",
                                  "pixel ", "inch ", "\n", "ID ", "350 dpi ", "358 x 441 "};
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    while (bytes.size() < size) {
        const char* word = words[random() % std::size(words)];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
    }
    bytes.resize(size);
    return bytes;
}

// Filtered rows of a smooth RGB picture with noise, as a PNG's IDAT holds them.
std::vector<uint8_t> imageLike(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        bytes.push_back(uint8_t(y % 5));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                bytes.push_back(uint8_t((x * (c + 1) + y * 2) / 3 + random() % 7));
    }
    return bytes;
}

std::vector<uint8_t> realData()
{
    std::ifstream file("/proc/self/exe", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    bytes.resize(std::min<size_t>(bytes.size(), 600000));
    return bytes;
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& data, int level, int strategy = 0,
                                  int memLevel = 8)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15, memLevel, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

struct Corpus {
    const char* name;
    std::vector<uint8_t> data;
};

std::vector<Corpus> corpora()
{
    return {{"empty", {}},
            {"one byte", {0x42}},
            {"random", randomBytes(70000, 1)},
            {"text", textLike(200000, 2)},
            {"image", imageLike(400, 300, 3)},
            {"zeros", std::vector<uint8_t>(100000, 0)},
            {"real", realData()}};
}

} // namespace

TEST(Inflate, MatchesZlibAtEveryLevel)
{
    for (const Corpus& corpus : corpora()) {
        for (int level = 0; level <= 9; ++level) {
            std::vector<uint8_t> compressed(compressBound(uLong(corpus.data.size())));
            uLongf compressedSize = uLongf(compressed.size());
            ASSERT_EQ(compress2(compressed.data(), &compressedSize, corpus.data.data(),
                                uLong(corpus.data.size()), level),
                      Z_OK);
            compressed.resize(compressedSize);
            std::vector<uint8_t> out;
            EXPECT_TRUE(inflate(out, compressed, int32_t(corpus.data.size())))
                << corpus.name << " level " << level;
            EXPECT_TRUE(pixelcompare::sameBytes(corpus.data, out)) << corpus.name << " level " << level;
        }
    }
}

TEST(Inflate, MatchesZlibForEveryStrategy)
{
    const struct {
        const char* name;
        int strategy;
        int memLevel;
    } cases[] = {{"filtered", Z_FILTERED, 8},   {"huffman only", Z_HUFFMAN_ONLY, 8},
                 {"rle", Z_RLE, 8},             {"fixed", Z_FIXED, 8},
                 {"memLevel 1", Z_DEFAULT_STRATEGY, 1}, {"memLevel 9", Z_DEFAULT_STRATEGY, 9}};
    for (const Corpus& corpus : corpora()) {
        for (const auto& c : cases) {
            const auto compressed = zlibCompress(corpus.data, 6, c.strategy, c.memLevel);
            std::vector<uint8_t> out;
            EXPECT_TRUE(inflate(out, compressed, int32_t(corpus.data.size())))
                << corpus.name << " " << c.name;
            EXPECT_TRUE(pixelcompare::sameBytes(corpus.data, out)) << corpus.name << " " << c.name;
        }
    }
}

TEST(Inflate, RefusesOutputBeyondTheLimitAndKeepsZerosAfterShortData)
{
    const auto data = textLike(5000, 4);
    for (int level : {0, 1, 9}) {
        const auto compressed = zlibCompress(data, level);
        std::vector<uint8_t> out;
        EXPECT_FALSE(inflate(out, compressed, int32_t(data.size()) - 1)) << "level " << level;
        // Room to spare: the data decode and the rest of the buffer stays zero.
        ASSERT_TRUE(inflate(out, compressed, int32_t(data.size()) + 100)) << "level " << level;
        EXPECT_TRUE(pixelcompare::sameBytes(data, std::span(out).first(data.size()))) << "level " << level;
        EXPECT_EQ(std::count(out.begin() + long(data.size()), out.end(), 0), 100);
    }
    // A limit beyond the buffer counts only the buffer.
    const auto compressed = zlibCompress(data, 6);
    std::vector<uint8_t> small(data.size() - 1);
    detail::Inflater inflater;
    EXPECT_FALSE(inflater.Inflate(small, compressed, int32_t(data.size())));
}

TEST(Inflate, HandMadeStreams)
{
    std::vector<uint8_t> out;

    // One final stored block "abc", with the Adler value.
    const std::vector<uint8_t> abc = {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF,
                                      0x61, 0x62, 0x63, 0x02, 0x4D, 0x01, 0x27};
    ASSERT_TRUE(inflate(out, abc, 3));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x61, 0x62, 0x63}));

    // The header and the Adler value are never examined.
    auto odd = abc;
    odd[1] |= 0x20;   // preset dictionary flag
    odd.back() ^= 0xFF;
    EXPECT_TRUE(inflate(out, odd, 3));

    auto badComplement = abc;
    badComplement[5] ^= 0x01;
    EXPECT_FALSE(inflate(out, badComplement, 3));
    EXPECT_FALSE(inflate(out, abc, 2));   // LEN beyond the room

    // One literal, then length 10 at distance 1: eleven equal bytes.
    {
        DeflateBitWriter w;
        w.blockHeader(true, 1);
        w.fixedLiteral('a');
        w.fixedLiteral(264);
        w.fixedDistance(0);
        w.fixedLiteral(256);
        ASSERT_TRUE(inflate(out, w.bytes(), 11));
        EXPECT_EQ(out, std::vector<uint8_t>(11, 'a'));
        EXPECT_FALSE(inflate(out, w.bytes(), 10));
    }
    // The input ends inside the end-of-block code; its missing bits read as 0 complete it.
    {
        DeflateBitWriter w;
        w.blockHeader(true, 1);
        w.fixedLiteral('a');
        auto cut = w.bytes();   // 11 bits used of 16: the code's last 2 bits are missing
        ASSERT_EQ(cut.size(), 4u);
        EXPECT_TRUE(inflate(out, cut, 1));
        EXPECT_EQ(out[0], 'a');
    }
    // Block type 3.
    {
        DeflateBitWriter w;
        w.blockHeader(true, 3);
        w.byte(0);
        EXPECT_FALSE(inflate(out, w.bytes(), 10));
    }
    // A distance reaching before the output's start.
    {
        DeflateBitWriter w;
        w.blockHeader(true, 1);
        w.fixedLiteral('a');
        w.fixedLiteral(257);
        w.fixedDistance(1);   // distance 2 after one byte
        w.fixedLiteral(256);
        EXPECT_FALSE(inflate(out, w.bytes(), 100));
    }
    // An empty stored block into no room at all.
    {
        DeflateBitWriter w;
        w.storedBlock(true, {});
        EXPECT_TRUE(inflate(out, w.withAdler({}), 0));
    }
    // Nothing at all after the header, and an input shorter than the header.
    EXPECT_FALSE(inflate(out, {0x78, 0x01}, 10));
    EXPECT_FALSE(inflate(out, {}, 10));
}

// Distance codes 30 and 31 and literal/length symbols 286 and 287 are reserved by the format;
// this decoder takes them (zlib refuses them).
TEST(Inflate, ReservedCodesAreDecoded)
{
    std::vector<uint8_t> prefix(60000);
    for (size_t i = 0; i < prefix.size(); ++i)
        prefix[i] = uint8_t(i * 7 + i / 251);
    const struct {
        uint32_t distanceSymbol;
        uint32_t extra;
        int64_t distance;
    } cases[] = {{30, 0, 32769}, {30, 100, 32869}, {31, 5, 49158}};
    for (const auto& c : cases) {
        DeflateBitWriter w;
        w.storedBlock(false, prefix);
        w.blockHeader(true, 1);
        w.fixedLiteral(257);   // length 3
        w.fixedDistance(c.distanceSymbol);
        w.bits(c.extra, 14);
        w.fixedLiteral(256);
        std::vector<uint8_t> out;
        ASSERT_TRUE(inflate(out, w.withAdler({}), int32_t(prefix.size() + 3)))
            << c.distanceSymbol;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[prefix.size() + size_t(i)],
                      prefix[size_t(int64_t(prefix.size()) - c.distance + i)])
                << c.distanceSymbol << " " << i;
    }
    for (uint32_t symbol : {286u, 287u}) {
        DeflateBitWriter w;
        w.blockHeader(true, 1);
        w.fixedLiteral('x');
        w.fixedLiteral(symbol);   // length 0: the distance is read, nothing is copied
        w.fixedDistance(4);
        w.bits(1, 1);
        w.fixedLiteral('y');
        w.fixedLiteral(256);
        std::vector<uint8_t> out;
        ASSERT_TRUE(inflate(out, w.bytes(), 3)) << symbol;
        EXPECT_EQ(out, (std::vector<uint8_t>{'x', 'y', 0})) << symbol;
    }
}

namespace {

// A dynamic block header: code-length code, then the literal/length and distance lengths sent as
// plain code-length symbols (or as given).
void dynamicHeader(DeflateBitWriter& w, const std::vector<int>& codeLengthLengths,
                   const std::vector<uint32_t>& codeLengthSymbols, int hlit, int hdist)
{
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.blockHeader(true, 2);
    w.bits(uint32_t(hlit - 257), 5);
    w.bits(uint32_t(hdist - 1), 5);
    w.bits(19 - 4, 4);
    for (int j = 0; j < 19; ++j)
        w.bits(uint32_t(codeLengthLengths[size_t(order[j])]), 3);
    const auto codes = DeflateBitWriter::canonical(codeLengthLengths);
    for (uint32_t symbol : codeLengthSymbols) {
        const auto& [code, length] = codes.at(symbol);
        w.code(code, length);
    }
}

// A complete literal/length code of 257 symbols: 0..254 in 8 bits, 255 and 256 in 9.
std::vector<uint32_t> literalLengthSymbols()
{
    std::vector<uint32_t> symbols(255, 8);
    symbols.push_back(9);
    symbols.push_back(9);
    return symbols;
}

// Code-length code: 0..14 in 4 bits, 15 and 16 in 5 (complete).
std::vector<int> codeLengthCode()
{
    std::vector<int> lengths(19, 0);
    for (int s = 0; s < 15; ++s)
        lengths[size_t(s)] = 4;
    lengths[15] = 5;
    lengths[16] = 5;
    return lengths;
}

} // namespace

TEST(Inflate, RefusesIncompleteAndOversubscribedCodes)
{
    const auto withDistanceLengths = [](std::vector<uint32_t> distanceLengths) {
        std::vector<uint32_t> symbols = literalLengthSymbols();
        symbols.insert(symbols.end(), distanceLengths.begin(), distanceLengths.end());
        return symbols;
    };
    const auto endOfBlock = [](DeflateBitWriter& w) { w.code(0x1FF, 9); };   // symbol 256: the last 9-bit code
    std::vector<int> threeOfLengthOne(19, 0);
    threeOfLengthOne[0] = threeOfLengthOne[1] = threeOfLengthOne[8] = 1;
    struct Row {
        const char* name;
        std::vector<int> codeLengthLengths;
        std::vector<uint32_t> codeLengthSymbols;   // the literal/length and distance lengths
        int hdist;
        std::function<void(DeflateBitWriter&)> rest;
        bool decodes;
    };
    const Row rows[] = {
        {"two distance codes of length 1: complete", codeLengthCode(), withDistanceLengths({1, 1}), 2, endOfBlock,
         true},
        {"one distance code of length 1: incomplete (zlib allows it)", codeLengthCode(), withDistanceLengths({1}), 1,
         endOfBlock, false},
        {"no distance codes at all", codeLengthCode(), withDistanceLengths({0}), 1, endOfBlock, false},
        {"repeat code 16 as the very first length", codeLengthCode(), {16}, 1,
         [](DeflateBitWriter& w) { w.bits(0, 2); }, false},
        {"over-subscribed code-length code: three codes of length 1", threeOfLengthOne, {}, 1,
         [](DeflateBitWriter&) {}, false},
    };
    for (const Row& row : rows) {
        DeflateBitWriter w;
        dynamicHeader(w, row.codeLengthLengths, row.codeLengthSymbols, 257, row.hdist);
        row.rest(w);
        for (int i = 0; i < 8; ++i)
            w.byte(0);
        std::vector<uint8_t> out;
        EXPECT_EQ(inflate(out, w.bytes(), 10), row.decodes) << row.name;
    }
}

// Every prefix and thousands of mutations of real streams: the decoder ends, stays inside its
// buffers (the sanitizer build checks that) and succeeds on a cut stream only when the cut lies in
// the Adler value, which it never reads.
TEST(Inflate, SurvivesTruncationAndMutation)
{
    const auto data = textLike(3000, 5);
    for (int level : {0, 6}) {
        const auto compressed = zlibCompress(data, level);
        for (size_t cut = 0; cut < compressed.size(); ++cut) {
            std::vector<uint8_t> prefix(compressed.begin(), compressed.begin() + long(cut));
            std::vector<uint8_t> out;
            const bool ok = inflate(out, prefix, int32_t(data.size()));
            if (cut + 4 >= compressed.size() && level != 0) {
                EXPECT_TRUE(ok) << "cut " << cut;
                EXPECT_TRUE(pixelcompare::sameBytes(data, out)) << "cut " << cut;
            }
        }
    }
    std::mt19937 random(6);
    const auto compressed = zlibCompress(imageLike(60, 40, 7), 9);
    for (int round = 0; round < 3000; ++round) {
        auto mutated = compressed;
        for (int k = 0; k < 1 + round % 4; ++k)
            mutated[random() % mutated.size()] ^= uint8_t(1 + random() % 255);
        std::vector<uint8_t> out;
        inflate(out, mutated, 60 * 40 * 3 + 40);
    }
}

// A sink that stops taking bytes stops the streamed decode there, mid-stream or at its end.
TEST(Inflate, StreamedDecodeStopsWhereTheSinkRefuses)
{
    class RefusingSink final : public detail::InflateSink {
    public:
        explicit RefusingSink(size_t allowed) : m_Allowed(allowed) {}
        bool take(const uint8_t* data, int64_t count) override
        {
            received.insert(received.end(), data, data + count);
            return received.size() <= m_Allowed;
        }
        std::vector<uint8_t> received;

    private:
        size_t m_Allowed;
    };
    const auto data = textLike(1000000, 8);
    const auto compressed = zlibCompress(data, 6);
    for (size_t allowed : {size_t(0), size_t(300000), data.size() - 1, data.size()}) {
        RefusingSink sink(allowed);
        detail::Inflater inflater;
        const bool ok = inflater.Inflate(compressed, int64_t(data.size()), sink);
        EXPECT_EQ(ok, allowed == data.size()) << allowed;
        EXPECT_TRUE(pixelcompare::sameBytes(std::span(data).first(std::min(sink.received.size(), data.size())),
                                            sink.received))
            << allowed;
        // Nothing is handed on once the sink has refused.
        EXPECT_LT(sink.received.size(), allowed + 300000) << allowed;
    }
}
