// The PNG reader's own path (GDI+ off, no zlib library) on whole files: libpng-written fixtures of
// every colour type and depth, and hand-made files for the outcomes of damaged data.

#include "imaging/readers/cPNGparser.h"
#include "imaging/readers/PngFixture.h"
#include "imaging/readers/PngParserAccess.h"

#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/kernel_files.h"
#include "support/pixel_compare.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A profile in which the reader must decode by itself.
struct OwnPathProfile {
    OwnPathProfile()
    {
        profile->gdiplusPresent = false;
        profile->hideModule("zlib1.dll");
        profile->hideModule("zlib.dll");
    }
    winstub::ScopedProfile profile;
};

// Hand-made PNG files: the signature, then chunks with their CRCs from zlib.
class PngBuilder {
public:
    PngBuilder() : m_Bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A} {}

    PngBuilder& chunk(const char* type, const std::vector<uint8_t>& data)
    {
        appendBigEndian(uint32_t(data.size()));
        const size_t typeStart = m_Bytes.size();
        m_Bytes.insert(m_Bytes.end(), type, type + 4);
        m_Bytes.insert(m_Bytes.end(), data.begin(), data.end());
        appendBigEndian(uint32_t(
            crc32(0, m_Bytes.data() + typeStart, uInt(m_Bytes.size() - typeStart))));
        return *this;
    }
    PngBuilder& ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                     uint8_t interlace = 0)
    {
        std::vector<uint8_t> data;
        for (uint32_t v : {width, height})
            for (int shift : {24, 16, 8, 0})
                data.push_back(uint8_t(v >> shift));
        data.insert(data.end(), {depth, colorType, 0, 0, interlace});
        return chunk("IHDR", data);
    }
    // The rows (filter bytes included) compressed by zlib.
    PngBuilder& idat(const std::vector<uint8_t>& rows)
    {
        std::vector<uint8_t> out(compressBound(uLong(rows.size())));
        uLongf size = uLongf(out.size());
        compress2(out.data(), &size, rows.data(), uLong(rows.size()), 9);
        out.resize(size);
        return chunk("IDAT", out);
    }
    PngBuilder& iend() { return chunk("IEND", {}); }
    std::vector<uint8_t> bytes() const { return m_Bytes; }

private:
    void appendBigEndian(uint32_t v)
    {
        for (int shift : {24, 16, 8, 0})
            m_Bytes.push_back(uint8_t(v >> shift));
    }
    std::vector<uint8_t> m_Bytes;
};

// A 2 x 2 RGB image: red, green / blue, white.
std::vector<uint8_t> rgbRows()
{
    return {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255};
}

std::vector<uint8_t> rgbPng()
{
    return PngBuilder().ihdr(2, 2, 8, 2).idat(rgbRows()).iend().bytes();
}

// The data of a file's IDAT chunks, joined.
std::vector<uint8_t> imageDataOf(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> data;
    for (size_t p = 8; p + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[p]) << 24 | uint32_t(file[p + 1]) << 16 |
                                uint32_t(file[p + 2]) << 8 | file[p + 3];
        if (std::equal(file.begin() + long(p + 4), file.begin() + long(p + 8), "IDAT"))
            data.insert(data.end(), file.begin() + long(p + 8), file.begin() + long(p + 8 + length));
        p += length + 12;
    }
    return data;
}

// The chunks of a file, rebuilt with its IDAT data cut into pieces of the given size.
std::vector<uint8_t> splitImageData(const std::vector<uint8_t>& file, size_t piece)
{
    PngBuilder builder;
    std::vector<uint8_t> data;
    for (size_t p = 8; p + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[p]) << 24 | uint32_t(file[p + 1]) << 16 |
                                uint32_t(file[p + 2]) << 8 | file[p + 3];
        const std::string type(file.begin() + long(p + 4), file.begin() + long(p + 8));
        const std::vector<uint8_t> body(file.begin() + long(p + 8),
                                        file.begin() + long(p + 8 + length));
        if (type == "IDAT") {
            data.insert(data.end(), body.begin(), body.end());
        } else {
            if (type == "IEND")
                for (size_t i = 0; i < data.size(); i += piece)
                    builder.chunk("IDAT", std::vector<uint8_t>(
                                              data.begin() + long(i),
                                              data.begin() + long(std::min(data.size(), i + piece))));
            builder.chunk(type.c_str(), body);
        }
        p += length + 12;
    }
    return builder.bytes();
}

// The 2 x 2 RGB picture with its image data in two chunks and a text chunk between them.
std::vector<uint8_t> rgbSplitByText()
{
    std::vector<uint8_t> data(compressBound(uLong(rgbRows().size())));
    uLongf size = uLongf(data.size());
    compress2(data.data(), &size, rgbRows().data(), uLong(rgbRows().size()), 9);
    data.resize(size);
    const size_t half = data.size() / 2;
    return PngBuilder()
        .ihdr(2, 2, 8, 2)
        .chunk("IDAT", std::vector<uint8_t>(data.begin(), data.begin() + long(half)))
        .chunk("tEXt", {'a', 0, 'b'})
        .chunk("IDAT", std::vector<uint8_t>(data.begin() + long(half), data.end()))
        .iend()
        .bytes();
}

bool loadStream(const std::vector<uint8_t>& bytes, c32bppDIB& host, int32_t offset = 0,
                int32_t length = -1)
{
    cPNGparser parser;
    return parser.LoadStream(bytes, host, offset, length < 0 ? int32_t(bytes.size()) : length);
}

bool loadFile(const std::vector<uint8_t>& bytes, c32bppDIB& host)
{
    // One name per process: test runs side by side share the temporary folder.
    const auto path = std::filesystem::temp_directory_path()
                      / ("snipwell_png_reader_test_" + std::to_string(::getpid()) + ".png");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const winstub::FileHandle file =
        winstub::CreateFileW(path.string(), winstub::GENERIC_READ, winstub::FILE_SHARE_READ,
                             nullptr, winstub::OPEN_EXISTING, 0, 0);
    EXPECT_NE(file, winstub::INVALID_HANDLE_VALUE);
    cPNGparser parser;
    const bool result = parser.LoadFile(file, path.string(), host);
    winstub::CloseHandle(file);
    std::filesystem::remove(path);
    return result;
}

} // namespace

class PngReaderOnEveryForm : public ::testing::TestWithParam<pngfixture::PngForm> {};

TEST_P(PngReaderOnEveryForm, OwnPathMatchesLibpng)
{
    OwnPathProfile profile;
    const pngfixture::PngForm form = GetParam();
    // The largest spans many fills of the reader's rolling rows and of its decoder's window.
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 7}, {33, 17}, {301, 203}};
    for (const PngSpec& spec : pngfixture::casesOf(form, sizes, 100)) {
        const int width = spec.width;
        const PngFixture fixture = pngfixture::make(spec);
        for (bool fromFile : {false, true}) {
            c32bppDIB host;
            const bool result = fromFile ? loadFile(fixture.file, host) : loadStream(fixture.file, host);
            ASSERT_TRUE(result) << pngfixture::describe(spec);
            ASSERT_NE(host.Handle(), 0u) << pngfixture::describe(spec);
            EXPECT_EQ(host.ImageType(), itcPng);
            const bool alpha = form.colorType >= 4 || spec.transparency;
            EXPECT_EQ(host.Alpha(), alpha) << pngfixture::describe(spec);
            EXPECT_TRUE(pixelcompare::samePixels(fixture.expected, picturebytes::hostPixels(host), width))
                << pngfixture::describe(spec) << (fromFile ? " file" : " stream");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, PngReaderOnEveryForm, ::testing::ValuesIn(pngfixture::everyForm()),
                         pngfixture::formName);

TEST(PngReader, ImageDataInManyChunksEqualsOneChunk)
{
    OwnPathProfile profile;
    const PngFixture fixture = pngfixture::make({40, 30, 6, 8, 0, false, 7});
    const size_t dataBytes = imageDataOf(fixture.file).size();
    c32bppDIB reference;
    int64_t gatheredCapacity = -1;
    ASSERT_TRUE(cPNGparserTestAccess::loadStream(fixture.file, reference, gatheredCapacity));
    // The gathered data get one buffer of exactly their size, however they are split.
    EXPECT_EQ(gatheredCapacity, int64_t(dataBytes));
    for (size_t piece : {size_t(1), size_t(7), size_t(1000)}) {
        c32bppDIB host;
        ASSERT_TRUE(cPNGparserTestAccess::loadStream(splitImageData(fixture.file, piece), host,
                                                     gatheredCapacity));
        EXPECT_TRUE(pixelcompare::samePixels(fixture.expected, picturebytes::hostPixels(host), 40)) << piece;
        EXPECT_EQ(gatheredCapacity, int64_t(dataBytes)) << piece;
    }
    // Through zlib the joined pieces decode the same.
    winstub::ScopedProfile withZlib;
    withZlib->hiddenModules.clear();
    for (size_t piece : {size_t(1), size_t(7), size_t(1000)}) {
        c32bppDIB host;
        ASSERT_TRUE(cPNGparserTestAccess::loadStream(splitImageData(fixture.file, piece), host,
                                                     gatheredCapacity));
        EXPECT_TRUE(pixelcompare::samePixels(fixture.expected, picturebytes::hostPixels(host), 40)) << piece << " with zlib";
    }
}

TEST(PngReader, Outcomes)
{
    OwnPathProfile profile;
    const auto png = rgbPng();
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        bool image;
        bool imageOnlyWithoutCrcs = false;   // zlib checks a CRC that fails
    };
    auto noEnd = png;
    noEnd.resize(noEnd.size() - 12);
    auto crcPastEnd = png;
    crcPastEnd.resize(crcPastEnd.size() - 1);   // the IEND CRC ends one byte past the data
    auto hugeLength = png;
    hugeLength[33] = 0x80;   // IDAT length 0x80......
    auto badIhdrCrc = png;
    badIhdrCrc[29] ^= 0xFF;
    auto noSignature = png;
    noSignature[0] = 0x88;
    // A last IDAT of one byte after the whole stream, its CRC (just before IEND) damaged.
    auto trailingBadCrc = PngBuilder().ihdr(2, 2, 8, 2).idat(rgbRows()).chunk("IDAT", {0}).iend().bytes();
    trailingBadCrc[trailingBadCrc.size() - 13] ^= 0x01;
    const Row rows[] = {
        {"valid", png, true, true},
        {"no IEND", noEnd, true, false},
        {"CRC one byte past the data", crcPastEnd, true, false},
        {"chunk length 2^31", hugeLength, true, false},
        // Without zlib no CRC is checked.
        {"bad IHDR CRC", badIhdrCrc, true, true, true},
        {"bad CRC of an image data chunk after the stream's end",
         trailingBadCrc, true, true, true},
        {"no signature", noSignature, false, false},
        {"type 2 depth 4", PngBuilder().ihdr(2, 2, 4, 2).idat(rgbRows()).iend().bytes(), true,
         false},
        {"type 3 depth 16", PngBuilder().ihdr(1, 1, 16, 3).idat({0, 0, 0}).iend().bytes(), true,
         false},
        {"width x 32 x height reaches 2^31",
         PngBuilder().ihdr(1 << 16, 1 << 10, 1, 0).idat({0}).iend().bytes(), true, false},
        {"width x 32 x height beyond 64 bits",
         PngBuilder().ihdr(0x7FFFFFFF, 0x40000000, 1, 0).idat({0}).iend().bytes(), true, false},
        {"width 0", PngBuilder().ihdr(0, 2, 8, 2).idat(rgbRows()).iend().bytes(), true, false},
        {"interlace 2", PngBuilder().ihdr(2, 2, 8, 2, 2).idat(rgbRows()).iend().bytes(), true,
         false},
        {"IDAT without IHDR", PngBuilder().idat(rgbRows()).iend().bytes(), true, false},
        {"no IDAT", PngBuilder().ihdr(2, 2, 8, 2).iend().bytes(), true, false},
        {"PLTE not a multiple of 3",
         PngBuilder().ihdr(1, 1, 8, 3).chunk("PLTE", {1, 2, 3, 4}).idat({0, 0}).iend().bytes(),
         true, false},
        {"undecodable data",
         PngBuilder().ihdr(2, 2, 8, 2).chunk("IDAT", {0x78, 0x01, 0xFF}).iend().bytes(), true,
         false},
    };
    // With zlib the image data are decoded as they are read; the outcomes stay the same.
    for (bool zlib : {false, true}) {
        winstub::ScopedProfile zlibFound;
        if (zlib)
            zlibFound->hiddenModules.clear();
        for (const Row& row : rows) {
            for (bool fromFile : {false, true}) {
                c32bppDIB host;
                const bool result = fromFile ? loadFile(row.bytes, host) : loadStream(row.bytes, host);
                // Files of 56 bytes or fewer are not taken as PNG by their signature.
                const bool expected = row.result && (!fromFile || row.bytes.size() > 56);
                const std::string where = std::string(row.name) + (fromFile ? " (file)" : "") + (zlib ? " zlib" : "");
                EXPECT_EQ(result, expected) << where;
                const bool image = row.image && !(zlib && row.imageOnlyWithoutCrcs);
                EXPECT_EQ(host.Handle() != 0, image) << where;
            }
        }
    }
}

TEST(PngReader, DecodedValues)
{
    OwnPathProfile profile;
    // Host pixels, bottom row first: for the 2 x 2 RGB picture blue, white, then red, green.
    const std::vector<uint8_t> rgbPixels = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255};
    std::vector<uint8_t> redKeyed = rgbPixels;
    std::fill_n(redKeyed.begin() + 8, 4, 0);
    struct Row {
        const char* name;
        std::vector<uint8_t> png;
        std::vector<uint8_t> pixels;   // none: no image
        bool alpha;
    };
    const Row rows[] = {
        {"RGB", rgbPng(), rgbPixels, false},
        {"a tRNS of 4 bytes cannot hold an RGB key: no transparency",
         PngBuilder().ihdr(2, 2, 8, 2).chunk("tRNS", {0, 255, 0, 0}).idat(rgbRows()).iend().bytes(), rgbPixels, false},
        {"a full key (red) makes that pixel transparent",
         PngBuilder().ihdr(2, 2, 8, 2).chunk("tRNS", {0, 255, 0, 0, 0, 0}).idat(rgbRows()).iend().bytes(), redKeyed,
         true},
        {"paletted without PLTE at depth 1: entry 0 black, entry 1 white",
         PngBuilder().ihdr(2, 1, 1, 3).idat({0, 0x40}).iend().bytes(), {0, 0, 0, 255, 255, 255, 255, 255}, false},
        {"a palette index past the palette: no image",
         PngBuilder().ihdr(1, 1, 8, 3).chunk("PLTE", {1, 2, 3}).idat({0, 1}).iend().bytes(), {}, false},
        {"data that end early leave zero rows", PngBuilder().ihdr(1, 2, 8, 0).idat({0, 99}).iend().bytes(),
         {0, 0, 0, 255, 99, 99, 99, 255}, false},
        // The image data come first; the palette met after them is still the image's.
        {"a PLTE after the image data",
         PngBuilder().ihdr(1, 1, 8, 3).idat({0, 0}).chunk("PLTE", {1, 2, 3}).iend().bytes(), {3, 2, 1, 255}, false},
        {"another chunk between the image data chunks", rgbSplitByText(), rgbPixels, false},
    };
    // With zlib the image data are decoded as they are read, from the bytes or the file.
    for (bool zlib : {false, true}) {
        winstub::ScopedProfile zlibFound;
        if (zlib)
            zlibFound->hiddenModules.clear();
        for (const Row& row : rows) {
            for (bool fromFile : {false, true}) {
                // Files this short are not sniffed; the streams stand for them.
                if (fromFile && row.png.size() <= 56)
                    continue;
                c32bppDIB host;
                const std::string where = std::string(row.name) + (fromFile ? " (file)" : "") + (zlib ? " zlib" : "");
                ASSERT_TRUE(fromFile ? loadFile(row.png, host) : loadStream(row.png, host)) << where;
                EXPECT_EQ(picturebytes::hostPixels(host), row.pixels) << where;
                if (host.Handle() != 0) {
                    EXPECT_EQ(host.Alpha(), row.alpha) << where;
                }
            }
        }
    }
}

// A large image's data in one chunk, read from the file in pieces: the same pixels, and a CRC
// that fails far into the chunk still costs the image.
TEST(PngReader, LargeImageDataReadInPiecesFromTheFile)
{
    OwnPathProfile profile;
    profile.profile->hiddenModules.clear();
    const PngFixture fixture = pngfixture::make({400, 300, 6, 8, 0, false, 21});
    ASSERT_GT(imageDataOf(fixture.file).size(), size_t(300000));
    const std::vector<uint8_t> whole = splitImageData(fixture.file, size_t(1) << 30);
    const std::vector<uint8_t> pieces = splitImageData(fixture.file, 100000);
    auto damaged = whole;
    damaged[damaged.size() / 2] ^= 0x20;
    for (bool fromFile : {false, true}) {
        for (const auto* file : {&whole, &pieces}) {
            c32bppDIB host;
            // Read as they come, the image data are never gathered.
            int64_t gathered = -1;
            ASSERT_TRUE(fromFile ? loadFile(*file, host) : cPNGparserTestAccess::loadStream(*file, host, gathered));
            EXPECT_EQ(gathered, fromFile ? -1 : 0);
            EXPECT_TRUE(pixelcompare::samePixels(fixture.expected, picturebytes::hostPixels(host), 400))
                << (fromFile ? "file" : "stream") << (file == &pieces ? ", in chunks" : ", one chunk");
        }
        c32bppDIB host;
        EXPECT_TRUE(fromFile ? loadFile(damaged, host) : loadStream(damaged, host));
        EXPECT_EQ(host.Handle(), 0u) << (fromFile ? "file" : "stream");
    }
}

TEST(PngReader, Ranges)
{
    OwnPathProfile profile;
    const auto png = rgbPng();
    c32bppDIB host;
    EXPECT_FALSE(loadStream(png, host, 0, 7));
    EXPECT_FALSE(loadStream(png, host, 0, int32_t(png.size()) + 1));
    EXPECT_FALSE(loadStream(png, host, -1, 10));
    EXPECT_FALSE(loadStream(png, host, int32_t(png.size()), 0));
    EXPECT_FALSE(loadStream(png, host, 0, 0));   // length 0 means no bytes
    // A PNG inside a larger array, read through its range only.
    std::vector<uint8_t> array(100 + png.size() + 50, 0xCD);
    std::fill_n(array.begin(), 100, 0xAB);
    std::copy(png.begin(), png.end(), array.begin() + 100);
    ASSERT_TRUE(loadStream(array, host, 100, int32_t(png.size())));
    EXPECT_EQ(host.Width(), 2);
    EXPECT_EQ(host.Height(), 2);
}

// A header of a few bytes must not make the reader allocate beyond the pixel-memory cap.
TEST(PngReader, HeaderSizesAreCheckedAgainstTheCap)
{
    OwnPathProfile profile;
    profile.profile->pixelMemoryCap = 1 << 20;
    // Whole rows of data, so that only the header's size decides.
    const auto zeroRows = [](size_t width, size_t height) { return std::vector<uint8_t>((width + 1) * height, 0); };
    c32bppDIB host;
    EXPECT_TRUE(loadStream(PngBuilder().ihdr(1024, 1024, 8, 0).idat(zeroRows(1024, 1024)).iend().bytes(), host));
    EXPECT_EQ(host.Handle(), 0u);
    EXPECT_TRUE(loadStream(PngBuilder().ihdr(300, 300, 8, 0).idat(zeroRows(300, 300)).iend().bytes(), host));
    EXPECT_NE(host.Handle(), 0u);
    // The largest header the format allows: its size check must not overflow on the way.
    c32bppDIB largest;
    EXPECT_TRUE(loadStream(PngBuilder().ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 0).idat({0}).iend().bytes(), largest));
    EXPECT_EQ(largest.Handle(), 0u);
}

// Files of 56 bytes or fewer get no signature check, and the result stays False.
TEST(PngReader, SmallFiles)
{
    OwnPathProfile profile;
    c32bppDIB host;
    EXPECT_FALSE(loadFile(std::vector<uint8_t>(40, 0x11), host));
    EXPECT_EQ(host.Handle(), 0u);
    EXPECT_FALSE(loadFile(std::vector<uint8_t>(80, 0x11), host));
}
