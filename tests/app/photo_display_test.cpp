// A canvas shows the same bytes after a photo is drawn into it whatever it held before: the parts
// the photo leaves uncovered are cleared, and the parts it covers show only the photo.

#include "app/CropModel.h"
#include "app/PhotoDisplay.h"
#include "forms/PictureBox.h"
#include "imaging/c32bppDIB.h"
#include "support/pixel_compare.h"
#include "support/surface_bytes.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <span>
#include <string>

namespace {

constexpr int twips = 15;

QImage gradient(int width, int height, bool translucent)
{
    QImage image(width, height, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, 90, translucent ? (x + y) % 256 : 255));
    return image;
}

std::span<const uint8_t> spanOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
}

// The red, green and blue of the pixel in the middle of the canvas (the lower of the two middle
// rows), away from every edge of the photo.
std::array<int, 3> middlePixel(forms::PictureBox& canvas)
{
    forms::DrawingSurface& surface = canvas.surface();
    const uint8_t* pixel = surface.bits() + size_t(surface.stride()) * size_t(surface.height() / 2) +
                           size_t(surface.width() / 2) * 4;
    return {pixel[2], pixel[1], pixel[0]};
}

// Every byte of the canvas, the unused fourth one included, set to noise of this seed.
void scribble(forms::PictureBox& canvas, unsigned seed)
{
    forms::DrawingSurface& surface = canvas.surface();
    std::mt19937 noise(seed);
    for (size_t i = 0; i < size_t(surface.stride()) * size_t(surface.height()); ++i)
        surface.bits()[i] = uint8_t(noise());
}

} // namespace

TEST(PhotoDisplayTest, WhatTheCanvasHeldBeforeNeverShows)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string opaque = folder.path().toStdString() + "/opaque.jpg";
    const std::string translucent = folder.path().toStdString() + "/translucent.png";
    ASSERT_TRUE(gradient(90, 60, false).save(QString::fromStdString(opaque), "JPEG", 90));
    ASSERT_TRUE(gradient(60, 90, true).save(QString::fromStdString(translucent), "PNG"));
    struct Case {
        const std::string* path;
        int canvasSide;   // pixels, border included; the photo's longer side draws it at its own size
        float angle;
        bool alpha;
        // The middle pixel of the canvas worked out by hand from the gradient: the photo is
        // centred on the square of canvasSide, whose border leaves 2 pixels less on each side,
        // so the middle pixel of a 90 canvas (43, 42 from the top) is the photo's (43, 27) at 0
        // degrees; turned a quarter clockwise it is the photo's (42, 31). On the 70 canvas the
        // photo is fitted to 70 x 46.7 and the middle (33, 32) is its (42.4, 26.1). The
        // translucent photo's (28, 42) has alpha 70 and lies over the canvas colour.
        std::array<int, 3> middle;
        int tolerance;   // what JPEG coding may move a channel of a smooth gradient
    };
    const Case cases[] = {
        {&opaque, 90, 0, false, {121, 114, 90}, 6},        {&opaque, 90, 1, false, {121, 114, 90}, 6},
        {&opaque, 90, 90, false, {119, 131, 90}, 6},       {&opaque, 70, 0, false, {120, 111, 90}, 6},
        {&translucent, 90, 0, true, {218, 195, 164}, 2},   {&opaque, 90, 360, false, {121, 114, 90}, 6},
    };
    for (const Case& c : cases) {
        PhotoDisplay display;
        ASSERT_TRUE(display.load(*c.path));
        ASSERT_EQ(display.picture().Alpha(), c.alpha) << *c.path;
        forms::PictureBox canvas;
        canvas.BackColor(0x00C0E0FF);
        canvas.Move(0, 0, float(c.canvasSide * twips), float(c.canvasSide * twips));
        display.drawInto(canvas, c.angle);
        const std::array<int, 3> middle = middlePixel(canvas);
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_LE(std::abs(middle[channel] - c.middle[channel]), c.tolerance)
                << *c.path << " on " << c.canvasSide << " at " << c.angle << ": channel " << channel << " is "
                << middle[channel] << ", the photo has " << c.middle[channel];
        const QByteArray fromClearCanvas = picturebytes::surfaceBytes(canvas);
        const int width = canvas.surface().stride() / 4;
        for (const unsigned seed : {1u, 2u}) {
            scribble(canvas, seed);
            display.drawInto(canvas, c.angle);
            const QByteArray overNoise = picturebytes::surfaceBytes(canvas);
            EXPECT_TRUE(pixelcompare::samePixels(spanOf(fromClearCanvas), spanOf(overNoise), width))
                << *c.path << " on " << c.canvasSide << " at " << c.angle << " over noise " << seed;
        }
    }
}

TEST(PhotoDisplayTest, AnswersWhereThePhotoLies)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/opaque.png";
    ASSERT_TRUE(gradient(90, 60, false).save(QString::fromStdString(path), "PNG"));
    PhotoDisplay display;
    forms::PictureBox canvas;
    // Nothing held: nothing fitted.
    canvas.Move(0, 0, float(90 * twips), float(90 * twips));
    const CropModel::Placement none = display.drawInto(canvas, 0);
    EXPECT_EQ(none.fitWidth, 0);
    EXPECT_EQ(none.fitHeight, 0);
    ASSERT_TRUE(display.load(path));
    // 90 x 60 at its own size, 15 pixels down; in 70 pixels 70 x 46.7, floored to 46, 12 down.
    struct Fit {
        int side;
        CropModel::Placement placed;
    };
    for (const Fit& fit : {Fit{90, {90, 60, 0, 15}}, Fit{70, {70, 46, 0, 12}}}) {
        canvas.Move(0, 0, float(fit.side * twips), float(fit.side * twips));
        const CropModel::Placement placed = display.drawInto(canvas, 90);
        EXPECT_EQ(placed.fitWidth, fit.placed.fitWidth) << fit.side;
        EXPECT_EQ(placed.fitHeight, fit.placed.fitHeight) << fit.side;
        EXPECT_EQ(placed.offsetX, fit.placed.offsetX) << fit.side;
        EXPECT_EQ(placed.offsetY, fit.placed.offsetY) << fit.side;
    }
}
