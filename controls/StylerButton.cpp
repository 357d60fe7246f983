/*
 * Implements a themed push button as a user control. Each property setter stores its value and
 * goes through propertySet, which tells the host and repaints through ButtonPainter, while the
 * host's InitProperties, ReadProperties and WriteProperties move the values to and from its
 * property bag. Keyboard and mouse handlers raise the host's events and then keep the pressed and
 * focus state, and a timer started only in run mode polls the cursor to derive hover and raise the
 * enter and leave events. The destructor clears m_alive, and the handlers that act after raising
 * an event hold a copy of it, so they stop before touching members of a control the host
 * destroyed.
 */
#include "controls/StylerButton.h"

#include "controls/ButtonPainter.h"
#include "controls/StylerButtonThemes.h"
#include "forms/InputCodes.h"
#include "forms/Services.h"
#include "platform/user32_window.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

namespace {

// Red is the lowest byte: rgb(200, 200, 200) is 200 + 51200 + 13107200 = 13158600.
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

constexpr int versionMajor = 1;
constexpr int versionMinor = 0;
constexpr int versionRevision = 0;

constexpr int16_t keySpace = 32;
constexpr int16_t keyEnter = 13;

// Lines are joined with CRLF, a blank line after the first, then the accepted extensions and an
// example path.
std::string iconMessage(const std::string& firstLine, const std::string& secondText)
{
    const std::string crlf = "\r\n";
    return firstLine + crlf + crlf + secondText + crlf + "Icon Image Extention is: " + crlf
           + "*.bmp / *.gif / *.jpg / *.ico / *.png / *.wmf / *.emf / *.cur / *.jpeg" + crlf + crlf
           + "For Example:" + crlf + "C:\\My Pic.bmp";
}

std::string iconMessageTitle()
{
    // The title ends in the version constants, here Ver.1.0.0.
    return "Zevade Duzave 2007 Ver." + std::to_string(versionMajor) + "." + std::to_string(versionMinor)
           + "." + std::to_string(versionRevision) + ".";
}

// The path is text, so its length is counted in characters, not in the bytes of its UTF-8 form.
qsizetype characterCount(const std::string& text)
{
    // UCS-4 counts code points, so a two-byte character such as é counts once.
    return QString::fromStdString(text).toUcs4().size();
}

// The program's file name without its extension, as the system titles its own boxes.
std::string executableName()
{
    const QStringList arguments = QCoreApplication::arguments();
    // completeBaseName drops only the last suffix, so demo.exe gives demo; with no arguments or an
    // empty name the application title is used.
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).completeBaseName();
    return name.isEmpty() ? std::string(forms::applicationTitle) : name.toStdString();
}

// A stored value that has no form of the property's type reads as the property's default.
int32_t readInt32(const forms::PropertyBag& bag, const char* name, int32_t defaultValue)
{
    int32_t value = defaultValue;
    forms::toInt32(bag.ReadProperty(name, defaultValue), value);
    return value;
}

int16_t readInt16(const forms::PropertyBag& bag, const char* name, int16_t defaultValue)
{
    int16_t value = defaultValue;
    forms::toInt16(bag.ReadProperty(name, defaultValue), value);
    return value;
}

bool readBool(const forms::PropertyBag& bag, const char* name, bool defaultValue)
{
    bool value = defaultValue;
    forms::toBool(bag.ReadProperty(name, defaultValue), value);
    return value;
}

// A host handler may destroy the control, and its closure with it: the call runs on a copy.
template <class Handler, class... Arguments>
void raiseEvent(const Handler& handler, Arguments&&... arguments)
{
    // A handler the host never set is skipped, so the control works with no subscriber.
    if (!handler)
        return;
    const Handler call = handler;
    call(std::forward<Arguments>(arguments)...);
}

std::string readString(const forms::PropertyBag& bag, const char* name)
{
    std::string value;
    forms::toString(bag.ReadProperty(name, std::string()), value);
    return value;
}

} // namespace

StylerButton::StylerButton(QWidget* parent) : forms::UserControl(parent), tmrCheck(this)
{
    // The timer exists from the start but runs only once a host in run mode has sited the control.
    tmrCheck.Interval(tmrCheckInterval);
    // Any exception from the tick is caught here and goes no further than this callback.
    tmrCheck.onTimer = [this] {
        try {
            tmrCheck_Timer();
        } catch (...) {
        }
    };
}

// The handlers' copies of m_alive see this false after a host event destroyed the control.
StylerButton::~StylerButton()
{
    *m_alive = false;
}

void StylerButton::propertySet(const char* name)
{
    // Every setter ends here, so each notifies the host and repaints; InitProperties, calling
    // nineteen setters, calls RedrawButton nineteen times.
    PropertyChanged(name);
    RedrawButton();
}

void StylerButton::CaptionAlignment(int32_t NewValue)
{
    m_CaptionAlignment = NewValue;
    // A new alignment discards any manual caption offset, so offsets must be set after the
    // alignment.
    m_CaptionOffsetX = 0;
    m_CaptionOffsetY = 0;
    propertySet("CaptionAlignment");
}

void StylerButton::IconAlignment(int32_t NewValue)
{
    m_IconAlignment = NewValue;
    propertySet("IconAlignment");
}

void StylerButton::Caption(const std::string& NewValue)
{
    m_Caption = NewValue;
    propertySet("Caption");
}

void StylerButton::IconSource(const std::string& NewValue)
{
    m_IconSource = NewValue;
    propertySet("IconSource");
}

void StylerButton::ForeColor(int32_t NewValue)
{
    m_ForeColor = NewValue;
    propertySet("ForeColor");
}

void StylerButton::CaptionDisableColor(int32_t NewValue)
{
    m_CaptionDisableColor = NewValue;
    propertySet("CaptionDisableColor");
}

void StylerButton::CaptionEffectColor(int32_t NewValue)
{
    m_CaptionEffectColor = NewValue;
    propertySet("CaptionEffectColor");
}

void StylerButton::CaptionEffect(int32_t NewValue)
{
    m_CaptionEffect = NewValue;
    propertySet("CaptionEffect");
}

void StylerButton::CaptionOffsetX(int16_t NewValue)
{
    m_CaptionOffsetX = NewValue;
    propertySet("CaptionOffsetX");
}

void StylerButton::CaptionOffsetY(int16_t NewValue)
{
    m_CaptionOffsetY = NewValue;
    propertySet("CaptionOffsetY");
}

void StylerButton::ShadowOffsetX(int16_t NewValue)
{
    m_ShadowOffsetX = NewValue;
    propertySet("ShadowOffsetX");
}

void StylerButton::ShadowOffsetY(int16_t NewValue)
{
    m_ShadowOffsetY = NewValue;
    propertySet("ShadowOffsetY");
}

void StylerButton::Theme(int32_t NewValue)
{
    // For a disabled button the new theme chooses its disabled caption colour through
    // StylerButtonThemes before it is stored; an enabled button keeps its colour.
    if (!m_Enabled)
        StylerButtonThemes::disabledCaptionColour(NewValue, m_CaptionDisableColor);
    m_Theme = NewValue;
    propertySet("Theme");
}

void StylerButton::FocusDottedRect(bool NewValue)
{
    m_FocusDottedRect = NewValue;
    propertySet("FocusDottedRect");
}

void StylerButton::Enabled(bool NewValue)
{
    m_Enabled = NewValue;
    // A press still held when the button is disabled would never see its release (the handlers
    // ignore a disabled button) and would show pressed again once it is enabled.
    if (!NewValue)
        m_Pressed = false;
    propertySet("Enabled");
}

void StylerButton::Font(const forms::FontReference& NewValue)
{
    m_Font = NewValue;
    // The font is given to the underlying control too, not only kept for saving.
    UserControl::Font(m_Font);
    propertySet("Font");
}

void StylerButton::Icon(bool NewValue)
{
    // Only turning the icon on is checked: an empty source or one under eight characters shows a
    // message and leaves the icon off, while exactly eight, such as C:\a.ico, passes.
    if (NewValue) {
        if (m_IconSource.empty()) {
            forms::MsgBox(iconMessage("Null Value!", "Plaese Enter Icon Image Source in IconSource."),
                          forms::vbOKOnly, iconMessageTitle());
            NewValue = false;
        } else if (characterCount(m_IconSource) < qsizetype(shortestIconSource)) {
            forms::MsgBox(iconMessage("Incorrect Source!", "Plaese Enter Correct Source in IconSource."),
                          forms::vbOKOnly, iconMessageTitle());
            NewValue = false;
        }
    }
    m_Icon = NewValue;
    propertySet("Icon");
}

void StylerButton::TransparencyICO(int16_t NewValue)
{
    // The range is checked before narrowing to a byte; 150 or −1 both show the error, titled with
    // the program name, and store 100.
    if (NewValue < 0 || NewValue > 100) {
        forms::MsgBox("Please Enter Between 0 TO 100 Value", forms::vbCritical, executableName());
        NewValue = defaultTransparencyICO;
    }
    m_TransparencyICO = uint8_t(NewValue);
    propertySet("TransparencyICO");
}

void StylerButton::RoundedValue(int32_t NewValue)
{
    m_RoundedValue = NewValue;
    propertySet("RoundedValue");
}

bool StylerButton::DrawGradientFourColour(const int32_t& ObjectHDC, const int32_t& Left, const int32_t& Top,
                                          const int32_t& Width, const int32_t& Height,
                                          const int32_t& TopLeftColour, const int32_t& TopRightColour,
                                          const int32_t& BottomLeftColour, const int32_t& BottomRightColour)
{
    // The device context arrives as a 32-bit number and is turned back into a handle for the
    // painter.
    return ButtonPainter::drawGradientFourColour(winstub::HDC(ObjectHDC), Left, Top, Width, Height, TopLeftColour,
                                                 TopRightColour, BottomLeftColour, BottomRightColour);
}

void StylerButton::startTimerInRunMode()
{
    // At design time the timer stays off, so hover is tracked only in a running program.
    if (Ambient().UserMode)
        tmrCheck.Enabled(true);
}

void StylerButton::UserControl_InitProperties()
{
    // A newly placed control starts from the host's display name and font.
    Caption(Ambient().DisplayName);
    IconSource("");
    ForeColor(0);
    Theme(defaultTheme);
    FocusDottedRect(true);
    Enabled(true);
    Font(Ambient().Font);
    // Icon(false) shows no message, so a new control opens without a box.
    Icon(false);
    RoundedValue(defaultRoundedValue);
    TransparencyICO(defaultTransparencyICO);
    CaptionAlignment(defaultCaptionAlignment);
    CaptionOffsetX(0);
    CaptionOffsetY(0);
    ShadowOffsetX(defaultShadowOffset);
    ShadowOffsetY(defaultShadowOffset);
    CaptionEffectColor(newCaptionEffectColor);
    CaptionEffect(defaultCaptionEffect);
    IconAlignment(defaultIconAlignment);
    CaptionDisableColor(defaultCaptionDisableColor);
    startTimerInRunMode();
}

void StylerButton::UserControl_ReadProperties(const forms::PropertyBag& PropBag)
{
    // The order matters: Theme's disabled colour and CaptionAlignment's zeroed offsets are
    // overwritten by the stored values read after them.
    Caption(readString(PropBag, "Caption"));
    // IconSource is read before Icon because Icon(true) checks the current source; the other way
    // round, a saved icon would be checked against the previous source and could be rejected with
    // a message.
    IconSource(readString(PropBag, "IconSource"));
    Theme(readInt32(PropBag, "Theme", defaultTheme));
    CaptionDisableColor(readInt32(PropBag, "CaptionDisableColor", defaultCaptionDisableColor));
    CaptionEffectColor(readInt32(PropBag, "CaptionEffectColor", defaultCaptionEffectColor));
    CaptionEffect(readInt32(PropBag, "CaptionEffect", defaultCaptionEffect));
    CaptionAlignment(readInt32(PropBag, "CaptionAlignment", defaultCaptionAlignment));
    CaptionOffsetY(readInt16(PropBag, "CaptionOffsetY", 0));
    CaptionOffsetX(readInt16(PropBag, "CaptionOffsetX", 0));
    ShadowOffsetY(readInt16(PropBag, "ShadowOffsetY", defaultShadowOffset));
    ShadowOffsetX(readInt16(PropBag, "ShadowOffsetX", defaultShadowOffset));
    ForeColor(readInt32(PropBag, "ForeColor", 0));
    FocusDottedRect(readBool(PropBag, "FocusDottedRect", true));
    Enabled(readBool(PropBag, "Enabled", true));
    // The font is seeded with the host's font, the same value passed to the bag as the default.
    forms::FontReference font = Ambient().Font;
    forms::toFont(PropBag.ReadProperty("Font", Ambient().Font), font);
    Font(font);
    Icon(readBool(PropBag, "Icon", false));
    RoundedValue(readInt32(PropBag, "RoundedValue", defaultRoundedValue));
    // The stored value still goes through TransparencyICO's range check, so one outside 0..100
    // shows the error box while loading.
    TransparencyICO(readInt16(PropBag, "TransparencyICO", defaultTransparencyICO));
    IconAlignment(readInt32(PropBag, "IconAlignment", defaultIconAlignment));
    startTimerInRunMode();
}

void StylerButton::UserControl_WriteProperties(forms::PropertyBag& PropBag)
{
    // The defaults here are the ones ReadProperties passes, key by key.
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
    PropBag.WriteProperty("Font", m_Font, Ambient().Font);
    PropBag.WriteProperty("Icon", m_Icon, false);
    PropBag.WriteProperty("RoundedValue", m_RoundedValue, defaultRoundedValue);
    // The default is narrowed to uint8_t to have the same type as m_TransparencyICO.
    PropBag.WriteProperty("TransparencyICO", m_TransparencyICO, uint8_t(defaultTransparencyICO));
    PropBag.WriteProperty("CaptionAlignment", m_CaptionAlignment, defaultCaptionAlignment);
    PropBag.WriteProperty("IconAlignment", m_IconAlignment, defaultIconAlignment);
}

void StylerButton::UserControl_Paint()
{
    // Clearing first leaves nothing of the previous look under the new one.
    Cls();
    RedrawButton();
}

void StylerButton::UserControl_Terminate()
{
    // Hover ticks stop before the state is reset and the surface cleared.
    tmrCheck.Enabled(false);
    m_Pressed = false;
    m_Hover = false;
    m_Focused = false;
    Cls();
}

void StylerButton::RedrawButton()
{
    ButtonPainter::RedrawButton(*this);
}

void StylerButton::UserControl_Click()
{
    // A disabled button raises none of its events.
    if (!m_Enabled)
        return;
    raiseEvent(events.Click);
}

void StylerButton::UserControl_DblClick()
{
    if (!m_Enabled)
        return;
    raiseEvent(events.DoubleClick);
}

void StylerButton::UserControl_GotFocus()
{
    if (!m_Enabled)
        return;
    // The repaint lets the painter show the focus rectangle.
    m_Focused = true;
    RedrawButton();
}

void StylerButton::UserControl_LostFocus()
{
    if (!m_Enabled)
        return;
    m_Focused = false;
    // Space held while the focus moves away would otherwise leave the pressed look behind.
    m_Pressed = false;
    RedrawButton();
}

void StylerButton::UserControl_KeyDown(int16_t& KeyCode, int16_t& Shift)
{
    if (!m_Enabled)
        return;
    // The copy outlives the control; if the handler destroyed it, the method returns without
    // touching a member.
    const std::shared_ptr<bool> alive = m_alive;
    raiseEvent(events.KeyDown, KeyCode, Shift);
    if (!*alive)
        return;
    // A handler that disabled the button leaves it unpressed: a disabled button sees no release.
    if (KeyCode == keySpace && m_Enabled) {
        m_Pressed = true;
        RedrawButton();
    }
}

void StylerButton::UserControl_KeyPress(int16_t& KeyAscii)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    raiseEvent(events.KeyPress, KeyAscii);
    if (!*alive)
        return;
    // Enter raises Click after the KeyPress event with no pressed look; Space instead shows
    // pressed on KeyDown and releases on KeyUp.
    if (KeyAscii == keyEnter)
        raiseEvent(events.Click);
}

void StylerButton::UserControl_KeyUp(int16_t& KeyCode, int16_t& Shift)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    raiseEvent(events.KeyUp, KeyCode, Shift);
    if (!*alive)
        return;
    // Releasing Space only restores the look; no Click is raised here.
    if (KeyCode == keySpace) {
        m_Pressed = false;
        RedrawButton();
    }
}

void StylerButton::UserControl_MouseDown(int16_t& Button, int16_t& Shift, float& X, float& Y)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    raiseEvent(events.MouseDown, Button, Shift, X, Y);
    if (!*alive)
        return;
    // Only the left button shows the pressed look; other buttons raise MouseDown only.
    if (Button == forms::vbLeftButton && m_Enabled) {
        m_Pressed = true;
        RedrawButton();
    }
}

void StylerButton::UserControl_MouseMove(int16_t& Button, int16_t& Shift, float& X, float& Y)
{
    if (!m_Enabled)
        return;
    raiseEvent(events.MouseMove, Button, Shift, X, Y);
}

void StylerButton::UserControl_MouseUp(int16_t& Button, int16_t& Shift, float& X, float& Y)
{
    if (!m_Enabled)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    raiseEvent(events.MouseUp, Button, Shift, X, Y);
    if (!*alive)
        return;
    // The release only clears the look; the click itself reaches UserControl_Click from the host.
    if (Button == forms::vbLeftButton) {
        m_Pressed = false;
        RedrawButton();
    }
}

void StylerButton::tmrCheck_Timer()
{
    // A disabled button returns before the timer is switched off, so the timer keeps ticking and
    // hover tracking resumes once the button is enabled again.
    if (!m_Enabled)
        return;
    // The timer is off while this tick redraws and raises events, so no further tick is started
    // meanwhile.
    tmrCheck.Enabled(false);
    winstub::GetCursorPos(&m_CursorPos);
    // A child window or any window over the button answers with its own handle: that is outside.
    const bool overOwnWindow = winstub::WindowFromPoint(m_CursorPos) == hWnd();
    const std::shared_ptr<bool> alive = m_alive;
    // Only a change of hover redraws and raises an event, with the cursor's screen position;
    // staying over or away does nothing.
    if (!m_Hover && overOwnWindow) {
        m_Hover = true;
        RedrawButton();
        raiseEvent(events.MouseEnters, m_CursorPos.x, m_CursorPos.y);
    } else if (m_Hover && !overOwnWindow) {
        m_Hover = false;
        RedrawButton();
        raiseEvent(events.MouseLeaves, m_CursorPos.x, m_CursorPos.y);
    }
    // The host's handler may have terminated or destroyed the control; a timer restarted then
    // would call into a control that is gone.
    if (!*alive || isTerminated())
        return;
    tmrCheck.Enabled(true);
}
