#include "platform/gdiplus_image.h"

#include "platform/gdiplus_objects.h"
#include "platform/gdiplus_png.h"

#include <QFile>

#include <cstring>
#include <memory>

namespace winstub {

namespace {

// The reader decodes at libjpeg's own reduced scale only when the size asked for is exactly the
// one libjpeg gives (the size divided and rounded up) and the picture holds the denominator whole
// times that size, that is when the denominator divides the size; otherwise it resamples a larger
// decode, which would cost the full decode and blur the result.
QSize reducedSize(QSize size, int denominator)
{
    return QSize((size.width() + denominator - 1) / denominator,
                 (size.height() + denominator - 1) / denominator);
}

bool readerReducesExactly(QSize size, int denominator)
{
    const QSize reduced = reducedSize(size, denominator);
    return size.width() / reduced.width() >= denominator && size.height() / reduced.height() >= denominator;
}

} // namespace

GpStatus GdiplusImageObject::decodeFully()
{
    if (!isEncoded())
        return pixels.isNull() ? OutOfMemory : Ok;
    if (decodeFailure != Ok)
        return decodeFailure;
    QImage decoded;
    GpStatus status = pngFile ? decodePngFile(*pngFile, decoded) : decodeEncodedPicture(encoded, format, QSize(), decoded);
    // The size was announced to the caller already; a decode of another size is no decode of it.
    if (status == Ok && decoded.size() != announced)
        status = OutOfMemory;
    if (status != Ok) {
        decodeFailure = status;
        return status;
    }
    pixels = std::move(decoded);
    encoded = QByteArray();
    pngFile.reset();
    reduced = QImage();
    reducedDenominator = 1;
    return Ok;
}

int GdiplusImageObject::reductionFor(int64_t clipWidth, int64_t clipHeight, double drawnWidth,
                                     double drawnHeight) const
{
    if (!isEncoded() || std::strcmp(format, "jpeg") != 0 || clipWidth <= 0 || clipHeight <= 0)
        return 1;
    if (drawnWidth * 2 > double(clipWidth) || drawnHeight * 2 > double(clipHeight))
        return 1;
    for (const int denominator : {8, 4, 2}) {
        const QSize size = reducedSize(announced, denominator);
        // The drawn part keeps at least two reduced pixels for every drawn one on each axis.
        const double keptWidth = double(clipWidth) * size.width() / announced.width();
        const double keptHeight = double(clipHeight) * size.height() / announced.height();
        if (keptWidth >= drawnWidth * 2 && keptHeight >= drawnHeight * 2
            && readerReducesExactly(announced, denominator))
            return denominator;
    }
    return 1;
}

GpStatus GdiplusImageObject::pixelsAtReduction(int& denominator, const QImage*& result)
{
    result = nullptr;
    if (denominator <= 1 || !isEncoded()) {
        denominator = 1;
        const GpStatus status = decodeFully();
        if (status == Ok)
            result = &pixels;
        return status;
    }
    if (decodeFailure != Ok)
        return decodeFailure;
    if (reduced.isNull() || reducedDenominator > denominator) {
        QImage decoded;
        const QSize size = reducedSize(announced, denominator);
        GpStatus status = decodeEncodedPicture(encoded, format, size, decoded);
        if (status == Ok && decoded.size() != size)
            status = OutOfMemory;
        if (status != Ok) {
            decodeFailure = status;
            return status;
        }
        reduced = std::move(decoded);
        reducedDenominator = denominator;
    }
    denominator = reducedDenominator;
    result = &reduced;
    return Ok;
}

QImage GdiplusImageObject::orientedCopy()
{
    if (decodeFully() != Ok)
        return QImage();
    // mirrored() shares the data when nothing flips, and the copy must not alias caller memory.
    if (!flipsX() && !flipsY())
        return pixels.copy();
    return pixels.mirrored(flipsX(), flipsY());
}

GdiplusImageObject* gdiplusImage(GpImage image)
{
    return HandleTable::instance().get<GdiplusImageObject>(image, ObjectKind::GdiplusImage);
}

GpImage addGdiplusImage(QImage pixels)
{
    auto object = std::make_unique<GdiplusImageObject>();
    object->pixels = std::move(pixels);
    return HandleTable::instance().add(ObjectKind::GdiplusImage, std::move(object));
}

GpImage addEncodedGdiplusImage(QByteArray encoded, const char* format, QSize announced)
{
    auto object = std::make_unique<GdiplusImageObject>();
    object->encoded = std::move(encoded);
    object->format = format;
    object->announced = announced;
    return HandleTable::instance().add(ObjectKind::GdiplusImage, std::move(object));
}

GpImage addPngFileGdiplusImage(std::shared_ptr<QFile> file, QSize announced)
{
    auto object = std::make_unique<GdiplusImageObject>();
    object->pngFile = std::move(file);
    object->format = "png";
    object->announced = announced;
    return HandleTable::instance().add(ObjectKind::GdiplusImage, std::move(object));
}

GpStatus GdipCreateBitmapFromScan0(int32_t width, int32_t height, int32_t stride, int32_t format,
                                   BYTE* scan0, GpBitmap* bitmap)
{
    if (!bitmap)
        return InvalidParameter;
    *bitmap = 0;
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    if (width <= 0 || height <= 0 || format != PixelFormat32bppPARGB || !scan0 || stride % 4 != 0
        || int64_t(stride) < int64_t(width) * 4)
        return InvalidParameter;
    // The view never owns the memory; QImage leaves memory it was handed alone.
    QImage view(scan0, width, height, stride, QImage::Format_ARGB32_Premultiplied);
    if (view.isNull())
        return OutOfMemory;
    *bitmap = addGdiplusImage(std::move(view));
    return *bitmap ? Ok : OutOfMemory;
}

GpStatus GdipImageRotateFlip(GpImage image, int32_t rotateFlipType)
{
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    GdiplusImageObject* object = gdiplusImage(image);
    if (!object)
        return InvalidParameter;
    switch (rotateFlipType) {
    case RotateNoneFlipNone:
    case Rotate180FlipNone:
    case RotateNoneFlipX:
    case Rotate180FlipX:
        object->orientation ^= rotateFlipType;
        return Ok;
    default:
        return NotImplemented;
    }
}

GpStatus GdipDisposeImage(GpImage image)
{
    return HandleTable::instance().remove(image, ObjectKind::GdiplusImage) ? Ok : InvalidParameter;
}

GpStatus GdipGetImageBounds(GpImage image, RectF* bounds, int32_t* unit)
{
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    GdiplusImageObject* object = gdiplusImage(image);
    if (!object || !bounds || !unit)
        return InvalidParameter;
    *bounds = RectF{0, 0, float(object->width()), float(object->height())};
    *unit = UnitPixel;
    return Ok;
}

} // namespace winstub
