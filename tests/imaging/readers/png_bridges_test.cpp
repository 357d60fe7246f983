// The PNG reader's bridges under the profile's switches: GDI+ tried first whatever the host says,
// zlib found as "zlib1.dll" then "zlib.dll", chunk CRCs checked and data decompressed by zlib when
// one is found, and the own decoder otherwise; pixels compared with libpng.

#include "imaging/readers/DeflateBitWriter.h"
#include "imaging/readers/PngFixture.h"

#include "imaging/c32bppDIB.h"
#include "imaging/readers/cPNGparser.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/image_memory.h"
#include "support/pixel_compare.h"
#include "support/picture_bytes.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Zlib { both, onlySecondName, none };

struct Switches {
    bool gdiplus;
    Zlib zlib;
};

class SwitchedProfile {
public:
    explicit SwitchedProfile(Switches switches)
    {
        m_profile->gdiplusPresent = switches.gdiplus;
        if (switches.zlib != Zlib::both)
            m_profile->hideModule("zlib1.dll");
        if (switches.zlib == Zlib::none)
            m_profile->hideModule("zlib.dll");
    }

private:
    winstub::ScopedProfile m_profile;
};

void appendBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift : {24, 16, 8, 0})
        out.push_back(uint8_t(v >> shift));
}

void appendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data,
                 bool crcOfZero = false)
{
    appendBigEndian(png, uint32_t(data.size()));
    const size_t typeStart = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    appendBigEndian(png, crcOfZero ? 0u : uint32_t(crc32(0, png.data() + typeStart, uInt(png.size() - typeStart))));
}

// An 8-bit grey PNG around the given zlib stream, cut into IDAT chunks of at most piece bytes.
std::vector<uint8_t> greyPng(const std::vector<uint8_t>& imageData, uint32_t width = 1, uint32_t height = 1,
                             size_t piece = SIZE_MAX)
{
    std::vector<uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    for (size_t at = 0; at < imageData.size(); at += piece) {
        const size_t end = at + std::min(piece, imageData.size() - at);
        appendChunk(png, "IDAT", std::vector<uint8_t>(imageData.begin() + long(at), imageData.begin() + long(end)));
    }
    appendChunk(png, "IEND", {});
    return png;
}

// Filter 0 and grey 0x40 in a dynamic block with one distance code of length 1: a code zlib
// accepts and the own decoder refuses, so only a zlib decompression yields the pixel.
std::vector<uint8_t> singleDistanceCodeStream()
{
    const std::vector<uint8_t> data = {0, 0x40};
    DeflateBitWriter w;
    w.blockHeader(true, 2);
    w.bits(0, 5);        // 257 literal/length codes
    w.bits(0, 5);        // 1 distance code
    w.bits(19 - 4, 4);   // all 19 code-length code lengths follow
    // Code-length code: lengths 0..14 in 4 bits, 15 and 16 in 5.
    std::vector<int> lengthCode(19, 4);
    lengthCode[15] = lengthCode[16] = 5;
    lengthCode[17] = lengthCode[18] = 0;
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int j = 0; j < 19; ++j)
        w.bits(uint32_t(lengthCode[size_t(order[j])]), 3);
    const auto lengthCodes = DeflateBitWriter::canonical(lengthCode);
    auto sendLength = [&](uint32_t length) {
        const auto& [code, bits] = lengthCodes.at(length);
        w.code(code, bits);
    };
    // Literals 0..254 in 8 bits, 255 and 256 in 9; one distance code of length 1.
    std::vector<int> literalLengths(255, 8);
    literalLengths.push_back(9);
    literalLengths.push_back(9);
    for (int length : literalLengths)
        sendLength(uint32_t(length));
    sendLength(1);
    const auto literals = DeflateBitWriter::canonical(literalLengths);
    for (uint32_t symbol : {uint32_t(data[0]), uint32_t(data[1]), 256u}) {
        const auto& [code, bits] = literals.at(symbol);
        w.code(code, bits);
    }
    return w.withAdler(data);
}

// A 2 x 1 16-bit RGB PNG with an RGB key: the first pixel is the key, the second differs from it
// in its low bytes only.
std::vector<uint8_t> sixteenBitKeyedPng()
{
    std::vector<uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    appendChunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 16, 2, 0, 0, 0});
    appendChunk(png, "tRNS", {0x4D, 0x00, 0xF2, 0x00, 0x63, 0x00});
    const std::vector<uint8_t> rows = {0, 0x4D, 0x00, 0xF2, 0x00, 0x63, 0x00,
                                       0x4D, 0x4D, 0xF2, 0xF2, 0x63, 0x63};
    std::vector<uint8_t> stream(64);
    uLongf size = uLongf(stream.size());
    compress2(stream.data(), &size, rows.data(), uLong(rows.size()), 9);
    stream.resize(size);
    appendChunk(png, "IDAT", stream);
    appendChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> zlibStream(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> stream(compressBound(uLong(data.size())));
    uLongf size = uLongf(stream.size());
    compress2(stream.data(), &size, data.data(), uLong(data.size()), 9);
    stream.resize(size);
    return stream;
}

bool load(const std::vector<uint8_t>& png, c32bppDIB& host)
{
    cPNGparser parser;
    return parser.LoadStream(png, host, 0, int32_t(png.size()));
}

// A file of the bytes for the life of the object, under a name of this process (test runs side by
// side share the temporary folder).
struct TemporaryFile {
    explicit TemporaryFile(const std::vector<uint8_t>& bytes)
        : path((std::filesystem::temp_directory_path() / ("snipwell_png_bridges_" + std::to_string(::getpid()) + ".png"))
                   .string())
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~TemporaryFile() { std::filesystem::remove(path); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    std::string path;
};

} // namespace

class PngBridgesOnEveryForm : public ::testing::TestWithParam<pngfixture::PngForm> {};

TEST_P(PngBridgesOnEveryForm, ZlibDecodingMatchesLibpng)
{
    const pngfixture::PngForm form = GetParam();
    // The larger size spans many fills of the reader's rolling rows.
    const std::pair<int, int> sizes[] = {{13, 9}, {301, 203}};
    for (Zlib zlib : {Zlib::both, Zlib::onlySecondName}) {
        SwitchedProfile profile({false, zlib});
        for (const PngSpec& spec : pngfixture::casesOf(form, sizes, 500)) {
            const int width = spec.width;
            const PngFixture fixture = pngfixture::make(spec);
            c32bppDIB host;
            ASSERT_TRUE(load(fixture.file, host)) << pngfixture::describe(spec);
            EXPECT_EQ(host.ImageType(), itcPng);
            EXPECT_TRUE(pixelcompare::samePixels(fixture.expected, picturebytes::hostPixels(host), width))
                << pngfixture::describe(spec) << (zlib == Zlib::both ? "" : ", zlib by its second name");
        }
    }
}

TEST(PngBridges, DecompressesThroughZlibWhenOneIsFound)
{
    const std::vector<uint8_t> png = greyPng(singleDistanceCodeStream());
    // One byte a chunk: the Adler value zlib ends on spans four of them.
    const std::vector<uint8_t> bytewise = greyPng(singleDistanceCodeStream(), 1, 1, 1);
    // With a wrong Adler value zlib refuses the stream too, and neither decoder yields the pixel.
    std::vector<uint8_t> badAdlerStream = singleDistanceCodeStream();
    badAdlerStream.back() ^= 0x01;
    const std::vector<uint8_t> badAdler = greyPng(badAdlerStream);
    struct Row {
        Zlib zlib;
        bool image;
    };
    for (const Row& row : {Row{Zlib::both, true}, Row{Zlib::onlySecondName, true}, Row{Zlib::none, false}}) {
        SwitchedProfile profile({false, row.zlib});
        c32bppDIB host;
        EXPECT_TRUE(load(png, host));
        ASSERT_EQ(host.Handle() != 0, row.image) << int(row.zlib);
        if (row.image) {
            EXPECT_EQ(picturebytes::hostPixels(host), (std::vector<uint8_t>{0x40, 0x40, 0x40, 255}));
        }
        c32bppDIB fromPieces;
        EXPECT_TRUE(load(bytewise, fromPieces));
        EXPECT_EQ(picturebytes::hostPixels(fromPieces), picturebytes::hostPixels(host)) << int(row.zlib);
        c32bppDIB refused;
        EXPECT_TRUE(load(badAdler, refused));
        EXPECT_EQ(refused.Handle(), 0u) << int(row.zlib);
    }
}

TEST(PngBridges, AdlerValuesMatchZlibs)
{
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(200000);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    std::vector<uint8_t> ones(70000, 0xFF);
    // Lengths around the 32-byte blocks and the runs between reductions, from fresh and carried
    // values.
    for (const std::vector<uint8_t>* data : {&bytes, &ones})
        for (size_t length : {0, 1, 31, 32, 33, 5551, 5552, 5553, 5568, 11104, 65536, 69999})
            for (uLong start : {uLong(1), uLong(0xFFF0FFF0), uLong(0x12345678) % 65521}) {
                EXPECT_EQ(detail::Adler32(uint32_t(start), data->data(), int64_t(length)),
                          uint32_t(adler32(start, data->data(), uInt(length))))
                    << length << " from " << start;
            }
}

TEST(PngBridges, ChunkCrcsAreCheckedOnlyWithZlib)
{
    std::vector<uint8_t> data = {0, 0x40};
    std::vector<uint8_t> stream(64);
    uLongf size = uLongf(stream.size());
    compress2(stream.data(), &size, data.data(), uLong(data.size()), 9);
    stream.resize(size);
    const std::vector<uint8_t> good = greyPng(stream);
    // IHDR CRC at 29..32, IDAT CRC at the end of its chunk.
    auto badIhdr = good;
    badIhdr[30] ^= 0x10;
    auto badIdat = good;
    badIdat.at(badIdat.size() - 13) ^= 0x01;
    auto badIend = good;
    badIend.at(badIend.size() - 1) ^= 0x01;
    // A stored CRC of 0 is never checked, even with zlib.
    std::vector<uint8_t> zeroCrc = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    appendChunk(zeroCrc, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}, true);
    appendChunk(zeroCrc, "IDAT", stream, true);
    appendChunk(zeroCrc, "IEND", {});

    struct Row {
        const char* name;
        std::vector<uint8_t> png;
        bool imageWithZlib;
    };
    const Row rows[] = {
        {"valid", good, true},
        {"bad IHDR CRC", badIhdr, false},
        {"bad IDAT CRC", badIdat, false},
        {"bad IEND CRC (never checked)", badIend, true},
        {"CRC fields of 0", zeroCrc, true},
    };
    for (Zlib zlib : {Zlib::both, Zlib::onlySecondName, Zlib::none}) {
        SwitchedProfile profile({false, zlib});
        for (const Row& row : rows) {
            c32bppDIB host;
            EXPECT_TRUE(load(row.png, host)) << row.name;
            const bool image = zlib == Zlib::none || row.imageWithZlib;
            EXPECT_EQ(host.Handle() != 0, image) << row.name << " zlib " << int(zlib);
        }
    }
}

TEST(PngBridges, GdiplusDecodesFirstWhateverTheHostSays)
{
    const PngFixture fixture = pngfixture::make({5, 4, 2, 8, 0, false, 9});
    for (bool gdiplus : {true, false}) {
        SwitchedProfile profile({gdiplus, Zlib::both});
        winstub::CallLog::reset();
        c32bppDIB host;
        host.isGDIplusEnabled(false);
        ASSERT_TRUE(load(fixture.file, host));
        EXPECT_EQ(winstub::CallLog::current().gdipDrawImage > 0, gdiplus);
        EXPECT_EQ(host.ImageType(), itcPng);
        EXPECT_FALSE(host.Alpha());
        // Opaque 8-bit colour decodes the same on both roads.
        EXPECT_TRUE(pixelcompare::samePixels(fixture.expected, picturebytes::hostPixels(host), 5)) << gdiplus;
    }
}

// The default road: GDI+ decodes every form the format allows as libpng does, 16-bit samples to
// their nearest 8-bit level (within one level) and keys compared on whole samples, premultiplied
// with rounding.
TEST_P(PngBridgesOnEveryForm, GdiplusDecodingMatchesLibpng)
{
    SwitchedProfile profile({true, Zlib::both});
    const pngfixture::PngForm form = GetParam();
    const std::pair<int, int> sizes[] = {{1, 1}, {13, 9}, {33, 17}};
    for (const PngSpec& spec : pngfixture::casesOf(form, sizes, 900)) {
        const int width = spec.width;
        const PngFixture fixture = pngfixture::make(spec);
        int libpngWidth = 0, libpngHeight = 0;
        const std::vector<uint8_t> rgba = pngfixture::decodeWithLibpng(
            fixture.file, libpngWidth, libpngHeight, pngfixture::SixteenBits::nearest);
        std::vector<uint8_t> expected =
            pngfixture::toHostPixels(rgba, libpngWidth, libpngHeight, pngfixture::Premultiply::round);
        // The bridge takes a picture without one visible pixel as opaque.
        bool anyVisible = false, anyTranslucent = false;
        for (size_t i = 3; i < expected.size(); i += 4) {
            anyVisible |= expected[i] != 0;
            anyTranslucent |= expected[i] != 255;
        }
        if (!anyVisible)
            for (size_t i = 3; i < expected.size(); i += 4)
                expected[i] = 255;
        winstub::CallLog::reset();
        c32bppDIB host;
        ASSERT_TRUE(load(fixture.file, host)) << pngfixture::describe(spec);
        EXPECT_GT(winstub::CallLog::current().gdipDrawImage, 0) << pngfixture::describe(spec);
        EXPECT_EQ(host.ImageType(), itcPng);
        EXPECT_EQ(host.Alpha(), anyVisible && anyTranslucent) << pngfixture::describe(spec);
        // 16-bit samples may round to the other neighbouring level.
        EXPECT_TRUE(pixelcompare::samePixels(expected, picturebytes::hostPixels(host), width, pixelcompare::Rows::bottomUp,
                                             form.depth == 16 ? 1 : 0))
            << pngfixture::describe(spec);
        // The tool's road: the image class opens the file by its name, and GDI+ decodes the file
        // straight into the image, the one buffer of the picture's size the load holds.
        if (fixture.file.size() <= 56)
            continue;   // the image class takes no file this short
        const TemporaryFile file(fixture.file);
        const uint64_t heldBefore = winstub::imageMemoryCounters().heldBytes;
        winstub::resetImageMemoryPeak();
        winstub::CallLog::reset();
        c32bppDIB fromFile;
        ASSERT_TRUE(fromFile.LoadPicture_File(file.path, 256, 256, false, 32)) << pngfixture::describe(spec);
        EXPECT_GT(winstub::CallLog::current().gdipDrawImage, 0) << pngfixture::describe(spec);
        // Beside it a device context holds its one-pixel default bitmap.
        constexpr uint64_t deviceContextBytes = 16;
        EXPECT_LE(winstub::imageMemoryCounters().peakBytes - heldBefore,
                  uint64_t(fromFile.scanWidth()) * uint64_t(fromFile.Height()) + deviceContextBytes)
            << pngfixture::describe(spec);
        EXPECT_EQ(fromFile.Alpha(), host.Alpha()) << pngfixture::describe(spec);
        EXPECT_EQ(picturebytes::hostPixels(fromFile), picturebytes::hostPixels(host)) << pngfixture::describe(spec);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, PngBridgesOnEveryForm, ::testing::ValuesIn(pngfixture::everyForm()),
                         pngfixture::formName);

TEST(PngBridges, SixteenBitKeysMatchWholeSamplesThroughGdiplusAndHighBytesOnTheOwnRoad)
{
    const std::vector<uint8_t> png = sixteenBitKeyedPng();
    struct Row {
        bool gdiplus;
        std::vector<uint8_t> pixels;
    };
    const Row rows[] = {
        {true, {0, 0, 0, 0, 99, 242, 77, 255}},
        {false, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SwitchedProfile profile({row.gdiplus, Zlib::both});
        c32bppDIB host;
        ASSERT_TRUE(load(png, host));
        EXPECT_TRUE(host.Alpha()) << row.gdiplus;
        EXPECT_EQ(picturebytes::hostPixels(host), row.pixels) << row.gdiplus;
    }
}

// Rows wider than the reader's rolling buffer, so that zlib is called many times before it can
// tell the stream is bad; where it refuses, the own decoder decides.
TEST(PngBridges, WhatZlibRefusesTheOwnDecoderDecides)
{
    constexpr int side = 400;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> expected(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        rows.push_back(0);
        for (int x = 0; x < side; ++x) {
            const auto grey = uint8_t(x * 7 + y * 3 + (x * y) % 11);
            rows.push_back(grey);
            uint8_t* pixel = expected.data() + (size_t(side - 1 - y) * side + size_t(x)) * 4;
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = 255;
        }
    }
    auto badAdler = zlibStream(rows);
    badAdler.back() ^= 0x01;
    auto extra = rows;
    extra.push_back(0);
    auto cut = zlibStream(rows);
    cut.resize(cut.size() / 2);
    struct Row {
        const char* name;
        std::vector<uint8_t> stream;
        bool image;
    };
    const Row cases[] = {
        {"sound", zlibStream(rows), true},
        {"wrong Adler value (the own decoder never reads it)", badAdler, true},
        {"one byte more than the rows hold", zlibStream(extra), false},
        {"cut in the middle", cut, false},
    };
    SwitchedProfile profile({false, Zlib::both});
    for (const Row& row : cases) {
        c32bppDIB host;
        EXPECT_TRUE(load(greyPng(row.stream, side, side), host)) << row.name;
        EXPECT_TRUE(pixelcompare::samePixels(row.image ? expected : std::vector<uint8_t>{}, picturebytes::hostPixels(host), side))
            << row.name;
    }
}
