#pragma once
// A control's own pixels: a 32-bpp bitmap with bottom-up BGRA rows, the device context that GDI
// draws on, and the runtime's drawing members (colours, font, Cls, PSet, Line, Print). Writes
// leave the fourth byte 0, as GDI does; the screen ignores it. Coordinates are pixels, top-down.

#include "forms/StdFont.h"
#include "platform/wintypes.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

namespace forms {

constexpr winstub::COLORREF RGB(int red, int green, int blue)
{
    return winstub::COLORREF(red & 0xFF) | (winstub::COLORREF(green & 0xFF) << 8) |
           (winstub::COLORREF(blue & 0xFF) << 16);
}

// Fill styles of the runtime; only the hollow one is used.
constexpr int vbFSSolid = 0;
constexpr int vbFSTransparent = 1;

class DrawingSurface {
public:
    explicit DrawingSurface(winstub::COLORREF backColor);
    ~DrawingSurface();
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    // Reallocates to the new size, cleared to BackColor; False (and no pixels) when the size is
    // refused by the pixel-memory cap. 0 x 0 is a valid empty surface.
    bool resize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool hasPixels() const { return m_bits != nullptr; }

    winstub::HDC hDC() const { return m_dc; }
    winstub::HBITMAP bitmap() const { return m_bitmap; }
    // The surface goes to another thread, which uses and ends it from now on.
    void handOver();
    uint8_t* bits() { return m_bits; }
    const uint8_t* bits() const { return m_bits; }
    int stride() const { return m_stride; }

    winstub::COLORREF BackColor() const { return m_backColor; }
    // Setting it erases the surface; later clears use the value.
    void BackColor(winstub::COLORREF NewValue);
    winstub::COLORREF ForeColor() const { return m_foreColor; }
    void ForeColor(winstub::COLORREF NewValue);
    int FillStyle() const { return m_fillStyle; }
    void FillStyle(int NewValue) { m_fillStyle = NewValue; }
    FontReference Font() const { return m_font; }
    void Font(FontReference NewValue);

    float CurrentX = 0;
    float CurrentY = 0;

    void Cls();
    // Cls, except for the rectangle (device pixels, clipped to the surface) that the caller is
    // about to cover with pixels that do not depend on what lies under them: a photo-sized
    // canvas is not cleared where the photo will stand a moment later.
    void ClsOutside(int left, int top, int width, int height);
    void PSet(int x, int y, winstub::COLORREF color);
    // 1 px wide; the end point is not drawn.
    void Line(int x1, int y1, int x2, int y2, winstub::COLORREF color);
    // The text cell's top-left at (CurrentX, CurrentY) in ForeColor, background untouched; then
    // CurrentX is 0 and CurrentY one line lower.
    void Print(const std::string& text);
    float TextWidth(const std::string& text) const;
    float TextHeight(const std::string& text) const;

    winstub::COLORREF pixel(int x, int y) const;   // 0xFFFFFFFF outside
    // The pixels as the screen shows them, top-down, ignoring the fourth byte.
    QImage toImage() const;
    // Copies an image in, stretched to the surface (the picture property's drawing).
    void drawImage(const QImage& image, bool stretch);

    // Called after every change of pixels made through these members, so the window can show it.
    std::function<void()> changed;

private:
    void fill(winstub::COLORREF color);
    // count pixels from memory pixel first on.
    void fillPixelRun(size_t first, size_t count, uint32_t bgra);
    void setPixel(int x, int y, winstub::COLORREF color);
    void release();
    void notify();
    QFont qtFont() const;

    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    uint8_t* m_bits = nullptr;
    winstub::HDC m_dc = 0;
    winstub::HBITMAP m_bitmap = 0;
    winstub::HGDIOBJ m_previousBitmap = 0;
    winstub::COLORREF m_backColor;
    winstub::COLORREF m_foreColor = 0;
    int m_fillStyle = vbFSTransparent;
    FontReference m_font;
};

} // namespace forms
