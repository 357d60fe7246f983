#pragma once
// A picture box with persistent drawing: its inner area has a bitmap of its own that lives while
// the box is hidden, an hDC the image library and GDI+ draw on, a background colour, clearing,
// a picture property and a copy of its image. Sizes and mouse positions are twips.

#include "forms/Control.h"
#include "forms/DrawingSurface.h"

#include <QImage>
#include <QWidget>

namespace forms {

class PictureBox : public QWidget, public Control {
public:
    // The runtime's default picture-box colour (button face).
    static constexpr winstub::COLORREF defaultBackColor = RGB(240, 240, 240);

    explicit PictureBox(QWidget* parent = nullptr);

    // 0 none, 1 a sunken border two pixels wide on each side.
    void BorderStyle(int style);
    int BorderStyle() const { return m_borderStyle; }
    winstub::COLORREF BackColor() const { return m_surface.BackColor(); }
    // Erases the persistent image to the new colour.
    void BackColor(winstub::COLORREF NewValue) { m_surface.BackColor(NewValue); }
    // The inner area in twips.
    float ScaleWidth() const { return pixelsToTwips(m_surface.width()); }
    float ScaleHeight() const { return pixelsToTwips(m_surface.height()); }
    winstub::HDC hDC();
    void Cls() { m_surface.Cls(); }
    void Refresh() { update(); }
    // A picture drawn at the top-left over a cleared image; an empty one just clears.
    void Picture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    // A copy of the persistent image as the screen shows it.
    QImage Image() const { return m_surface.toImage(); }
    winstub::HBITMAP imageHandle() const { return m_surface.bitmap(); }
    DrawingSurface& surface() { return m_surface; }

    bool Move(float left, float top, float width, float height) override;
    void copyDesignFrom(const PictureBox& original);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int borderPixels() const { return m_borderStyle == 1 ? 2 : 0; }
    void resizeSurface();

    DrawingSurface m_surface{defaultBackColor};
    QImage m_picture;
    int m_borderStyle = 1;
};

} // namespace forms
