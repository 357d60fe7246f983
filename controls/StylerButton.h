#pragma once
// The themed push-button control every command button of the tool is made of. The host window
// gives it a surface and a host; it keeps its nineteen properties, raises its ten events
// synchronously and repaints itself after every setter and state change.

#include "controls/ButtonFont.h"
#include "controls/ButtonPropertyStore.h"
#include "controls/ButtonSurface.h"
#include "controls/StylerButtonHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The events, in declaration order. Arguments are references the host's handler may change;
// the control looks at them again afterwards. MouseEnters and MouseLeaves get screen pixels.
struct StylerButtonEvents {
    std::function<void()> Click;
    std::function<void()> DoubleClick;
    std::function<void(int16_t& KeyCode, int16_t& Shift)> KeyDown;
    std::function<void(int16_t& KeyAscii)> KeyPress;
    std::function<void(int16_t& KeyCode, int16_t& Shift)> KeyUp;
    std::function<void(int16_t& Button, int16_t& Shift, float& X, float& Y)> MouseDown;
    std::function<void(int16_t& Button, int16_t& Shift, float& X, float& Y)> MouseMove;
    std::function<void(int16_t& Button, int16_t& Shift, float& X, float& Y)> MouseUp;
    std::function<void(int32_t X, int32_t Y)> MouseEnters;
    std::function<void(int32_t X, int32_t Y)> MouseLeaves;
};

class StylerButton {
public:
    StylerButton(StylerButtonHost& host, ButtonSurface& surface);
    ~StylerButton();
    StylerButton(const StylerButton&) = delete;
    StylerButton& operator=(const StylerButton&) = delete;

    StylerButtonEvents events;

    // Properties in interface order.
    int32_t CaptionAlignment() const { return m_CaptionAlignment; }
    void setCaptionAlignment(int32_t NewValue);
    int32_t IconAlignment() const { return m_IconAlignment; }
    void setIconAlignment(int32_t NewValue);
    std::string Caption() const { return m_Caption; }
    void setCaption(const std::string& NewValue);
    std::string IconSource() const { return m_IconSource; }
    void setIconSource(const std::string& NewValue);
    int32_t ForeColor() const { return m_ForeColor; }
    void setForeColor(int32_t NewValue);
    int32_t CaptionDisableColor() const { return m_CaptionDisableColor; }
    void setCaptionDisableColor(int32_t NewValue);
    int32_t CaptionEffectColor() const { return m_CaptionEffectColor; }
    void setCaptionEffectColor(int32_t NewValue);
    int32_t CaptionEffect() const { return m_CaptionEffect; }
    void setCaptionEffect(int32_t NewValue);
    int16_t CaptionOffsetX() const { return m_CaptionOffsetX; }
    void setCaptionOffsetX(int16_t NewValue);
    int16_t CaptionOffsetY() const { return m_CaptionOffsetY; }
    void setCaptionOffsetY(int16_t NewValue);
    int16_t ShadowOffsetX() const { return m_ShadowOffsetX; }
    void setShadowOffsetX(int16_t NewValue);
    int16_t ShadowOffsetY() const { return m_ShadowOffsetY; }
    void setShadowOffsetY(int16_t NewValue);
    int32_t Theme() const { return m_Theme; }
    void setTheme(int32_t NewValue);
    bool FocusDottedRect() const { return m_FocusDottedRect; }
    void setFocusDottedRect(bool NewValue);
    bool Enabled() const { return m_Enabled; }
    void setEnabled(bool NewValue);
    std::shared_ptr<ButtonFont> Font() const { return m_Font; }
    void setFont(const std::shared_ptr<ButtonFont>& NewValue);
    bool Icon() const { return m_Icon; }
    void setIcon(bool NewValue);
    int16_t TransparencyICO() const { return m_TransparencyICO; }
    void setTransparencyICO(int16_t NewValue);
    int32_t RoundedValue() const { return m_RoundedValue; }
    void setRoundedValue(int32_t NewValue);

    // Four-corner gradient into any device context the handle table knows; False before drawing
    // when the size cannot be a block.
    bool DrawGradientFourColour(const int32_t& ObjectHDC, const int32_t& Left, const int32_t& Top,
                                const int32_t& Width, const int32_t& Height,
                                const int32_t& TopLeftColour, const int32_t& TopRightColour,
                                const int32_t& BottomLeftColour, const int32_t& BottomRightColour);

    // What the host calls.
    void InitProperties();
    void ReadProperties(ButtonPropertyStore& PropBag);
    void WriteProperties(ButtonPropertyStore& PropBag);
    void Paint();
    void Terminate();

    // The control window's notifications.
    void onClick();
    void onDoubleClick();
    void onGotFocus();
    void onLostFocus();
    void onKeyDown(int16_t KeyCode, int16_t Shift);
    void onKeyPress(int16_t KeyAscii);
    void onKeyUp(int16_t KeyCode, int16_t Shift);
    void onMouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void onMouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void onMouseUp(int16_t Button, int16_t Shift, float X, float Y);
    void tmrCheck_Timer();

    // The look flags, for the host and for tests.
    bool isPressed() const { return m_Pressed; }
    bool isHovered() const { return m_Hover; }
    bool isFocused() const { return m_Focused; }
    winstub::POINT cursorPos() const { return m_CursorPos; }
    winstub::RECT fillRect() const { return m_FillRect; }

    static constexpr int tmrCheckInterval = 50;

private:
    friend class ButtonPainter;
    friend class ButtonCaptionPainter;

    void RedrawButton();
    void propertySet(const char* name);

    StylerButtonHost& m_host;
    ButtonSurface& m_surface;

    // Stored values, all empty until the host's first call: Enabled in particular is False.
    std::string m_Caption;
    int32_t m_CaptionDisableColor = 0;
    int32_t m_ForeColor = 0;
    int32_t m_CaptionAlignment = 0;
    std::shared_ptr<ButtonFont> m_Font;
    int32_t m_CaptionEffectColor = 0;
    int32_t m_CaptionEffect = 0;
    int16_t m_CaptionOffsetX = 0;
    int16_t m_CaptionOffsetY = 0;
    int16_t m_ShadowOffsetX = 0;
    int16_t m_ShadowOffsetY = 0;
    int32_t m_IconAlignment = 0;
    bool m_Icon = false;
    std::string m_IconSource;
    uint8_t m_TransparencyICO = 0;
    int32_t m_Theme = 0;
    winstub::POINT m_CursorPos;
    bool m_Pressed = false;
    bool m_Hover = false;
    bool m_Focused = false;
    bool m_Enabled = false;
    bool m_FocusDottedRect = false;
    int32_t m_RoundedValue = 0;
    winstub::RECT m_FillRect;

    bool m_terminated = false;
    // Shared with a running timer handler, which must not touch the control once a host's
    // handler has destroyed it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
