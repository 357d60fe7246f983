/*
 * Tests cPNGwriter directly through a small accessor: its sorted colour lookup, its choice of
 * colour type with PLTE and tRNS, the filter type byte of each row, the placement of property
 * chunks, the UTC conversion of the time stamp, bKGD in each colour form, file output, and its
 * behaviour when zlib is absent or only has compress. Images come from the fixture's makeImage;
 * each save is decoded with decodePng and every pixel compared with straightRGBA of the source.
 * Some tests inflate IDAT to read the filter bytes. A writer keeps its properties, so several
 * tests save twice with one writer.
 */
#include "OutputFixtures.h"

#include "imaging/c32bppDIB.h"
#include "imaging/output/DateValue.h"
#include "imaging/output/cPNGwriter.h"
#include "platform/environment.h"
#include "platform/kernel_files.h"
#include "platform/kernel_modules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

using namespace outputfixture;

// Forwards to SavePNG, SetProperty and FindSortedColor so each test can call them through this one
// class.
class cPNGwriterTestAccess {
public:
    static bool save(cPNGwriter& writer, c32bppDIB& host, const std::string& filename, std::vector<uint8_t>& out)
    {
        return writer.SavePNG(host, filename, out);
    }
    static bool set(cPNGwriter& writer, int32_t id, const std::any& value, const std::string& keyword = {})
    {
        return writer.SetProperty(id, value, keyword);
    }
    static void find(std::span<const int32_t> table, int32_t value, int32_t count, bool& found, int32_t& position)
    {
        cPNGwriter::FindSortedColor(table, value, count, found, position);
    }
};

namespace {

// Without a writer a fresh one with no properties saves. An empty filename puts the PNG in out; a
// non-empty one writes the file and leaves out alone (FileOutputAndMissingZlib).
std::vector<uint8_t> savePng(c32bppDIB& image, cPNGwriter* writer = nullptr)
{
    cPNGwriter own;
    std::vector<uint8_t> out;
    EXPECT_TRUE(cPNGwriterTestAccess::save(writer ? *writer : own, image, std::string(), out));
    return out;
}

// An ASSERT failure here leaves only this helper, and the calling test goes on with its next row.
void expectPixels(const DecodedPng& decoded, const std::vector<uint32_t>& pixels, bool alpha, const std::string& name)
{
    ASSERT_EQ(decoded.rgba.size(), pixels.size()) << name;
    for (size_t k = 0; k < pixels.size(); ++k)
        ASSERT_EQ(decoded.rgba[k], straightRGBA(pixels[k], alpha)) << name << " pixel " << k;
}

// An absent chunk gives empty data, so it compares equal to an expected {}.
std::vector<uint8_t> chunkData(const std::vector<uint8_t>& png, const std::string& type)
{
    const std::vector<Chunk> chunks = listChunks(png);
    const Chunk* chunk = findChunk(chunks, type);
    return chunk ? chunk->data : std::vector<uint8_t>{};
}

// The process's time zone for the life of the object (a POSIX TZ rule), restored afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The previous TZ is kept so the destructor can restore it or unset it again. tzset makes
        // the C library reread TZ, so local time conversions during a save use the new zone.
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

// count distinct opaque colours, none of them grey.
std::vector<uint32_t> manyColours(size_t count)
{
    std::vector<uint32_t> pixels;
    for (size_t k = 0; k < count; ++k)
        pixels.push_back(0xFF000000u | uint32_t((k * 7919u) & 0xFFFF) << 8 | 0x80u);
    return pixels;
}

} // namespace

TEST(PngWriter, FindSortedColorGivesPositionOrInsertPlace)
{
    // The table is ascending signed. A found value gives its 1-based position; a missing one gives
    // the 1-based place it would be inserted. count limits the search to the first count entries:
    // 50 with count 3 only sees -5, -1 and 0 and goes at 4, -3 goes at 2, and any value with count
    // 0 goes at 1.
    const std::vector<int32_t> table = {-5, -1, 0, 7, 100};
    struct Row {
        int32_t value, count;
        bool found;
        int32_t position;
    };
    const Row rows[] = {
        {3, 0, false, 1},  {-5, 5, true, 1}, {100, 5, true, 5}, {7, 5, true, 4},   {-9, 5, false, 1},
        {101, 5, false, 6}, {5, 5, false, 4}, {-3, 5, false, 2}, {0, 3, true, 3},   {50, 3, false, 4},
    };
    for (const Row& row : rows) {
        // Both outputs start at values the call must overwrite, so a call that sets neither still
        // fails.
        bool found = !row.found;
        int32_t position = -1;
        cPNGwriterTestAccess::find(table, row.value, row.count, found, position);
        EXPECT_EQ(found, row.found) << row.value;
        EXPECT_EQ(position, row.position) << row.value;
    }
}

TEST(PngWriter, ChoosesTheSmallestExactColourForm)
{
    const uint32_t a = 0xFF102030, b = 0xFF405060;
    std::vector<uint32_t> keyedGrid;   // blue fully used, green 0..11 used: key level 12
    for (uint32_t k = 0; k < 256 * 12; ++k)
        keyedGrid.push_back(0xFF000000u | (k / 256) << 8 | (k % 256));
    for (int k = 0; k < 64; ++k)
        keyedGrid.push_back(0);
    std::vector<uint32_t> partialMany = manyColours(299);
    // 299 opaque colours and one half transparent pixel.
    partialMany.push_back(0x80402010);
    std::vector<uint32_t> noAlphaBytes = {0x00102030, 0x00405060, 0x00102030, 0x00405060};

    struct Row {
        const char* name;
        int32_t width, height;
        std::vector<uint32_t> pixels;
        bool alpha;
        int colorType;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> trns;
    };
    // A grey image's key is the lowest unused level: with black unused it is 0, with levels 0 and
    // 1 used it is 2. The palette rows show colours are stored premultiplied: red 0x40 at alpha
    // 0x80 is written as 127 with tRNS 128.
    const std::vector<Row> rows = {
        {"two colours", 2, 2, {a, b, b, a}, false, 3, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, {}},
        {"two colours and transparent", 2, 2, {a, b, a, 0}, true, 3,
         {0, 0, 0, 0x40, 0x50, 0x60, 0x10, 0x20, 0x30}, {0}},
        {"opaque grey", 3, 1, {0xFF202020, 0xFF909090, 0xFFFFFFFF}, false, 0, {}, {}},
        {"grey, transparent, black unused", 3, 1, {0xFF404040, 0, 0xFF808080}, true, 0, {}, {0, 0}},
        {"grey, transparent, black used", 3, 1, {0xFF000000, 0xFF010101, 0}, true, 0, {}, {0, 2}},
        {"300 colours without alpha", 20, 15, manyColours(300), false, 2, {}, {}},
        {"key colour for transparent pixels", 64, 49, keyedGrid, true, 2, {}, {0, 12, 0, 12, 0, 12}},
        {"partial alpha among many colours", 20, 15, partialMany, true, 6, {}, {}},
        {"partial alpha palette entry", 2, 1, {0x80400000, 0xFF00FF00}, true, 3, {127, 0, 0, 0, 255, 0}, {128}},
        // Non-opaque entries first in ascending signed order, the opaque ones after, descending.
        {"several transparent entries", 5, 1, {0x80400000, 0x00000000, 0xFF102030, 0xFF405060, 0x40200000}, true, 3,
         {127, 0, 0, 0, 0, 0, 127, 0, 0, 0x40, 0x50, 0x60, 0x10, 0x20, 0x30}, {128, 0, 64}},
        // A grey file's transparency is one key level, which cannot say half transparent; a
        // palette's alpha table can, so a partly transparent grey picture is written as one.
        {"partly transparent grey", 2, 1, {0x80404040, 0xFF808080}, true, 3, {127, 127, 127, 128, 128, 128}, {128}},
        // In an image without alpha the fourth byte means nothing (GDI drawing leaves it 0), so
        // it is not read as transparency and the picture is written opaque.
        {"no alpha, fourth byte 0", 2, 2, noAlphaBytes, false, 3, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, {}},
        {"no alpha grey, fourth byte 0", 2, 1, {0x00303030, 0x00707070}, false, 0, {}, {}},
    };
    for (const Row& row : rows) {
        auto image = makeImage(row.width, row.height, row.pixels, row.alpha);
        const std::vector<uint8_t> png = savePng(*image);
        const DecodedPng decoded = decodePng(png);
        ASSERT_TRUE(decoded.ok) << row.name;
        EXPECT_EQ(decoded.colorType, row.colorType) << row.name;
        // Every colour form is expected at 8 bits per sample, never interlaced.
        EXPECT_EQ(decoded.bitDepth, 8) << row.name;
        EXPECT_EQ(decoded.interlace, 0) << row.name;
        EXPECT_EQ(chunkData(png, "PLTE"), row.palette) << row.name;
        EXPECT_EQ(chunkData(png, "tRNS"), row.trns) << row.name;
        expectPixels(decoded, row.pixels, row.alpha, row.name);
    }
}

TEST(PngWriter, FilterModesGiveTheirTypeBytesAndDecodeExactly)
{
    // 5 pixels wide RGB: 15 row bytes, a padded stride of 16 inside.
    const std::vector<uint32_t> rgb = manyColours(300);
    const std::vector<uint32_t> palette = {0xFF102030, 0xFF405060, 0xFF102030, 0xFF405060, 0xFF405060, 0xFF102030};
    struct Row {
        int32_t mode;
        bool trueColour;
        uint8_t expectedType;   // 255: chosen per row
    };
    // Modes 1 to 5 fix the type to 0 to 4, and a palette image obeys mode 5 too. Mode 0 and the
    // unknown 9 give type 4 for RGB, but mode 0 and -1 give type 0 for a palette. Mode 6 chooses
    // per row, so only the range 0..4 is checked.
    const Row rows[] = {
        {0, true, 4}, {0, false, 0}, {1, true, 0}, {2, true, 1}, {3, true, 2}, {4, true, 3}, {5, true, 4},
        {5, false, 4}, {9, true, 4}, {-1, false, 0}, {6, true, 255}, {6, false, 255},
    };
    for (const Row& row : rows) {
        // 300 colours in 5 by 60 force RGB; the two colours in 3 by 2 give a one-byte palette
        // image.
        const int32_t width = row.trueColour ? 5 : 3;
        const int32_t height = row.trueColour ? 60 : 2;
        const std::vector<uint32_t>& pixels = row.trueColour ? rgb : palette;
        auto image = makeImage(width, height, pixels, false);
        cPNGwriter writer;
        ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngFilterMode, row.mode));
        const std::vector<uint8_t> png = savePng(*image, &writer);
        const std::string name = "mode " + std::to_string(row.mode) + (row.trueColour ? " rgb" : " palette");
        const DecodedPng decoded = decodePng(png);
        ASSERT_TRUE(decoded.ok) << name;
        ASSERT_EQ(decoded.colorType, row.trueColour ? 2 : 3) << name;
        expectPixels(decoded, pixels, false, name);
        const size_t rowBytes = size_t(width) * (row.trueColour ? 3 : 1);
        // Each inflated row is one type byte followed by its bytes: 60 rows of 1 + 15 for RGB, 2
        // rows of 1 + 3 for the palette.
        const std::vector<uint8_t> filtered = inflateImageData(png, size_t(height) * (rowBytes + 1));
        ASSERT_EQ(filtered.size(), size_t(height) * (rowBytes + 1)) << name;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t type = filtered[size_t(y) * (rowBytes + 1)];
            if (row.expectedType != 255)
                ASSERT_EQ(type, row.expectedType) << name << " row " << y;
            else
                ASSERT_LE(type, 4) << name << " row " << y;
        }
    }
}

TEST(PngWriter, AdaptiveFilterScoresFollowTheRowContents)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> types;
    };
    const uint32_t w = 0xFFFFFFFF, k = 0xFF000000;
    const std::vector<Row> rows = {
        // None scores 0 (taken as 1) and Sub ties it on the top row; below, all five tie.
        {"zero rows", {k, k, k, k, k, k, k, k, k, k, k, k}, {1, 4, 4}},
        // None's 255 per byte exceeds the start score of 254 per byte; Sub costs one 255. On the
        // zero row below, None (1) and Sub (1, replacing it) beat everything that looks up.
        {"white top row", {w, w, w, w, k, k, k, k, k, k, k, k}, {1, 1, 4}},
    };
    for (const Row& row : rows) {
        auto image = makeImage(4, 3, row.pixels, false);
        cPNGwriter writer;
        // Black and white only, so the image is grey with one byte per pixel: 3 rows of 1 + 4
        // bytes, 15 in all, with row y's type at y*5.
        ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngFilterMode, int32_t(pfmAdaptive)));
        const std::vector<uint8_t> png = savePng(*image, &writer);
        ASSERT_EQ(decodePng(png).colorType, 0) << row.name;
        const std::vector<uint8_t> filtered = inflateImageData(png, 15);
        ASSERT_EQ(filtered.size(), 15u) << row.name;
        for (size_t y = 0; y < 3; ++y)
            EXPECT_EQ(filtered[y * 5], row.types[y]) << row.name << " row " << y;
        expectPixels(decodePng(png), row.pixels, false, row.name);
    }
}

TEST(PngWriter, PropertiesBecomeChunksInTheirPlaces)
{
    // In UTC the tIME fields equal the stamp's parts.
    const ScopedTimeZone utc("UTC0");
    auto image = makeImage(2, 1, {0xFF102030, 0xFF405060}, false);
    cPNGwriter writer;
    DateValue stamp;
    ASSERT_TRUE(DateValue::fromParts({2024, 3, 5, 14, 7, 9}, stamp));
    const std::string longText(2000, 'x');
    const std::string limitText(1024, 'y');
    ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngComment, std::string("last standard")));
    ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngAuthor, std::string("an author")));
    // An empty title still gets its own chunk, holding only the keyword and its NUL.
    ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngTitle, std::string("")));
    ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngDescription, std::string("line\r\nbreak")));
    ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngCustomKeyword, longText, "Long one"));
    ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngCustomKeyword, limitText, "At limit"));
    ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngTimeStamp, stamp));
    ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngBackgroundColor, int32_t(0x605040)));

    for (int save = 0; save < 2; ++save) {   // the writer keeps its properties between saves
        const std::vector<uint8_t> png = savePng(*image, &writer);
        // Title and Author come before PLTE. Description, Comment and the custom texts come after
        // IDAT and tIME. The 2000-byte text becomes zTXt while the 1024-byte one stays tEXt.
        EXPECT_EQ(chunkTypes(png), (std::vector<std::string>{"IHDR", "tEXt", "tEXt", "PLTE", "bKGD", "IDAT", "tIME",
                                                             "tEXt", "tEXt", "zTXt", "tEXt", "IEND"}));
        const std::vector<Chunk> chunks = listChunks(png);
        EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{'T', 'i', 't', 'l', 'e', 0}));
        // The background is in the palette: its index.
        EXPECT_EQ(chunkData(png, "bKGD"), std::vector<uint8_t>{1});
        EXPECT_EQ(chunks.back().data.size(), 0u);

        const DecodedPng decoded = decodePng(png);
        ASSERT_TRUE(decoded.ok);
        const std::vector<std::pair<std::string, std::string>> texts = {
            {"Title", ""}, {"Author", "an author"}, {"Description", "line\nbreak"}, {"Comment", "last standard"},
            {"Long one", longText}, {"At limit", limitText}};
        EXPECT_EQ(decoded.texts, texts);
        // Index 4 is "Long one", the text written as zTXt.
        EXPECT_EQ(decoded.textCompression[4], PNG_TEXT_COMPRESSION_zTXt);
        ASSERT_TRUE(decoded.hasTime);
        EXPECT_EQ(decoded.time.year, 2024);
        EXPECT_EQ(decoded.time.month, 3);
        EXPECT_EQ(decoded.time.day, 5);
        EXPECT_EQ(decoded.time.hour, 14);
        EXPECT_EQ(decoded.time.minute, 7);
        EXPECT_EQ(decoded.time.second, 9);
        ASSERT_TRUE(decoded.hasBackground);
        EXPECT_EQ(decoded.background.index, 1);
    }
}

TEST(PngWriter, TimeStampIsWrittenInUtc)
{
    // The stamp is local time; libpng reads the chunk back in UTC.
    const struct Row {
        const char* zone;
        DateValue::Parts local;
        DateValue::Parts utc;
    } rows[] = {
        {"UTC0", {2024, 3, 5, 14, 7, 9}, {2024, 3, 5, 14, 7, 9}},
        {"CST-8", {2024, 1, 1, 3, 0, 0}, {2023, 12, 31, 19, 0, 0}},
        {"EST5", {2024, 2, 28, 22, 30, 59}, {2024, 2, 29, 3, 30, 59}},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2024, 1, 15, 12, 0, 0}, {2024, 1, 15, 11, 0, 0}},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2024, 7, 1, 12, 0, 0}, {2024, 7, 1, 10, 0, 0}},
    };
    auto image = makeImage(1, 1, {0xFF102030}, false);
    for (const Row& row : rows) {
        // The zone is set and a fresh writer made per row, so the conversion at save time sees
        // that row's zone.
        const ScopedTimeZone zone(row.zone);
        cPNGwriter writer;
        DateValue stamp;
        ASSERT_TRUE(DateValue::fromParts(row.local, stamp));
        ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngTimeStamp, stamp));
        const DecodedPng decoded = decodePng(savePng(*image, &writer));
        ASSERT_TRUE(decoded.hasTime) << row.zone;
        const DateValue::Parts got{decoded.time.year, decoded.time.month, decoded.time.day, decoded.time.hour,
                                   decoded.time.minute, decoded.time.second};
        const auto text = [](const DateValue::Parts& p) {
            return std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day) + " "
                + std::to_string(p.hour) + ":" + std::to_string(p.minute) + ":" + std::to_string(p.second);
        };
        EXPECT_EQ(text(got), text(row.utc)) << row.zone << " local " << text(row.local);
    }
}

TEST(PngWriter, BackgroundColourInEveryColourForm)
{
    std::vector<uint32_t> palette255, palette256;
    for (uint32_t k = 0; k < 256; ++k) {
        if (k < 255)
            palette255.push_back(0xFF000000u | k << 8 | 0x01);
        palette256.push_back(0xFF000000u | k << 8 | 0x01);
    }
    struct Row {
        const char* name;
        int32_t width, height;
        std::vector<uint32_t> pixels;
        int32_t background;
        std::vector<uint8_t> bkgd;
        size_t paletteEntries;
    };
    // Grey takes the red byte as a 16-bit level and RGB gives three 16-bit samples, red first.
    // With 255 entries the missing colour is appended as entry 255. With 256 there is no room, so
    // bKGD is left out. The second save checks that the appended entry does not pile up.
    const std::vector<Row> rows = {
        {"grey: the red byte as level", 2, 1, {0xFF101010, 0xFF202020}, 0x332211, {0, 0x11}, 0},
        {"palette, absent, 255 entries: appended", 15, 17, palette255, 0x0000FF, {255}, 256},
        {"palette, absent, 256 entries: no bKGD", 16, 16, palette256, 0x0000FF, {}, 256},
        {"rgb: three samples", 20, 15, manyColours(300), 0x332211, {0, 0x11, 0, 0x22, 0, 0x33}, 0},
    };
    for (const Row& row : rows) {
        auto image = makeImage(row.width, row.height, row.pixels, false);
        cPNGwriter writer;
        ASSERT_TRUE(cPNGwriterTestAccess::set(writer, pngBackgroundColor, row.background));
        for (int save = 0; save < 2; ++save) {
            const std::vector<uint8_t> png = savePng(*image, &writer);
            EXPECT_EQ(chunkData(png, "bKGD"), row.bkgd) << row.name << " save " << save;
            EXPECT_EQ(chunkData(png, "PLTE").size(), row.paletteEntries * 3) << row.name;
            const DecodedPng decoded = decodePng(png);
            ASSERT_TRUE(decoded.ok) << row.name;
            expectPixels(decoded, row.pixels, false, row.name);
        }
    }
}

TEST(PngWriter, FileOutputAndMissingZlib)
{
    // One folder per process: test runs side by side share the temporary folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("snipwell_png_writer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "out.png").string();
    std::filesystem::remove(path);
    auto image = makeImage(2, 2, {0xFF102030, 0xFF405060, 0x00000000, 0x80402010}, true);

    cPNGwriter writer;
    std::vector<uint8_t> untouched = {1, 2, 3};
    // With a filename the buffer is left as it was, and the file holds the same bytes a fresh
    // writer gives in memory.
    ASSERT_TRUE(cPNGwriterTestAccess::save(writer, *image, path, untouched));
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, savePng(*image));
    std::filesystem::remove(path);

    winstub::ScopedProfile profile;
    // With both zlib names hidden, saving fails both to a file, creating none, and to a buffer,
    // leaving it empty.
    profile->hideModule("zlib1.dll");
    profile->hideModule("zlib.dll");
    EXPECT_FALSE(cPNGwriterTestAccess::save(writer, *image, path, untouched));
    EXPECT_FALSE(std::filesystem::exists(path));
    std::vector<uint8_t> out;
    EXPECT_FALSE(cPNGwriterTestAccess::save(writer, *image, std::string(), out));
    EXPECT_TRUE(out.empty());
    c32bppDIB empty;
    profile->hiddenModules.clear();
    // An empty image fails even with zlib available again.
    EXPECT_FALSE(cPNGwriterTestAccess::save(writer, empty, std::string(), out));
    std::filesystem::remove_all(folder);
}

TEST(PngWriter, ZlibFoundUnderEitherNameWithOrWithoutCompress2)
{
    // Noisy enough that zlib's default level and level 9 give different streams.
    std::vector<uint32_t> pixels;
    uint32_t seed = 7;
    for (int k = 0; k < 120 * 90; ++k) {
        // A linear congruential step gives 5 noisy low bits for blue; red and green follow the
        // column and row, giving far more than 256 colours, so the image is RGB.
        seed = seed * 1103515245u + 12345u;
        pixels.push_back(0xFF000000u | uint32_t(k % 120) << 17 | uint32_t(k / 120) << 9 | ((seed >> 16) & 31));
    }
    auto image = makeImage(120, 90, pixels, false);
    struct Row {
        const char* name;
        const char* zlibDll;   // what "zlib.dll" loads
        int level;
    };
    const Row rows[] = {
        {"zlib.dll with compress2", "libz.so.1", 9},
        {"zlib.dll with compress only", SNIPWELL_ZLIB_COMPRESS_ONLY_PATH, Z_DEFAULT_COMPRESSION},
    };
    for (const Row& row : rows) {
        winstub::ScopedProfile profile;
        profile->hideModule("zlib1.dll");
        // zlib1.dll is hidden, so the writer has to load "zlib.dll", mapped here to a library with
        // or without compress2; the mapping is put back right after the save.
        winstub::registerSharedLibrary("zlib.dll", row.zlibDll);
        const std::vector<uint8_t> png = savePng(*image);
        winstub::registerSharedLibrary("zlib.dll", "libz.so.1");

        const DecodedPng decoded = decodePng(png);   // CRCs from the same library
        ASSERT_TRUE(decoded.ok) << row.name;
        ASSERT_EQ(decoded.colorType, 2) << row.name;
        expectPixels(decoded, pixels, false, row.name);
        // 90 rows of one type byte plus 120 * 3 bytes.
        const std::vector<uint8_t> filtered = inflateImageData(png, 90 * (360 + 1));
        // The inflated rows are compressed again at the level the row expects and must equal IDAT
        // byte for byte. The other level must give different bytes, so the match shows which level
        // the writer used.
        std::vector<uint8_t> expected(compressBound(uLong(filtered.size())));
        uLongf length = uLongf(expected.size());
        ASSERT_EQ(compress2(expected.data(), &length, filtered.data(), uLong(filtered.size()), row.level), Z_OK);
        expected.resize(length);
        EXPECT_EQ(chunkData(png, "IDAT"), expected) << row.name;
        std::vector<uint8_t> other(compressBound(uLong(filtered.size())));
        length = uLongf(other.size());
        const int otherLevel = row.level == 9 ? Z_DEFAULT_COMPRESSION : 9;
        ASSERT_EQ(compress2(other.data(), &length, filtered.data(), uLong(filtered.size()), otherLevel), Z_OK);
        other.resize(length);
        EXPECT_NE(chunkData(png, "IDAT"), other) << row.name << ": the levels must tell apart";
    }
}
