/*
 * Draws a line inside a widget sized to the line's bounding box. setEnds stores the ends in twips
 * and moves the widget, and paintEvent maps the ends back to pixels relative to that box.
 */
#include "forms/Line.h"

#include <QPainter>

#include <algorithm>

namespace forms {

Line::Line(QWidget* parent) : QWidget(parent), Control(this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    stackAsWindowless();
}

void Line::setEnds(float x1, float y1, float x2, float y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    // The widget covers the line's bounding box, widened by the pen.
    const float pen = float(m_borderWidth) * twipsPerPixel;
    const float left = std::min(x1, x2) - pen;
    const float top = std::min(y1, y2) - pen;
    // Each side gains one pen width. With ends at x 100 and 400 and a pen of 15 twips, the left
    // edge is 85 and the width is 330.
    Move(left, top, std::abs(x2 - x1) + 2 * pen, std::abs(y2 - y1) + 2 * pen);
    update();
}

void Line::BorderColor(winstub::COLORREF color)
{
    m_borderColor = color;
    update();
}

void Line::BorderWidth(int width)
{
    // Widths below 1 become 1, and setEnds runs again to regrow the box for the new pen.
    m_borderWidth = std::max(1, width);
    setEnds(m_x1, m_y1, m_x2, m_y2);
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color(int(m_borderColor & 0xFF), int((m_borderColor >> 8) & 0xFF),
                       int((m_borderColor >> 16) & 0xFF));
    // The origin repeats setEnds' left and top in pixels, so the points become coordinates within
    // the widget.
    const int originX = twipsToPixels(std::min(m_x1, m_x2)) - m_borderWidth;
    const int originY = twipsToPixels(std::min(m_y1, m_y2)) - m_borderWidth;
    const int x1 = twipsToPixels(m_x1) - originX, y1 = twipsToPixels(m_y1) - originY;
    const int x2 = twipsToPixels(m_x2) - originX, y2 = twipsToPixels(m_y2) - originY;
    // Horizontal and vertical lines are filled rectangles centred on the line, exactly borderWidth
    // pixels thick; any other slope is drawn with a pen.
    if (y1 == y2) {
        painter.fillRect(std::min(x1, x2), y1 - m_borderWidth / 2, std::abs(x2 - x1), m_borderWidth, color);
    } else if (x1 == x2) {
        painter.fillRect(x1 - m_borderWidth / 2, std::min(y1, y2), m_borderWidth, std::abs(y2 - y1), color);
    } else {
        painter.setPen(QPen(color, m_borderWidth));
        painter.drawLine(x1, y1, x2, y2);
    }
}

} // namespace forms
