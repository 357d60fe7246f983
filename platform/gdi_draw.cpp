/*
 * GDI drawing onto the bitmap selected into a DC, done pixel by pixel through a DibView. Canvas
 * wraps that view and clips every write to it; PenStroke turns a pen handle into colour, width and
 * a running dash pattern that plotWithPen consults once per pixel. LineTo walks a Bresenham line
 * from the current position that MoveToEx and LineTo keep in the DC. Rectangle and RoundRect share
 * drawShape, which fills with the DC's brush and then outlines with its pen. Coordinates are
 * widened to 64 bits so far-off or reversed boxes neither overflow nor loop for long.
 */
#include "platform/gdi_draw.h"

#include "platform/gdi_objects.h"
#include "platform/gdi_pixels.h"
#include "platform/gdi_qt.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace winstub {

namespace {

// The cosmetic pen patterns as on/off run lengths in pixels.
struct PenPattern {
    int style;
    std::vector<int> runs;
};

// Runs alternate on, off, on and so on, starting with on, and only one-pixel pens use them.
// Example: PS_DOT paints 3 pixels, skips 3, and repeats.
const PenPattern penPatterns[] = {
    {PS_DASH, {18, 6}},
    {PS_DOT, {3, 3}},
    {PS_DASHDOT, {9, 6, 3, 6}},
    {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}},
};

// The surface of a DC and the GDI way of writing into it.
class Canvas {
public:
    // When selectedSurface finds no bitmap, the view keeps null bits, valid() is false and every
    // write through this canvas is dropped.
    explicit Canvas(HDC dc)
    {
        if (BitmapObject* surface = selectedSurface(dc))
            m_view = viewOf(*surface);
    }
    bool valid() const { return m_view.bits != nullptr; }
    void plot(int64_t x, int64_t y, COLORREF color) const
    {
        if (valid() && m_view.contains(x, y))
            m_view.setPixel(int32_t(x), int32_t(y), quadOf(color), false);
    }
    // Right and bottom are exclusive; the box is clamped to the bitmap first, so an empty,
    // inverted or off-bitmap box writes nothing.
    void fill(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color) const
    {
        if (!valid())
            return;
        left = std::max<int64_t>(left, 0);
        top = std::max<int64_t>(top, 0);
        right = std::min<int64_t>(right, m_view.width);
        bottom = std::min<int64_t>(bottom, m_view.height);
        const RGBQUAD quad = quadOf(color);
        for (int64_t y = top; y < bottom; ++y)
            for (int64_t x = left; x < right; ++x)
                m_view.setPixel(int32_t(x), int32_t(y), quad, false);
    }
    const DibView& view() const { return m_view; }

private:
    DibView m_view;
};

// A pen as it paints: colour, width and where its dash pattern stands.
class PenStroke {
public:
    // A missing pen leaves the stroke invisible. Widths 0 and 1 both become 1, and a dash pattern
    // is looked up only at that width, so a wider dashed pen draws solid; a solid style finds no
    // entry and draws solid too.
    explicit PenStroke(HPEN handle)
    {
        if (PenObject* pen = penObject(handle)) {
            m_visible = pen->style != PS_NULL;
            m_color = pen->color;
            m_width = std::max(pen->width, 1);
            for (const PenPattern& pattern : penPatterns)
                if (pattern.style == pen->style && m_width == 1)
                    m_runs = &pattern.runs;
        }
    }
    bool visible() const { return m_visible; }
    int width() const { return m_width; }
    COLORREF color() const { return m_color; }
    // Whether the next pixel along the stroke is painted; advances the pattern.
    bool step()
    {
        if (!m_runs)
            return true;
        const bool on = (m_run % 2) == 0;
        if (++m_position >= (*m_runs)[m_run]) {
            m_position = 0;
            m_run = (m_run + 1) % m_runs->size();
        }
        return on;
    }

private:
    bool m_visible = false;
    COLORREF m_color = 0;
    int m_width = 1;
    const std::vector<int>* m_runs = nullptr;
    size_t m_run = 0;
    int m_position = 0;
};

// The pattern advances once per pixel even for wide pens. A wide pen paints a width-sized square
// shifted up and left by half its width: width 4 at (10, 10) covers 8 to 11 on both axes.
void plotWithPen(const Canvas& canvas, PenStroke& pen, int64_t x, int64_t y)
{
    if (!pen.step())
        return;
    if (pen.width() == 1) {
        canvas.plot(x, y, pen.color());
        return;
    }
    const int64_t half = pen.width() / 2;
    canvas.fill(x - half, y - half, x - half + pen.width(), y - half + pen.width(), pen.color());
}

// Bresenham from (x0, y0) towards (x1, y1), the end pixel left out.
void drawLine(const Canvas& canvas, PenStroke& pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    // Error-term form with dy kept negative and error starting at dx + dy; each step moves x, y or
    // both. budget starts as the step count, the larger of the two distances, and the loop also
    // stops on reaching the end point, which is never plotted. Example from (0, 0) to (3, 1): dx
    // 3, dy -1, error 2; the pixels plotted are (0, 0), (1, 0) and (2, 1).
    const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t error = dx + dy;
    int64_t budget = std::max(dx, -dy);
    // A straight line far beyond the bitmap starts where it can first touch it; the pattern's
    // phase over the skipped part does not matter to anyone.
    const int64_t reach = int64_t(canvas.view().width) + canvas.view().height + 2 * pen.width();
    // For a horizontal or vertical line longer than reach, the stretch before the bitmap is
    // skipped and the rest is capped at reach. Example: from x0 = -1000000 going right with pen
    // width 1, skip is 999999 and drawing starts at x = -1, just left of column 0.
    if (dy == 0 && budget > reach) {
        const int64_t skip = sx > 0 ? std::max<int64_t>(0, -x0 - pen.width()) : std::max<int64_t>(0, x0 - reach);
        x0 += sx * std::min(skip, budget);
        budget -= std::min(skip, budget);
        budget = std::min(budget, reach);
    } else if (dx == 0 && budget > reach) {
        const int64_t skip = sy > 0 ? std::max<int64_t>(0, -y0 - pen.width()) : std::max<int64_t>(0, y0 - reach);
        y0 += sy * std::min(skip, budget);
        budget -= std::min(skip, budget);
        budget = std::min(budget, reach);
    }
    // Slanted lines are walked whole up to a bound, so hostile coordinates cannot stall a paint.
    constexpr int64_t longestWalk = int64_t(1) << 24;
    budget = std::min(budget, longestWalk);
    while (budget-- > 0 && !(x0 == x1 && y0 == y1)) {
        plotWithPen(canvas, pen, x0, y0);
        const int64_t doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x0 += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// A null or unknown brush and a BS_NULL brush both mean no fill; callers treat false as nothing to
// paint.
bool brushColor(HBRUSH handle, COLORREF& color)
{
    BrushObject* brush = brushObject(handle);
    if (!brush || brush->style == BS_NULL)
        return false;
    color = brush->color;
    return true;
}

// Lets callers give the two edges in either order.
void normalise(int64_t& low, int64_t& high)
{
    if (low > high)
        std::swap(low, high);
}

// The pixels of a (rounded) rectangle box: the filled shape row by row, then the outline as the
// shape's pixels that touch its outside.
void drawShape(HDC dc, int64_t left, int64_t top, int64_t right, int64_t bottom, int ellipseWidth,
               int ellipseHeight)
{
    // roundedRowInsets gives, for each row of the box, how far the shape starts in from both
    // sides; a 0 x 0 ellipse, as Rectangle passes, gives straight sides. The brush fills each row
    // between its insets, then every shape pixel with a left, right, upper or lower neighbour
    // outside the shape is painted in the pen's colour. The outline is therefore one pixel wide
    // inside the box, whatever the pen's width or dash style.
    DeviceContextObject* context = deviceContextObject(dc);
    const Canvas canvas(dc);
    normalise(left, right);
    normalise(top, bottom);
    const int64_t width = right - left, height = bottom - top;
    if (!context || !canvas.valid() || width <= 0 || height <= 0)
        return;
    // Nothing beyond the bitmap can show; a huge box is cut to the bitmap plus a margin.
    if (width > INT32_MAX / 2 || height > INT32_MAX / 2)
        return;
    const std::vector<int> insets = roundedRowInsets(int(width), int(height), ellipseWidth, ellipseHeight);
    COLORREF fillColor = 0;
    if (brushColor(context->brush, fillColor))
        for (int64_t y = 0; y < height; ++y)
            canvas.fill(left + insets[size_t(y)], top + y, right - insets[size_t(y)], top + y + 1, fillColor);
    PenStroke pen(context->pen);
    if (!pen.visible())
        return;
    // Box-local test; any row outside the box, or any column outside a row's inset span, counts as
    // outside, so pixels on the box edge are always outline.
    const auto inside = [&](int64_t x, int64_t y) {
        return y >= 0 && y < height && x >= insets[size_t(y)] && x < width - insets[size_t(y)];
    };
    // Only rows and columns that can reach the bitmap are looked at.
    const int64_t firstRow = std::max<int64_t>(0, -top), lastRow = std::min<int64_t>(height, canvas.view().height - top);
    const int64_t firstColumn = std::max<int64_t>(0, -left);
    const int64_t lastColumn = std::min<int64_t>(width, canvas.view().width - left);
    for (int64_t y = firstRow; y < lastRow; ++y) {
        const int64_t rowLeft = std::max<int64_t>(insets[size_t(y)], firstColumn);
        const int64_t rowRight = std::min<int64_t>(width - insets[size_t(y)], lastColumn);
        for (int64_t x = rowLeft; x < rowRight; ++x)
            if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1))
                canvas.plot(left + x, top + y, pen.color());
    }
}

} // namespace

HGDIOBJ GetStockObject(int index)
{
    return stockObject(index);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_unique<BrushObject>();
    // Only the low 24 bits of the colour are kept.
    brush->color = color & 0x00FFFFFF;
    return HandleTable::instance().add(ObjectKind::Brush, std::move(brush));
}

// Styles outside PS_SOLID to PS_INSIDEFRAME and negative widths give 0. PS_INSIDEFRAME is stored
// as PS_SOLID, and the colour keeps its low 24 bits.
HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME || width < 0)
        return 0;
    auto pen = std::make_unique<PenObject>();
    pen->style = style == PS_INSIDEFRAME ? PS_SOLID : style;
    pen->width = width;
    pen->color = color & 0x00FFFFFF;
    return HandleTable::instance().add(ObjectKind::Pen, std::move(pen));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    COLORREF color = 0;
    if (!rect || !deviceContextObject(dc) || !brushColor(brush, color))
        return 0;
    Canvas(dc).fill(rect->left, rect->top, rect->right, rect->bottom, color);
    return 1;
}

// A one-pixel border in the brush colour along the four inner edges; an empty or inverted
// rectangle draws nothing but still returns 1.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    COLORREF color = 0;
    if (!rect || !deviceContextObject(dc) || !brushColor(brush, color))
        return 0;
    const Canvas canvas(dc);
    const int64_t left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    if (right <= left || bottom <= top)
        return 1;
    canvas.fill(left, top, right, top + 1, color);
    canvas.fill(left, bottom - 1, right, bottom, color);
    canvas.fill(left, top, left + 1, bottom, color);
    canvas.fill(right - 1, top, right, bottom, color);
    return 1;
}

// Returns TRUE for any known DC, even when no bitmap is selected and nothing is drawn.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    if (!deviceContextObject(dc))
        return FALSE;
    drawShape(dc, left, top, right, bottom, 0, 0);
    return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    if (!deviceContextObject(dc))
        return FALSE;
    drawShape(dc, left, top, right, bottom, ellipseWidth, ellipseHeight);
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->currentPosition;
    context->currentPosition = POINT{x, y};
    return TRUE;
}

// The current position moves to the end point even when the pen is invisible or no bitmap is
// selected, so the next LineTo continues from there. A fresh PenStroke per call restarts the dash
// pattern on each segment.
BOOL LineTo(HDC dc, int x, int y)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return FALSE;
    PenStroke pen(context->pen);
    const Canvas canvas(dc);
    if (pen.visible() && canvas.valid())
        drawLine(canvas, pen, context->currentPosition.x, context->currentPosition.y, x, y);
    context->currentPosition = POINT{x, y};
    return TRUE;
}

// The result is read back from the bitmap after the write, so it shows the colour the bitmap kept
// rather than the one asked for.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    const Canvas canvas(dc);
    if (!canvas.valid() || !canvas.view().contains(x, y))
        return CLR_INVALID;
    canvas.plot(x, y, color);
    return colorRefOf(canvas.view().pixel(x, y));
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color)
{
    return SetPixel(dc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    const Canvas canvas(dc);
    if (!canvas.valid() || !canvas.view().contains(x, y))
        return CLR_INVALID;
    return colorRefOf(canvas.view().pixel(x, y));
}

} // namespace winstub
