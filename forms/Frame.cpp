/*
 * Paints a frame control. It fills the background, draws an etched rectangle unless the border
 * style is 0, and draws the caption over the rectangle's top edge on a patch of background. Each
 * setter stores its value and calls update, so the next paint uses it.
 */
#include "forms/Frame.h"

#include <QPainter>

namespace forms {

namespace {
// A COLORREF keeps red in its low byte, then green, then blue: 0x0000FF becomes pure red.
QColor colorOf(winstub::COLORREF color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}
} // namespace

Frame::Frame(QWidget* parent) : QWidget(parent), Control(this)
{
    setFont(toQFont(interfaceFont()));
}

void Frame::Caption(const std::string& text)
{
    m_caption = text;
    update();
}

void Frame::BackColor(winstub::COLORREF color)
{
    m_backColor = color;
    update();
}

void Frame::BorderStyle(int style)
{
    m_borderStyle = style;
    update();
}

void Frame::Font(const StdFont& font)
{
    setFont(toQFont(font));
    update();
}

void Frame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colorOf(m_backColor));
    // Style 0 shows only the background, with neither border nor caption.
    if (m_borderStyle == 0)
        return;
    const QFontMetrics metrics(font());
    // At half the font's line height, the top edge passes through the caption's middle; a 16-pixel
    // line puts it at y = 8.
    const int lineY = metrics.height() / 2;
    // The etched look: a shadow line with a highlight one pixel below and to the right.
    const QRect box(0, lineY, width() - 2, height() - lineY - 2);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(box);
    painter.setPen(Qt::white);
    painter.drawRect(box.translated(1, 1));
    if (m_caption.empty())
        return;
    const QString caption = QString::fromStdString(m_caption);
    // The caption starts 8 pixels in and is as wide as its text. Its background patch hides the
    // border lines behind the letters.
    const QRect captionRect(8, 0, metrics.horizontalAdvance(caption), metrics.height());
    painter.fillRect(captionRect, colorOf(m_backColor));
    painter.setPen(Qt::black);
    painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter, caption);
}

} // namespace forms
