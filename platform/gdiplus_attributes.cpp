/*
 * Creates, configures and disposes image-attribute objects kept in the shared HandleTable under
 * their own kind. Setting a colour matrix stores the matrix and an enabled flag on the object, for
 * drawing code to read.
 */
#include "platform/gdiplus_attributes.h"

#include "platform/gdiplus_objects.h"

#include <memory>

namespace winstub {

GdiplusImageAttributesObject* gdiplusImageAttributes(GpImageAttributes attributes)
{
    return HandleTable::instance().get<GdiplusImageAttributesObject>(
        attributes, ObjectKind::GdiplusImageAttributes);
}

GpStatus GdipCreateImageAttributes(GpImageAttributes* attributes)
{
    if (!attributes)
        return InvalidParameter;
    *attributes = 0;
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    *attributes = HandleTable::instance().add(ObjectKind::GdiplusImageAttributes,
                                              std::make_unique<GdiplusImageAttributesObject>());
    // A zero handle from the table is reported as OutOfMemory.
    return *attributes ? Ok : OutOfMemory;
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes attributes, int32_t adjustType,
                                           BOOL enableFlag, const ColorMatrix* colorMatrix,
                                           const ColorMatrix* grayMatrix, int32_t flags)
{
    (void)grayMatrix;
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    GdiplusImageAttributesObject* object = gdiplusImageAttributes(attributes);
    if (!object || (adjustType != ColorAdjustTypeDefault && adjustType != ColorAdjustTypeBitmap))
        return InvalidParameter;
    // Disabling only clears the flag and keeps the stored matrix; colorMatrix may then be null.
    if (!enableFlag) {
        object->colorMatrixEnabled = false;
        return Ok;
    }
    if (!colorMatrix)
        return InvalidParameter;
    if (flags != ColorMatrixFlagsDefault)
        return NotImplemented;
    object->colorMatrix = *colorMatrix;
    object->colorMatrixEnabled = true;
    return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes attributes)
{
    // Removal checks the kind, so a handle of any other kind is refused.
    return HandleTable::instance().remove(attributes, ObjectKind::GdiplusImageAttributes)
        ? Ok : InvalidParameter;
}

} // namespace winstub
