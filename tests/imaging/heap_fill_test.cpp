// Damaged and lying pictures leave no stray memory in what they decode to, on every road a picture
// takes: the central loader from a stream (GDI+ on and off) and from a file, a system picture
// object converted into an image, the GDI+ stand-in's own decode, and a thumbnail drawn through
// GDI+ at a quarter of the picture's size (the import's road, which decodes a JPEG reduced). The
// corpus holds a few files of every reader's format (BMP, GIF, JPEG, TIFF, ICO, PNG), whole and cut
// after every byte the loader still takes, and a table of BMPs whose colour table is shorter than
// their depth allows with the rows right after it. Run alone, the test checks the pixels worked out
// by hand (the skipped pixels of run-length files, the short-table BMPs); with
// SNIPWELL_PIXEL_DIGESTS naming a file, it also writes one digest of the pixels per file and road
// there. The heap_fill check runs it twice with the heap filled with different bytes (glibc's
// MALLOC_PERTURB_) and compares the two lists: a pixel made of memory no decoder wrote differs
// between them.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"
#include "imaging/modParsers.h"
#include "imaging/readers/IcoFixture.h"
#include "imaging/readers/PngFixture.h"
#include "imaging/readers/ReaderFixtures.h"
#include "platform/environment.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_graphics.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_objects.h"
#include "support/damaged_bmp.h"
#include "support/gdiplus_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace winstub;
using namespace readerfixtures;

namespace {

uint64_t digest(const uint8_t* data, size_t size, uint64_t hash = 14695981039346656037ull)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

std::string imageDigest(const c32bppDIB& image)
{
    if (!image.Handle())
        return "none";
    const size_t bytes = size_t(image.scanWidth()) * size_t(image.Height());
    return std::to_string(image.Width()) + "x" + std::to_string(image.Height()) + " "
        + std::to_string(digest(image.BitsPointer(), bytes));
}

std::string pixelsDigest(int width, int height, const std::function<const uint8_t*(int)>& row)
{
    uint64_t hash = digest(nullptr, 0);
    for (int y = 0; y < height; ++y)
        hash = digest(row(y), size_t(width) * 4, hash);
    return std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(hash);
}

GpImage gdiplusLoad(const Bytes& file)
{
    gdiplusfixtures::MemoryStream stream;
    stream.data = file;
    GpImage image = 0;
    return GdipLoadImageFromStream(&stream, &image) == Ok ? image : 0;
}

std::string gdiplusDigest(const Bytes& file)
{
    const GpImage image = gdiplusLoad(file);
    std::string result = "none";
    GdiplusImageObject* object = image ? gdiplusImage(image) : nullptr;
    if (object && object->decodeFully() == Ok) {
        const QImage shown = object->orientedCopy();
        result = pixelsDigest(shown.width(), shown.height(), [&](int y) { return shown.constScanLine(y); });
    }
    GdipDisposeImage(image);
    return result;
}

// Drawn through GDI+ into a quarter of its size, as the import draws its thumbnails: a JPEG is
// decoded at libjpeg's reduced scale there.
std::string thumbnailDigest(const Bytes& file)
{
    const GpImage image = gdiplusLoad(file);
    RectF bounds{};
    int32_t unit = 0;
    std::string result = "none";
    if (image && GdipGetImageBounds(image, &bounds, &unit) == Ok) {
        const int width = int(bounds.Width);
        const int height = int(bounds.Height);
        const int boxWidth = std::max(1, width / 4);
        const int boxHeight = std::max(1, height / 4);
        gdiplusfixtures::Surface box(boxWidth, boxHeight);
        GpGraphics graphics = 0;
        if (GdipCreateFromHDC(box.dc, &graphics) == Ok
            && GdipDrawImageRectRectI(graphics, image, 0, 0, boxWidth, boxHeight, 0, 0, width, height, UnitPixel, 0,
                                      nullptr, nullptr) == Ok)
            result = pixelsDigest(boxWidth, boxHeight, [&](int y) { return box.at(0, y); });
        GdipDeleteGraphics(graphics);
    }
    GdipDisposeImage(image);
    return result;
}

std::string loadedDigest(const Bytes& file, bool gdiplus)
{
    ScopedProfile profile;
    profile->gdiplusPresent = gdiplus;
    ByteArray bytes(file);
    c32bppDIB image;
    image.LoadPicture_Stream(bytes);
    return imageDigest(image);
}

// LoadPicture_File with the tool's own arguments; the file's name says nothing of its format.
std::string fileDigest(const Bytes& file)
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("heap_fill_" + std::to_string(getpid()) + ".picture");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    c32bppDIB image;
    image.LoadPicture_File(path.string(), 256, 256, false, 32);
    std::filesystem::remove(path);
    return imageDigest(image);
}

// The system picture loader's object for the bytes, converted into an image.
std::string pictureObjectDigest(const Bytes& file)
{
    c32bppDIB image;
    const IPicturePtr picture = modParsers::ArrayToStdPicture(file, 0, int32_t(file.size()));
    if (picture)
        image.LoadPicture_StdPicture(picture.get());
    return imageDigest(image);
}

struct Sample {
    std::string name;
    Bytes file;
};

Bytes palette16()
{
    Bytes out;
    for (uint8_t i = 0; i < 16; ++i)
        out.insert(out.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7), 0});
    return out;
}

// ---- BMPs with a short colour table ------------------------------------------------------------

// The colour of table entry i, chosen so that no two entries and no entry and black agree:
// red 200 - i, green 3 i + 10, blue 255 - 5 i.
uint32_t chosenColour(uint32_t i)
{
    return (200 - i) << 16 | (3 * i + 10) << 8 | (255 - 5 * i);
}

struct ShortTableBmp {
    std::string name;
    Bytes file;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t entries = 0;   // entries the file holds
    uint32_t index(int32_t x, int32_t y) const { return uint32_t(x + 3 * y) % entries; }
};

// A BMP of headerSize bytes (12: the core header, 3-byte entries; 40, 64 (OS/2 2.x), 108, 124:
// 4-byte entries) holding `entries` table entries, the rows right after them; the other headers
// say so in biClrUsed when clrUsedSaysSo, else leave it 0 (a whole table).
ShortTableBmp shortTableBmp(uint32_t headerSize, uint16_t bitCount, uint32_t entries, bool clrUsedSaysSo)
{
    ShortTableBmp bmp;
    bmp.width = 21;
    bmp.height = 48;   // rows enough to lie beyond where a whole 8-bit table would end
    bmp.entries = entries;
    const bool core = headerSize == 12;
    Bytes& out = bmp.file;
    out = {'B', 'M'};
    putDword(out, 0);
    putDword(out, 0);
    putDword(out, 0);
    putDword(out, headerSize);
    if (core) {
        putWord(out, uint32_t(bmp.width));
        putWord(out, uint32_t(bmp.height));
        putWord(out, 1);
        putWord(out, bitCount);
    } else {
        putDword(out, uint32_t(bmp.width));
        putDword(out, uint32_t(bmp.height));
        putWord(out, 1);
        putWord(out, bitCount);
        putDword(out, 0);
        putDword(out, 0);
        putDword(out, 2835);
        putDword(out, 2835);
        putDword(out, clrUsedSaysSo ? entries : 0);
        putDword(out, 0);
        out.resize(14 + headerSize, 0);
    }
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t c = chosenColour(i);
        out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        if (!core)
            out.push_back(0);
    }
    setDword(out, 10, uint32_t(out.size()));
    const Bytes rows = bmpRows(bmp.width, bmp.height, bitCount, false, [&](int32_t x, int32_t y) { return bmp.index(x, y); });
    out.insert(out.end(), rows.begin(), rows.end());
    setDword(out, 2, uint32_t(out.size()));
    const char* form = core ? "core" : headerSize == 40 ? "info" : headerSize == 64 ? "OS/2 2.x" : headerSize == 108 ? "v4" : "v5";
    bmp.name = std::string(form) + " header, "
        + std::to_string(bitCount) + " bpp, " + std::to_string(entries) + " entries"
        + (core ? "" : clrUsedSaysSo ? ", biClrUsed says so" : ", biClrUsed 0");
    return bmp;
}

// Header forms x depths x tables: whole and short, the short ones with and without biClrUsed.
std::vector<ShortTableBmp> shortTableBmps()
{
    std::vector<ShortTableBmp> files;
    for (const uint32_t headerSize : {12u, 40u, 64u, 108u, 124u})
        for (const uint16_t bitCount : {uint16_t(1), uint16_t(4), uint16_t(8)}) {
            const uint32_t whole = 1u << bitCount;
            const uint32_t shortTable = bitCount == 1 ? 1 : bitCount == 4 ? 5 : 16;
            files.push_back(shortTableBmp(headerSize, bitCount, whole, headerSize != 12));
            files.push_back(shortTableBmp(headerSize, bitCount, shortTable, false));
            if (headerSize != 12)
                files.push_back(shortTableBmp(headerSize, bitCount, shortTable, true));
        }
    return files;
}

// ---- the other readers' files ------------------------------------------------------------------

Bytes writtenByQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return Bytes(bytes.begin(), bytes.end());
}

QImage ramp(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 30, y * 40, (x + y) * 15, 255 - x * 9));
    return image.convertToFormat(format);
}

// Whole files of the forms the decoders share out between Qt, giflib, libjpeg, libpng and their
// own code.
std::vector<Sample> wholeFiles()
{
    std::vector<Sample> files;
    for (const damagedbmp::DamagedFile& damaged : damagedbmp::damagedRunLengthFiles())
        files.push_back({damaged.name, damaged.file});
    const auto index = [](int32_t x, int32_t y) { return uint32_t(x * 3 + y) & 15; };
    BmpSpec eight{7, 5, 8, 0, 40, palette16(), {}, bmpRows(7, 5, 8, false, index)};
    files.push_back({"8 bpp", bmpFile(eight)});
    BmpSpec four{7, -5, 4, 0, 40, palette16(), {}, bmpRows(7, 5, 4, true, index)};
    files.push_back({"4 bpp top-down", bmpFile(four)});
    const auto colour = [](int32_t x, int32_t y) { return uint32_t(x * 40 | y * 60 << 8 | (x + y) * 20 << 16); };
    BmpSpec versionFive{6, 4, 24, 0, 124, {}, {}, bmpRows(6, 4, 24, false, colour)};
    files.push_back({"24 bpp version 5 header", bmpFile(versionFive)});
    BmpSpec bitFields{5, 3, 32, 3, 40, {}, {0xFF0000, 0xFF00, 0xFF}, bmpRows(5, 3, 32, false, colour)};
    files.push_back({"32 bpp bit fields", bmpFile(bitFields)});
    BmpSpec sixteen{5, 4, 16, 0, 40, {}, {}, bmpRows(5, 4, 16, false, colour)};
    files.push_back({"16 bpp", bmpFile(sixteen)});

    const Bytes greys = {0, 0, 0, 80, 80, 80, 160, 160, 160, 240, 240, 240};
    GifFrame transparent{0, 0, 6, 5, false, {}, {}, true, 2};
    GifFrame interlaced{0, 0, 5, 9, true, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, {}, false, -1};
    GifFrame placed{3, 2, 4, 3, false, {}, {}, false, -1};
    for (GifFrame* frame : {&transparent, &interlaced, &placed})
        for (int i = 0; i < frame->width * frame->height; ++i)
            frame->indexes.push_back(uint8_t((i * 5 + i / 3) & 3));
    files.push_back({"GIF transparent", gifFile(GifSpec{6, 5, greys, {}, {transparent}})});
    files.push_back({"GIF interlaced, local table", gifFile(GifSpec{5, 9, greys, {}, {interlaced}})});
    files.push_back({"GIF frame inside its screen", gifFile(GifSpec{9, 7, greys, {}, {placed}})});

    const auto jpegColour = [](int x, int y) { return uint32_t(x * 20 << 16 | y * 25 << 8 | ((x * y) & 255)); };
    files.push_back({"JPEG baseline", jpegFile(16, 12, 3, 80, false, jpegColour)});
    files.push_back({"JPEG progressive", jpegFile(16, 12, 3, 80, true, jpegColour)});
    files.push_back({"JPEG grey", jpegFile(9, 8, 1, 80, false, jpegColour)});

    files.push_back({"TIFF RGB", writtenByQt(ramp(6, 5, QImage::Format_RGB32), "tiff")});
    files.push_back({"TIFF indexed", writtenByQt(ramp(6, 5, QImage::Format_Indexed8), "tiff")});

    icofixture::BmpSpec fourBit;
    fourBit.width = 8;
    fourBit.height = 8;
    icofixture::BmpSpec thirtyTwo = fourBit;
    thirtyTwo.bitCount = 32;
    files.push_back({"ICO 4 bpp", icofixture::iconFile({icofixture::dirEntry(icofixture::bmpEntry(fourBit).data, 8, 8, 4)})});
    files.push_back({"ICO 32 bpp", icofixture::iconFile({icofixture::dirEntry(icofixture::bmpEntry(thirtyTwo).data, 8, 8, 32)})});

    files.push_back({"PNG RGBA", pngfixture::make(PngSpec{6, 5, 6, 8, 0, false, 3}).file});
    files.push_back({"PNG palette interlaced", pngfixture::make(PngSpec{9, 7, 3, 4, 1, false, 4}).file});
    for (const Sample& file : files)
        EXPECT_FALSE(file.file.empty()) << file.name;
    return files;
}

// Each file whole and cut after every byte the loader still takes (it needs 20); the short-table
// BMPs whole.
std::vector<Sample> corpus()
{
    constexpr size_t shortestStream = 20;
    std::vector<Sample> samples;
    for (const Sample& whole : wholeFiles()) {
        for (size_t length = shortestStream; length <= whole.file.size(); ++length)
            samples.push_back({whole.name + " cut at " + std::to_string(length),
                               Bytes(whole.file.begin(), whole.file.begin() + ptrdiff_t(length))});
    }
    for (const ShortTableBmp& bmp : shortTableBmps())
        samples.push_back({bmp.name, bmp.file});
    return samples;
}

TEST(HeapFill, SkippedRunLengthPixelsAreOpaqueBlackThroughTheReaders)
{
    // The BMP reader draws the loader's picture opaque: a pixel no run wrote is black.
    for (const bool gdiplus : {true, false}) {
        for (const damagedbmp::DamagedFile& file : damagedbmp::damagedRunLengthFiles()) {
            ScopedProfile profile;
            profile->gdiplusPresent = gdiplus;
            ByteArray bytes(file.file);
            c32bppDIB image;
            ASSERT_TRUE(image.LoadPicture_Stream(bytes)) << file.name;
            ASSERT_EQ(image.Height(), int32_t(file.rows.size())) << file.name;
            for (int32_t y = 0; y < image.Height(); ++y)
                for (int32_t x = 0; x < image.Width(); ++x) {
                    const char symbol = file.rows[size_t(y)][size_t(x)];
                    uint32_t expected = 0xFF000000u;
                    if (symbol != '.') {
                        const damagedbmp::Rgb c = damagedbmp::palette().at(size_t(symbol - '0'));
                        expected |= uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
                    }
                    EXPECT_EQ(hostPixel(image, x, y), expected) << file.name << " at " << x << "," << y;
                }
        }
    }
}

// The rows are read where the file header says they begin, with the table the file holds before
// them: every pixel is the chosen colour of its index, on the system picture road (GDI+ off, and
// the loader's object converted) and on GDI+'s.
TEST(HeapFill, ShortColourTablesAreReadAtTheirDataOffsetOnEveryRoad)
{
    const gdiplusfixtures::Session gdiplus;
    for (const ShortTableBmp& bmp : shortTableBmps()) {
        const auto expectPixels = [&](const char* road, int32_t width, int32_t height,
                                      const std::function<uint32_t(int32_t, int32_t)>& pixel) {
            ASSERT_EQ(width, bmp.width) << bmp.name << ", " << road;
            ASSERT_EQ(height, bmp.height) << bmp.name << ", " << road;
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t expected = 0xFF000000u | chosenColour(bmp.index(x, y));
                    if (pixel(x, y) != expected) {
                        ADD_FAILURE() << bmp.name << ", " << road << ": first differing pixel at " << x << "," << y
                                      << ": expected " << std::hex << expected << ", got " << pixel(x, y);
                        return;
                    }
                }
        };
        {
            ScopedProfile profile;
            profile->gdiplusPresent = false;
            ByteArray bytes(bmp.file);
            c32bppDIB image;
            ASSERT_TRUE(image.LoadPicture_Stream(bytes)) << bmp.name;
            expectPixels("loader", image.Width(), image.Height(), [&](int32_t x, int32_t y) { return hostPixel(image, x, y); });
        }
        {
            c32bppDIB image;
            const IPicturePtr picture = modParsers::ArrayToStdPicture(bmp.file, 0, int32_t(bmp.file.size()));
            ASSERT_TRUE(picture && image.LoadPicture_StdPicture(picture.get())) << bmp.name;
            expectPixels("picture object", image.Width(), image.Height(),
                         [&](int32_t x, int32_t y) { return hostPixel(image, x, y); });
        }
        const GpImage loaded = gdiplusLoad(bmp.file);
        GdiplusImageObject* object = loaded ? gdiplusImage(loaded) : nullptr;
        ASSERT_TRUE(object && object->decodeFully() == Ok) << bmp.name;
        const QImage shown = object->orientedCopy();
        expectPixels("GDI+", shown.width(), shown.height(), [&](int32_t x, int32_t y) {
            return reinterpret_cast<const uint32_t*>(shown.constScanLine(y))[x];
        });
        GdipDisposeImage(loaded);
    }
}

TEST(HeapFill, DamagedFilesDecodeToTheSamePixelsWhateverTheHeapHeld)
{
    const char* digests = std::getenv("SNIPWELL_PIXEL_DIGESTS");
    std::ofstream out;
    if (digests)
        out.open(digests);
    const gdiplusfixtures::Session gdiplus;
    size_t decoded = 0;
    for (const Sample& sample : corpus()) {
        const std::string roads[] = {
            loadedDigest(sample.file, true), loadedDigest(sample.file, false), fileDigest(sample.file),
            pictureObjectDigest(sample.file), gdiplusDigest(sample.file), thumbnailDigest(sample.file),
        };
        if (digests) {
            out << sample.name;
            for (const std::string& road : roads)
                out << " | " << road;
            out << "\n";
        }
        for (const std::string& road : roads)
            decoded += road != "none";
    }
    // Cut files decode to nothing on some roads; the whole ones to pictures on every road that takes
    // their format.
    EXPECT_GT(decoded, corpus().size());
    EXPECT_TRUE(!digests || out.good()) << digests;
}

} // namespace
