#include "platform/gdiplus_pixels.h"

#include "platform/environment.h"

#include <algorithm>
#include <cstring>

namespace winstub {

namespace {

constexpr qsizetype bytesPerPixel = 4;
// Qt converts a band of rows at a time into memory of its own: a small amount beside the picture.
constexpr qsizetype bandBytes = qsizetype(1) << 20;

void freeImageMemory(void* memory)
{
    delete static_cast<ImageMemory*>(memory);
}

bool isThirtyTwoBit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

// Writes the source's rows converted to premultiplied ARGB to target, width * 4 bytes a row, a
// band at a time; target may be the source's own pixels when those are 32 bits a pixel.
bool premultiplyRowsInto(const QImage& source, uchar* target)
{
    const int width = source.width();
    const int height = source.height();
    const qsizetype rowBytes = qsizetype(width) * bytesPerPixel;
    const int bandRows = int(std::clamp<qsizetype>(bandBytes / rowBytes, 1, height));
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        QImage band(source.constScanLine(y), width, rows, source.bytesPerLine(), source.format());
        if (source.colorCount() > 0)
            band.setColorTable(source.colorTable());
        const QImage converted = band.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (converted.isNull())
            return false;
        for (int row = 0; row < rows; ++row)
            std::memmove(target + (qsizetype(y) + row) * rowBytes, converted.constScanLine(row), size_t(rowBytes));
    }
    return true;
}

// Rows padded to whole 32-bit words, as QImage lays out the images it allocates; 0 for no row.
uint64_t paddedRowBytes(int width, QImage::Format format)
{
    const int bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || bitsPerPixel <= 0)
        return 0;
    return (uint64_t(width) * uint64_t(bitsPerPixel) + 31) / 32 * 4;
}

} // namespace

QImage imageOwning(ImageMemory memory, int width, int height, QImage::Format format)
{
    const uint64_t rowBytes = paddedRowBytes(width, format);
    if (rowBytes == 0 || height <= 0 || memory.size() / size_t(height) < rowBytes)
        return QImage();
    auto* owned = new ImageMemory(std::move(memory));
    QImage image(owned->data(), width, height, qsizetype(rowBytes), format, freeImageMemory, owned);
    if (image.isNull())
        delete owned;
    return image;
}

QImage imageMemoryImage(int width, int height, QImage::Format format, ImageMemory::Contents contents)
{
    const uint64_t rowBytes = paddedRowBytes(width, format);
    if (rowBytes == 0 || height <= 0)
        return QImage();
    return imageOwning(ImageMemory::allocate(size_t(rowBytes * uint64_t(height)), contents), width, height, format);
}

QImage imageInImageMemory(int width, int height, QImage::Format format, ImageMemory::Contents contents)
{
    if (height <= 0 || !pixelMemoryAllowed(paddedRowBytes(width, format) * uint64_t(height)))
        return QImage();
    return imageMemoryImage(width, height, format, contents);
}

QImage premultipliedInImageMemory(const QImage& source)
{
    if (source.isNull())
        return QImage();
    QImage result = imageInImageMemory(source.width(), source.height(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull() || !premultiplyRowsInto(source, result.bits()))
        return QImage();
    return result;
}

bool premultiplyInPlace(QImage& image)
{
    if (image.isNull() || !isThirtyTwoBit(image.format()) || image.bytesPerLine() != qsizetype(image.width()) * bytesPerPixel)
        return false;
    if (image.format() == QImage::Format_ARGB32_Premultiplied)
        return true;
    const uchar* pixels = image.constBits();
    // bits() would copy pixels another image shares; those are no longer the image's own.
    uchar* own = image.bits();
    return own == pixels && premultiplyRowsInto(image, own) && image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace winstub
