// With GDI+ on, a photo's decoded picture and the DIB it is drawn into are both held during a
// load: the pixel-memory cap bounds the two together, and the image allocator's counters show
// the picture for as long as the GDI+ image holds it.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_graphics.h"
#include "platform/gdiplus_image.h"
#include "platform/image_memory.h"
#include "support/gdiplus_fixtures.h"

#include <gtest/gtest.h>

using namespace winstub;
using namespace gdiplusfixtures;

namespace {

constexpr int side = 1200;
constexpr uint64_t pictureBytes = uint64_t(side) * side * 4;   // 5.76 MB: one buffer under 8 MiB
constexpr uint64_t mebibyte = uint64_t(1) << 20;

// Straight RGBA rows of a smooth opaque picture: colour (x, y) = (x / 5, y / 5, 90).
Bytes pictureRgba()
{
    Bytes rgba(static_cast<size_t>(pictureBytes));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = rgba.data() + (size_t(y) * side + size_t(x)) * 4;
            p[0] = uint8_t(x / 5);
            p[1] = uint8_t(y / 5);
            p[2] = 90;
            p[3] = 255;
        }
    return rgba;
}

QImage pictureImage(const Bytes& rgba)
{
    return QImage(rgba.data(), side, side, side * 4, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGB32);
}

struct Encoded {
    const char* name;
    Bytes bytes;
    int tolerance;            // JPEG's loss
    bool ownReaderStreams;    // a reader of our own decodes it row by row when GDI+ may not
};

std::vector<Encoded> encodedPictures()
{
    const Bytes rgba = pictureRgba();
    return {
        {"PNG", encodePng(side, side, rgba), 0, true},
        {"BMP", withQt(pictureImage(rgba), "bmp"), 0, false},
        {"JPEG", withQt(pictureImage(rgba), "jpeg"), 6, false},
    };
}

TEST(LoadMemoryCap, BoundsTheDecodedPictureAndTheDibTogether)
{
    for (const Encoded& picture : encodedPictures()) {
        for (const uint64_t cap : {8 * mebibyte, 12 * mebibyte}) {
            ScopedProfile profile;
            profile->pixelMemoryCap = cap;
            const bool bothFit = cap >= 2 * pictureBytes;
            ByteArray bytes(picture.bytes);
            c32bppDIB image;
            ASSERT_TRUE(image.isGDIplusEnabled());
            resetImageMemoryPeak();
            const uint64_t before = imageMemoryCounters().heldBytes;
            const bool loaded = image.LoadPicture_Stream(bytes);
            EXPECT_LE(imageMemoryCounters().peakBytes - before, cap) << picture.name;
            ASSERT_EQ(loaded, bothFit || picture.ownReaderStreams) << picture.name << " under " << cap / mebibyte << " MiB";
            if (!loaded)
                continue;
            EXPECT_EQ(image.Width(), side) << picture.name;
            // Column 600 of image row 300, bottom-up rows: blue 90, green 60, red 120.
            const uint8_t* pixel = image.BitsPointer() + (size_t(side - 1 - 300) * side + 600) * 4;
            EXPECT_NEAR(pixel[0], 90, picture.tolerance) << picture.name;
            EXPECT_NEAR(pixel[1], 60, picture.tolerance) << picture.name;
            EXPECT_NEAR(pixel[2], 120, picture.tolerance) << picture.name;
            EXPECT_EQ(pixel[3], 255) << picture.name;
        }
    }
}

TEST(LoadMemoryCap, CountersShowThePictureWhileTheGdiplusImageHoldsIt)
{
    const Session session;
    for (const Encoded& picture : encodedPictures()) {
        const uint64_t before = imageMemoryCounters().heldBytes;
        MemoryStream stream;
        stream.data = picture.bytes;
        GpImage image = 0;
        ASSERT_EQ(GdipLoadImageFromStream(&stream, &image), Ok) << picture.name;
        {
            // A JPEG waits for its first draw to decode.
            const Surface surface(side, side);
            GpGraphics graphics = 0;
            ASSERT_EQ(GdipCreateFromHDC(surface.dc, &graphics), Ok);
            EXPECT_EQ(GdipDrawImageRectRectI(graphics, image, 0, 0, side, side, 0, 0, side, side, UnitPixel, 0,
                                             nullptr, nullptr),
                      Ok);
            GdipDeleteGraphics(graphics);
        }
        EXPECT_EQ(imageMemoryCounters().heldBytes - before, pictureBytes) << picture.name;
        GdipDisposeImage(image);
        EXPECT_EQ(imageMemoryCounters().heldBytes, before) << picture.name;
    }
}

} // namespace
