#include "app/CommandButton.h"

#include "forms/InputCodes.h"
#include "forms/Services.h"
#include "forms/StdFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cctype>

namespace {

QColor colourOf(int32_t colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The stored data: keys without regard to case, absent keys read as their defaults.
class DesignStore : public ButtonPropertyStore {
public:
    void set(const std::string& key, const PropertyValue& value) { m_values[lower(key)] = value; }
    PropertyValue ReadProperty(const std::string& name, const PropertyValue& defaultValue) override
    {
        const auto found = m_values.find(lower(name));
        return found == m_values.end() ? defaultValue : found->second;
    }
    void WriteProperty(const std::string& name, const PropertyValue& value, const PropertyValue&) override
    {
        m_values[lower(name)] = value;
    }

private:
    static std::string lower(std::string key)
    {
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return key;
    }
    std::map<std::string, PropertyValue> m_values;
};

// Every command button of the tool: "宋体" 9 pt in the GB2312 character set, white effect.
constexpr int32_t captionEffectColour = 0xFFFFFF;
constexpr int16_t gb2312Charset = 134;

} // namespace

CommandButton::CommandButton(QWidget* parent, const ButtonDesign& design)
    : QWidget(parent), forms::Control(this)
{
    Name = design.Name;
    setObjectName(QString::fromStdString(design.Name));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_hoverTimer.setSingleShot(false);
    QObject::connect(&m_hoverTimer, &QTimer::timeout, [this] {
        try {
            m_button->tmrCheck_Timer();
        } catch (...) {
        }
    });
    Move(design.Left, design.Top, design.Width, design.Height);
    m_image = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    m_image.fill(colourOf(m_backColor));

    m_button = std::make_unique<StylerButton>(*this, *this);
    m_button->events.Click = [this] {
        if (ClickHandler)
            ClickHandler();
    };
    auto font = std::make_shared<ButtonFont>();
    font->Name = "宋体";
    font->Size = 9;
    font->Charset = gb2312Charset;
    DesignStore store;
    store.set("Caption", design.Caption);
    store.set("Theme", design.Theme);
    store.set("CaptionDisableColor", design.CaptionDisableColor);
    store.set("CaptionEffectColor", captionEffectColour);
    store.set("Enabled", design.Enabled);
    store.set("Font", font);
    m_button->ReadProperties(store);

    MouseDown = [this](int16_t button, int16_t shift, float x, float y) {
        setFocus(Qt::MouseFocusReason);
        m_button->onMouseDown(button, shift, x, y);
    };
    MouseMove = [this](int16_t button, int16_t shift, float x, float y) { m_button->onMouseMove(button, shift, x, y); };
    MouseUp = [this](int16_t button, int16_t shift, float x, float y) { m_button->onMouseUp(button, shift, x, y); };
    Click = [this] { m_button->onClick(); };
    DblClick = [this] { m_button->onDoubleClick(); };
}

CommandButton::~CommandButton()
{
    m_hoverTimer.stop();
    m_button->Terminate();
}

void CommandButton::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

int CommandButton::MsgBox(const std::string& prompt, int buttons, const std::string& title)
{
    return forms::MsgBox(prompt, buttons, title);
}

void CommandButton::startTimer(int intervalMilliseconds)
{
    m_hoverTimer.start(intervalMilliseconds);
}

void CommandButton::stopTimer()
{
    m_hoverTimer.stop();
}

winstub::POINT CommandButton::cursorPos()
{
    const QPoint position = QCursor::pos();
    return {position.x(), position.y()};
}

bool CommandButton::isOwnWindowAt(const winstub::POINT& point)
{
    return QApplication::widgetAt(QPoint(point.x, point.y)) == this;
}

PixelView CommandButton::pixels()
{
    // Every drawing step asks for the pixels, so this is where the window learns to show them.
    update();
    return {m_image.bits(), m_image.width(), m_image.height(), m_image.bytesPerLine(), 0xFF};
}

void CommandButton::setBackColor(int32_t colour)
{
    m_backColor = colour;
    Cls();
}

void CommandButton::Cls()
{
    m_image.fill(colourOf(m_backColor));
    update();
}

bool CommandButton::setFont(const std::shared_ptr<ButtonFont>& font)
{
    if (!font)
        return false;
    forms::StdFont standard;
    standard.Name = font->Name;
    standard.Size = font->Size;
    standard.Bold = font->Bold;
    standard.Italic = font->Italic;
    standard.Underline = font->Underline;
    standard.Strikethrough = font->Strikethrough;
    standard.Weight = font->Weight;
    standard.Charset = font->Charset;
    m_font = forms::toQFont(standard);
    return true;
}

float CommandButton::TextWidth(const std::string& text)
{
    return float(QFontMetricsF(m_font, &m_image).horizontalAdvance(QString::fromStdString(text)));
}

float CommandButton::TextHeight(const std::string&)
{
    return float(QFontMetricsF(m_font, &m_image).height());
}

void CommandButton::Print(int32_t x, int32_t y, const std::string& text)
{
    QPainter painter(&m_image);
    painter.setFont(m_font);
    painter.setPen(colourOf(m_foreColor));
    painter.drawText(QPointF(x, y + QFontMetricsF(m_font, &m_image).ascent()), QString::fromStdString(text));
    update();
}

void CommandButton::setWindowRegion(const RegionRects& region)
{
    QRegion mask;
    for (const winstub::RECT& rect : region)
        mask += QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (mask.isEmpty())
        clearMask();
    else
        setMask(mask);
}

void CommandButton::repaintButton()
{
    try {
        m_button->Paint();
    } catch (...) {
    }
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void CommandButton::resizeEvent(QResizeEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    m_image = QImage(width(), height(), QImage::Format_RGB32);
    m_image.fill(colourOf(m_backColor));
    repaintButton();
}

void CommandButton::showEvent(QShowEvent*)
{
    repaintButton();
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    try {
        m_button->onKeyDown(forms::virtualKeyCode(*event), forms::shiftCode(event->modifiers()));
        const int16_t ascii = forms::keyAsciiOf(*event);
        if (ascii != 0)
            m_button->onKeyPress(ascii);
    } catch (...) {
    }
}

void CommandButton::keyReleaseEvent(QKeyEvent* event)
{
    try {
        m_button->onKeyUp(forms::virtualKeyCode(*event), forms::shiftCode(event->modifiers()));
    } catch (...) {
    }
}

void CommandButton::focusInEvent(QFocusEvent*)
{
    try {
        m_button->onGotFocus();
    } catch (...) {
    }
}

void CommandButton::focusOutEvent(QFocusEvent*)
{
    try {
        m_button->onLostFocus();
    } catch (...) {
    }
}
