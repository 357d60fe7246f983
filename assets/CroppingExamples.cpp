/*
 * Draws each cropping-example diagram from its layout row: title and size text, a coloured photo
 * with a figure, red dimension lines for head width, head height and crown gap, and a closing
 * note. The head's size and place are computed both in drawPerson and in picture(), so the
 * dimension lines meet the drawn head.
 */
#include "assets/CroppingExamples.h"

#include "assets/AssetPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace CroppingExamples {
namespace {

// One example's texts and proportions; photoAspect sets the drawn photo's height and headShare its
// head width.
struct ExampleLayout {
    const char* title;
    const char* size;        // the photo's size
    const char* headWidth;   // the head's width
    const char* headHeight;  // crown to chin
    const char* crownGap;    // crown to the top edge
    double photoAspect;      // height / width of the photo
    double headShare;        // head width / photo width
};

// Indexed by the Example number minus one, so the rows must follow the enum's order.
const ExampleLayout layouts[] = {
    {"普通一寸照片", "25mm × 35mm", "头宽 15-17mm", "头高 22-24mm", "头顶距上边 3-5mm", 1.4, 0.64},
    {"二代身份证照片", "26mm × 32mm", "头宽 14-16mm", "头高 20-22mm", "头顶距上边 2-4mm", 1.23, 0.58},
    {"护照 通行证照片", "33mm × 48mm", "头宽 21-24mm", "头高 28-33mm", "头顶距上边 3-5mm", 1.45, 0.68},
};

// The ticks run across the line, so a vertical line gets horizontal ticks; a vertical note sits
// right of the midpoint, a horizontal one centred above it.
void drawDimension(QPainter& painter, QPointF from, QPointF to, const QString& note, bool vertical)
{
    painter.setPen(QPen(QColor(200, 30, 30), 1));
    painter.drawLine(from, to);
    const QPointF tick = vertical ? QPointF(5, 0) : QPointF(0, 5);
    painter.drawLine(from - tick, from + tick);
    painter.drawLine(to - tick, to + tick);
    const QPointF middle = (from + to) / 2;
    painter.setPen(QColor(160, 20, 20));
    if (vertical)
        painter.drawText(QRectF(middle.x() + 6, middle.y() - 10, 100, 20), Qt::AlignLeft | Qt::AlignVCenter, note);
    else
        painter.drawText(QRectF(middle.x() - 80, middle.y() - 24, 160, 20), Qt::AlignCenter, note);
}

// The head is headShare of the photo width and 1.3 times that tall, its top a tenth of the photo
// height below the photo's top; picture() repeats these numbers, so both must change together.
// First layout: 250 x 0.64 = 160 wide, 208 tall.
void drawPerson(QPainter& painter, const QRectF& photo, double headShare)
{
    const double headWidth = photo.width() * headShare;
    const double headHeight = headWidth * 1.3;
    const QPointF headCentre(photo.center().x(), photo.top() + photo.height() * 0.1 + headHeight / 2);
    // Shoulders first, so the head overlaps them.
    QPainterPath shoulders;
    const double neckY = headCentre.y() + headHeight * 0.5;
    shoulders.moveTo(photo.left(), photo.bottom());
    shoulders.cubicTo(photo.left(), neckY + headHeight * 0.25, headCentre.x() - headWidth * 0.4, neckY + headHeight * 0.1,
                      headCentre.x(), neckY + headHeight * 0.08);
    shoulders.cubicTo(headCentre.x() + headWidth * 0.4, neckY + headHeight * 0.1, photo.right(), neckY + headHeight * 0.25,
                      photo.right(), photo.bottom());
    shoulders.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 90, 130));
    painter.drawPath(shoulders);
    painter.setBrush(QColor(245, 214, 184));
    // The neck starts 6 pixels above the head's bottom, so the head ellipse drawn next covers its
    // top.
    painter.drawRect(QRectF(headCentre.x() - headWidth * 0.16, neckY - 6, headWidth * 0.32, headHeight * 0.2));
    painter.drawEllipse(headCentre, headWidth / 2, headHeight / 2);
    painter.setBrush(QColor(50, 40, 35));
    // The hair is the upper half of an ellipse spanning the top 70% of the head's bounds.
    painter.drawChord(QRectF(headCentre.x() - headWidth / 2, headCentre.y() - headHeight / 2, headWidth, headHeight * 0.7),
                      0, 180 * 16);
    painter.setBrush(QColor(40, 40, 40));
    for (double side : {-1.0, 1.0})
        painter.drawEllipse(QPointF(headCentre.x() + side * headWidth * 0.18, headCentre.y()), headWidth * 0.05,
                            headWidth * 0.035);
}

} // namespace

QImage picture(int example)
{
    if (example < OrdinaryPhoto || example > PassportPermit)
        return {};
    const ExampleLayout& layout = layouts[example - 1];
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setFont(AssetPainting::chineseFont(22, true));
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(QRect(0, 12, width, 34), Qt::AlignCenter, QString::fromUtf8(layout.title));
    painter.setFont(AssetPainting::chineseFont(14));
    painter.drawText(QRect(0, 46, width, 22), Qt::AlignCenter, QString::fromUtf8(layout.size));

    const double photoWidth = 250;
    // Width stays 250 and the height follows the aspect: 250 x 1.4 = 350 for the first layout,
    // ending at y 450.
    const QRectF photo(50, 100, photoWidth, photoWidth * layout.photoAspect);
    painter.fillRect(photo, QColor(90, 160, 230));
    drawPerson(painter, photo, layout.headShare);
    painter.setPen(QPen(QColor(30, 30, 30), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(photo);

    painter.setFont(AssetPainting::chineseFont(13));
    const double headWidth = photo.width() * layout.headShare;
    const double headHeight = headWidth * 1.3;
    // As in drawPerson, the crown sits a tenth of the photo height below its top: 35 pixels for
    // the first layout.
    const double crown = photo.top() + photo.height() * 0.1;
    drawDimension(painter, QPointF(photo.center().x() - headWidth / 2, photo.bottom() + 22),
                  QPointF(photo.center().x() + headWidth / 2, photo.bottom() + 22), QString::fromUtf8(layout.headWidth),
                  false);
    painter.setFont(AssetPainting::chineseFont(12));
    drawDimension(painter, QPointF(photo.right() + 10, crown), QPointF(photo.right() + 10, crown + headHeight),
                  QString::fromUtf8(layout.headHeight), true);
    // Drawn without a note; the crown-gap text goes above the photo's top-left corner, since the
    // 50-pixel margin leaves no room beside the line.
    drawDimension(painter, QPointF(photo.left() - 14, photo.top()), QPointF(photo.left() - 14, crown),
                  QString(), true);
    painter.setPen(QColor(160, 20, 20));
    painter.drawText(QRectF(8, photo.top() - 28, 200, 20), Qt::AlignLeft, QString::fromUtf8(layout.crownGap));

    painter.setPen(QColor(90, 90, 90));
    painter.setFont(AssetPainting::chineseFont(13));
    painter.drawText(QRect(20, height - 60, width - 40, 48), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromUtf8("裁剪时头部居中，双肩水平，背景均匀"));
    return image;
}

} // namespace CroppingExamples
