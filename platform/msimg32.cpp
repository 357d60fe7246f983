#include "platform/msimg32.h"

#include "platform/call_log.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_pixels.h"
#include "platform/row_bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace winstub {

namespace {

// The blend of one channel: op = a = 255 copies; op = 255 keeps (255 - a) of the target and adds
// the premultiplied source; otherwise k = 255 - a * op \ 255 and (target * k + source * op) \ 255.
// Sums of non-premultiplied input saturate instead of wrapping.
struct ChannelBlend {
    unsigned op;
    unsigned a;
    unsigned k;

    ChannelBlend(unsigned opacity, unsigned alpha) : op(opacity), a(alpha), k(255 - alpha * opacity / 255) {}

    uint8_t operator()(unsigned target, unsigned source) const
    {
        unsigned value;
        if (op == 255)
            value = a == 255 ? source : target * (255 - a) / 255 + source;
        else
            value = (target * k + source * op) / 255;
        return uint8_t(std::min(value, 255u));
    }
};

void blendPixel(const uint8_t* source, bool sourceHasFourthByte, unsigned opacity, bool perPixelAlpha,
                uint8_t* target, bool targetHasFourthByte)
{
    const unsigned sourceAlpha = sourceHasFourthByte ? source[3] : 255;
    const unsigned a = perPixelAlpha ? sourceAlpha : 255;
    // A fully transparent source pixel leaves the target alone, as in the software blend.
    if (a == 0)
        return;
    const ChannelBlend blend(opacity, a);
    target[0] = blend(target[0], source[0]);
    target[1] = blend(target[1], source[1]);
    target[2] = blend(target[2], source[2]);
    if (targetHasFourthByte)
        target[3] = blend(target[3], sourceAlpha);
}

// A run of an unscaled row from 32 bpp to 32 bpp, with the bytes blendPixel gives: opaque
// pixels at full constant alpha are copied whole, transparent ones skipped.
void blendRun32(const uint8_t* source, uint8_t* target, int64_t count, unsigned opacity, bool perPixelAlpha)
{
    if (!perPixelAlpha && opacity == 255) {
        std::memcpy(target, source, size_t(count) * 4);
        return;
    }
    int64_t i = 0;
    while (i < count) {
        const uint8_t* s = source + i * 4;
        const unsigned a = perPixelAlpha ? s[3] : 255;
        if (a == 255 && opacity == 255) {
            int64_t run = 1;
            while (i + run < count && source[(i + run) * 4 + 3] == 255)
                ++run;
            std::memcpy(target + i * 4, s, size_t(run) * 4);
            i += run;
            continue;
        }
        if (a != 0)
            blendPixel(s, true, opacity, perPixelAlpha, target + i * 4, true);
        ++i;
    }
}

} // namespace

BOOL AlphaBlend(HDC dest, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSrc, int ySrc,
                int widthSrc, int heightSrc, BLENDFUNCTION blend)
{
    ++CallLog::current().alphaBlend;
    if (!deviceContextObject(dest) || !deviceContextObject(source))
        return FALSE;
    if (widthDest < 0 || heightDest < 0 || widthSrc < 0 || heightSrc < 0 || blend.BlendOp != AC_SRC_OVER)
        return FALSE;
    BitmapObject* from = selectedSurface(source);
    if (!from)
        return FALSE;
    if (xSrc < 0 || ySrc < 0 || int64_t(xSrc) + widthSrc > from->width || int64_t(ySrc) + heightSrc > from->height)
        return FALSE;
    const bool perPixelAlpha = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    if (perPixelAlpha && from->bitCount != 32)
        return FALSE;
    BitmapObject* to = selectedSurface(dest);
    if (!to || widthDest == 0 || heightDest == 0 || widthSrc == 0 || heightSrc == 0)
        return TRUE;

    const DibView fromView = viewOf(*from);
    const DibView toView = viewOf(*to);
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t(xDest));
    const int64_t lastColumn = std::min<int64_t>(widthDest, int64_t(toView.width) - xDest);
    const int64_t firstRow = std::max<int64_t>(0, -int64_t(yDest));
    const int64_t lastRow = std::min<int64_t>(heightDest, int64_t(toView.height) - yDest);
    if (firstColumn >= lastColumn || firstRow >= lastRow)
        return TRUE;

    // Nearest-neighbour stretching with the software resampler's floor mapping: columns from the
    // left edge, rows upwards from the rectangle's bottom row, scale factors in double.
    const double xScale = double(widthSrc) / double(widthDest);
    const double yScale = double(heightSrc) / double(heightDest);
    std::vector<int32_t> sourceColumns(size_t(lastColumn - firstColumn));
    for (int64_t i = firstColumn; i < lastColumn; ++i)
        sourceColumns[size_t(i - firstColumn)] =
            std::min<int32_t>(int32_t(std::floor(double(i) * xScale + xSrc)), xSrc + widthSrc - 1);

    const int sourceBytes = fromView.bitCount / 8;
    const int targetBytes = toView.bitCount / 8;
    const bool directTarget = toView.bitCount == 32 || toView.bitCount == 24;
    const bool directSource = fromView.bitCount == 32 || fromView.bitCount == 24;
    const bool unscaled32 = widthSrc == widthDest && sourceBytes == 4 && targetBytes == 4;
    // Device rows run down, a bottom-up surface's memory rows up: walked from the bottom device row
    // up, a bottom-up target (and a bottom-up source, unscaled) is written and read in ascending
    // memory order, which the processor's prefetching follows far better. A surface blended onto
    // itself keeps the order of the rows top first.
    const bool upwards = !toView.topDown && from != to;
    const int64_t rowCount = lastRow - firstRow;
    const auto blendRows = [&](int64_t bandFirst, int64_t bandEnd) {
        for (int64_t step = bandFirst; step < bandEnd; ++step) {
            const int64_t j = firstRow + (upwards ? rowCount - 1 - step : step);
            const int64_t fromBottom = int64_t(heightDest) - 1 - j;
            const int64_t mapped = std::min<int64_t>(int64_t(std::floor(double(fromBottom) * yScale)), heightSrc - 1);
            const int32_t sourceRow = int32_t(int64_t(ySrc) + heightSrc - 1 - mapped);
            const int32_t targetRow = int32_t(int64_t(yDest) + j);
            const uint8_t* sourceLine = fromView.deviceRow(sourceRow);
            uint8_t* targetLine = toView.deviceRow(targetRow);
            if (unscaled32) {
                blendRun32(sourceLine + size_t(sourceColumns[0]) * 4, targetLine + size_t(int64_t(xDest) + firstColumn) * 4,
                           lastColumn - firstColumn, blend.SourceConstantAlpha, perPixelAlpha);
                continue;
            }
            for (int64_t i = firstColumn; i < lastColumn; ++i) {
                const int32_t sourceColumn = sourceColumns[size_t(i - firstColumn)];
                const int32_t targetColumn = int32_t(int64_t(xDest) + i);
                uint8_t sourcePixel[4];
                const uint8_t* from32 = sourcePixel;
                if (directSource) {
                    from32 = sourceLine + size_t(sourceColumn) * sourceBytes;
                } else {
                    const RGBQUAD colour = fromView.pixel(sourceColumn, sourceRow);
                    sourcePixel[0] = colour.rgbBlue;
                    sourcePixel[1] = colour.rgbGreen;
                    sourcePixel[2] = colour.rgbRed;
                    sourcePixel[3] = 255;
                }
                if (directTarget) {
                    blendPixel(from32, sourceBytes == 4, blend.SourceConstantAlpha, perPixelAlpha,
                               targetLine + size_t(targetColumn) * targetBytes, targetBytes == 4);
                } else {
                    const RGBQUAD old = toView.pixel(targetColumn, targetRow);
                    uint8_t mixed[4] = {old.rgbBlue, old.rgbGreen, old.rgbRed, 0};
                    blendPixel(from32, sourceBytes == 4, blend.SourceConstantAlpha, perPixelAlpha, mixed, false);
                    toView.setPixel(targetColumn, targetRow, RGBQUAD{mixed[0], mixed[1], mixed[2], 0}, false);
                }
            }
        }
    };
    // A surface blended onto itself keeps its row order; other rows are independent.
    if (from == to)
        blendRows(0, rowCount);
    else
        runInRowBands(rowCount, lastColumn - firstColumn, blendRows);
    return TRUE;
}

BOOL AlphaBlend(HDC dest, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD blend)
{
    return AlphaBlend(dest, xDest, yDest, widthDest, heightDest, source, xSrc, ySrc, widthSrc, heightSrc,
                      blendFunctionOf(blend));
}

} // namespace winstub

namespace winstub {

namespace {

// c(k) = c1 + (c2 - c1) * k / n on the colour bytes, the division truncating toward zero; k is 0
// on the first row or column and n the extent, so the second colour is approached, never reached.
uint8_t interpolate(WORD from, WORD to, int64_t k, int64_t n)
{
    const int64_t c1 = from >> 8, c2 = to >> 8;
    return uint8_t(c1 + (c2 - c1) * k / n);
}

} // namespace

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode)
{
    ++CallLog::current().gradientFill;
    if (!deviceContextObject(dc) || !vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    BitmapObject* surface = selectedSurface(dc);
    for (ULONG i = 0; i < meshCount; ++i) {
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
        if (!surface)
            continue;
        const TRIVERTEX& first = vertices[rects[i].UpperLeft];
        const TRIVERTEX& second = vertices[rects[i].LowerRight];
        const int64_t left = first.x, top = first.y, right = second.x, bottom = second.y;
        if (right <= left || bottom <= top)
            continue;
        const DibView view = viewOf(*surface);
        const bool horizontal = mode == GRADIENT_FILL_RECT_H;
        const int64_t extent = horizontal ? right - left : bottom - top;
        const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, view.width);
        const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, view.height);
        for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = x0; x < x1; ++x) {
                const int64_t k = horizontal ? x - left : y - top;
                const RGBQUAD colour{interpolate(first.Blue, second.Blue, k, extent),
                                     interpolate(first.Green, second.Green, k, extent),
                                     interpolate(first.Red, second.Red, k, extent),
                                     interpolate(first.Alpha, second.Alpha, k, extent)};
                view.setPixel(int32_t(x), int32_t(y), colour, true);
            }
    }
    return TRUE;
}

} // namespace winstub
