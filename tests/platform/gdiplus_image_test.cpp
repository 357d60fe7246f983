/*
 * Checks the GDI+ bitmap calls by making bitmaps over caller memory with GdipCreateBitmapFromScan0
 * and judging them only by what the first encoder writes out, read back through presented. The
 * tests show that a Scan0 bitmap reads the caller's buffer live, that rotate-flip steps change
 * only how pixels are presented, and which sizes, strides and formats are refused. Each test holds
 * a Session for its whole body.
 */
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "support/gdiplus_fixtures.h"

#include <gtest/gtest.h>

using namespace winstub;
using namespace gdiplusfixtures;

namespace {
// Encodes the bitmap as PNG and reads it back with libpng: what GDI+ presents, top row first.
Decoded presented(GpImage image)
{
    UINT count = 0;
    UINT size = 0;
    // The first call gives the encoder count and the byte size the list needs, and the second
    // fills it. codecs[0] is taken as the PNG encoder, because decodePng must be able to read its
    // output.
    GdipGetImageEncodersSize(&count, &size);
    std::vector<ImageCodecInfo> codecs(count);
    GdipGetImageEncoders(count, size, codecs.data());
    MemoryStream stream;
    // EXPECT rather than ASSERT, because gtest's fatal asserts only work in functions that return
    // void.
    EXPECT_EQ(GdipSaveImageToStream(image, &stream, &codecs[0].Clsid, nullptr), Ok);
    Decoded decoded;
    EXPECT_TRUE(decodePng(stream.data, decoded));
    return decoded;
}
} // namespace

TEST(GdiplusImage, Scan0BitmapIsAViewSeenFromTheFirstMemoryRow)
{
    Session gdiplus;
    // 2 x 2 opaque: memory row 0 = (red, green), row 1 = (blue, white); bytes are B G R A.
    uint8_t memory[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    GpBitmap bitmap = 0;
    // Stride 8 is 2 pixels of 4 bytes. A positive stride presents memory row 0 as the top row.
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB, memory, &bitmap), Ok);
    Decoded seen = presented(bitmap);
    ASSERT_EQ(seen.width, 2);
    // Decoded channels come in R G B A order, so [0] is red and [2] is blue. at takes the column
    // first, so at(0, 1) is memory row 1's first pixel, which is blue.
    EXPECT_EQ(seen.at(0, 0)[0], 255) << "memory row 0 is GDI+'s top row";
    EXPECT_EQ(seen.at(0, 1)[2], 255);

    memory[0] = 200;   // blue into the red pixel, after the bitmap was made
    seen = presented(bitmap);
    EXPECT_EQ(seen.at(0, 0)[2], 200) << "the bitmap reads the caller's memory, not a copy";
    EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
    // A second dispose of the same handle is refused.
    EXPECT_EQ(GdipDisposeImage(bitmap), InvalidParameter);
}

TEST(GdiplusImage, RotateFlipComposesByExclusiveOrAndLeavesTheBytes)
{
    Session gdiplus;
    // 2 x 2 with four distinct blues 10, 20 (row 0), 30, 40 (row 1).
    uint8_t memory[16] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
    uint8_t original[16];
    std::memcpy(original, memory, 16);
    GpBitmap bitmap = 0;
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB, memory, &bitmap), Ok);

    struct Row {
        std::vector<int32_t> steps;
        int topLeft, topRight, bottomLeft;
    };
    // Rotate180FlipX acts as a vertical flip (30, 40 on top) and RotateNoneFlipX as a horizontal
    // one (20, 10). So RotateNoneFlipX followed by Rotate180FlipX matches Rotate180FlipNone at 40,
    // 30, 20, and Rotate180FlipX applied twice gives back 10, 20, 30.
    const Row rows[] = {
        {{}, 10, 20, 30},
        {{Rotate180FlipX}, 30, 40, 10},
        {{RotateNoneFlipX}, 20, 10, 40},
        {{Rotate180FlipNone}, 40, 30, 20},
        {{RotateNoneFlipX, Rotate180FlipX}, 40, 30, 20},
        {{Rotate180FlipX, Rotate180FlipX}, 10, 20, 30},
        {{Rotate180FlipNone, RotateNoneFlipX}, 30, 40, 10},
    };
    for (const Row& row : rows) {
        GpBitmap view = 0;
        ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB, memory, &view), Ok);
        for (int32_t step : row.steps)
            ASSERT_EQ(GdipImageRotateFlip(view, step), Ok);
        const Decoded seen = presented(view);
        const std::string steps = ::testing::PrintToString(row.steps);
        EXPECT_EQ(seen.at(0, 0)[2], row.topLeft) << steps;
        EXPECT_EQ(seen.at(1, 0)[2], row.topRight) << steps;
        EXPECT_EQ(seen.at(0, 1)[2], row.bottomLeft) << steps;
        // Even after several steps, the caller's bytes still match the copy taken before.
        EXPECT_EQ(std::memcmp(memory, original, 16), 0) << steps;
        GdipDisposeImage(view);
    }
    EXPECT_EQ(GdipImageRotateFlip(bitmap, 1), NotImplemented) << "quarter turns are not offered";
    GdipDisposeImage(bitmap);
}

TEST(GdiplusImage, BoundsAndRefusedBitmaps)
{
    Session gdiplus;
    std::vector<uint8_t> memory(5 * 3 * 4);
    GpBitmap bitmap = 0;
    // Stride 20 is 5 pixels of 4 bytes.
    ASSERT_EQ(GdipCreateBitmapFromScan0(5, 3, 20, PixelFormat32bppPARGB, memory.data(), &bitmap), Ok);
    RectF bounds;
    int32_t unit = -1;
    ASSERT_EQ(GdipGetImageBounds(bitmap, &bounds, &unit), Ok);
    EXPECT_EQ(bounds.Width, 5.0f);
    EXPECT_EQ(bounds.Height, 3.0f);
    EXPECT_EQ(unit, UnitPixel);
    GdipDisposeImage(bitmap);

    struct Bad {
        int32_t width, height, stride, format;
    };
    // These are refused: stride 16, which is below 5 × 4; a negative stride; zero width; a format
    // value not accepted; and stride 22, which is wide enough but not a multiple of 4.
    for (const Bad& bad : {Bad{5, 3, 16, PixelFormat32bppPARGB}, Bad{5, 3, -20, PixelFormat32bppPARGB},
                           Bad{0, 3, 20, PixelFormat32bppPARGB}, Bad{5, 3, 20, 0x26200A},
                           Bad{5, 3, 22, PixelFormat32bppPARGB}}) {
        // Seeded with 99 so that the check below proves a refused call writes 0 to the out handle.
        bitmap = 99;
        EXPECT_EQ(GdipCreateBitmapFromScan0(bad.width, bad.height, bad.stride, bad.format,
                                            memory.data(), &bitmap), InvalidParameter)
            << bad.width << " " << bad.stride << " " << bad.format;
        EXPECT_EQ(bitmap, 0u);
    }
}
