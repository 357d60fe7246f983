/*
 * Draws the shape's hollow border as four filled strips along its edges. Each setter stores its
 * value and asks for a repaint; the border width is held at 1 pixel or more.
 */
#include "forms/Shape.h"

#include <QPainter>

namespace forms {

Shape::Shape(QWidget* parent) : QWidget(parent), Control(this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    stackAsWindowless();
}

void Shape::BorderColor(winstub::COLORREF color)
{
    m_borderColor = color;
    update();
}

void Shape::BorderWidth(int width)
{
    m_borderWidth = std::max(1, width);
    update();
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // COLORREF keeps red in its low byte, then green, then blue.
    const QColor color(int(m_borderColor & 0xFF), int((m_borderColor >> 8) & 0xFF),
                       int((m_borderColor >> 16) & 0xFF));
    const int w = width();
    const int h = height();
    // The border is capped at half of each side, rounded up. A shape 5 pixels wide with width 10
    // gets b = 3, so the left and right strips overlap.
    const int b = std::min({m_borderWidth, (w + 1) / 2, (h + 1) / 2});
    painter.fillRect(0, 0, w, b, color);
    painter.fillRect(0, h - b, w, b, color);
    painter.fillRect(0, 0, b, h, color);
    painter.fillRect(w - b, 0, b, h, color);
}

} // namespace forms
