#pragma once
// Image attributes: the colour matrix applied to a picture while it is drawn.

#include "platform/gdiplus_types.h"

namespace winstub {

GpStatus GdipCreateImageAttributes(GpImageAttributes* attributes);
// The matrix works on straight colours in 0..1 as the row vector [r g b a 1]; results are
// clamped and premultiplied again. Adjust types Default and Bitmap are the same here; only
// ColorMatrixFlagsDefault is offered, which leaves the grey matrix unused.
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes attributes, int32_t adjustType,
                                           BOOL enableFlag, const ColorMatrix* colorMatrix,
                                           const ColorMatrix* grayMatrix, int32_t flags);
GpStatus GdipDisposeImageAttributes(GpImageAttributes attributes);

} // namespace winstub
