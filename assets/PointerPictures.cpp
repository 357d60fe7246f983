/*
 * Paints the two 32 x 32 pointer pictures on transparent images and returns each with its hot
 * spot, the pixel where the pointer acts: the arrow tip for the busy pointer, the fingertip for
 * the hand.
 */
#include "assets/PointerPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace PointerPictures {
namespace {

constexpr int pointerSize = 32;

QImage blankPointer()
{
    QImage image(pointerSize, pointerSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

Pointer busy()
{
    QImage image = blankPointer();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The arrow's tip is the hot spot.
    const QPolygonF arrow{{2, 4}, {2, 21}, {6.5, 17}, {9.5, 24}, {12, 23}, {9, 16}, {14.5, 16}};
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow);

    // The hourglass sits right of and below the arrow; its outline pinches to a 2-pixel waist at
    // the centre.
    const QRectF glass(16, 12, 12, 17);
    painter.setBrush(QColor(250, 250, 250));
    QPolygonF hourglass{{glass.left(), glass.top()}, {glass.right(), glass.top()},
                        {glass.center().x() + 1, glass.center().y()}, {glass.right(), glass.bottom()},
                        {glass.left(), glass.bottom()}, {glass.center().x() - 1, glass.center().y()}};
    painter.drawPolygon(hourglass);
    // The sand is a triangle in the lower bulb, three pixels inside each side and peaking three
    // pixels below the waist.
    painter.setBrush(QColor(210, 170, 60));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF{{glass.left() + 3, glass.bottom() - 1}, {glass.right() - 3, glass.bottom() - 1},
                                  {glass.center().x(), glass.center().y() + 3}});
    // Thick caps reach one pixel past the glass on each side.
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(glass.left() - 1, glass.top()), QPointF(glass.right() + 1, glass.top()));
    painter.drawLine(QPointF(glass.left() - 1, glass.bottom()), QPointF(glass.right() + 1, glass.bottom()));
    return {image, QPoint(2, 4)};
}

Pointer hand()
{
    QImage image = blankPointer();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The raised index finger's tip is the hot spot.
    shape.moveTo(10, 3);
    shape.quadTo(12, 0.5, 14, 3);
    shape.lineTo(14, 12);
    shape.quadTo(16, 10.5, 18, 12.5);
    shape.quadTo(20, 11, 22, 13.5);
    shape.quadTo(24, 12.5, 26, 15);
    shape.lineTo(26, 22);
    shape.quadTo(25, 28, 20, 30);
    shape.lineTo(13, 30);
    shape.quadTo(9, 27, 5, 19);
    shape.quadTo(5, 16, 8, 17);
    shape.lineTo(10, 20);
    shape.closeSubpath();
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(shape);
    // Two short lines mark the gaps between the curled fingers.
    painter.drawLine(QPointF(18, 13), QPointF(18, 19));
    painter.drawLine(QPointF(22, 14), QPointF(22, 19));
    // (12, 1) lies at the top of the index finger, whose curve peaks midway between x 10 and 14.
    return {image, QPoint(12, 1)};
}

} // namespace PointerPictures
