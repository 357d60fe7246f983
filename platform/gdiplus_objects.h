#pragma once
// The objects behind GDI+ handles, shared by the GDI+ units. Nothing outside platform/ includes
// this header.

#include "platform/gdiplus_types.h"
#include "platform/handle_table.h"

#include <QImage>
#include <QTransform>

namespace winstub {

// A bitmap over caller memory or a decoded picture. The pixels are premultiplied ARGB; the
// orientation is how GDI+ presents them and never touches the bytes.
class GdiplusImageObject : public StandInObject {
public:
    QImage pixels;            // row 0 is the row GDI+ sees first before any orientation
    int32_t orientation = RotateNoneFlipNone;

    bool flipsX() const { return orientation == RotateNoneFlipX || orientation == Rotate180FlipNone; }
    bool flipsY() const { return orientation == Rotate180FlipX || orientation == Rotate180FlipNone; }
    // The picture as GDI+ presents it, as a new image; null when it cannot be had.
    QImage orientedCopy() const;
};

class GdiplusGraphicsObject : public StandInObject {
public:
    HDC dc = 0;
    int32_t interpolation = InterpolationModeDefault;
    QTransform world;
};

class GdiplusImageAttributesObject : public StandInObject {
public:
    bool colorMatrixEnabled = false;
    ColorMatrix colorMatrix;
};

// At least one token is live.
bool gdiplusRunning();
GdiplusImageObject* gdiplusImage(GpImage image);
GdiplusGraphicsObject* gdiplusGraphics(GpGraphics graphics);
GdiplusImageAttributesObject* gdiplusImageAttributes(GpImageAttributes attributes);
// Wraps a decoded picture (premultiplied ARGB) in a new image handle.
GpImage addGdiplusImage(QImage pixels);

} // namespace winstub
