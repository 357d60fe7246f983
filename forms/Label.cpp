/*
 * Keeps a label's colours, opacity and border as fields, and updateStyle rebuilds one style sheet
 * from them whenever any of them changes, so each setter only records its value. Setters that
 * change the space the caption needs (text, font, wrap, border) also call fitToCaption, which
 * resizes only while AutoSize is on. copyDesignFrom copies the fields first and sets the caption
 * last, so the final fit uses the copied font, wrap and border.
 */
#include "forms/Label.h"

namespace forms {

namespace {

// COLORREF keeps red in the low byte, then green, then blue, so 0x0000FF becomes rgb(255,0,0).
QString cssColor(winstub::COLORREF color)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(color & 0xFF).arg((color >> 8) & 0xFF).arg((color >> 16) & 0xFF);
}

} // namespace

Label::Label(QWidget* parent) : QLabel(parent), Control(this)
{
    m_font = interfaceFont();
    setFont(toQFont(m_font));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stackAsWindowless();
    updateStyle();
}

void Label::Caption(const std::string& text)
{
    setText(QString::fromStdString(text));
    fitToCaption();
}

void Label::AutoSize(bool on)
{
    m_autoSize = on;
    fitToCaption();
}

void Label::WordWrap(bool on)
{
    setWordWrap(on);
    fitToCaption();
}

void Label::BackStyle(int style)
{
    // Any style other than vbTransparent counts as opaque, so 1 and unknown values alike paint the
    // back colour.
    m_opaque = style != vbTransparent;
    updateStyle();
}

void Label::BackColor(winstub::COLORREF color)
{
    // Only the three colour bytes are kept; the top byte is dropped.
    m_backColor = color & 0xFFFFFF;
    updateStyle();
}

void Label::ForeColor(winstub::COLORREF color)
{
    m_foreColor = color & 0xFFFFFF;
    updateStyle();
}

void Label::Font(const StdFont& font)
{
    m_font = font;
    setFont(toQFont(font));
    fitToCaption();
}

void Label::BorderStyle(int style)
{
    m_borderStyle = style;
    updateStyle();
    fitToCaption();
}

void Label::Alignment(int alignment)
{
    // Values other than 1 and 2 fall back to left, and the text always stays at the top.
    const Qt::Alignment horizontal = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignTop);
}

void Label::updateStyle()
{
    QString style = QStringLiteral("color:%1;").arg(cssColor(m_foreColor));
    style += m_opaque ? QStringLiteral("background-color:%1;").arg(cssColor(m_backColor))
                      : QStringLiteral("background:transparent;");
    style += m_borderStyle == 1 ? QStringLiteral("border:1px solid black;") : QStringLiteral("border:none;");
    setStyleSheet(style);
    // Keeps the widget attribute in step with the style sheet, so a transparent label lets what
    // lies below it show through.
    setAttribute(Qt::WA_TranslucentBackground, !m_opaque);
}

void Label::fitToCaption()
{
    if (!m_autoSize)
        return;
    const QFontMetrics metrics(font());
    // The one-pixel solid border takes a pixel on each side, so it adds two to each dimension.
    const int border = m_borderStyle == 1 ? 2 : 0;
    int widthPixels = 0;
    int heightPixels = 0;
    if (wordWrap()) {
        // With word wrap the current width is kept and at least one pixel is left to wrap in; the
        // very tall rectangle only bounds the layout, so the measured height is what counts.
        widthPixels = std::max(1, twipsToPixels(Width()) - border);
        heightPixels = metrics.boundingRect(QRect(0, 0, widthPixels, 100000), Qt::TextWordWrap, text()).height();
    } else {
        widthPixels = metrics.horizontalAdvance(text());
        heightPixels = metrics.height();
    }
    // The position stays where it is, and the pixel size goes back to twips.
    Move(Left(), Top(), pixelsToTwips(widthPixels + border), pixelsToTwips(heightPixels + border));
}

void Label::copyDesignFrom(const Label& original)
{
    Control::copyDesignFrom(original);
    m_autoSize = original.m_autoSize;
    m_opaque = original.m_opaque;
    m_borderStyle = original.m_borderStyle;
    m_backColor = original.m_backColor;
    m_foreColor = original.m_foreColor;
    setWordWrap(original.wordWrap());
    setAlignment(original.alignment());
    // The font goes through its setter so the Qt font follows, and the caption is set last so its
    // fit sees every copied property.
    Font(original.m_font);
    updateStyle();
    Caption(original.Caption());
}

} // namespace forms
