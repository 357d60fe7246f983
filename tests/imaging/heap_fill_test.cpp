// Damaged pictures leave no stray memory in what they decode to. The own readers (GDI+ on and
// off) and the GDI+ stand-in decode a small corpus: run-length BMPs whose runs skip pixels, and
// every cut of a few BMPs and GIFs. Run alone, the test checks the skipped pixels of the
// run-length files; with SNIPWELL_PIXEL_DIGESTS naming a file, it also writes one digest of the
// pixels per file and road there. The heap_fill check runs it twice with the heap filled with
// different bytes (glibc's MALLOC_PERTURB_) and compares the two lists: a pixel made of memory no
// decoder wrote differs between them.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"
#include "imaging/readers/ReaderFixtures.h"
#include "platform/environment.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_objects.h"
#include "support/damaged_bmp.h"
#include "support/gdiplus_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

std::string gdiplusDigest(const Bytes& file)
{
    gdiplusfixtures::MemoryStream stream;
    stream.data = file;
    GpImage image = 0;
    std::string result = "none";
    if (GdipLoadImageFromStream(&stream, &image) == Ok) {
        GdiplusImageObject* object = gdiplusImage(image);
        if (object && object->decodeFully() == Ok) {
            const QImage shown = object->orientedCopy();
            uint64_t hash = digest(nullptr, 0);
            for (int y = 0; y < shown.height(); ++y)
                hash = digest(shown.constScanLine(y), size_t(shown.width()) * 4, hash);
            result = std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + " " + std::to_string(hash);
        }
    }
    GdipDisposeImage(image);
    return result;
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

// Whole files of the forms the decoders share out between Qt, giflib and their own code.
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
    BmpSpec versionFive{6, 4, 24, 0, 124, {}, {}, bmpRows(6, 4, 24, false, [](int32_t x, int32_t y) {
                            return uint32_t(x * 40 | y * 60 << 8 | (x + y) * 20 << 16);
                        })};
    files.push_back({"24 bpp version 5 header", bmpFile(versionFive)});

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
    return files;
}

// Each file whole and cut after every byte the loader still takes (it needs 20).
std::vector<Sample> corpus()
{
    constexpr size_t shortestStream = 20;
    std::vector<Sample> samples;
    for (const Sample& whole : wholeFiles()) {
        for (size_t length = shortestStream; length <= whole.file.size(); ++length)
            samples.push_back({whole.name + " cut at " + std::to_string(length),
                               Bytes(whole.file.begin(), whole.file.begin() + ptrdiff_t(length))});
    }
    return samples;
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

TEST(HeapFill, DamagedFilesDecodeToTheSamePixelsWhateverTheHeapHeld)
{
    const char* digests = std::getenv("SNIPWELL_PIXEL_DIGESTS");
    std::ofstream out;
    if (digests)
        out.open(digests);
    const gdiplusfixtures::Session gdiplus;
    for (const Sample& sample : corpus()) {
        const std::string own = loadedDigest(sample.file, true);
        const std::string ownWithoutGdiplus = loadedDigest(sample.file, false);
        const std::string standIn = gdiplusDigest(sample.file);
        if (digests)
            out << sample.name << " | " << own << " | " << ownWithoutGdiplus << " | " << standIn << "\n";
    }
    EXPECT_TRUE(!digests || out.good()) << digests;
}

} // namespace
