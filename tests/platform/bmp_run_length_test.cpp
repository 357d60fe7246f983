// Run-length BMPs whose runs skip pixels, through the picture loader and GDI+: every pixel no run
// writes is 0 (transparent black), every written one the colour of its index.

#include "platform/gdi_objects.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_objects.h"
#include "support/damaged_bmp.h"
#include "support/gdiplus_fixtures.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace winstub;
using Bytes = std::vector<uint8_t>;

namespace {

// The expected 0xAARRGGBB of a pixel: 0 where skipped, else the index's colour with alpha.
uint32_t expectedPixel(char symbol, uint32_t alpha)
{
    // In the expected rows '.' marks a pixel no run writes; a digit indexes the palette, and at()
    // throws on a digit past it.
    if (symbol == '.')
        return 0;
    const damagedbmp::Rgb c = damagedbmp::palette().at(size_t(symbol - '0'));
    // Packs the pixel as 0xAARRGGBB; the picture loader's check passes alpha 0 and the GDI+ one
    // 255.
    return alpha << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

void expectPicture(const damagedbmp::DamagedFile& file, const char* road, int width, int height, uint32_t alpha,
                   const std::function<uint32_t(int, int)>& pixel)
{
    // The width expected is the length of the first row string, and the height is the number of
    // rows.
    ASSERT_EQ(width, int(file.rows.front().size())) << file.name << " " << road;
    ASSERT_EQ(height, int(file.rows.size())) << file.name << " " << road;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(pixel(x, y), expectedPixel(file.rows[size_t(y)][size_t(x)], alpha))
                << file.name << " " << road << " at " << x << "," << y;
}

TEST(BmpRunLength, SkippedPixelsAreTransparentBlackOnBothDecoders)
{
    const gdiplusfixtures::Session gdiplus;
    for (const damagedbmp::DamagedFile& file : damagedbmp::damagedRunLengthFiles()) {
        // The picture loader's bitmap: GDI's fourth byte stays 0.
        const IPicturePtr picture = fixtures::loadPicture(file.file);
        ASSERT_TRUE(picture) << file.name;
        const BitmapObject* bitmap = bitmapObject(HBITMAP(picture->Handle()));
        ASSERT_TRUE(bitmap && bitmap->bitCount == 32) << file.name;
        // Each pixel is compared as one 32-bit word read from the bitmap's device row.
        expectPicture(file, "picture loader", bitmap->width, bitmap->height, 0, [&](int x, int y) {
            return reinterpret_cast<const uint32_t*>(bitmap->deviceRow(y))[x];
        });

        // GDI+: premultiplied, so the written pixels are opaque.
        gdiplusfixtures::MemoryStream stream;
        stream.data = file.file;
        GpImage image = 0;
        ASSERT_EQ(GdipLoadImageFromStream(&stream, &image), Ok) << file.name;
        GdiplusImageObject* object = gdiplusImage(image);
        // Loading alone is not enough here: the whole image is decoded before its oriented copy is
        // compared.
        ASSERT_TRUE(object && object->decodeFully() == Ok) << file.name;
        const QImage shown = object->orientedCopy();
        expectPicture(file, "GDI+", shown.width(), shown.height(), 255, [&](int x, int y) {
            return reinterpret_cast<const uint32_t*>(shown.constScanLine(y))[x];
        });
        GdipDisposeImage(image);
    }
}

// Three files both decoders must refuse: a compression that does not match the bit depth, a
// negative height, and a colour table cut short.
TEST(BmpRunLength, FilesThePlatformRefusesDecodeToNothing)
{
    const gdiplusfixtures::Session gdiplus;
    Bytes depthMismatch = damagedbmp::runLengthBmp(4, 2, 4, 40, {4, 1, 0, 1});
    depthMismatch[30] = 1;   // RLE8 over 4-bit pixels
    Bytes topDown = damagedbmp::runLengthBmp(4, 2, 8, 40, {4, 1, 0, 1});
    // The height sits at offset 22 (14-byte file header plus 8); -2 asks for rows stored top row
    // first, which the test expects to be refused for a run-length file.
    littleendian::setDword(topDown, 22, uint32_t(-2));
    Bytes tableCut = damagedbmp::runLengthBmp(4, 2, 8, 40, {});
    // Keeps the headers and just 8 bytes of the colour table, leaving no run data.
    tableCut.resize(14 + 40 + 8);
    for (const Bytes& file : {depthMismatch, topDown, tableCut}) {
        EXPECT_FALSE(fixtures::loadPicture(file));
        gdiplusfixtures::MemoryStream stream;
        stream.data = file;
        GpImage image = 0;
        EXPECT_NE(GdipLoadImageFromStream(&stream, &image), Ok);
        GdipDisposeImage(image);
    }
}

} // namespace
