#include "platform/gdiplus_image.h"

#include "platform/gdiplus_objects.h"

#include <memory>

namespace winstub {

QImage GdiplusImageObject::orientedCopy() const
{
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
    *bounds = RectF{0, 0, float(object->pixels.width()), float(object->pixels.height())};
    *unit = UnitPixel;
    return Ok;
}

} // namespace winstub
