#include "assets/FramePictures.h"

#include "assets/AssetPainting.h"

#include <QPainter>

#include <array>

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

void drawHeadGuides(QPainter& painter, const FrameArtwork& art)
{
    const double pixelsPerCm = art.width / art.widthCm;
    QPen pen(guideColour, 1, Qt::DashLine);
    painter.setPen(pen);
    const double centre = art.width / 2.0;
    for (double headCm : {art.headMinCm, art.headMaxCm}) {
        const double half = headCm * pixelsPerCm / 2.0;
        painter.drawLine(QPointF(centre - half, art.height * 0.08), QPointF(centre - half, art.height * 0.8));
        painter.drawLine(QPointF(centre + half, art.height * 0.08), QPointF(centre + half, art.height * 0.8));
    }
    // Crown and chin lines bound the head's height; the eye line sits between them.
    for (double level : {0.10, 0.45, 0.78})
        painter.drawLine(QPointF(art.width * 0.2, art.height * level), QPointF(art.width * 0.8, art.height * level));
}

void drawThirds(QPainter& painter, const FrameArtwork& art)
{
    painter.setPen(QPen(guideColour, 1, Qt::DotLine));
    for (int i = 1; i < 3; ++i) {
        painter.drawLine(QPointF(art.width * i / 3.0, 0), QPointF(art.width * i / 3.0, art.height));
        painter.drawLine(QPointF(0, art.height * i / 3.0), QPointF(art.width, art.height * i / 3.0));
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
    if (number < 1 || number > count)
        return {};
    const FrameArtwork& art = artworks[size_t(number - 1)];
    QImage image(art.width, art.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (art.headMinCm > 0)
        drawHeadGuides(painter, art);
    else
        drawThirds(painter, art);

    const int band = std::max(18, art.height / 14);
    painter.fillRect(QRect(0, art.height - band, art.width, band), bandColour);
    painter.setPen(Qt::white);
    painter.setFont(AssetPainting::chineseFont(band * 0.55));
    painter.drawText(QRect(0, art.height - band, art.width, band), Qt::AlignCenter,
                     QString::fromUtf8(art.name));

    painter.setPen(QPen(borderColour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(1, 1, art.width - 2, art.height - 2));
    return image;
}

} // namespace FramePictures
