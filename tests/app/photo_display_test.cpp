// A canvas shows the same bytes after a photo is drawn into it whatever it held before: the parts
// the photo leaves uncovered are cleared, and the parts it covers show only the photo.

#include "app/CropModel.h"
#include "app/PhotoDisplay.h"
#include "forms/PictureBox.h"
#include "imaging/c32bppDIB.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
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

QByteArray bytesOf(forms::PictureBox& canvas)
{
    forms::DrawingSurface& surface = canvas.surface();
    return QByteArray(reinterpret_cast<const char*>(surface.bits()), qsizetype(surface.stride()) * surface.height());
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
        int canvasSide;   // pixels; the photo's longer side draws it at its own size
        float angle;
        bool alpha;
    };
    const Case cases[] = {
        {&opaque, 90, 0, false},   {&opaque, 90, 1, false},      {&opaque, 90, 90, false},
        {&opaque, 70, 0, false},   {&translucent, 90, 0, true},  {&opaque, 90, 360, false},
    };
    for (const Case& c : cases) {
        CropModel model;
        PhotoDisplay display(model);
        ASSERT_TRUE(display.load(*c.path));
        ASSERT_EQ(display.picture().Alpha(), c.alpha) << *c.path;
        forms::PictureBox canvas;
        canvas.BackColor(0x00C0E0FF);
        canvas.Move(0, 0, float(c.canvasSide * twips), float(c.canvasSide * twips));
        display.drawInto(canvas, c.angle);
        const QByteArray fromClearCanvas = bytesOf(canvas);
        for (const unsigned seed : {1u, 2u}) {
            scribble(canvas, seed);
            display.drawInto(canvas, c.angle);
            EXPECT_TRUE(bytesOf(canvas) == fromClearCanvas)
                << *c.path << " on " << c.canvasSide << " at " << c.angle << " over noise " << seed;
        }
    }
}
