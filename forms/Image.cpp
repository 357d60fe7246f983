#include "forms/Image.h"

#include <QPainter>

namespace forms {

Image::Image(QWidget* parent) : QWidget(parent), Control(this)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void Image::Picture(const QImage& picture)
{
    m_picture = picture;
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

void Image::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_stretch)
        painter.drawImage(rect(), m_picture);
    else
        painter.drawImage(0, 0, m_picture);
}

} // namespace forms
