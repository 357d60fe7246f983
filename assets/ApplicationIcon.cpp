/*
 * Paints the icon on a fixed 32-unit grid that the painter scales to the requested pixel size.
 */
#include "assets/ApplicationIcon.h"

#include <QPainter>

namespace ApplicationIcon {

QImage picture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 140, 220));
    painter.drawRoundedRect(QRectF(4, 2, 24, 28), 3, 3);
    painter.setBrush(QColor(245, 214, 184));
    painter.drawEllipse(QRectF(11, 7, 10, 12));
    painter.setBrush(QColor(40, 50, 80));
    // Angles count sixteenths of a degree, so 180 * 16 draws the ellipse's upper half as
    // shoulders.
    painter.drawPie(QRectF(7, 20, 18, 16), 0, 180 * 16);
    // Crop corners in the accent colour.
    painter.setPen(QPen(QColor(255, 60, 60), 2.2, Qt::SolidLine, Qt::SquareCap));
    // Each entry gives a corner and the inward directions of its two 6-unit strokes.
    for (auto [x, y, dx, dy] : {std::array<int, 4>{2, 2, 1, 1}, {30, 2, -1, 1}, {2, 30, 1, -1}, {30, 30, -1, -1}}) {
        painter.drawLine(QPointF(x, y), QPointF(x + 6 * dx, y));
        painter.drawLine(QPointF(x, y), QPointF(x, y + 6 * dy));
    }
    return image;
}

} // namespace ApplicationIcon
