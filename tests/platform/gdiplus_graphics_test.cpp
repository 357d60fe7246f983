/*
 * Checks how GDI+ bitmaps are drawn onto device-context surfaces through GdipDrawImageRectRectI.
 * It covers placement under orientations, negative sizes, world turns and source clipping,
 * premultiplied blending and colour matrices, high-quality shrinking against Qt's smooth scaling,
 * and banded painting against one painter. Each helper builds 32-bit premultiplied B, G, R, A
 * memory and creates a bitmap over it, so the memory is kept alive until the bitmap is disposed.
 * The JPEG tests load the same bytes lazily and compare the result with a full libjpeg decode
 * drawn at high quality.
 */
#include "platform/call_log.h"
#include "platform/gdiplus_attributes.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_graphics.h"
#include "platform/gdiplus_image.h"
#include "gdi_test_support.h"
#include "support/gdiplus_fixtures.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

using namespace winstub;
using namespace gdiplusfixtures;

namespace {

// A bitmap over bottom-up memory, like an image's pixels: picture pixel (x, y) holds blue
// 10 * (y * width + x) + 10, opaque, so every pixel names itself.
struct NumberedPicture {
    int width;
    int height;
    // Rows are stored bottom-up: picture row y sits at memory row h - 1 - y. The bitmap is built
    // over this vector, which must not be resized while the bitmap exists.
    std::vector<uint8_t> memory;
    GpBitmap bitmap = 0;
    NumberedPicture(int w, int h)
        : width(w), height(h), memory(size_t(w) * h * 4)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // For a 3 x 2 picture, pixel (1, 0) lands at memory row 1 with blue 20. Values
                // would wrap past 255, but the 4 x 3 and smaller pictures used here stay at or
                // below 120.
                uint8_t* p = memory.data() + (size_t(h - 1 - y) * w + x) * 4;
                p[0] = uint8_t(10 * (y * w + x) + 10);
                p[3] = 255;
            }
        // The positive stride starting at memory row 0 makes the stored bitmap the picture upside
        // down. Tests turn it with Rotate180FlipX to present it upright.
        GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppPARGB, memory.data(), &bitmap);
    }
    ~NumberedPicture() { GdipDisposeImage(bitmap); }
    // The blue value the constructor gave picture pixel (x, y) of a picture w wide.
    static int number(int x, int y, int w) { return 10 * (y * w + x) + 10; }
};

struct Graphics {
    GpGraphics handle = 0;
    // Nearest neighbour by default, so the placement tests get exact single-pixel picks.
    explicit Graphics(HDC dc, int32_t mode = InterpolationModeNearestNeighbor)
    {
        EXPECT_EQ(GdipCreateFromHDC(dc, &handle), Ok);
        GdipSetInterpolationMode(handle, mode);
    }
    ~Graphics() { GdipDeleteGraphics(handle); }
};


// A photo-sized picture with nothing finer than a thumbnail keeps: gradients and slow waves.
QImage smoothPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height,
                                      int(127.5 + 120 * std::sin(x * 0.02) * std::cos(y * 0.015))));
    return image;
}

GpImage loadedBytes(const Bytes& bytes)
{
    MemoryStream stream;
    stream.data = bytes;
    GpImage image = 0;
    EXPECT_EQ(GdipLoadImageFromStream(&stream, &image), Ok);
    return image;
}

// libjpeg's full decode of a JPEG as an opaque bitmap over top-down memory.
struct ReferenceDecode {
    // Declared before bitmap, so it is destroyed after the destructor has disposed the bitmap
    // built over it.
    std::vector<uint8_t> memory;
    GpBitmap bitmap = 0;
    explicit ReferenceDecode(const Bytes& jpeg)
    {
        Decoded decoded;
        EXPECT_TRUE(decodeJpeg(jpeg, decoded));
        memory.resize(size_t(decoded.width) * decoded.height * 4);
        // decodeJpeg gives top-down RGB triples. They become B, G, R, A bytes at alpha 255, which
        // need no premultiplying and no row flip.
        for (size_t i = 0; i < size_t(decoded.width) * decoded.height; ++i) {
            const uint8_t* rgb = decoded.pixels.data() + i * 3;
            memory[i * 4 + 0] = rgb[2];
            memory[i * 4 + 1] = rgb[1];
            memory[i * 4 + 2] = rgb[0];
            memory[i * 4 + 3] = 255;
        }
        GdipCreateBitmapFromScan0(decoded.width, decoded.height, decoded.width * 4, PixelFormat32bppPARGB,
                                  memory.data(), &bitmap);
    }
    ~ReferenceDecode() { GdipDisposeImage(bitmap); }
};

// The largest absolute difference in any of the four channels over the region; 0 means identical.
int largestDifference(Surface& a, Surface& b, int width, int height)
{
    int largest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (size_t i = 0; i < 4; ++i)
                largest = std::max(largest, std::abs(a.pixel(x, y)[i] - b.pixel(x, y)[i]));
    return largest;
}

// A photo over bottom-up memory with alpha that falls off towards the right, presented upright.
struct UprightPhoto {
    int width;
    int height;
    std::vector<uint8_t> memory;
    GpBitmap bitmap = 0;
    UprightPhoto(int w, int h)
        : width(w), height(h), memory(size_t(w) * h * 4)
    {
        const QImage photo = smoothPhoto(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb rgb = photo.pixel(x, y);
                // Alpha falls from 255 at x 0 to 56 at the last of 1200 columns, and is 155 at x
                // 600. Colours are premultiplied by truncating integer division.
                const int alpha = 255 - 200 * x / w;
                uint8_t* p = memory.data() + (size_t(h - 1 - y) * w + x) * 4;
                p[0] = uint8_t(qBlue(rgb) * alpha / 255);
                p[1] = uint8_t(qGreen(rgb) * alpha / 255);
                p[2] = uint8_t(qRed(rgb) * alpha / 255);
                p[3] = uint8_t(alpha);
            }
        GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppPARGB, memory.data(), &bitmap);
        // The memory is bottom-up, so this vertical flip presents it upright.
        GdipImageRotateFlip(bitmap, Rotate180FlipX);
    }
    ~UprightPhoto() { GdipDisposeImage(bitmap); }
    // The picture as it is presented, top row first.
    QImage presented() const
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), memory.data() + size_t(height - 1 - y) * width * 4, size_t(width) * 4);
        return image;
    }
};

// Keeps the calling thread on one CPU while it lives, so that a drawing's row bands run as one.
class OnOneCpu {
public:
    OnOneCpu()
    {
        sched_getaffinity(0, sizeof(m_saved), &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        // Keeps only the lowest-numbered CPU of the saved set.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OnOneCpu() { sched_setaffinity(0, sizeof(m_saved), &m_saved); }
    // Copies are deleted because each copy's destructor would restore the saved affinity again.
    OnOneCpu(const OnOneCpu&) = delete;
    OnOneCpu& operator=(const OnOneCpu&) = delete;

private:
    cpu_set_t m_saved;
};

// The first pixel of two surfaces that differs, with both values, or "". Written to a stream: gcc
// -O3 takes the concatenation of " " and a number for an overlapping copy and warns.
std::string firstDifference(Surface& a, Surface& b, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                std::ostringstream text;
                text << x << "," << y << ":";
                // Writes a's four channels, then " against", then b's four channels.
                for (Surface* surface : {&a, &b}) {
                    for (int i = 0; i < 4; ++i)
                        text << " " << int(surface->at(x, y)[i]);
                    text << (surface == &a ? " against" : "");
                }
                return text.str();
            }
    return "";
}

} // namespace

TEST(GdiplusGraphics, LargeTurnedDrawIsTheSameInRowBandsAsFromOnePainter)
{
    // A photo-sized smooth turn is painted in bands of rows on several threads; with the process on
    // one CPU it is one painter over the whole surface. Both give the same bytes, at small and
    // large angles, scaled or not.
    Session gdiplus;
    // One photo is shared by all rows, and each row draws it twice onto fresh surfaces.
    UprightPhoto photo(1200, 900);
    struct Row {
        float angle;
        int width, height;
    };
    for (const Row row : {Row{1, 1200, 900}, Row{-17, 1100, 800}, Row{33, 1300, 700}}) {
        const auto turnOnto = [&](Surface& surface) {
            surface.fill({40, 80, 120, 255});
            Graphics graphics(surface.dc, InterpolationModeHighQualityBicubic);
            // Drawing with negative sizes from (width/2, height/2) mirrors both axes about the
            // origin, which undoes the extra half turn. The appended translation then centres the
            // turned picture on (700, 700), the surface's centre. The 1100 x 800 and 1300 x 700
            // rows also scale it.
            ASSERT_EQ(GdipRotateWorldTransform(graphics.handle, row.angle + 180, MatrixOrderPrepend), Ok);
            ASSERT_EQ(GdipTranslateWorldTransform(graphics.handle, 700, 700, MatrixOrderAppend), Ok);
            ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, photo.bitmap, row.width / 2, row.height / 2, -row.width,
                                             -row.height, 0, 0, 1200, 900, UnitPixel, 0, nullptr, nullptr),
                      Ok);
        };
        Surface banded(1400, 1400), whole(1400, 1400);
        // The banded surface is painted while every CPU is allowed; whole is painted while pinned,
        // and the pin ends before the comparison.
        turnOnto(banded);
        {
            OnOneCpu pinned;
            turnOnto(whole);
        }
        EXPECT_EQ(firstDifference(banded, whole, 1400, 1400), "") << "angle " << row.angle;
        // The surface was filled opaque, and source-over onto opaque keeps alpha 255 where the
        // picture covers it.
        EXPECT_EQ(whole.pixel(700, 700)[3], 255);
    }
}

TEST(GdiplusGraphics, ShrunkUprightPictureLandsPixelForPixel)
{
    // A high-quality draw shrinks first, as Qt's smooth scaling does; the shrunk picture then lies
    // one for one on the surface, though the upright view is the stored rows flipped.
    Session gdiplus;
    UprightPhoto photo(96, 64);
    // Qt's smooth quarter-size scale of the upright view is the exact expectation. Pixel is built
    // in B, G, R, A order.
    const QImage expected = photo.presented().scaled(24, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Surface surface(30, 20);
    Graphics graphics(surface.dc, InterpolationModeHighQualityBicubic);
    ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, photo.bitmap, 2, 3, 24, 16, 0, 0, 96, 64, UnitPixel, 0,
                                     nullptr, nullptr),
              Ok);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb want = expected.pixel(x, y);
            ASSERT_EQ(surface.pixel(2 + x, 3 + y), (Pixel{qBlue(want), qGreen(want), qRed(want), qAlpha(want)}))
                << x << "," << y;
        }
    // Just left of and just below the 24 x 16 destination at (2, 3), the surface stays
    // transparent.
    EXPECT_EQ(surface.pixel(1, 3)[3], 0);
    EXPECT_EQ(surface.pixel(2, 19)[3], 0);
}

TEST(GdiplusGraphics, OrientationAndNegativeSizesPlaceEveryPixel)
{
    Session gdiplus;
    constexpr int w = 3;
    constexpr int h = 2;
    struct Row {
        const char* name;
        int32_t orientation;
        int32_t dstWidth, dstHeight;
        int32_t mode;
        // device (x, y) shows picture pixel (mapX(x), mapY(y)).
        bool mirrorX, mirrorY;
    };
    // mirrorX and mirrorY map each device pixel to the picture pixel it must show. For example,
    // "as stored" leaves the bottom-up memory unturned, so device row 0 shows picture row h - 1.
    const Row rows[] = {
        {"upright", Rotate180FlipX, w, h, InterpolationModeNearestNeighbor, false, false},
        {"upright, bicubic", Rotate180FlipX, w, h, InterpolationModeHighQualityBicubic, false, false},
        {"upright, bilinear", Rotate180FlipX, w, h, InterpolationModeBilinear, false, false},
        {"as stored", RotateNoneFlipNone, w, h, InterpolationModeNearestNeighbor, false, true},
        {"negative width", Rotate180FlipX, -w, h, InterpolationModeNearestNeighbor, true, false},
        {"both negative", Rotate180FlipX, -w, -h, InterpolationModeHighQualityBicubic, true, true},
        {"flip X view", Rotate180FlipX ^ RotateNoneFlipX, w, h, InterpolationModeNearestNeighbor, true, false},
    };
    for (const Row& row : rows) {
        NumberedPicture picture(w, h);
        GdipImageRotateFlip(picture.bitmap, row.orientation);
        // Both surface memory orders must place every pixel the same way.
        for (bool topDown : {false, true}) {
            Surface surface(w, h, topDown);
            Graphics graphics(surface.dc, row.mode);
            // A negative size spans back from x0 or y0, so starting at w or h keeps the
            // destination on the same w x h pixels.
            const int x0 = row.dstWidth < 0 ? w : 0;
            const int y0 = row.dstHeight < 0 ? h : 0;
            ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, picture.bitmap, x0, y0, row.dstWidth,
                                             row.dstHeight, 0, 0, w, h, UnitPixel, 0, nullptr, nullptr), Ok);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int px = row.mirrorX ? w - 1 - x : x;
                    const int py = row.mirrorY ? h - 1 - y : y;
                    EXPECT_EQ(surface.pixel(x, y), (Pixel{NumberedPicture::number(px, py, w), 0, 0, 255}))
                        << row.name << (topDown ? " top-down" : " bottom-up") << " at " << x << "," << y;
                }
        }
    }
}

TEST(GdiplusGraphics, SourceRectangleComesFromThePresentedPictureAndIsClipped)
{
    Session gdiplus;
    NumberedPicture picture(4, 3);
    GdipImageRotateFlip(picture.bitmap, Rotate180FlipX ^ RotateNoneFlipX);   // mirrored view
    Surface surface(4, 3);
    Graphics graphics(surface.dc);
    // Columns 1..2 of the mirrored view are picture columns 2..1; the rectangle reaches one row
    // past the bottom, which is not drawn.
    ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, picture.bitmap, 0, 0, 2, 3, 1, 1, 2, 3,
                                     UnitPixel, 0, nullptr, nullptr), Ok);
    // Device (0, 0) shows view (1, 1), which the mirror maps to picture column 4 - 1 - 1 = 2, row
    // 1. Device (1, 1) shows view (2, 2), which is picture (1, 2).
    EXPECT_EQ(surface.pixel(0, 0)[0], NumberedPicture::number(2, 1, 4));
    EXPECT_EQ(surface.pixel(1, 1)[0], NumberedPicture::number(1, 2, 4));
    // Device row 2 would need picture row 3, which does not exist. Column 2 lies outside the
    // 2-wide destination.
    EXPECT_EQ(surface.pixel(0, 2), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(surface.pixel(2, 0), (Pixel{0, 0, 0, 0}));
    // A source rectangle lying wholly outside the picture still succeeds.
    EXPECT_EQ(GdipDrawImageRectRectI(graphics.handle, picture.bitmap, 0, 0, 2, 2, 10, 10, 2, 2,
                                     UnitPixel, 0, nullptr, nullptr), Ok) << "nothing to draw";
}

TEST(GdiplusGraphics, PremultipliedSourceOverWritesAlpha)
{
    Session gdiplus;
    uint8_t memory[4] = {0, 0, 64, 128};   // red 64 premultiplied at alpha 128
    GpBitmap bitmap = 0;
    ASSERT_EQ(GdipCreateBitmapFromScan0(1, 1, 4, PixelFormat32bppPARGB, memory, &bitmap), Ok);
    struct Row {
        Pixel below, expected;
    };
    // The blend is result = source + below x (255 - 128) / 255. Over white that gives red 64 + 127
    // = 191, 127 elsewhere and alpha 255. Over the alpha-0 pixel with blue 200, about 100 of that
    // blue remains, blended as it stands.
    for (const Row& row : {Row{{0, 0, 0, 0}, {0, 0, 64, 128}}, Row{{255, 255, 255, 255}, {127, 127, 191, 255}},
                           Row{{200, 0, 0, 0}, {100, 0, 64, 128}}}) {
        Surface surface(1, 1);
        surface.fill(row.below);
        CallLog::reset();
        {
            // The Graphics is closed before the surface is read.
            Graphics graphics(surface.dc);
            ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, bitmap, 0, 0, 1, 1, 0, 0, 1, 1, UnitPixel,
                                             0, nullptr, nullptr), Ok);
        }
        EXPECT_EQ(CallLog::current().gdipDrawImage, 1);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(surface.pixel(0, 0)[i], row.expected[i], 1) << i << " over " << row.below[0];
    }
    GdipDisposeImage(bitmap);
}

TEST(GdiplusGraphics, WorldRotationTurnsClockwiseAboutTheCentre)
{
    Session gdiplus;
    NumberedPicture picture(4, 2);
    GdipImageRotateFlip(picture.bitmap, Rotate180FlipX);
    Surface surface(6, 6);
    Graphics graphics(surface.dc);
    // The bridge's way: turn by angle + 180 first, move to the centre of (1, 1, 4, 2) last, and
    // draw with negative sizes about the origin.
    ASSERT_EQ(GdipRotateWorldTransform(graphics.handle, 90 + 180, MatrixOrderPrepend), Ok);
    // The extra half turn and the double mirror cancel, leaving a quarter turn that is clockwise
    // on a device whose y runs down. The 4 x 2 destination about the origin thus becomes 2 x 4,
    // centred at (3, 2).
    ASSERT_EQ(GdipTranslateWorldTransform(graphics.handle, 3, 2, MatrixOrderAppend), Ok);
    ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, picture.bitmap, 2, 1, -4, -2, 0, 0, 4, 2,
                                     UnitPixel, 0, nullptr, nullptr), Ok);
    // A quarter turn clockwise: the top row runs down the right column of x 2..3, y 0..3.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(surface.pixel(3, i)[0], NumberedPicture::number(i, 0, 4)) << i;
        EXPECT_EQ(surface.pixel(2, i)[0], NumberedPicture::number(i, 1, 4)) << i;
    }
    // Either side of that two-column strip, nothing is drawn.
    EXPECT_EQ(surface.pixel(1, 1)[3], 0);
    EXPECT_EQ(surface.pixel(4, 1)[3], 0);
}

TEST(GdiplusGraphics, ColourMatrixWorksOnStraightColours)
{
    Session gdiplus;
    // Straight (B 40, G 80, R 200) at alpha 128, premultiplied.
    uint8_t memory[4] = {20, 40, 100, 128};
    uint8_t original[4];
    std::memcpy(original, memory, 4);
    GpBitmap bitmap = 0;
    ASSERT_EQ(GdipCreateBitmapFromScan0(1, 1, 4, PixelFormat32bppPARGB, memory, &bitmap), Ok);

    // As in GDI+'s ColorMatrix, rows are the inputs R, G, B, A and a constant 1, and columns are
    // the outputs. Every output colour here takes the same luminance weights.
    ColorMatrix grey;
    const float weights[3] = {0.299f, 0.587f, 0.114f};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            grey.m[i][c] = weights[i];
    grey.m[3][3] = 1;
    grey.m[4][4] = 1;
    // Identity except that alpha is halved and the constant row adds 0.5 to each colour. Red
    // 200/255 + 0.5 caps at 1 and becomes 64 at alpha 64. Green 80/255 + 0.5 = 0.81 becomes 52,
    // and blue 40/255 + 0.5 = 0.66 becomes 42.
    ColorMatrix halfAndLight;
    for (int i = 0; i < 5; ++i)
        halfAndLight.m[i][i] = 1;
    halfAndLight.m[3][3] = 0.5f;
    for (int c = 0; c < 3; ++c)
        halfAndLight.m[4][c] = 0.5f;

    struct Row {
        const char* name;
        const ColorMatrix* matrix;
        Pixel expected;
    };
    const Row rows[] = {
        // 0.299 x 200 + 0.587 x 80 + 0.114 x 40 = 111.32 straight; x 128 / 255 = 55.88 premultiplied.
        {"grey", &grey, {56, 56, 56, 128}},
        // Alpha halves to 64; each straight colour gains half of full intensity, capped at 1.
        {"opacity and light", &halfAndLight, {42, 52, 64, 64}},
    };
    for (const Row& row : rows) {
        GpImageAttributes attributes = 0;
        ASSERT_EQ(GdipCreateImageAttributes(&attributes), Ok);
        // The same matrix is passed for both matrix arguments.
        ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, row.matrix,
                                                    row.matrix, ColorMatrixFlagsDefault), Ok);
        // A fresh transparent surface per row, so what it holds is the adjusted source alone.
        Surface surface(1, 1);
        {
            Graphics graphics(surface.dc);
            ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, bitmap, 0, 0, 1, 1, 0, 0, 1, 1, UnitPixel,
                                             attributes, nullptr, nullptr), Ok);
        }
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(surface.pixel(0, 0)[i], row.expected[i], 1) << row.name << " channel " << i;
        EXPECT_EQ(std::memcmp(memory, original, 4), 0) << "the picture itself is not changed";
        EXPECT_EQ(GdipDisposeImageAttributes(attributes), Ok);
    }
    GdipDisposeImage(bitmap);
}

TEST(GdiplusGraphics, HighQualityShrinkAveragesNearestPicks)
{
    Session gdiplus;
    // 8 x 8 checkerboard of single black and white pixels.
    std::vector<uint8_t> memory(8 * 8 * 4);
    for (int i = 0; i < 64; ++i) {
        // Pixel i sits at column i % 8 and row i / 8, and is white when column + row is odd.
        const uint8_t value = ((i % 8) + (i / 8)) % 2 ? 255 : 0;
        memory[size_t(i) * 4 + 0] = memory[size_t(i) * 4 + 1] = memory[size_t(i) * 4 + 2] = value;
        memory[size_t(i) * 4 + 3] = 255;
    }
    GpBitmap bitmap = 0;
    ASSERT_EQ(GdipCreateBitmapFromScan0(8, 8, 32, PixelFormat32bppPARGB, memory.data(), &bitmap), Ok);
    for (int32_t mode : {InterpolationModeHighQualityBicubic, InterpolationModeNearestNeighbor}) {
        Surface surface(2, 2);
        Graphics graphics(surface.dc, mode);
        ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, bitmap, 0, 0, 2, 2, 0, 0, 8, 8, UnitPixel, 0,
                                         nullptr, nullptr), Ok);
        // Each destination pixel covers a 4 x 4 block that is half white. Averaging gives about
        // 127.5, while nearest neighbour picks one source pixel, 0 or 255.
        const int value = surface.pixel(1, 1)[0];
        if (mode == InterpolationModeNearestNeighbor)
            EXPECT_TRUE(value == 0 || value == 255) << value;
        else
            EXPECT_NEAR(value, 128, 8);
        EXPECT_EQ(surface.pixel(1, 1)[3], 255);
    }
    GdipDisposeImage(bitmap);
}

// A section made for the draw that fills it is not cleared first, yet after any draw, or none,
// reads as a zeroed section would. Its memory here is a freed buffer full of another picture's
// bytes, as a photo's new image gets it.
TEST(GdiplusGraphics, SectionFilledByItsDrawReadsAsAZeroedOne)
{
    Session gdiplus;
    constexpr int width = 1024;
    constexpr int height = 512;   // 2 MiB: a size whose freed buffers are handed out again
    constexpr size_t bytes = size_t(width) * height * 4;
    // Premultiplied opaque, translucent and transparent pixels in turn.
    std::vector<uint8_t> picture(bytes);
    // Alpha cycles through 255, 128 and 0. Blue and green are taken modulo alpha + 1, so no colour
    // exceeds its alpha and transparent pixels are all zero; red stays 0.
    for (size_t pixel = 0; pixel < bytes / 4; ++pixel) {
        const unsigned alpha = std::array<unsigned, 3>{255, 128, 0}[pixel % 3];
        picture[pixel * 4] = uint8_t(pixel % (alpha + 1));
        picture[pixel * 4 + 1] = uint8_t(pixel / 7 % (alpha + 1));
        picture[pixel * 4 + 3] = uint8_t(alpha);
    }
    GpBitmap source = 0;
    ASSERT_EQ(GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB, picture.data(), &source), Ok);
    const struct {
        const char* name;
        bool draws;
        // srcX at width with a negative srcWidth reads the source right to left. "part" and
        // "scaled" leave some of the section undrawn, and "no draw" leaves all of it undrawn.
        int dstX, dstY, dstWidth, dstHeight, srcX, srcWidth;
    } draws[] = {
        {"whole picture", true, 0, 0, width, height, 0, width},
        {"mirrored", true, 0, 0, width, height, width, -width},
        {"part", true, 100, 50, 300, 200, 0, 300},
        {"scaled", true, 0, 0, width / 2, height, 0, width},
        {"no draw", false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& d : draws) {
        const auto drawn = [&](bool filledByDraw) {
            {
                // A buffer of the section's size is filled with 0xA5 and freed at the brace, so
                // the section made next can be handed this memory.
                ImageMemory dirty = ImageMemory::allocate(bytes, ImageMemory::Uninitialized);
                std::memset(dirty.data(), 0xA5, bytes);
            }
            // In the filled run, the scope lasts from before CreateDIBSection until after the
            // draw. Once it is reset, the undrawn bytes must read as a zeroed section's.
            std::optional<DibSectionsFilledByDraw> scope;
            if (filledByDraw)
                scope.emplace();
            BITMAPINFO info{};
            info.bmiHeader = gditest::dibHeader(width, height, 32);
            void* bits = nullptr;
            const HBITMAP section = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
            EXPECT_TRUE(section && bits);
            if (filledByDraw) {
                EXPECT_EQ(static_cast<const uint8_t*>(bits)[0], 0xA5) << "the section lies on the freed buffer";
            }
            const HDC dc = CreateCompatibleDC(0);
            const HGDIOBJ previous = SelectObject(dc, section);
            if (d.draws) {
                Graphics graphics(dc);
                EXPECT_EQ(GdipDrawImageRectRectI(graphics.handle, source, d.dstX, d.dstY, d.dstWidth, d.dstHeight,
                                                 d.srcX, 0, d.srcWidth, height, UnitPixel, 0, nullptr, nullptr),
                          Ok);
            }
            SelectObject(dc, previous);
            DeleteDC(dc);
            scope.reset();
            // The bytes are copied after the scope ends and before DeleteObject releases the
            // section.
            std::vector<uint8_t> result(static_cast<const uint8_t*>(bits), static_cast<const uint8_t*>(bits) + bytes);
            DeleteObject(section);
            return result;
        };
        const std::vector<uint8_t> filled = drawn(true);
        const std::vector<uint8_t> zeroedFirst = drawn(false);
        // The failure message, which reads *difference.first, is only streamed when the check
        // fails, so the end iterator is never dereferenced.
        const auto difference = std::mismatch(filled.begin(), filled.end(), zeroedFirst.begin());
        EXPECT_TRUE(difference.first == filled.end())
            << d.name << ": first at byte " << (difference.first - filled.begin()) << ", "
            << int(*difference.first) << " for " << int(*difference.second);
    }
    GdipDisposeImage(source);
}

TEST(GdiplusGraphics, NeedsADcWithA32BitSurface)
{
    Session gdiplus;
    // Starts non-zero, so the check shows that a failed creation writes 0 back.
    GpGraphics graphics = 5;
    EXPECT_NE(GdipCreateFromHDC(0, &graphics), Ok);
    EXPECT_EQ(graphics, 0u);
    // A device context registered directly, with no bitmap selected, has no 32-bit surface to draw
    // on.
    auto empty = std::make_unique<DeviceContextObject>();
    const HDC bare = HandleTable::instance().add(ObjectKind::DeviceContext, std::move(empty));
    EXPECT_NE(GdipCreateFromHDC(bare, &graphics), Ok);
    HandleTable::instance().remove(bare, ObjectKind::DeviceContext);

    Surface surface(2, 2);
    Graphics valid(surface.dc);
    // 8 lies past GDI+'s last interpolation mode, and 2 past its two matrix orders, Prepend and
    // Append.
    EXPECT_EQ(GdipSetInterpolationMode(valid.handle, 8), InvalidParameter);
    EXPECT_EQ(GdipRotateWorldTransform(valid.handle, 10, 2), InvalidParameter);
}

TEST(GdiplusGraphics, ThumbnailDrawOfALargeJpegMatchesTheFullPicture)
{
    Session gdiplus;
    // Qt's JPEG of a 1600 x 1200 smooth photo. The rows shrink it many times, some from parts
    // starting off whole reduced pixels, such as x 803.
    const Bytes jpeg = withQt(smoothPhoto(1600, 1200), "jpeg");
    const ReferenceDecode reference(jpeg);
    struct Row {
        const char* name;
        int32_t orientation;
        int32_t mode;
        int32_t srcX, srcY, srcWidth, srcHeight;
        int32_t dstX, dstY, dstWidth, dstHeight;
    };
    const Row rows[] = {
        {"whole picture into a thumbnail box", RotateNoneFlipNone, InterpolationModeDefault,
         0, 0, 1600, 1200, 3, 0, 96, 72},
        {"a part, not on whole reduced pixels", RotateNoneFlipNone, InterpolationModeDefault,
         803, 597, 797, 603, 0, 0, 60, 45},
        {"turned half round", Rotate180FlipNone, InterpolationModeDefault, 0, 0, 1600, 1200, 0, 0, 100, 75},
        {"a part shrunk first", RotateNoneFlipX, InterpolationModeHighQualityBicubic,
         400, 304, 800, 600, 10, 5, 80, 60},
        {"a part shrunk first, off whole reduced pixels", RotateNoneFlipNone,
         InterpolationModeHighQualityBicubic, 401, 305, 799, 601, 0, 0, 80, 60},
    };
    // A fresh lazy image per row starts unturned. The shared reference is turned with the same
    // orientation and turned back after the draws, which works because each orientation used here
    // undoes itself.
    for (const Row& row : rows) {
        const GpImage lazy = loadedBytes(jpeg);
        ASSERT_NE(lazy, 0u);
        Surface drawn(100, 75);
        Surface expected(100, 75);
        ASSERT_EQ(GdipImageRotateFlip(lazy, row.orientation), Ok);
        ASSERT_EQ(GdipImageRotateFlip(reference.bitmap, row.orientation), Ok);
        {
            Graphics graphics(drawn.dc, row.mode);
            EXPECT_EQ(GdipDrawImageRectRectI(graphics.handle, lazy, row.dstX, row.dstY, row.dstWidth,
                                             row.dstHeight, row.srcX, row.srcY, row.srcWidth, row.srcHeight,
                                             UnitPixel, 0, nullptr, nullptr), Ok) << row.name;
            // The reference is drawn at high quality from all its decoded pixels, and up to 6 per
            // channel of difference is allowed.
            Graphics full(expected.dc, InterpolationModeHighQuality);
            EXPECT_EQ(GdipDrawImageRectRectI(full.handle, reference.bitmap, row.dstX, row.dstY,
                                             row.dstWidth, row.dstHeight, row.srcX, row.srcY, row.srcWidth,
                                             row.srcHeight, UnitPixel, 0, nullptr, nullptr), Ok);
        }
        ASSERT_EQ(GdipImageRotateFlip(reference.bitmap, row.orientation), Ok);
        EXPECT_LE(largestDifference(drawn, expected, 100, 75), 6) << row.name;
        // The destination's centre must be covered and opaque.
        EXPECT_EQ(drawn.pixel(row.dstX + row.dstWidth / 2, row.dstY + row.dstHeight / 2)[3], 255) << row.name;
        GdipDisposeImage(lazy);
    }
}

TEST(GdiplusGraphics, FullSizeUseAfterAThumbnailDrawSeesEveryPixel)
{
    Session gdiplus;
    const Bytes jpeg = withQt(smoothPhoto(1600, 1200), "jpeg");
    const ReferenceDecode reference(jpeg);
    const GpImage lazy = loadedBytes(jpeg);
    Surface thumbnail(100, 75);
    Surface drawn(64, 48);
    Surface expected(64, 48);
    {
        Graphics graphics(thumbnail.dc, InterpolationModeDefault);
        // The thumbnail-sized draw comes first, so the draws below use the image after it.
        ASSERT_EQ(GdipDrawImageRectRectI(graphics.handle, lazy, 0, 0, 100, 75, 0, 0, 1600, 1200, UnitPixel, 0,
                                         nullptr, nullptr), Ok);
        // Pixel for pixel, then a draw that shrinks too little for any reduction.
        Graphics again(drawn.dc, InterpolationModeNearestNeighbor);
        // A 64 x 48 region drawn one for one from (777, 555) must match the full decode within 1
        // per channel.
        ASSERT_EQ(GdipDrawImageRectRectI(again.handle, lazy, 0, 0, 64, 48, 777, 555, 64, 48, UnitPixel, 0,
                                         nullptr, nullptr), Ok);
        Graphics full(expected.dc, InterpolationModeNearestNeighbor);
        ASSERT_EQ(GdipDrawImageRectRectI(full.handle, reference.bitmap, 0, 0, 64, 48, 777, 555, 64, 48,
                                         UnitPixel, 0, nullptr, nullptr), Ok);
    }
    EXPECT_LE(largestDifference(drawn, expected, 64, 48), 1);
    RectF bounds;
    int32_t unit = 0;
    // The bounds still report the full 1600 x 1200 after both draws.
    ASSERT_EQ(GdipGetImageBounds(lazy, &bounds, &unit), Ok);
    EXPECT_EQ(bounds.Width, 1600.0f);
    EXPECT_EQ(bounds.Height, 1200.0f);
    GdipDisposeImage(lazy);
}
