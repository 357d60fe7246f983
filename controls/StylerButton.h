#pragma once
// The themed push-button control every command button of the tool is made of, hosted as a user
// control: it keeps its nineteen properties, raises its ten events synchronously, polls the
// cursor with its own timer and repaints itself onto its surface after every setter and state
// change. Its Enabled is a property of its own; the window under it always takes input.

#include "forms/PropertyBag.h"
#include "forms/StdFont.h"
#include "forms/Timer.h"
#include "forms/UserControl.h"
#include "platform/wintypes.h"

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

class StylerButton : public forms::UserControl {
public:
    explicit StylerButton(QWidget* parent = nullptr);
    ~StylerButton() override;

    StylerButtonEvents events;

    // Properties in interface order; the setter takes NewValue, stores it, notifies the host and
    // repaints. ForeColor and Font hide the surface's members of the same name, which the
    // painter reaches as UserControl::ForeColor and UserControl::Font.
    int32_t CaptionAlignment() const { return m_CaptionAlignment; }
    void CaptionAlignment(int32_t NewValue);
    int32_t IconAlignment() const { return m_IconAlignment; }
    void IconAlignment(int32_t NewValue);
    std::string Caption() const { return m_Caption; }
    void Caption(const std::string& NewValue);
    std::string IconSource() const { return m_IconSource; }
    void IconSource(const std::string& NewValue);
    int32_t ForeColor() const { return m_ForeColor; }
    void ForeColor(int32_t NewValue);
    int32_t CaptionDisableColor() const { return m_CaptionDisableColor; }
    void CaptionDisableColor(int32_t NewValue);
    int32_t CaptionEffectColor() const { return m_CaptionEffectColor; }
    void CaptionEffectColor(int32_t NewValue);
    int32_t CaptionEffect() const { return m_CaptionEffect; }
    void CaptionEffect(int32_t NewValue);
    int16_t CaptionOffsetX() const { return m_CaptionOffsetX; }
    void CaptionOffsetX(int16_t NewValue);
    int16_t CaptionOffsetY() const { return m_CaptionOffsetY; }
    void CaptionOffsetY(int16_t NewValue);
    int16_t ShadowOffsetX() const { return m_ShadowOffsetX; }
    void ShadowOffsetX(int16_t NewValue);
    int16_t ShadowOffsetY() const { return m_ShadowOffsetY; }
    void ShadowOffsetY(int16_t NewValue);
    int32_t Theme() const { return m_Theme; }
    void Theme(int32_t NewValue);
    bool FocusDottedRect() const { return m_FocusDottedRect; }
    void FocusDottedRect(bool NewValue);
    bool Enabled() const { return m_Enabled; }
    void Enabled(bool NewValue);
    forms::FontReference Font() const { return m_Font; }
    void Font(const forms::FontReference& NewValue);
    bool Icon() const { return m_Icon; }
    void Icon(bool NewValue);
    int16_t TransparencyICO() const { return m_TransparencyICO; }
    void TransparencyICO(int16_t NewValue);
    int32_t RoundedValue() const { return m_RoundedValue; }
    void RoundedValue(int32_t NewValue);

    // Four-corner gradient into any device context the handle table knows; False before drawing
    // when the size cannot be a block.
    bool DrawGradientFourColour(const int32_t& ObjectHDC, const int32_t& Left, const int32_t& Top,
                                const int32_t& Width, const int32_t& Height,
                                const int32_t& TopLeftColour, const int32_t& TopRightColour,
                                const int32_t& BottomLeftColour, const int32_t& BottomRightColour);

    // The look flags and what the painter leaves behind, for the host and for tests.
    bool isPressed() const { return m_Pressed; }
    bool isHovered() const { return m_Hover; }
    bool isFocused() const { return m_Focused; }
    winstub::POINT cursorPos() const { return m_CursorPos; }
    winstub::RECT fillRect() const { return m_FillRect; }

    // Polls the cursor for the hover look while the control runs; tests tick it by hand.
    forms::Timer tmrCheck;
    static constexpr int tmrCheckInterval = 50;

protected:
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(const forms::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(forms::PropertyBag& PropBag) override;
    void UserControl_Paint() override;
    void UserControl_Terminate() override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    void UserControl_KeyDown(int16_t& KeyCode, int16_t& Shift) override;
    void UserControl_KeyPress(int16_t& KeyAscii) override;
    void UserControl_KeyUp(int16_t& KeyCode, int16_t& Shift) override;
    void UserControl_MouseDown(int16_t& Button, int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(int16_t& Button, int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(int16_t& Button, int16_t& Shift, float& X, float& Y) override;

private:
    friend class ButtonPainter;
    friend class ButtonCaptionPainter;

    void tmrCheck_Timer();
    void RedrawButton();
    void propertySet(const char* name);
    void startTimerInRunMode();

    // Stored values, all empty until the host's first call: Enabled in particular is False.
    std::string m_Caption;
    int32_t m_CaptionDisableColor = 0;
    int32_t m_ForeColor = 0;
    int32_t m_CaptionAlignment = 0;
    forms::FontReference m_Font;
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

    // Shared with a running handler, which must not touch the control once a host's handler
    // has destroyed it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
