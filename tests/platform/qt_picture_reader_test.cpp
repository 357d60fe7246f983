// Qt's readers that decode into a given image of their size and format (BMP, JPEG at full and at
// reduced scale, TIFF) decode into the zeroed one the stand-in hands them, so none of their pixels
// can come from the heap.

#include "platform/qt_picture_reader.h"
#include "picture_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace winstub;
using Bytes = std::vector<uint8_t>;

namespace {

// A 6 x 5 gradient whose alpha falls from 255 to 155 across the columns, converted to the given
// format before it is written, so each TIFF case stores a different sample layout.
Bytes tiffOf(QImage::Format format)
{
    QImage image(6, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 50, 90, 255 - x * 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "tiff").write(image.convertToFormat(format));
    return Bytes(bytes.begin(), bytes.end());
}

TEST(QtPictureReader, ReadersThatFillAGivenImageFillTheZeroedOneGivenThem)
{
    // 16 x 12 RGB samples of i * 7, which wraps modulo 256, giving the JPEG encoder varied
    // content.
    Bytes pixels(size_t(16 * 12 * 3));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    const struct {
        const char* name;
        Bytes bytes;
        const char* format;
        QSize scaled;
    } cases[] = {
        {"BMP 24 bpp", fixtures::buildBmp(5, 3, 24, {}, Bytes(5 * 3 * 3, 0x5A)), "bmp", QSize()},
        {"BMP 32 bpp", fixtures::buildBmp(5, 3, 32, {}, Bytes(5 * 3 * 4, 0x5A)), "bmp", QSize()},
        {"JPEG colour", fixtures::encodeJpeg(16, 12, 3, pixels), "jpeg", QSize()},
        {"JPEG colour at a quarter", fixtures::encodeJpeg(16, 12, 3, pixels), "jpeg", QSize(4, 3)},
        {"JPEG grey", fixtures::encodeJpeg(16, 12, 1, Bytes(pixels.begin(), pixels.begin() + 16 * 12)), "jpeg", QSize()},
        {"TIFF RGB", tiffOf(QImage::Format_RGB32), "tiff", QSize()},
        {"TIFF ARGB", tiffOf(QImage::Format_ARGB32), "tiff", QSize()},
        {"TIFF indexed", tiffOf(QImage::Format_Indexed8), "tiff", QSize()},
        {"TIFF grey", tiffOf(QImage::Format_Grayscale8), "tiff", QSize()},
    };
    for (const auto& c : cases) {
        // Empty bytes would mean the encoder or writer produced nothing.
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        const QByteArray bytes(reinterpret_cast<const char*>(c.bytes.data()), qsizetype(c.bytes.size()));
        QtPictureReader reader(bytes, c.format);
        // The scaled size must be set before read(), and it becomes the expected size because
        // reader().size() reports the full size.
        if (c.scaled.isValid())
            reader.reader().setScaledSize(c.scaled);
        // For unscaled cases, the size the reader announces before decoding must match the decoded
        // image.
        const QSize announced = c.scaled.isValid() ? c.scaled : reader.reader().size();
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << c.name;
        // readIntoImageMemory() is false when Qt decoded into memory it allocated itself; the
        // image format is printed to show which reader path was taken.
        EXPECT_TRUE(reader.readIntoImageMemory()) << c.name << ": decoded into memory of Qt's own, format "
                                                  << int(image.format());
        EXPECT_EQ(image.size(), announced) << c.name;
    }
}

} // namespace
