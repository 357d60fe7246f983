// Small files whose legal few bytes make a decoder hold far more than they are, loaded the way the
// tool loads a photo, with GDI+ present and without it: what one load holds stays under the
// pixel-memory cap, in the image allocator's counters and in the process's resident set, and a
// file that cannot fit beside its own decode is refused before anything its size is allocated.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"
#include "imaging/readers/PngFixture.h"
#include "platform/environment.h"
#include "platform/image_memory.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "support/gdiplus_fixtures.h"
#include "support/oversized_pictures.h"
#include "support/peak_memory.h"
#include "support/pixel_compare.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

using namespace winstub;
using namespace oversizedpictures;

namespace {

constexpr uint64_t mebibyte = uint64_t(1) << 20;
// What a load may hold beside its counted pixel memory: the libraries' tables and row buffers and
// the allocators' slack.
constexpr uint64_t residentSlack = 64 * mebibyte;

struct SmallFile {
    NamedFile file;
    bool loads;
};

std::vector<SmallFile> smallFiles()
{
    std::vector<SmallFile> rows = {
        // 4000 x 4000 coefficients beside the picture: 96 MB in all
        // Padded to the arithmetic floor of a byte of data for every 512 blocks.
        {{"arithmetic progressive grey JPEG 4000 x 4000", withScanDataPadded(encodedSquare(4000, 1, true, true), 600)}, true},
        {{"arithmetic sequential JPEG 4000 x 4000", withScanDataPadded(encodedSquare(4000, 3, true, false), 1600)}, true},
    };
    for (NamedFile& file : filesBeyondTheCap())
        rows.push_back({std::move(file), false});
    return rows;
}

TEST(LoadBounds, SmallFilesHoldNoMoreThanTheCapOnBothRoads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("picture").toStdString();
    for (const SmallFile& row : smallFiles()) {
        const Bytes& bytes = row.file.bytes;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        for (const bool gdiplus : {true, false}) {
            ScopedProfile profile;
            profile->gdiplusPresent = gdiplus;
            const uint64_t cap = profile->pixelMemoryCap;
            const std::string road = std::string(row.file.name) + (gdiplus ? ", GDI+ on" : ", GDI+ off");
            c32bppDIB image;
            const uint64_t heldBefore = imageMemoryCounters().heldBytes;
            const uint64_t residentBefore = peakmemory::residentBytes();
            bool loaded = false;
            const peakmemory::Peaks peaks = peakmemory::measure([&] {
                loaded = image.LoadPicture_File(path, 256, 256, false, 32);
            });
            const uint64_t heldPeak = peaks.imageMemoryBytes - heldBefore;
            const uint64_t residentPeak = peaks.residentBytes - std::min(peaks.residentBytes, residentBefore);
            EXPECT_EQ(loaded, row.loads) << road << " (" << bytes.size() << " bytes)";
            EXPECT_LE(heldPeak, cap) << road;
            EXPECT_LE(residentPeak, cap + residentSlack) << road << ": " << residentPeak / mebibyte << " MiB";
            if (!row.loads) {
                // Refused before the declared size is allocated.
                EXPECT_LT(heldPeak, residentSlack) << road << ": " << heldPeak / mebibyte << " MiB";
                EXPECT_LT(residentPeak, residentSlack) << road << ": " << residentPeak / mebibyte << " MiB";
            }
        }
    }
}

struct Road {
    const char* name;
    bool gdiplus;
    bool zlib;
};
// GDI+ first (its libpng, then the own reader after it), the own reader through zlib, and the own
// reader with its own decoder.
constexpr Road pngRoads[] = {{"GDI+", true, true}, {"own reader, zlib", false, true}, {"own reader alone", false, false}};

void enterRoad(ScopedProfile& profile, const Road& road)
{
    profile->gdiplusPresent = road.gdiplus;
    if (!road.zlib) {
        profile->hideModule("zlib1.dll");
        profile->hideModule("zlib.dll");
    }
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The bytes of a file's IDAT chunks together.
size_t imageDataBytes(const Bytes& file)
{
    size_t total = 0;
    for (size_t at = 8; at + 12 <= file.size();) {
        const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
        if (std::equal(file.begin() + long(at + 4), file.begin() + long(at + 8), "IDAT"))
            total += length;
        at += length + 12;
    }
    return total;
}

// Every canvas here fits under the cap; only its data, a run of zeros some 50 bytes long once
// deflated, cannot fill it. Refused before the canvas: the load holds about what the file is.
TEST(LoadBounds, PngDataThatCannotFillTheirRowsAreRefusedBeforeTheCanvas)
{
    struct Row {
        const char* name;
        PngHeader header;
    };
    const Row rows[] = {
        {"4-bit paletted, interlaced, 262150 x 241", {262150, 241, 4, 3, 1}},
        {"1-bit grey, 16000 x 4000", {16000, 4000, 1, 0, 0}},
        {"8-bit RGB, interlaced, 8000 x 8000", {8000, 8000, 8, 2, 1}},
        {"16-bit RGBA, 4000 x 4000", {4000, 4000, 16, 6, 0}},
        {"8-bit grey and alpha, interlaced, 1 x 60000000", {1, 60000000, 8, 4, 1}},
    };
    constexpr uint64_t tiny = 64 * 1024;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("picture.png").toStdString();
    for (const Row& row : rows) {
        const Bytes png = pngOfZeroRows(row.header, 32768);
        writeFile(path, png);
        for (const Road& road : pngRoads) {
            ScopedProfile profile;
            enterRoad(profile, road);
            const std::string where = std::string(row.name) + ", " + road.name;
            ByteArray stream(png);
            ByteArray icon(iconHoldingPng(png));
            c32bppDIB fromFile, fromStream, fromIcon;
            const uint64_t heldBefore = imageMemoryCounters().heldBytes;
            const peakmemory::Peaks peaks = peakmemory::measure([&] {
                EXPECT_FALSE(fromFile.LoadPicture_File(path, 0, 0, false, 32)) << where;
                EXPECT_FALSE(fromStream.LoadPicture_Stream(stream)) << where;
                EXPECT_FALSE(fromIcon.LoadPicture_Stream(icon)) << where;
            });
            EXPECT_EQ(fromFile.Handle(), 0u) << where;
            EXPECT_EQ(fromStream.Handle(), 0u) << where;
            EXPECT_EQ(fromIcon.Handle(), 0u) << where;
            EXPECT_LT(peaks.imageMemoryBytes - heldBefore, tiny) << where << ": " << peaks.imageMemoryBytes - heldBefore << " bytes";
        }
    }
}

// Flat pictures that libpng deflates as tightly as zlib can, close to deflate's largest growth,
// the narrow interlaced one with passes that hold no columns: each loads on every road as libpng
// reads it.
TEST(LoadBounds, FlatPngAtZlibsTightestStillLoadsAsLibpngReadsIt)
{
    // Paletted, every pixel index 0 of a one-colour palette: the rows are zero bytes throughout.
    const PngSpec specs[] = {
        {2000, 2000, 3, 8, 0, false, 9},
        {1, 400000, 3, 8, 1, false, 9},
    };
    for (const PngSpec& spec : specs) {
        const size_t rowBytes = size_t(spec.width);
        std::vector<uint8_t> indexes(rowBytes * size_t(spec.height), 0);
        std::vector<uint8_t> palette = {0x80, 0x40, 0x20}, alphas;
        png_color_16 key{};
        std::vector<uint8_t> file;
        pngfixture::writeWithLibpng(file, spec, indexes, rowBytes, palette, alphas, key);
        ASSERT_FALSE(file.empty());
        // Within a few percent of the most deflate can grow: each row is a filter byte and one
        // byte a pixel, and the interlaced picture one column wide fills passes 1, 3, 5 and 7.
        const double rowsBytes = double(spec.width + 1) * spec.height;
        EXPECT_GT(rowsBytes / double(imageDataBytes(file)), 1000.0) << pngfixture::describe(spec);
        int width = 0, height = 0;
        const std::vector<uint8_t> rgba = pngfixture::decodeWithLibpng(file, width, height);
        const std::vector<uint8_t> expected = pngfixture::toHostPixels(rgba, width, height);
        for (const Road& road : pngRoads) {
            ScopedProfile profile;
            enterRoad(profile, road);
            c32bppDIB image;
            ByteArray stream(file);
            ASSERT_TRUE(image.LoadPicture_Stream(stream)) << pngfixture::describe(spec) << ", " << road.name;
            ASSERT_EQ(image.Width(), width);
            ASSERT_EQ(image.Height(), height);
            EXPECT_TRUE(pixelcompare::samePixels(expected, {image.BitsPointer(), expected.size()}, width))
                << pngfixture::describe(spec) << ", " << road.name;
        }
    }
}

// A 1024 x 1024 picture (4 MiB) without subsampling, arithmetic-coded: its progressive form keeps
// 6 MiB of coefficients beside the image while it decodes, its sequential form a few rows.
TEST(LoadBounds, ProgressiveCoefficientsCountBesideThePicture)
{
    struct Case {
        bool progressive;
        uint64_t cap;
        bool loads;
    };
    const Case cases[] = {
        {false, 9 * mebibyte, true},
        {true, 9 * mebibyte, false},
        {true, 11 * mebibyte, true},
    };
    for (const Case& c : cases) {
        for (const bool gdiplus : {true, false}) {
            ScopedProfile profile;
            profile->gdiplusPresent = gdiplus;
            profile->pixelMemoryCap = c.cap;
            ByteArray bytes(withScanDataPadded(encodedSquare(1024, 3, true, c.progressive), 200));
            c32bppDIB image;
            EXPECT_EQ(image.LoadPicture_Stream(bytes), c.loads)
                << (c.progressive ? "progressive" : "sequential") << " under " << c.cap / mebibyte << " MiB"
                << (gdiplus ? ", GDI+ on" : ", GDI+ off");
        }
    }
}

} // namespace

namespace {

// Top-down BGRA rows of libjpeg's decode, bottom row first as the host keeps them.
Bytes bottomUp(const Bytes& rows, int width)
{
    const size_t rowBytes = size_t(width) * 4;
    Bytes out;
    for (size_t at = rows.size(); at >= rowBytes; at -= rowBytes)
        out.insert(out.end(), rows.begin() + long(at - rowBytes), rows.begin() + long(at));
    return out;
}

// A grey 8-bit picture of side x side whose value at (x, y) is pattern(x, y), in host pixels.
Bytes greyHostPixels(int side, const std::function<uint8_t(int, int)>& pattern)
{
    Bytes out;
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) {
            const uint8_t v = pattern(x, y);
            out.insert(out.end(), {v, v, v, 255});
        }
    return out;
}

} // namespace

// What the floors and the scan limit must let through: libjpeg's longest progression this side of
// the limit, stray bytes that libjpeg skips, the flat picture arithmetic coding makes of a few
// bytes, and TIFFs whose strips and tiles each carry their own data (or leave their byte counts
// for libtiff to work out). Each loads as libjpeg, or the pattern it was made of, says.
TEST(LoadBounds, PicturesWithinTheirFloorsAndTheScanLimitLoadOnEveryRoad)
{
    const auto pattern = [](int x, int y) { return uint8_t((x * 3 + y * 5) & 0xFF); };
    Bytes rows;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            rows.push_back(pattern(x, y));
    TiffLayout strips;
    strips.width = strips.length = 64;
    strips.compression = 8;
    strips.rowsPerStrip = 8;
    for (int strip = 0; strip < 8; ++strip) {
        strips.streams.push_back(deflated(Bytes(rows.begin() + strip * 8 * 64, rows.begin() + (strip + 1) * 8 * 64)));
        strips.segmentStreams.push_back(size_t(strip));
    }
    TiffLayout tiles = strips;
    tiles.tileWidth = tiles.tileLength = 32;
    tiles.streams.clear();
    tiles.segmentStreams.clear();
    for (int down = 0; down < 2; ++down)
        for (int across = 0; across < 2; ++across) {
            Bytes tile;
            for (int y = 0; y < 32; ++y)
                tile.insert(tile.end(), rows.begin() + (down * 32 + y) * 64 + across * 32, rows.begin() + (down * 32 + y) * 64 + across * 32 + 32);
            tiles.streams.push_back(deflated(tile));
            tiles.segmentStreams.push_back(tiles.segmentStreams.size());
        }
    TiffLayout uncounted;
    uncounted.width = uncounted.length = uncounted.rowsPerStrip = 64;
    uncounted.streams = {rows};
    uncounted.segmentStreams = {0};
    uncounted.byteCounts = false;
    const Bytes baseline = jpegreference::encode(64, 64, 1, 90, false, [&](int y, uint8_t* row) {
        for (int x = 0; x < 64; ++x)
            row[x] = pattern(x, y);
    });
    jpegreference::Coding flat;
    flat.arithmetic = true;
    struct Row {
        const char* name;
        Bytes bytes;
        bool jpeg;   // else TIFF, made of the pattern
    };
    const Row table[] = {
        {"progressive JPEG of 100 scans", manyScanJpeg(100, 3, false), true},
        {"arithmetic progressive grey JPEG of 100 scans", manyScanJpeg(100, 1, true), true},
        {"JPEG with stray bytes before its markers", withStrayBytesBeforeMarkers(manyScanJpeg(10, 3, false)), true},
        {"flat arithmetic JPEG 256 x 256 as libjpeg writes it",
         jpegreference::encode(256, 256, 3, flat, [](int, uint8_t* row) { std::fill(row, row + 256 * 3, uint8_t(120)); }), true},
        {"TIFF of 8 Deflate strips", tiffFile(strips), false},
        {"TIFF of 4 Deflate tiles", tiffFile(tiles), false},
        {"TIFF without strip byte counts", tiffFile(uncounted), false},
        {"TIFF of one JPEG strip", tiffOfOneJpegStrip(64, baseline), false},
    };
    for (const Row& row : table) {
        Bytes expected;
        int width = 64;
        int height = 64;
        if (row.jpeg)
            expected = bottomUp(jpegreference::decode(row.bytes, JCS_EXT_BGRA, width, height), width);
        else if (std::string(row.name).find("JPEG") != std::string::npos)
            expected = bottomUp(jpegreference::decode(baseline, JCS_EXT_BGRA, width, height), width);
        else
            expected = greyHostPixels(64, pattern);
        ASSERT_FALSE(expected.empty()) << row.name;
        // The system picture loader takes JPEG when GDI+ is off; GDI+ takes TIFF, and the JPEG
        // straight from its bytes.
        for (const bool gdiplus : {false, true}) {
            if (!row.jpeg && !gdiplus)
                continue;
            ScopedProfile profile;
            profile->gdiplusPresent = gdiplus;
            const std::string road = std::string(row.name) + (gdiplus ? ", GDI+" : ", system picture loader");
            ByteArray stream(row.bytes);
            c32bppDIB image;
            ASSERT_TRUE(image.LoadPicture_Stream(stream)) << road;
            ASSERT_EQ(image.Width(), width) << road;
            ASSERT_EQ(image.Height(), height) << road;
            EXPECT_TRUE(pixelcompare::samePixels(expected, {image.BitsPointer(), expected.size()}, width)) << road;
        }
        if (row.jpeg) {
            gdiplusfixtures::Session gdiplus;
            gdiplusfixtures::MemoryStream stream;
            stream.data = row.bytes;
            GpImage loaded = 0;
            EXPECT_EQ(GdipLoadImageFromStream(&stream, &loaded), Ok) << row.name << ", GDI+ from its bytes";
            GdipDisposeImage(loaded);
        }
    }
}
