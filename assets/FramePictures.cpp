#include "assets/FramePictures.h"

#include "assets/AssetPainting.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace FramePictures {
namespace {

struct FrameArtwork {
    int width;
    int height;
    const char* name;      // shown in the band
    double widthCm;        // the document's real width, 0 for ratio frames
    double headMinCm;      // head-width guides, 0 = none
    double headMaxCm;
};

// Sizes are the pictures' own pixel sizes; the centimetres place the head guides on them.
constexpr std::array<FrameArtwork, count> artworks{{
    {358, 441, "二代身份证 居住证", 2.6, 1.4, 1.6},
    {390, 567, "护照 通行证 毕业证", 3.3, 2.2, 2.4},
    {260, 378, "驾驶证", 2.2, 1.6, 1.8},
    {295, 413, "标准一寸", 2.5, 1.5, 1.7},
    {413, 579, "标准二寸", 3.5, 2.2, 2.4},
    {709, 531, "结婚证", 6.0, 4.4, 4.6},
    {591, 591, "美国签证", 5.0, 3.0, 3.2},
    {531, 531, "日本签证", 4.5, 2.5, 2.7},
    {413, 531, "德国签证", 3.5, 2.1, 2.3},
    {390, 567, "德国护照", 3.3, 2.0, 2.2},
    {413, 531, "加拿大签证", 3.5, 2.1, 2.3},
    {400, 560, "加拿大护照", 5.0, 3.1, 3.3},
    {413, 531, "英国签证", 3.5, 2.1, 2.3},
    {413, 567, "新加坡签证", 3.5, 2.1, 2.3},
    {413, 472, "美国护照", 3.5, 2.1, 2.3},
    {496, 602, "泰国护照", 4.2, 2.8, 3.0},
    {400, 571, "3R", 0, 0, 0},
    {400, 596, "4R", 0, 0, 0},
    {400, 561, "5R", 0, 0, 0},
    {400, 537, "6R", 0, 0, 0},
    {400, 300, "横向比例", 0, 0, 0},
    {300, 400, "纵向比例", 0, 0, 0},
    {300, 300, "1:1", 0, 0, 0},
}};

const QColor borderColour(255, 40, 40);
const QColor guideColour(0, 200, 255, 220);
const QColor bandColour(0, 0, 0, 110);

// The artwork's own pixel places mapped onto the size it is drawn at.
struct Placing {
    double scaleX;
    double scaleY;

    QPointF at(double x, double y) const { return {x * scaleX, y * scaleY}; }
};

// The pixel column a vertical line at this place of the artwork falls in.
int columnOf(double x, const Placing& place)
{
    return int(std::floor(x * place.scaleX));
}

void drawColumn(QPainter& painter, int column, double top, double bottom)
{
    painter.drawLine(QPointF(column + 0.5, top), QPointF(column + 0.5, bottom));
}

void drawHeadGuides(QPainter& painter, const FrameArtwork& art, const Placing& place)
{
    const double pixelsPerCm = art.width / art.widthCm;
    QPen pen(guideColour, 1, Qt::DashLine);
    painter.setPen(pen);
    const double centre = art.width / 2.0;
    const double inner = art.headMinCm * pixelsPerCm / 2.0;
    const double outer = art.headMaxCm * pixelsPerCm / 2.0;
    // The two guides of a side are a few pixels apart in the artwork; shrunk, they keep a column
    // between them so that both stay in sight.
    const int innerLeft = columnOf(centre - inner, place);
    const int outerLeft = std::min(columnOf(centre - outer, place), innerLeft - 2);
    const int innerRight = columnOf(centre + inner, place);
    const int outerRight = std::max(columnOf(centre + outer, place), innerRight + 2);
    const double top = art.height * 0.08 * place.scaleY;
    const double bottom = art.height * 0.8 * place.scaleY;
    for (int column : {outerLeft, innerLeft, innerRight, outerRight})
        drawColumn(painter, column, top, bottom);
    // Crown and chin lines bound the head's height; the eye line sits between them.
    for (double level : {0.10, 0.45, 0.78})
        painter.drawLine(place.at(art.width * 0.2, art.height * level), place.at(art.width * 0.8, art.height * level));
}

void drawThirds(QPainter& painter, const FrameArtwork& art, const Placing& place)
{
    painter.setPen(QPen(guideColour, 1, Qt::DotLine));
    for (int i = 1; i < 3; ++i) {
        painter.drawLine(place.at(art.width * i / 3.0, 0), place.at(art.width * i / 3.0, art.height));
        painter.drawLine(place.at(0, art.height * i / 3.0), place.at(art.width, art.height * i / 3.0));
    }
}

} // namespace

QSize pictureSize(int number)
{
    if (number < 1 || number > count)
        return {};
    const FrameArtwork& art = artworks[size_t(number - 1)];
    return {art.width, art.height};
}

QImage picture(int number)
{
    return picture(number, pictureSize(number));
}

QImage picture(int number, const QSize& size)
{
    if (number < 1 || number > count || size.isEmpty())
        return {};
    const FrameArtwork& art = artworks[size_t(number - 1)];
    const int width = size.width();
    const int height = size.height();
    const Placing place{double(width) / art.width, double(height) / art.height};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (art.headMinCm > 0)
        drawHeadGuides(painter, art, place);
    else
        drawThirds(painter, art, place);

    const double artBand = std::max(18, art.height / 14);
    const int band = std::max(1, int(std::lround(artBand * place.scaleY)));
    painter.fillRect(QRect(0, height - band, width, band), bandColour);
    painter.setPen(Qt::white);
    painter.setFont(AssetPainting::chineseFont(band * 0.55));
    painter.drawText(QRect(0, height - band, width, band), Qt::AlignCenter, QString::fromUtf8(art.name));

    // Last, so that no guide or band covers it at any size; mitred, so that its corners close.
    painter.setPen(QPen(borderColour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(1, 1, width - 2, height - 2));
    return image;
}

} // namespace FramePictures
