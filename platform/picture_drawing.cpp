// How the picture objects draw a bitmap or a recorded drawing into a DIB section.

#include "platform/picture_drawing.h"

#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_pixels.h"
#include "platform/picture_objects.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace winstub {

namespace {

// Where a destination range [origin, origin + extent) samples its source range
// [sourceOrigin, sourceOrigin + sourceExtent) (nearest, pixel centres); -1 outside the source.
struct Mapping {
    // Device coordinate that source[0] belongs to; it stays 0 when the clipped range is empty, and
    // callers test source.empty() before using it.
    int first = 0;              // first destination coordinate (device)
    std::vector<int32_t> source; // per destination coordinate from first
};

// The destination range may run either way: a negative extent mirrors it. The range is clipped to
// [0, surfaceSize), then each pixel centre is placed proportionally in the source. Example: origin
// 10, extent 4, sourceOrigin 0, sourceExtent 2 gives d=10 → u 0.125 → s 0, d=11 → 0, d=12 → 1,
// d=13 → 1, so each source pixel is doubled.
Mapping mapAxis(int origin, int extent, double sourceOrigin, double sourceExtent, int sourceSize,
                int surfaceSize)
{
    Mapping mapping;
    // The sum is taken in 64 bits so a large origin plus extent cannot overflow int.
    const int64_t low = std::max<int64_t>(std::min<int64_t>(origin, int64_t(origin) + extent), 0);
    const int64_t high = std::min<int64_t>(std::max<int64_t>(origin, int64_t(origin) + extent), surfaceSize);
    // A zero extent would divide by zero at u below.
    if (extent == 0 || high <= low)
        return mapping;
    mapping.first = int(low);
    mapping.source.resize(size_t(high - low));
    for (int64_t d = low; d < high; ++d) {
        const double u = (double(d) + 0.5 - origin) / extent;
        const double s = std::floor(sourceOrigin + u * sourceExtent);
        // Source coordinates outside [0, sourceSize) become -1, and callers skip those pixels.
        mapping.source[size_t(d - low)] = (s >= 0 && s < sourceSize) ? int32_t(s) : -1;
    }
    return mapping;
}

} // namespace

// The bitmap's pixel bytes are read through the non-const deviceRow, hence the cast. Each output
// value is 0x00RRGGBB. A palette index past the colour table gives black, and any bit count not
// handled below gives a row of zeros.
void fetchBitmapRow(const BitmapObject& bitmap, int32_t deviceRow, int transparentIndex, std::vector<uint32_t>& out)
{
    const uint8_t* row = const_cast<BitmapObject&>(bitmap).deviceRow(deviceRow);
    out.resize(size_t(bitmap.width));
    auto packed = [](const RGBQUAD& c) {
        return uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16;
    };
    auto paletteColour = [&](unsigned index) -> uint32_t {
        // The transparent index is tested before the table bound, so it wins even when it lies
        // outside the colour table.
        if (int(index) == transparentIndex)
            return transparentPixel;
        if (index >= bitmap.colorTable.size())
            return 0;
        return packed(bitmap.colorTable[index]);
    };
    switch (bitmap.bitCount) {
    case 32:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = (uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16);
        break;
    case 24:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = (uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16);
        break;
    case 16:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = packed(quadOf555(uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8));
        break;
    case 8:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = paletteColour(row[x]);
        break;
    case 4:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = paletteColour((row[x / 2] >> ((x & 1) ? 0 : 4)) & 15);
        break;
    case 1:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = paletteColour((row[x / 8] >> (7 - (x & 7))) & 1);
        break;
    default:
        std::fill(out.begin(), out.end(), 0u);
    }
}

namespace {

// A 32-bpp store writes the whole value, fourth byte included; any other surface is written as
// three bytes in blue, green, red order, so only 24-bpp surfaces suit that branch.
void storePixel(BitmapObject& surface, uint8_t* row, int32_t x, uint32_t colour)
{
    if (surface.bitCount == 32) {
        reinterpret_cast<uint32_t*>(row)[x] = colour;
    } else {
        uint8_t* pixel = row + 3 * x;
        pixel[0] = uint8_t(colour);
        pixel[1] = uint8_t(colour >> 8);
        pixel[2] = uint8_t(colour >> 16);
    }
}

} // namespace

// stretchBitmap and playMetafile write only 3- or 4-byte pixels, so they need one of these
// surfaces.
bool drawableSurface(const BitmapObject* surface)
{
    return surface && (surface->bitCount == 32 || surface->bitCount == 24);
}

// StretchBlt with SRCCOPY in the platform's COLORONCOLOR manner: nearest source pixel, colour
// only (the fourth byte of a 32-bpp destination becomes 0).
void stretchBitmap(BitmapObject& surface, const BitmapObject& source, int x, int y, int cx, int cy,
                   double sx, double sy, double sw, double sh, int transparentIndex)
{
    const Mapping columns = mapAxis(x, cx, sx, sw, source.width, surface.width);
    const Mapping rows = mapAxis(y, cy, sy, sh, source.height, surface.height);
    // An empty mapping means the destination misses the surface or the extent is zero.
    if (columns.source.empty() || rows.source.empty())
        return;
    // This holds when every column maps to the next source column with none outside the source,
    // which means horizontal scale 1 and no mirroring.
    bool contiguous = true;
    for (size_t i = 0; i < columns.source.size() && contiguous; ++i)
        contiguous = columns.source[i] >= 0 && columns.source[i] == columns.source[0] + int32_t(i);
    const bool directCopy = contiguous && source.bitCount == 32 && surface.bitCount == 32;
    std::vector<uint32_t> fetched;
    // Enlarging vertically repeats a source row; the cache converts each such row only once. -1
    // never matches, because negative rows are skipped first.
    int32_t fetchedRow = -1;
    for (size_t r = 0; r < rows.source.size(); ++r) {
        const int32_t sourceRow = rows.source[r];
        if (sourceRow < 0)
            continue;
        uint8_t* out = surface.deviceRow(rows.first + int32_t(r));
        if (directCopy) {
            // The main road: a decoded photo drawn at its own size.
            const auto* in = reinterpret_cast<const uint32_t*>(const_cast<BitmapObject&>(source).deviceRow(sourceRow))
                + columns.source[0];
            auto* target = reinterpret_cast<uint32_t*>(out) + columns.first;
            const size_t count = columns.source.size();
            for (size_t i = 0; i < count; ++i)
                target[i] = in[i] & 0x00FFFFFFu;
            continue;
        }
        if (sourceRow != fetchedRow) {
            fetchBitmapRow(source, sourceRow, transparentIndex, fetched);
            fetchedRow = sourceRow;
        }
        for (size_t c = 0; c < columns.source.size(); ++c) {
            const int32_t sourceColumn = columns.source[c];
            // No real colour equals transparentPixel, because fetched colours always have a zero
            // fourth byte.
            if (sourceColumn < 0 || fetched[size_t(sourceColumn)] == transparentPixel)
                continue;
            storePixel(surface, out, columns.first + int32_t(c), fetched[size_t(sourceColumn)]);
        }
    }
}

// Plays a recorded drawing into the visible part of the destination rectangle; drawn pixels are
// composited over the surface with the fourth byte 0, untouched pixels keep every byte.
void playMetafile(BitmapObject& surface, const MetafileObject& metafile, int x, int y, int cx, int cy,
                  double sx, double sy, double sw, double sh)
{
    // Zero source sizes would make the scales below divide by zero.
    if (cx == 0 || cy == 0 || sw == 0 || sh == 0)
        return;
    const int64_t left = std::max<int64_t>(std::min<int64_t>(x, int64_t(x) + cx), 0);
    const int64_t top = std::max<int64_t>(std::min<int64_t>(y, int64_t(y) + cy), 0);
    const int64_t right = std::min<int64_t>(std::max<int64_t>(x, int64_t(x) + cx), surface.width);
    const int64_t bottom = std::min<int64_t>(std::max<int64_t>(y, int64_t(y) + cy), surface.height);
    // The canvas covers only the visible part of the destination, and its size is checked against
    // the pixel-memory cap before it is allocated.
    if (right <= left || bottom <= top
        || !pixelMemoryAllowed(uint64_t(right - left) * uint64_t(bottom - top) * 4))
        return;
    QImage canvas(int(right - left), int(bottom - top), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return;
    // The transparent fill gives every untouched canvas pixel alpha 0, so the loop below leaves
    // those surface pixels alone.
    canvas.fill(Qt::transparent);
    {
        // The painter is scoped so that it finishes before the canvas is read.
        QPainter painter(&canvas);
        const double scaleX = cx / sw;
        const double scaleY = cy / sh;
        // The transform sends source point (sx, sy) to destination (x, y), moved into canvas
        // coordinates. Example: with x = -5 the canvas starts at left = 0, and the translation is
        // -5 - sx * scaleX.
        painter.setTransform(QTransform(scaleX, 0, 0, scaleY, double(x - left) - sx * scaleX,
                                        double(y - top) - sy * scaleY));
        painter.drawPicture(0, 0, metafile.drawing);
    }
    for (int row = 0; row < canvas.height(); ++row) {
        const auto* in = reinterpret_cast<const uint32_t*>(canvas.constScanLine(row));
        uint8_t* out = surface.deviceRow(int32_t(top) + row);
        for (int column = 0; column < canvas.width(); ++column) {
            const uint32_t pixel = in[column];
            const uint32_t alpha = pixel >> 24;
            if (alpha == 0)
                continue;
            const int32_t at = int32_t(left) + column;
            // The stride is 4 or 3 bytes, depending on the surface.
            const uint8_t* old = out + at * (surface.bitCount / 8);
            uint32_t colour = 0;
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t s = (pixel >> (8 * channel)) & 255;
                // Premultiplied source over the old pixel. Example: channel 100 at alpha 128 over
                // an old 200 gives 100 + 200 * 127 / 255 = 199.
                const uint32_t value = s + old[channel] * (255 - alpha) / 255;
                colour |= std::min<uint32_t>(value, 255) << (8 * channel);
            }
            storePixel(surface, out, at, colour);
        }
    }
}

} // namespace winstub
