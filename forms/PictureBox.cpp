/*
 * Keeps the box's pixels in a DrawingSurface sized to the area inside the border. The surface's
 * changed callback schedules a repaint, and every resize, move or border change resizes the
 * surface and draws any stored picture onto it again. paintEvent draws the border and then copies
 * the surface image inside it.
 */
#include "forms/PictureBox.h"

#include <QPainter>

namespace forms {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), Control(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Any change the surface reports repaints the box.
    m_surface.changed = [this] { update(); };
    resizeSurface();
}

void PictureBox::BorderStyle(int style)
{
    m_borderStyle = style;
    resizeSurface();
    update();
}

winstub::HDC PictureBox::hDC()
{
    // Whoever fetches the DC draws on it; the box shows the pixels at its next paint.
    update();
    return m_surface.hDC();
}

void PictureBox::Picture(const QImage& picture)
{
    m_picture = picture;
    m_surface.Cls();
    if (!m_picture.isNull())
        m_surface.drawImage(m_picture, false);
}

bool PictureBox::Move(float left, float top, float width, float height)
{
    if (!Control::Move(left, top, width, height))
        return false;
    resizeSurface();
    return true;
}

void PictureBox::resizeSurface()
{
    // The border takes its width on both sides, so a 100-pixel box with border style 1 gets a
    // 96-pixel surface.
    const int inset = 2 * borderPixels();
    // Resizing reallocates; a size the pixel cap refuses leaves a box that draws nothing.
    if (!m_surface.resize(std::max(0, width() - inset), std::max(0, height() - inset)))
        m_surface.resize(0, 0);
    // Drawing the picture again after every resize keeps it on the new surface.
    if (!m_picture.isNull())
        m_surface.drawImage(m_picture, false);
}

void PictureBox::resizeEvent(QResizeEvent*)
{
    resizeSurface();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int inset = borderPixels();
    if (inset) {
        // The light outer ring and darker inner ring give the two-pixel sunken border; the surface
        // image covers everything inside them.
        painter.fillRect(rect(), QColor(160, 160, 160));
        painter.fillRect(rect().adjusted(1, 1, -1, -1), QColor(105, 105, 105));
    }
    const QImage image = m_surface.toImage();
    if (!image.isNull())
        painter.drawImage(QPoint(inset, inset), image);
}

void PictureBox::copyDesignFrom(const PictureBox& original)
{
    Control::copyDesignFrom(original);
    // The border goes through its setter so the surface is resized to the copied inset.
    BorderStyle(original.m_borderStyle);
    m_surface.BackColor(original.BackColor());
    setAutoFillBackground(original.autoFillBackground());
    setPalette(original.palette());
}

} // namespace forms
