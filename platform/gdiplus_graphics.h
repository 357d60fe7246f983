#pragma once
// GDI+ drawing onto a device context: interpolation, world transforms and drawing a picture with
// optional image attributes.

#include "platform/gdiplus_types.h"

namespace winstub {

// The DC must hold a 32-bpp bitmap; drawing goes into that bitmap's memory with device row 0 at
// the top, whichever way the rows are stored.
GpStatus GdipCreateFromHDC(HDC dc, GpGraphics* graphics);
GpStatus GdipDeleteGraphics(GpGraphics graphics);
// 5 samples the nearest pixel; 2, 6 and 7 shrink with an area filter before drawing; the others
// sample bilinearly.
GpStatus GdipSetInterpolationMode(GpGraphics graphics, int32_t mode);
// Angles in degrees, positive clockwise on the screen.
GpStatus GdipRotateWorldTransform(GpGraphics graphics, float angle, int32_t order);
GpStatus GdipTranslateWorldTransform(GpGraphics graphics, float dx, float dy, int32_t order);
// Premultiplied source-over of the source rectangle (taken from the picture as it is presented)
// into the destination rectangle, alpha written. A negative destination or source size mirrors
// along that axis; parts of the source rectangle outside the picture are not drawn. Only
// UnitPixel is offered; the abort callback is not called. A JPEG not decoded yet is decoded here,
// at libjpeg's reduced scale 1/2, 1/4 or 1/8 when the draw shrinks it to half or less and that
// scale still keeps twice the drawn size; OutOfMemory when its pixels cannot be decoded.
GpStatus GdipDrawImageRectRectI(GpGraphics graphics, GpImage image, int32_t dstX, int32_t dstY,
                                int32_t dstWidth, int32_t dstHeight, int32_t srcX, int32_t srcY,
                                int32_t srcWidth, int32_t srcHeight, int32_t srcUnit,
                                GpImageAttributes attributes, void* callback, void* callbackData);

} // namespace winstub
