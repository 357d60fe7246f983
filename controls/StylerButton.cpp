#include "controls/StylerButton.h"

#include "controls/ButtonPainter.h"
#include "controls/StylerButtonThemes.h"

namespace {

constexpr int32_t rgb(int32_t red, int32_t green, int32_t blue)
{
    return red + 256 * green + 65536 * blue;
}

// New controls and the store's defaults differ for the effect colour on purpose: a new control
// always writes its white, and stored data without the key reads as grey.
constexpr int32_t newCaptionEffectColor = rgb(255, 255, 255);
constexpr int32_t defaultCaptionEffectColor = rgb(200, 200, 200);
constexpr int32_t defaultCaptionDisableColor = rgb(212, 212, 212);
constexpr int32_t defaultCaptionAlignment = 5;
constexpr int32_t defaultIconAlignment = 1;
constexpr int32_t defaultCaptionEffect = 1;
constexpr int16_t defaultShadowOffset = 2;
constexpr int32_t defaultTheme = 1;
constexpr int16_t defaultTransparencyICO = 100;
constexpr int32_t defaultRoundedValue = 5;

// A usable icon path is longer than the shortest one a user could mean, "C:\a.ico".
constexpr size_t shortestIconSource = 8;

constexpr int vbOKOnly = 0;
constexpr int vbCritical = 16;

constexpr int versionMajor = 1;
constexpr int versionMinor = 0;
constexpr int versionRevision = 0;

constexpr int16_t keySpace = 32;
constexpr int16_t keyEnter = 13;
constexpr int16_t leftButton = 1;

std::string iconMessage(const std::string& firstLine, const std::string& secondText)
{
    const std::string crlf = "\r\n";
    return firstLine + crlf + crlf + secondText + crlf + "Icon Image Extention is: " + crlf
           + "*.bmp / *.gif / *.jpg / *.ico / *.png / *.wmf / *.emf / *.cur / *.jpeg" + crlf + crlf
           + "For Example:" + crlf + "C:\\My Pic.bmp";
}

std::string iconMessageTitle()
{
    return "Zevade Duzave 2007 Ver." + std::to_string(versionMajor) + "." + std::to_string(versionMinor)
           + "." + std::to_string(versionRevision) + ".";
}

// Stored numbers may come back in any width; they are converted to the property's.
int64_t numberOf(const PropertyValue& value)
{
    if (const auto* v = std::get_if<int32_t>(&value))
        return *v;
    if (const auto* v = std::get_if<int16_t>(&value))
        return *v;
    if (const auto* v = std::get_if<uint8_t>(&value))
        return *v;
    if (const auto* v = std::get_if<bool>(&value))
        return *v ? -1 : 0;
    if (const auto* v = std::get_if<std::string>(&value)) {
        try {
            return std::stoll(*v);
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

int32_t readInt32(ButtonPropertyStore& bag, const char* name, int32_t defaultValue)
{
    return int32_t(numberOf(bag.ReadProperty(name, defaultValue)));
}

int16_t readInt16(ButtonPropertyStore& bag, const char* name, int16_t defaultValue)
{
    return int16_t(numberOf(bag.ReadProperty(name, defaultValue)));
}

bool readBool(ButtonPropertyStore& bag, const char* name, bool defaultValue)
{
    return numberOf(bag.ReadProperty(name, defaultValue)) != 0;
}

std::string readString(ButtonPropertyStore& bag, const char* name)
{
    const PropertyValue value = bag.ReadProperty(name, std::string());
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (std::holds_alternative<std::monostate>(value) || std::holds_alternative<std::shared_ptr<ButtonFont>>(value))
        return {};
    return std::to_string(numberOf(value));
}

} // namespace

StylerButton::StylerButton(StylerButtonHost& host, ButtonSurface& surface)
    : m_host(host)
    , m_surface(surface)
{
}

StylerButton::~StylerButton()
{
    *m_alive = false;
}

void StylerButton::propertySet(const char* name)
{
    m_host.PropertyChanged(name);
    RedrawButton();
}

void StylerButton::setCaptionAlignment(int32_t NewValue)
{
    m_CaptionAlignment = NewValue;
    m_CaptionOffsetX = 0;
    m_CaptionOffsetY = 0;
    propertySet("CaptionAlignment");
}

void StylerButton::setIconAlignment(int32_t NewValue)
{
    m_IconAlignment = NewValue;
    propertySet("IconAlignment");
}

void StylerButton::setCaption(const std::string& NewValue)
{
    m_Caption = NewValue;
    propertySet("Caption");
}

void StylerButton::setIconSource(const std::string& NewValue)
{
    m_IconSource = NewValue;
    propertySet("IconSource");
}

void StylerButton::setForeColor(int32_t NewValue)
{
    m_ForeColor = NewValue;
    propertySet("ForeColor");
}

void StylerButton::setCaptionDisableColor(int32_t NewValue)
{
    m_CaptionDisableColor = NewValue;
    propertySet("CaptionDisableColor");
}

void StylerButton::setCaptionEffectColor(int32_t NewValue)
{
    m_CaptionEffectColor = NewValue;
    propertySet("CaptionEffectColor");
}

void StylerButton::setCaptionEffect(int32_t NewValue)
{
    m_CaptionEffect = NewValue;
    propertySet("CaptionEffect");
}

void StylerButton::setCaptionOffsetX(int16_t NewValue)
{
    m_CaptionOffsetX = NewValue;
    propertySet("CaptionOffsetX");
}

void StylerButton::setCaptionOffsetY(int16_t NewValue)
{
    m_CaptionOffsetY = NewValue;
    propertySet("CaptionOffsetY");
}

void StylerButton::setShadowOffsetX(int16_t NewValue)
{
    m_ShadowOffsetX = NewValue;
    propertySet("ShadowOffsetX");
}

void StylerButton::setShadowOffsetY(int16_t NewValue)
{
    m_ShadowOffsetY = NewValue;
    propertySet("ShadowOffsetY");
}

void StylerButton::setTheme(int32_t NewValue)
{
    if (!m_Enabled)
        StylerButtonThemes::disabledCaptionColour(NewValue, m_CaptionDisableColor);
    m_Theme = NewValue;
    propertySet("Theme");
}

void StylerButton::setFocusDottedRect(bool NewValue)
{
    m_FocusDottedRect = NewValue;
    propertySet("FocusDottedRect");
}

void StylerButton::setEnabled(bool NewValue)
{
    m_Enabled = NewValue;
    // A press still held when the button is disabled would never see its release (the handlers
    // ignore a disabled button) and would show pressed again once it is enabled.
    if (!NewValue)
        m_Pressed = false;
    propertySet("Enabled");
}

void StylerButton::setFont(const std::shared_ptr<ButtonFont>& NewValue)
{
    m_Font = NewValue;
    m_surface.setFont(m_Font);
    propertySet("Font");
}

void StylerButton::setIcon(bool NewValue)
{
    if (NewValue) {
        if (m_IconSource.empty()) {
            m_host.MsgBox(iconMessage("Null Value!", "Plaese Enter Icon Image Source in IconSource."),
                          vbOKOnly, iconMessageTitle());
            NewValue = false;
        } else if (m_IconSource.size() < shortestIconSource) {
            m_host.MsgBox(iconMessage("Incorrect Source!", "Plaese Enter Correct Source in IconSource."),
                          vbOKOnly, iconMessageTitle());
            NewValue = false;
        }
    }
    m_Icon = NewValue;
    propertySet("Icon");
}

void StylerButton::setTransparencyICO(int16_t NewValue)
{
    if (NewValue < 0 || NewValue > 100) {
        m_host.MsgBox("Please Enter Between 0 TO 100 Value", vbCritical, m_host.ExecutableName());
        NewValue = defaultTransparencyICO;
    }
    m_TransparencyICO = uint8_t(NewValue);
    propertySet("TransparencyICO");
}

void StylerButton::setRoundedValue(int32_t NewValue)
{
    m_RoundedValue = NewValue;
    propertySet("RoundedValue");
}

bool StylerButton::DrawGradientFourColour(const int32_t& ObjectHDC, const int32_t& Left, const int32_t& Top,
                                          const int32_t& Width, const int32_t& Height,
                                          const int32_t& TopLeftColour, const int32_t& TopRightColour,
                                          const int32_t& BottomLeftColour, const int32_t& BottomRightColour)
{
    return ButtonPainter::drawGradientFourColour(*this, winstub::HDC(ObjectHDC), Left, Top, Width, Height,
                                                 TopLeftColour, TopRightColour, BottomLeftColour,
                                                 BottomRightColour);
}

void StylerButton::InitProperties()
{
    setCaption(m_host.DisplayName());
    setIconSource("");
    setForeColor(0);
    setTheme(defaultTheme);
    setFocusDottedRect(true);
    setEnabled(true);
    setFont(m_host.Font());
    setIcon(false);
    setRoundedValue(defaultRoundedValue);
    setTransparencyICO(defaultTransparencyICO);
    setCaptionAlignment(defaultCaptionAlignment);
    setCaptionOffsetX(0);
    setCaptionOffsetY(0);
    setShadowOffsetX(defaultShadowOffset);
    setShadowOffsetY(defaultShadowOffset);
    setCaptionEffectColor(newCaptionEffectColor);
    setCaptionEffect(defaultCaptionEffect);
    setIconAlignment(defaultIconAlignment);
    setCaptionDisableColor(defaultCaptionDisableColor);
    if (m_host.UserMode())
        m_host.startTimer(tmrCheckInterval);
}

void StylerButton::ReadProperties(ButtonPropertyStore& PropBag)
{
    // The order matters: Theme's disabled colour and CaptionAlignment's zeroed offsets are
    // overwritten by the stored values read after them.
    setCaption(readString(PropBag, "Caption"));
    setIconSource(readString(PropBag, "IconSource"));
    setTheme(readInt32(PropBag, "Theme", defaultTheme));
    setCaptionDisableColor(readInt32(PropBag, "CaptionDisableColor", defaultCaptionDisableColor));
    setCaptionEffectColor(readInt32(PropBag, "CaptionEffectColor", defaultCaptionEffectColor));
    setCaptionEffect(readInt32(PropBag, "CaptionEffect", defaultCaptionEffect));
    setCaptionAlignment(readInt32(PropBag, "CaptionAlignment", defaultCaptionAlignment));
    setCaptionOffsetY(readInt16(PropBag, "CaptionOffsetY", 0));
    setCaptionOffsetX(readInt16(PropBag, "CaptionOffsetX", 0));
    setShadowOffsetY(readInt16(PropBag, "ShadowOffsetY", defaultShadowOffset));
    setShadowOffsetX(readInt16(PropBag, "ShadowOffsetX", defaultShadowOffset));
    setForeColor(readInt32(PropBag, "ForeColor", 0));
    setFocusDottedRect(readBool(PropBag, "FocusDottedRect", true));
    setEnabled(readBool(PropBag, "Enabled", true));
    const PropertyValue font = PropBag.ReadProperty("Font", m_host.Font());
    if (const auto* object = std::get_if<std::shared_ptr<ButtonFont>>(&font))
        setFont(*object);
    else
        setFont(nullptr);
    setIcon(readBool(PropBag, "Icon", false));
    setRoundedValue(readInt32(PropBag, "RoundedValue", defaultRoundedValue));
    setTransparencyICO(readInt16(PropBag, "TransparencyICO", defaultTransparencyICO));
    setIconAlignment(readInt32(PropBag, "IconAlignment", defaultIconAlignment));
    if (m_host.UserMode())
        m_host.startTimer(tmrCheckInterval);
}

void StylerButton::WriteProperties(ButtonPropertyStore& PropBag)
{
    PropBag.WriteProperty("Caption", m_Caption, std::string());
    PropBag.WriteProperty("IconSource", m_IconSource, std::string());
    PropBag.WriteProperty("ForeColor", m_ForeColor, int32_t(0));
    PropBag.WriteProperty("CaptionDisableColor", m_CaptionDisableColor, defaultCaptionDisableColor);
    PropBag.WriteProperty("CaptionEffectColor", m_CaptionEffectColor, defaultCaptionEffectColor);
    PropBag.WriteProperty("CaptionEffect", m_CaptionEffect, defaultCaptionEffect);
    PropBag.WriteProperty("CaptionOffsetX", m_CaptionOffsetX, int16_t(0));
    PropBag.WriteProperty("CaptionOffsetY", m_CaptionOffsetY, int16_t(0));
    PropBag.WriteProperty("ShadowOffsetX", m_ShadowOffsetX, defaultShadowOffset);
    PropBag.WriteProperty("ShadowOffsetY", m_ShadowOffsetY, defaultShadowOffset);
    PropBag.WriteProperty("Theme", m_Theme, defaultTheme);
    PropBag.WriteProperty("FocusDottedRect", m_FocusDottedRect, true);
    PropBag.WriteProperty("Enabled", m_Enabled, true);
    PropBag.WriteProperty("Font", m_Font, m_host.Font());
    PropBag.WriteProperty("Icon", m_Icon, false);
    PropBag.WriteProperty("RoundedValue", m_RoundedValue, defaultRoundedValue);
    PropBag.WriteProperty("TransparencyICO", m_TransparencyICO, uint8_t(defaultTransparencyICO));
    PropBag.WriteProperty("CaptionAlignment", m_CaptionAlignment, defaultCaptionAlignment);
    PropBag.WriteProperty("IconAlignment", m_IconAlignment, defaultIconAlignment);
}

void StylerButton::Paint()
{
    m_surface.Cls();
    RedrawButton();
}

void StylerButton::Terminate()
{
    m_terminated = true;
    m_host.stopTimer();
    m_Pressed = false;
    m_Hover = false;
    m_Focused = false;
    m_surface.Cls();
}

void StylerButton::RedrawButton()
{
    ButtonPainter::RedrawButton(*this);
}

void StylerButton::onClick()
{
    if (!m_Enabled)
        return;
    if (events.Click)
        events.Click();
}

void StylerButton::onDoubleClick()
{
    if (!m_Enabled)
        return;
    if (events.DoubleClick)
        events.DoubleClick();
}

void StylerButton::onGotFocus()
{
    if (!m_Enabled)
        return;
    m_Focused = true;
    RedrawButton();
}

void StylerButton::onLostFocus()
{
    if (!m_Enabled)
        return;
    m_Focused = false;
    // Space held while the focus moves away would otherwise leave the pressed look behind.
    m_Pressed = false;
    RedrawButton();
}

void StylerButton::onKeyDown(int16_t KeyCode, int16_t Shift)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    if (events.KeyDown)
        events.KeyDown(KeyCode, Shift);
    if (!*alive)
        return;
    // A handler that disabled the button leaves it unpressed: a disabled button sees no release.
    if (KeyCode == keySpace && m_Enabled) {
        m_Pressed = true;
        RedrawButton();
    }
}

void StylerButton::onKeyPress(int16_t KeyAscii)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    if (events.KeyPress)
        events.KeyPress(KeyAscii);
    if (!*alive)
        return;
    if (KeyAscii == keyEnter && events.Click)
        events.Click();
}

void StylerButton::onKeyUp(int16_t KeyCode, int16_t Shift)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    if (events.KeyUp)
        events.KeyUp(KeyCode, Shift);
    if (!*alive)
        return;
    if (KeyCode == keySpace) {
        m_Pressed = false;
        RedrawButton();
    }
}

void StylerButton::onMouseDown(int16_t Button, int16_t Shift, float X, float Y)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    if (events.MouseDown)
        events.MouseDown(Button, Shift, X, Y);
    if (!*alive)
        return;
    if (Button == leftButton && m_Enabled) {
        m_Pressed = true;
        RedrawButton();
    }
}

void StylerButton::onMouseMove(int16_t Button, int16_t Shift, float X, float Y)
{
    if (!m_Enabled)
        return;
    if (events.MouseMove)
        events.MouseMove(Button, Shift, X, Y);
}

void StylerButton::onMouseUp(int16_t Button, int16_t Shift, float X, float Y)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    if (events.MouseUp)
        events.MouseUp(Button, Shift, X, Y);
    if (!*alive)
        return;
    if (Button == leftButton) {
        m_Pressed = false;
        RedrawButton();
    }
}

void StylerButton::tmrCheck_Timer()
{
    if (!m_Enabled)
        return;
    m_host.stopTimer();
    m_CursorPos = m_host.cursorPos();
    const bool overOwnWindow = m_host.isOwnWindowAt(m_CursorPos);
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_Hover && overOwnWindow) {
        m_Hover = true;
        RedrawButton();
        if (events.MouseEnters)
            events.MouseEnters(m_CursorPos.x, m_CursorPos.y);
    } else if (m_Hover && !overOwnWindow) {
        m_Hover = false;
        RedrawButton();
        if (events.MouseLeaves)
            events.MouseLeaves(m_CursorPos.x, m_CursorPos.y);
    }
    // The host's handler may have terminated or destroyed the control; a timer restarted then
    // would call into a control that is gone.
    if (!*alive || m_terminated)
        return;
    m_host.startTimer(tmrCheckInterval);
}
