/*
 * Draws the button's primitives in software, straight into the 32-bit pixels a PixelView
 * describes, and computes round-rectangle regions as row runs. Every write is clipped to the view,
 * either pixel by pixel in setPixel or by clamping a span before a row is touched. Colours go
 * through pixelOf into the view's blue-low byte order plus its fourth byte. cornerShape rasterises
 * one quadrant of the corner ellipse; roundRect mirrors its arc points into four corners and
 * roundRectRegion turns its per-row reach into spans, so the outline and the region use the same
 * corner pixels.
 */
#include "controls/ButtonRaster.h"

#include <algorithm>
#include <cstdlib>

using winstub::COLORREF;

namespace {

// Swaps COLORREF's red-low order into the pixel's blue-low order, with the fourth byte on top:
// pure red 0x0000FF becomes 0x00FF0000, or 0xFFFF0000 with a fourth byte of 255.
uint32_t pixelOf(COLORREF colour, uint8_t fourthByte)
{
    const uint32_t red = colour & 0xFF;
    const uint32_t green = (colour >> 8) & 0xFF;
    const uint32_t blue = (colour >> 16) & 0xFF;
    return blue | (green << 8) | (red << 16) | (uint32_t(fourthByte) << 24);
}

struct CornerShape {
    int32_t radiusX = 0;
    int32_t radiusY = 0;
    // For each vertical offset dy = 0..radiusY from the corner's centre row, the widest
    // horizontal offset the arc reaches on that row, and every arc point for outlines.
    std::vector<int32_t> reach;
    std::vector<winstub::POINT> arc;
};

// First-quadrant midpoint ellipse. The radii come from the ellipse size less one, halved, so an
// ellipse of 2 or less leaves a square corner in both the outline and the region.
CornerShape cornerShape(int32_t boxWidth, int32_t boxHeight, int32_t ellipseWidth, int32_t ellipseHeight)
{
    CornerShape shape;
    // Negative sizes count by their magnitude and are cut to the box, so twice a radius stays
    // under the box size and the inner corners never cross.
    const int32_t width = std::min(std::abs(ellipseWidth), boxWidth);
    const int32_t height = std::min(std::abs(ellipseHeight), boxHeight);
    shape.radiusX = std::max(0, (width - 1) / 2);
    shape.radiusY = std::max(0, (height - 1) / 2);
    // One zero radius flattens both, so a 10 by 2 ellipse gives a square corner; the point (0, 0)
    // makes roundRect plot just the corner pixel, and with innerTop equal to top roundRectRegion
    // has no corner rows.
    if (shape.radiusX == 0 || shape.radiusY == 0) {
        shape.radiusX = shape.radiusY = 0;
        shape.reach.assign(1, 0);
        shape.arc.push_back({0, 0});
        return shape;
    }
    const double a2 = double(shape.radiusX) * shape.radiusX;
    const double b2 = double(shape.radiusY) * shape.radiusY;
    shape.reach.assign(size_t(shape.radiusY) + 1, 0);
    auto plot = [&](int32_t x, int32_t y) {
        shape.arc.push_back({x, y});
        shape.reach[size_t(y)] = std::max(shape.reach[size_t(y)], x);
    };
    int32_t x = 0;
    int32_t y = shape.radiusY;
    // Region one starts at the top of the arc, (0, radiusY), and runs while the slope is flatter
    // than one. Worked for both radii 2: it plots (0,2), (1,2), (2,1), region two adds (2,0), and
    // reach becomes {2, 2, 1}.
    double decision = b2 - a2 * shape.radiusY + 0.25 * a2;
    plot(x, y);
    while (b2 * x < a2 * y) {
        ++x;
        if (decision < 0) {
            decision += b2 * (2 * x + 1);
        } else {
            --y;
            decision += b2 * (2 * x + 1) - 2 * a2 * y;
        }
        plot(x, y);
    }
    decision = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
    while (y > 0) {
        --y;
        if (decision > 0) {
            decision += a2 * (1 - 2 * y);
        } else {
            ++x;
            decision += b2 * (2 * x) + a2 * (1 - 2 * y);
        }
        plot(std::min(x, shape.radiusX), y);
    }
    return shape;
}

} // namespace

void ButtonRaster::setPixel(int32_t x, int32_t y, COLORREF colour) const
{
    if (!m_view.isValid() || !m_view.contains(x, y))
        return;
    m_view.row(y)[x] = pixelOf(colour, m_view.fourthByte);
}

void ButtonRaster::line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour) const
{
    if (!m_view.isValid())
        return;
    if (y1 == y2) {
        // Drawn from the start toward the end, end excluded: line(5, 0, 2, 0) draws x = 3, 4, 5,
        // and equal end points give an empty range. The 64-bit bounds keep x2 ± 1 from
        // overflowing.
        const int64_t from = x1 < x2 ? x1 : int64_t(x2) + 1;
        const int64_t to = x1 < x2 ? int64_t(x2) - 1 : x1;
        for (int64_t x = std::max<int64_t>(from, 0); x <= std::min<int64_t>(to, m_view.width - 1); ++x)
            setPixel(int32_t(x), y1, colour);
        return;
    }
    if (x1 == x2) {
        const int64_t from = y1 < y2 ? y1 : int64_t(y2) + 1;
        const int64_t to = y1 < y2 ? int64_t(y2) - 1 : y1;
        for (int64_t y = std::max<int64_t>(from, 0); y <= std::min<int64_t>(to, m_view.height - 1); ++y)
            setPixel(x1, int32_t(y), colour);
        return;
    }
    // Each pass draws the current pixel and then steps, and length is the larger span, so the loop
    // stops on the end point without drawing it.
    const int64_t dx = std::abs(int64_t(x2) - x1);
    const int64_t dy = -std::abs(int64_t(y2) - y1);
    const int64_t length = std::max(dx, -dy);
    // A slanted line far larger than the surface would only walk outside it.
    if (length > 4 * (int64_t(m_view.width) + m_view.height))
        return;
    const int32_t stepX = x1 < x2 ? 1 : -1;
    const int32_t stepY = y1 < y2 ? 1 : -1;
    int64_t error = dx + dy;
    int64_t x = x1;
    int64_t y = y1;
    for (int64_t drawn = 0; drawn < length; ++drawn) {
        if (x >= 0 && y >= 0 && x < m_view.width && y < m_view.height)
            setPixel(int32_t(x), int32_t(y), colour);
        const int64_t doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void ButtonRaster::fill(COLORREF colour) const
{
    if (!m_view.isValid())
        return;
    const uint32_t pixel = pixelOf(colour, m_view.fourthByte);
    for (int32_t y = 0; y < m_view.height; ++y)
        std::fill_n(m_view.row(y), m_view.width, pixel);
}

bool ButtonRaster::gradientFill(const TRIVERTEX& first, const TRIVERTEX& second, int32_t mode) const
{
    // Any other mode reports failure; a valid mode with nothing to draw still reports success.
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)
        return false;
    if (!m_view.isValid() || first.x >= second.x || first.y >= second.y)
        return true;
    const int32_t from[3] = {first.Red >> 8, first.Green >> 8, first.Blue >> 8};
    const int32_t to[3] = {second.Red >> 8, second.Green >> 8, second.Blue >> 8};
    const bool vertical = mode == GRADIENT_FILL_RECT_V;
    const int64_t extent = vertical ? int64_t(second.y) - first.y : int64_t(second.x) - first.x;
    auto colourAt = [&](int64_t k) {
        int32_t channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = int32_t(from[c] + (int64_t(to[c]) - from[c]) * k / extent);
        return COLORREF(channel[0]) | (COLORREF(channel[1]) << 8) | (COLORREF(channel[2]) << 16);
    };
    // k is measured from the unclipped first vertex, so the visible part keeps its unclipped
    // colours.
    const int32_t left = std::max(first.x, 0);
    const int32_t right = std::min(second.x, m_view.width);
    const int32_t top = std::max(first.y, 0);
    const int32_t bottom = std::min(second.y, m_view.height);
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = m_view.row(y);
        if (vertical) {
            std::fill(row + left, row + std::max(left, right),
                      pixelOf(colourAt(int64_t(y) - first.y), m_view.fourthByte));
        } else {
            for (int32_t x = left; x < right; ++x)
                row[x] = pixelOf(colourAt(int64_t(x) - first.x), m_view.fourthByte);
        }
    }
    return true;
}

void ButtonRaster::copyRow24(int32_t x, int32_t y, int32_t width, const uint8_t* bgr) const
{
    if (!m_view.isValid() || y < 0 || y >= m_view.height || width <= 0)
        return;
    uint32_t* row = m_view.row(y);
    const int64_t first = std::max<int64_t>(0, x);
    const int64_t last = std::min<int64_t>(m_view.width, int64_t(x) + width);
    for (int64_t column = first; column < last; ++column) {
        // The source index counts from x, so left clipping skips source bytes: x = −2 makes column
        // 0 read bgr + 6. Blue, green, red is already the view's byte order.
        const uint8_t* source = bgr + (column - x) * 3;
        row[column] = uint32_t(source[0]) | (uint32_t(source[1]) << 8) | (uint32_t(source[2]) << 16)
                      | (uint32_t(m_view.fourthByte) << 24);
    }
}

void ButtonRaster::roundRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                             int32_t ellipseWidth, int32_t ellipseHeight, COLORREF colour) const
{
    if (right <= left || bottom <= top)
        return;
    const int32_t lastX = right - 1;
    const int32_t lastY = bottom - 1;
    const CornerShape shape = cornerShape(right - left, bottom - top, ellipseWidth, ellipseHeight);
    const int32_t innerLeft = left + shape.radiusX;
    const int32_t innerRight = lastX - shape.radiusX;
    const int32_t innerTop = top + shape.radiusY;
    const int32_t innerBottom = lastY - shape.radiusY;
    // Straight edges run only between the inner corner centres. Worked for left 0, right 10,
    // ellipse 5: radius 2, innerLeft 2, innerRight 7, the top edge covers x = 2..7 and the arc
    // point (1, 2) adds x = 1 and 8.
    for (int32_t x = innerLeft; x <= innerRight; ++x) {
        setPixel(x, top, colour);
        setPixel(x, lastY, colour);
    }
    for (int32_t y = innerTop; y <= innerBottom; ++y) {
        setPixel(left, y, colour);
        setPixel(lastX, y, colour);
    }
    for (const winstub::POINT& point : shape.arc) {
        setPixel(innerLeft - point.x, innerTop - point.y, colour);
        setPixel(innerRight + point.x, innerTop - point.y, colour);
        setPixel(innerLeft - point.x, innerBottom + point.y, colour);
        setPixel(innerRight + point.x, innerBottom + point.y, colour);
    }
}

RegionRects ButtonRaster::roundRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                          int32_t ellipseWidth, int32_t ellipseHeight)
{
    RegionRects rects;
    if (right <= left || bottom <= top)
        return rects;
    const CornerShape shape = cornerShape(right - left, bottom - top, ellipseWidth, ellipseHeight);
    const int32_t innerLeft = left + shape.radiusX;
    const int32_t innerRight = right - 1 - shape.radiusX;
    const int32_t innerTop = top + shape.radiusY;
    const int32_t innerBottom = bottom - 1 - shape.radiusY;
    auto addRow = [&](int32_t y, int32_t reach) {
        const winstub::RECT row{innerLeft - reach, y, innerRight + reach + 1, y + 1};
        // A row with the same span as the run above extends it, so a square-cornered box yields a
        // single rectangle.
        if (!rects.empty() && rects.back().left == row.left && rects.back().right == row.right
            && rects.back().bottom == y)
            rects.back().bottom = y + 1;
        else
            rects.push_back(row);
    };
    // With radius 2 and top 0, row 0 uses reach[2] = 1 and is one pixel narrower on each side; row
    // 1 uses reach[1] = 2 and spans the full width.
    for (int32_t y = top; y < innerTop; ++y)
        addRow(y, shape.reach[size_t(innerTop - y)]);
    for (int32_t y = innerTop; y <= innerBottom; ++y)
        addRow(y, shape.radiusX);
    for (int32_t y = innerBottom + 1; y < bottom; ++y)
        addRow(y, shape.reach[size_t(y - innerBottom)]);
    return rects;
}
