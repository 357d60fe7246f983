#pragma once
// The drawing surface the host gives the button: client size in pixels, the window's own pixels
// (there is no back buffer, so drawing shows at once), colours, font, text and the window region.

#include "controls/ButtonFont.h"
#include "controls/ButtonRaster.h"

#include <memory>
#include <string>

class ButtonSurface {
public:
    virtual ~ButtonSurface() = default;

    // Whole numbers held as 32-bit floats.
    virtual float ScaleWidth() const = 0;
    virtual float ScaleHeight() const = 0;
    // The device context the icon is rendered into; 0 when the surface has none.
    virtual winstub::HDC hDC() const = 0;
    virtual PixelView pixels() = 0;

    // Text colour of Print and pen of the borders.
    virtual void setForeColor(int32_t colour) = 0;
    virtual int32_t ForeColor() const = 0;
    // Setting the background erases the surface to it; later clears use it too.
    virtual void setBackColor(int32_t colour) = 0;
    virtual int32_t BackColor() const = 0;
    virtual void Cls() = 0;

    // False when the object is not a usable font; the surface then keeps its font.
    virtual bool setFont(const std::shared_ptr<ButtonFont>& font) = 0;
    virtual float TextWidth(const std::string& text) = 0;
    virtual float TextHeight(const std::string& text) = 0;
    // The text cell's top-left at (x, y), in the foreground colour, background left as it is.
    virtual void Print(int32_t x, int32_t y, const std::string& text) = 0;

    // The window takes the region: input and drawing outside it belong to what lies below.
    virtual void setWindowRegion(const RegionRects& region) = 0;

    virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
    {
        ButtonRaster(pixels()).line(x1, y1, x2, y2, winstub::COLORREF(colour));
    }
    virtual void PSet(int32_t x, int32_t y, int32_t colour)
    {
        ButtonRaster(pixels()).setPixel(x, y, winstub::COLORREF(colour));
    }
};
