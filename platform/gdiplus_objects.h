#pragma once
// The objects behind GDI+ handles, shared by the GDI+ units. Nothing outside platform/ includes
// this header.

#include "platform/gdiplus_types.h"
#include "platform/handle_table.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QTransform>

#include <memory>

class QFile;

namespace winstub {

// A bitmap over caller memory or a decoded picture. The pixels are premultiplied ARGB; the
// orientation is how GDI+ presents them and never touches the bytes.
//
// A JPEG stays encoded until its pixels are needed: a thumbnail-sized first draw decodes it at a
// reduced scale only, and any use that needs every pixel decodes the whole picture once. A PNG
// loaded from a file stays in the file, kept open as GDI+ keeps it, until its pixels are needed:
// a draw that covers a surface pixel for pixel decodes it straight into the surface's rows, any
// other use decodes the whole picture once.
class GdiplusImageObject : public StandInObject {
public:
    QImage pixels;            // row 0 is the row GDI+ sees first before any orientation
    int32_t orientation = RotateNoneFlipNone;

    // While still encoded: the file's bytes (or, for a PNG, the open file), its reader format and
    // the size its header announces.
    QByteArray encoded;
    std::shared_ptr<QFile> pngFile;
    const char* format = nullptr;
    QSize announced;
    // The picture at 1 / reducedDenominator of its size, from a shrinking draw.
    QImage reduced;
    int reducedDenominator = 1;
    GpStatus decodeFailure = Ok;

    bool isEncoded() const { return pixels.isNull() && (!encoded.isEmpty() || pngFile); }
    int width() const { return isEncoded() ? announced.width() : pixels.width(); }
    int height() const { return isEncoded() ? announced.height() : pixels.height(); }
    bool flipsX() const { return orientation == RotateNoneFlipX || orientation == Rotate180FlipNone; }
    bool flipsY() const { return orientation == Rotate180FlipX || orientation == Rotate180FlipNone; }
    // Decodes the whole picture into pixels when it is still encoded; the status of the decode.
    GpStatus decodeFully();
    // The largest reduction (2, 4 or 8) whose pixels keep at least twice the drawn size of a part
    // clipWidth x clipHeight drawn at drawnWidth x drawnHeight; 1 when none does, or when the
    // picture is not an encoded JPEG.
    int reductionFor(int64_t clipWidth, int64_t clipHeight, double drawnWidth, double drawnHeight) const;
    // Pixels at 1 / denominator of the size, or finer; the reduction they have is returned in
    // denominator. Null with the status on failure.
    GpStatus pixelsAtReduction(int& denominator, const QImage*& result);
    // The picture as GDI+ presents it, as a new image; null when it cannot be had.
    QImage orientedCopy();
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
// Wraps a picture that stays encoded until its pixels are needed.
GpImage addEncodedGdiplusImage(QByteArray encoded, const char* format, QSize announced);
// Wraps a PNG that stays in its open file until its pixels are needed.
GpImage addPngFileGdiplusImage(std::shared_ptr<QFile> file, QSize announced);
// Decodes encoded bytes of the given reader format, at scaledSize when that is valid, into
// premultiplied ARGB; the status the platform gives for a picture it cannot decode otherwise.
GpStatus decodeEncodedPicture(const QByteArray& bytes, const char* format, QSize scaledSize, QImage& result);

} // namespace winstub
