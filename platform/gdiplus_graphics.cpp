#include "platform/gdiplus_graphics.h"

#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/gdiplus_objects.h"
#include "platform/gdiplus_png.h"
#include "platform/row_bands.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace winstub {

namespace {

BitmapObject* drawingSurface(HDC dc)
{
    BitmapObject* surface = selectedSurface(dc);
    return surface && surface->bitCount == 32 ? surface : nullptr;
}

bool imageAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && pixelMemoryAllowed(uint64_t(width) * uint64_t(height) * 4);
}

bool shrinksFirst(int32_t mode)
{
    return mode == InterpolationModeHighQuality || mode == InterpolationModeHighQualityBilinear
        || mode == InterpolationModeHighQualityBicubic;
}

uint8_t unitToByte(float value)
{
    return uint8_t(std::nearbyint(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The matrix works on straight colours; the pixels stay premultiplied on both sides.
void applyColorMatrix(QImage& image, const ColorMatrix& matrix)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            const int alpha = qAlpha(pixel);
            const float alphaUnit = float(alpha) / 255.0f;
            float in[5] = {0, 0, 0, alphaUnit, 1};
            if (alpha != 0) {
                in[0] = std::min(1.0f, float(qRed(pixel)) / float(alpha));
                in[1] = std::min(1.0f, float(qGreen(pixel)) / float(alpha));
                in[2] = std::min(1.0f, float(qBlue(pixel)) / float(alpha));
            }
            float out[4];
            for (int column = 0; column < 4; ++column) {
                float sum = 0;
                for (int i = 0; i < 5; ++i)
                    sum += in[i] * matrix.m[i][column];
                out[column] = std::clamp(sum, 0.0f, 1.0f);
            }
            row[x] = qRgba(unitToByte(out[0] * out[3]), unitToByte(out[1] * out[3]),
                           unitToByte(out[2] * out[3]), unitToByte(out[3]));
        }
    }
}

// The identity matrix leaves every colour as it is, so no copy is made for it (the rotated and
// faded draws set one up for their alpha row).
bool isIdentity(const ColorMatrix& matrix)
{
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (matrix.m[i][j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

uint32_t divideBy255Rounded(uint32_t value)
{
    return (value + 128 + ((value + 128) >> 8)) >> 8;
}

bool isWhole(double value)
{
    return std::abs(value - std::nearbyint(value)) < 1e-9;
}

// Where a whole-pixel mapping puts local pixel (a, b): column firstX + stepX * a, row
// firstY + stepY * b.
struct WholePixelPlacement {
    int stepX;
    int stepY;
    int64_t firstX;
    int64_t firstY;
};

// None when the mapping is more than mirroring and a whole-pixel shift.
std::optional<WholePixelPlacement> wholePixelPlacement(const QTransform& full)
{
    if (full.m12() != 0 || full.m21() != 0 || std::abs(full.m11()) != 1 || std::abs(full.m22()) != 1
        || !full.isAffine() || !isWhole(full.dx()) || !isWhole(full.dy()))
        return std::nullopt;
    const int stepX = int(full.m11());
    const int stepY = int(full.m22());
    // Local pixel a lands on column dx + a, or dx - 1 - a when mirrored.
    return WholePixelPlacement{stepX, stepY, std::llround(full.dx()) - (stepX < 0 ? 1 : 0),
                               std::llround(full.dy()) - (stepY < 0 ? 1 : 0)};
}

// Whether width x height local pixels so placed land on every pixel of the surface, each once.
bool coversEveryPixel(const WholePixelPlacement& placement, int64_t width, int64_t height, const BitmapObject& surface)
{
    return width == surface.width && height == surface.height
        && placement.firstX == (placement.stepX > 0 ? 0 : width - 1)
        && placement.firstY == (placement.stepY > 0 ? 0 : height - 1);
}

// Over zeros every blend gives the source pixel itself, so a surface still to be cleared that
// the draw covers is written pixel for pixel, a row at a time.
void copyWholePixels(QImage& target, const QImage& source, QPoint sourceOrigin, int width, int height,
                     const WholePixelPlacement& placement)
{
    for (int b = 0; b < height; ++b) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sourceOrigin.y() + b))
            + sourceOrigin.x();
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(int(placement.firstY + int64_t(placement.stepY) * b)));
        if (placement.stepX > 0)
            std::memcpy(out, in, size_t(width) * sizeof(QRgb));
        else
            std::reverse_copy(in, in + width, out);
    }
}

// Pixel for pixel with at most mirroring and a whole-pixel shift: blended here, exactly, since
// a sampling rasteriser drifts by one step on mirrored copies. False when the mapping is
// anything else.
bool blendWholePixels(QImage& target, const QImage& source, QPoint sourceOrigin, int width,
                      int height, const QTransform& full)
{
    const std::optional<WholePixelPlacement> placement = wholePixelPlacement(full);
    if (!placement)
        return false;
    const int stepX = placement->stepX;
    const int stepY = placement->stepY;
    const int64_t firstX = placement->firstX;
    const int64_t firstY = placement->firstY;
    const int64_t targetWidth = target.width();
    const int64_t targetHeight = target.height();
    // The local columns whose pixels land on the target.
    const int64_t firstA = std::max<int64_t>(0, stepX > 0 ? -firstX : firstX - targetWidth + 1);
    const int64_t endA = std::min<int64_t>(width, stepX > 0 ? targetWidth - firstX : firstX + 1);
    for (int b = 0; b < height; ++b) {
        const int64_t y = firstY + int64_t(stepY) * b;
        if (y < 0 || y >= targetHeight)
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sourceOrigin.y() + b))
            + sourceOrigin.x();
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(int(y)));
        for (int64_t a = firstA; a < endA; ++a) {
            const int64_t x = firstX + int64_t(stepX) * a;
            const QRgb pixel = in[a];
            const uint32_t alpha = qAlpha(pixel);
            if (alpha == 255) {
                out[x] = pixel;
            } else if (alpha != 0 || pixel != 0) {
                const QRgb below = out[x];
                const uint32_t keep = 255 - alpha;
                out[x] = qRgba(int(qRed(pixel) + divideBy255Rounded(qRed(below) * keep)),
                               int(qGreen(pixel) + divideBy255Rounded(qGreen(below) * keep)),
                               int(qBlue(pixel) + divideBy255Rounded(qBlue(below) * keep)),
                               int(alpha + divideBy255Rounded(qAlpha(below) * keep)));
            }
        }
    }
    return true;
}

double axisLength(const QTransform& transform, double x, double y)
{
    const QPointF axis = transform.map(QPointF(x, y)) - transform.map(QPointF(0, 0));
    return std::hypot(axis.x(), axis.y());
}

// The part of a source rectangle that lies on the presented picture: its size, the same part in
// the stored rows (before the orientation is applied), and the mapping of its local pixels onto
// the surface's memory rows.
struct DrawnPart {
    int64_t width = 0;
    int64_t height = 0;
    QRect stored;
    QTransform full;
};

// False when no part of the source rectangle lies on the picture.
bool drawnPartOf(const GdiplusImageObject& picture, const QRect& destination, int32_t srcX, int32_t srcY,
                 int32_t srcWidth, int32_t srcHeight, const QTransform& world, const BitmapObject& surface,
                 DrawnPart& part)
{
    // A negative source size reads the rectangle backwards along that axis.
    const bool sourceMirrorsX = srcWidth < 0;
    const bool sourceMirrorsY = srcHeight < 0;
    const int64_t sourceLeft = sourceMirrorsX ? int64_t(srcX) + srcWidth : srcX;
    const int64_t sourceTop = sourceMirrorsY ? int64_t(srcY) + srcHeight : srcY;
    const int64_t sourceWidth = std::abs(int64_t(srcWidth));
    const int64_t sourceHeight = std::abs(int64_t(srcHeight));

    const int64_t pictureWidth = picture.width();
    const int64_t pictureHeight = picture.height();
    const int64_t clipLeft = std::max<int64_t>(sourceLeft, 0);
    const int64_t clipTop = std::max<int64_t>(sourceTop, 0);
    const int64_t clipWidth = std::min(sourceLeft + sourceWidth, pictureWidth) - clipLeft;
    const int64_t clipHeight = std::min(sourceTop + sourceHeight, pictureHeight) - clipTop;
    if (clipWidth <= 0 || clipHeight <= 0)
        return false;
    part.width = clipWidth;
    part.height = clipHeight;
    part.stored = QRect(int(picture.flipsX() ? pictureWidth - clipLeft - clipWidth : clipLeft),
                        int(picture.flipsY() ? pictureHeight - clipTop - clipHeight : clipTop), int(clipWidth),
                        int(clipHeight));

    // Local coordinates (a, b) run over the stored part from its first stored pixel. They map to
    // the position (p, q) inside the source rectangle, then into the destination rectangle, the
    // world and the device, and last into the surface's memory rows.
    double signX = picture.flipsX() ? -1 : 1;
    double offsetX = double(clipLeft - sourceLeft) + (picture.flipsX() ? double(clipWidth) : 0);
    if (sourceMirrorsX) {
        signX = -signX;
        offsetX = double(sourceWidth) - offsetX;
    }
    double signY = picture.flipsY() ? -1 : 1;
    double offsetY = double(clipTop - sourceTop) + (picture.flipsY() ? double(clipHeight) : 0);
    if (sourceMirrorsY) {
        signY = -signY;
        offsetY = double(sourceHeight) - offsetY;
    }
    const double scaleX = double(destination.width()) / double(sourceWidth);
    const double scaleY = double(destination.height()) / double(sourceHeight);
    const QTransform toDestination(scaleX * signX, 0, 0, scaleY * signY, double(destination.x()) + scaleX * offsetX,
                                   double(destination.y()) + scaleY * offsetY);
    const QTransform toMemory =
        surface.topDown ? QTransform() : QTransform(1, 0, 0, -1, 0, double(surface.height));
    part.full = toDestination * world * toMemory;
    return true;
}

bool changesColours(const GdiplusImageAttributesObject* adjustments)
{
    return adjustments && adjustments->colorMatrixEnabled && !isIdentity(adjustments->colorMatrix);
}

// The pixels a part is drawn from, the rectangle of them it covers, and whether they are a copy
// of the picture's own.
struct DrawSource {
    QImage image;
    QRectF rect;
    QRect part;
    bool isCopy = false;
};

// A picture still encoded is decoded at a reduced scale when the draw shrinks it enough, and the
// stored part is mapped into the reduced pixels (the reductions offered divide the size whole).
// The steps that cut a part out need it on whole reduced pixels.
GpStatus decodedSource(GdiplusImageObject& picture, const DrawnPart& part, bool cutsPart, DrawSource& source)
{
    const QRect& stored = part.stored;
    int denominator = picture.reductionFor(part.width, part.height, axisLength(part.full, double(part.width), 0),
                                           axisLength(part.full, 0, double(part.height)));
    if (cutsPart && (stored.x() % denominator != 0 || stored.y() % denominator != 0
                     || stored.width() % denominator != 0 || stored.height() % denominator != 0))
        denominator = 1;
    const QImage* decoded = nullptr;
    const GpStatus decodeStatus = picture.pixelsAtReduction(denominator, decoded);
    if (decodeStatus != Ok)
        return decodeStatus;
    source.image = *decoded;
    source.rect = QRectF(stored);
    source.part = stored;
    if (denominator > 1) {
        source.part = QRect(stored.x() / denominator, stored.y() / denominator, stored.width() / denominator,
                            stored.height() / denominator);
        source.rect = QRectF(stored.x() / double(denominator), stored.y() / double(denominator),
                             stored.width() / double(denominator), stored.height() / double(denominator));
    }
    return Ok;
}

// The high-quality modes shrink the part to its drawn size first, as GDI+ filters a reduction.
GpStatus shrinkToDrawnSize(const DrawnPart& part, DrawSource& source)
{
    const int64_t shrunkWidth =
        std::min<int64_t>(part.width, std::max<int64_t>(1, std::llround(axisLength(part.full, double(part.width), 0))));
    const int64_t shrunkHeight = std::min<int64_t>(
        part.height, std::max<int64_t>(1, std::llround(axisLength(part.full, 0, double(part.height)))));
    if (shrunkWidth >= part.width && shrunkHeight >= part.height)
        return Ok;
    if (!imageAllowed(part.width, part.height) || !imageAllowed(shrunkWidth, shrunkHeight))
        return OutOfMemory;
    // The whole picture is shrunk straight from the memory it lies over; only a part of it is cut
    // out first.
    const QImage cut = source.part == source.image.rect() ? source.image : source.image.copy(source.part);
    source.image = cut.scaled(int(shrunkWidth), int(shrunkHeight), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (source.image.isNull())
        return OutOfMemory;
    source.rect = QRectF(source.image.rect());
    source.isCopy = true;
    return Ok;
}

// The matrix changes a copy of the part drawn, never the picture itself.
GpStatus adjustColours(const DrawnPart& part, const ColorMatrix& matrix, DrawSource& source)
{
    if (!source.isCopy) {
        if (!imageAllowed(part.width, part.height))
            return OutOfMemory;
        source.image = source.image.copy(source.part);
        source.rect = QRectF(source.image.rect());
    }
    if (source.image.isNull())
        return OutOfMemory;
    applyColorMatrix(source.image, matrix);
    return Ok;
}

// The source pixels land on the surface one for one when they are the part itself or the part
// shrunk to its drawn size; whether the mapping is also whole-pixel, blendWholePixels decides.
bool blendsWholePixels(const DrawSource& source, const DrawnPart& part)
{
    return source.rect.size() == QSizeF(double(part.width), double(part.height)) || source.isCopy;
}

// Source pixel (a, b) of the drawn rectangle onto the surface's memory rows.
QTransform wholePixelMapping(const DrawSource& source, const DrawnPart& part)
{
    return QTransform::fromScale(double(part.width) / source.rect.width(), double(part.height) / source.rect.height())
         * part.full;
}

// A PNG still in its file, drawn whole and pixel for pixel over every pixel of a surface still to
// be cleared, decodes straight into the surface's rows, so the picture is never held beside them.
// None when the draw is anything else.
std::optional<GpStatus> decodeOntoSurface(GdiplusImageObject& picture, const DrawnPart& part, BitmapObject& surface)
{
    if (!picture.pngFile || !picture.pixels.isNull() || picture.decodeFailure != Ok || !surface.clearPending()
        || part.stored != QRect(0, 0, picture.width(), picture.height()))
        return std::nullopt;
    DrawSource outline;
    outline.rect = QRectF(part.stored);
    if (!blendsWholePixels(outline, part))
        return std::nullopt;
    const std::optional<WholePixelPlacement> placement = wholePixelPlacement(wholePixelMapping(outline, part));
    if (!placement || !coversEveryPixel(*placement, part.stored.width(), part.stored.height(), surface))
        return std::nullopt;
    uint8_t* const bits = surface.bitsToFill();
    const PngRowPlacement rows{bits + ptrdiff_t(placement->firstY) * ptrdiff_t(surface.stride),
                               ptrdiff_t(placement->stepY) * ptrdiff_t(surface.stride), placement->stepX < 0, true};
    const GpStatus status = decodePngFileInto(*picture.pngFile, picture.announced, rows);
    if (status != Ok) {
        // Rows half written are no picture: the surface is cleared at its next use.
        surface.deferClear();
        picture.decodeFailure = status;
        return status;
    }
    ++CallLog::current().gdipDrawImage;
    return Ok;
}

// The part through one painter over the whole surface, unclipped.
void paintRowsWhole(QImage& target, const DrawSource& source, const DrawnPart& part, bool nearest)
{
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !nearest);
    painter.setTransform(part.full);
    painter.drawImage(QRectF(0, 0, double(part.width), double(part.height)), source.image, source.rect);
    painter.end();
}

// The part through Qt's rasteriser. A large smooth part is painted in bands of whole surface rows,
// one painter each, on several threads: every pixel's value then depends only on its position and
// the mapping, and a band clip cuts only whole rows, so the bytes are those of one painter.
void paintPart(QImage& target, const DrawSource& source, const DrawnPart& part, bool nearest)
{
    const QRectF local(0, 0, double(part.width), double(part.height));
    // One row more on each side than the mapped corners reach, for the rasteriser's rounding.
    const QRect reach =
        part.full.mapRect(local).toAlignedRect().adjusted(0, -1, 0, 1).intersected(target.rect());
    const auto paintRows = [&](int64_t first, int64_t end) {
        QImage rows(target.bits(), target.width(), target.height(), target.bytesPerLine(), target.format());
        QPainter painter(&rows);
        painter.setClipRect(QRect(0, reach.top() + int(first), target.width(), int(end - first)));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !nearest);
        painter.setTransform(part.full);
        painter.drawImage(local, source.image, source.rect);
        painter.end();
    };
    if (reach.isEmpty())
        return;
    // Without smoothing Qt walks the turned outline from the clip's first row, which moves its
    // edges by a pixel here and there: such a draw stays one painter.
    if (nearest) {
        paintRowsWhole(target, source, part, nearest);
        return;
    }
    runInRowBands(reach.height(), int64_t(reach.width()) * 8, [&](int64_t first, int64_t end) {
        if (first == 0 && end == reach.height())
            paintRowsWhole(target, source, part, nearest);
        else
            paintRows(first, end);
    });
}

} // namespace

GdiplusGraphicsObject* gdiplusGraphics(GpGraphics graphics)
{
    return HandleTable::instance().get<GdiplusGraphicsObject>(graphics, ObjectKind::GdiplusGraphics);
}

GpStatus GdipCreateFromHDC(HDC dc, GpGraphics* graphics)
{
    if (!graphics)
        return InvalidParameter;
    *graphics = 0;
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    if (!drawingSurface(dc))
        return OutOfMemory;
    auto object = std::make_unique<GdiplusGraphicsObject>();
    object->dc = dc;
    *graphics = HandleTable::instance().add(ObjectKind::GdiplusGraphics, std::move(object));
    return *graphics ? Ok : OutOfMemory;
}

GpStatus GdipDeleteGraphics(GpGraphics graphics)
{
    return HandleTable::instance().remove(graphics, ObjectKind::GdiplusGraphics) ? Ok : InvalidParameter;
}

GpStatus GdipSetInterpolationMode(GpGraphics graphics, int32_t mode)
{
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    GdiplusGraphicsObject* object = gdiplusGraphics(graphics);
    if (!object || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return InvalidParameter;
    object->interpolation = mode;
    return Ok;
}

static GpStatus composeWorld(GpGraphics graphics, const QTransform& step, int32_t order)
{
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    GdiplusGraphicsObject* object = gdiplusGraphics(graphics);
    if (!object)
        return InvalidParameter;
    // Points are row vectors: prepending applies the new step before the current transform.
    if (order == MatrixOrderPrepend)
        object->world = step * object->world;
    else if (order == MatrixOrderAppend)
        object->world = object->world * step;
    else
        return InvalidParameter;
    return Ok;
}

GpStatus GdipRotateWorldTransform(GpGraphics graphics, float angle, int32_t order)
{
    return composeWorld(graphics, QTransform().rotate(double(angle)), order);
}

GpStatus GdipTranslateWorldTransform(GpGraphics graphics, float dx, float dy, int32_t order)
{
    return composeWorld(graphics, QTransform::fromTranslate(double(dx), double(dy)), order);
}

GpStatus GdipDrawImageRectRectI(GpGraphics graphics, GpImage image, int32_t dstX, int32_t dstY,
                                int32_t dstWidth, int32_t dstHeight, int32_t srcX, int32_t srcY,
                                int32_t srcWidth, int32_t srcHeight, int32_t srcUnit,
                                GpImageAttributes attributes, void* callback, void* callbackData)
{
    (void)callback;
    (void)callbackData;
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    const GdiplusGraphicsObject* context = gdiplusGraphics(graphics);
    GdiplusImageObject* picture = gdiplusImage(image);
    const GdiplusImageAttributesObject* adjustments =
        attributes ? gdiplusImageAttributes(attributes) : nullptr;
    if (!context || !picture || (attributes && !adjustments))
        return InvalidParameter;
    if (srcUnit != UnitPixel)
        return NotImplemented;
    BitmapObject* surface = drawingSurface(context->dc);
    if (!surface)
        return WrongState;
    if (srcWidth == 0 || srcHeight == 0)
        return InvalidParameter;
    if (dstWidth == 0 || dstHeight == 0)
        return Ok;

    DrawnPart part;
    if (!drawnPartOf(*picture, QRect(dstX, dstY, dstWidth, dstHeight), srcX, srcY, srcWidth, srcHeight,
                     context->world, *surface, part))
        return Ok;
    const bool adjusts = changesColours(adjustments);
    if (!adjusts)
        if (const std::optional<GpStatus> decoded = decodeOntoSurface(*picture, part, *surface))
            return *decoded;
    DrawSource source;
    GpStatus status = decodedSource(*picture, part, shrinksFirst(context->interpolation) || adjusts, source);
    if (status == Ok && shrinksFirst(context->interpolation))
        status = shrinkToDrawnSize(part, source);
    if (status == Ok && adjusts)
        status = adjustColours(part, adjustments->colorMatrix, source);
    if (status != Ok)
        return status;

    ++CallLog::current().gdipDrawImage;
    const QPoint origin = source.rect.topLeft().toPoint();
    const int width = source.rect.toRect().width();
    const int height = source.rect.toRect().height();
    const bool wholePixels = blendsWholePixels(source, part);
    const QTransform mapping = wholePixelMapping(source, part);
    if (surface->clearPending() && wholePixels) {
        const std::optional<WholePixelPlacement> placement = wholePixelPlacement(mapping);
        if (placement && coversEveryPixel(*placement, width, height, *surface)) {
            QImage target(surface->bitsToFill(), surface->width, surface->height, surface->stride,
                          QImage::Format_ARGB32_Premultiplied);
            copyWholePixels(target, source.image, origin, width, height, *placement);
            return Ok;
        }
    }
    QImage target(surface->bits(), surface->width, surface->height, surface->stride,
                  QImage::Format_ARGB32_Premultiplied);
    if (wholePixels && blendWholePixels(target, source.image, origin, width, height, mapping))
        return Ok;
    paintPart(target, source, part, context->interpolation == InterpolationModeNearestNeighbor);
    return Ok;
}

} // namespace winstub
