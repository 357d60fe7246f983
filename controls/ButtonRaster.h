#pragma once
// The pixel rules of the button's drawing primitives, written straight into the surface's
// 32-bit pixels: GradientFill's integer interpolation, RoundRect's outline and the window region
// sharing one corner rasteriser, lines without their end pixel, single points. Antialiased or
// dithered painter paths would differ at the edges, so nothing here goes through one.

#include "platform/wintypes.h"

#include <cstdint>
#include <vector>

// A view of 32-bit pixels (blue, green, red, fourth byte) in device rows, top row first.
struct PixelView {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t stride = 0;        // bytes from one device row to the next (negative when bottom-up)
    uint8_t fourthByte = 0;    // GDI writes leave 0 in a DIB; an opaque screen image wants 255

    bool isValid() const { return bits && width > 0 && height > 0; }
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t* row(int32_t y) const { return reinterpret_cast<uint32_t*>(bits + stride * y); }
};

// One vertex of GradientFill: the channel byte sits in the upper half of each 16-bit channel.
struct TRIVERTEX {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t Red = 0;
    uint16_t Green = 0;
    uint16_t Blue = 0;
    uint16_t Alpha = 0;
};

struct GRADIENT_RECT {
    uint32_t UpperLeft = 0;
    uint32_t LowerRight = 1;
};

constexpr int32_t GRADIENT_FILL_RECT_H = 0;
constexpr int32_t GRADIENT_FILL_RECT_V = 1;

// One run of region pixels [left, right) on the rows [top, bottom).
using RegionRects = std::vector<winstub::RECT>;

class ButtonRaster {
public:
    explicit ButtonRaster(const PixelView& view) : m_view(view) {}

    void setPixel(int32_t x, int32_t y, winstub::COLORREF colour) const;
    // Horizontal, vertical or slanted; the end point itself is not drawn.
    void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, winstub::COLORREF colour) const;
    void fill(winstub::COLORREF colour) const;
    // Per channel c1 + (c2 - c1) * k / n, truncated, k = 0 on the first row (mode 1) or column
    // (mode 0), n the extent. An empty or inverted rectangle draws nothing.
    bool gradientFill(const TRIVERTEX& first, const TRIVERTEX& second, int32_t mode) const;
    // One row of 24-bit BGR pixels copied verbatim at (x, y), clipped.
    void copyRow24(int32_t x, int32_t y, int32_t width, const uint8_t* bgr) const;
    // Outline of (left, top)-(right, bottom), right and bottom excluded, in colour.
    void roundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                   int32_t ellipseHeight, winstub::COLORREF colour) const;

    // The pixels of CreateRoundRectRgn over the same corner rule as roundRect.
    static RegionRects roundRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       int32_t ellipseWidth, int32_t ellipseHeight);

private:
    PixelView m_view;
};
