#pragma once
// GDI+ bitmaps over caller memory, their orientation, bounds and disposal.

#include "platform/gdiplus_types.h"

namespace winstub {

// A view over the memory: nothing is copied, and the caller keeps the memory alive for the life
// of the bitmap. Only PixelFormat32bppPARGB with a positive stride is offered; GDI+ takes the
// first memory row as its top row, so bottom-up rows are seen upside down.
GpStatus GdipCreateBitmapFromScan0(int32_t width, int32_t height, int32_t stride, int32_t format,
                                   BYTE* scan0, GpBitmap* bitmap);
// Changes how the picture is presented, never its bytes. Types 0, 2, 4 and 6 are offered; they
// compose like the exclusive-or of their codes.
GpStatus GdipImageRotateFlip(GpImage image, int32_t rotateFlipType);
GpStatus GdipDisposeImage(GpImage image);
// Always {0, 0, width, height} in pixels.
GpStatus GdipGetImageBounds(GpImage image, RectF* bounds, int32_t* unit);

} // namespace winstub
