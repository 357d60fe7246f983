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

} // namespace

QImage imageOwning(ImageMemory memory, int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || !isThirtyTwoBit(format)
        || memory.size() / size_t(height) / bytesPerPixel < size_t(width))
        return QImage();
    auto* owned = new ImageMemory(std::move(memory));
    QImage image(owned->data(), width, height, qsizetype(width) * bytesPerPixel, format, freeImageMemory, owned);
    if (image.isNull())
        delete owned;
    return image;
}

QImage imageInImageMemory(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * bytesPerPixel;
    if (!pixelMemoryAllowed(bytes))
        return QImage();
    return imageOwning(ImageMemory::allocate(size_t(bytes), ImageMemory::Uninitialized), width, height, format);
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
