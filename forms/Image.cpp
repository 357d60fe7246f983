#include "forms/Image.h"

#include <QPainter>

#include <cmath>

namespace forms {

namespace {
// Beyond this side the stored bitmap is stretched instead of drawn afresh: a control can be sized
// by code far past any screen, and its drawing would be a bitmap of that size.
constexpr int largestDrawnSide = 4096;
} // namespace

Image::Image(QWidget* parent) : QWidget(parent), Control(this)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void Image::Picture(const QImage& picture, PictureDrawing drawing)
{
    m_picture = picture;
    m_drawing = std::move(drawing);
    m_drawn = QImage();
    // Without Stretch the control takes the picture's size.
    if (!m_stretch && !picture.isNull())
        Move(Left(), Top(), pixelsToTwips(picture.width()), pixelsToTwips(picture.height()));
    update();
}

void Image::Stretch(bool on)
{
    m_stretch = on;
    update();
}

const QImage& Image::stretchedPicture(const QSize& pixels)
{
    if (!m_drawing || pixels == m_picture.size() || pixels.width() > largestDrawnSide ||
        pixels.height() > largestDrawnSide)
        return m_picture;
    if (m_drawn.size() != pixels) {
        m_drawn = m_drawing(pixels);
        if (m_drawn.size() != pixels)
            m_drawn = QImage();
    }
    return m_drawn.isNull() ? m_picture : m_drawn;
}

void Image::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (!m_stretch) {
        painter.drawImage(0, 0, m_picture);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    painter.drawImage(rect(), stretchedPicture(pixels));
}

} // namespace forms
