#pragma once
// The windows' command buttons: a StylerButton hosted as a user control, sited in its window with
// the twips geometry every control has and read from the property data the window stores for it.
// Enabled is the button's own property; the window under it always takes input.

#include "controls/StylerButton.h"
#include "forms/Control.h"
#include "forms/PropertyBag.h"

#include <functional>
#include <string>

// The grey every window's buttons show a disabled caption in.
constexpr int32_t disabledCaptionGrey = 0xBAB6B7;

// What a window stores for one button; everything else keeps the control's defaults.
struct ButtonDesign {
    std::string Name;
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    std::string Caption;
    int32_t Theme = 1;
    int32_t CaptionDisableColor = disabledCaptionGrey;
    bool Enabled = true;
};

class CommandButton : public StylerButton, public forms::Control {
public:
    CommandButton(QWidget* parent, const ButtonDesign& design);
    ~CommandButton() override;

    // The button's own flag, never the window's.
    bool Enabled() const { return StylerButton::Enabled(); }
    void Enabled(bool NewValue) override { StylerButton::Enabled(NewValue); }
    // The extender's focus request, which reaches the button as focus gained.
    void SetFocus() { StylerButton::SetFocus(); }

    // Raised by the button's Click event.
    std::function<void()> ClickHandler;

    // The button takes its mouse input through its host, in pixels.
    bool widgetHandlesMouse() const override { return true; }
    float mouseUnitsPerPixel() const override { return 1.0f; }

    // The property data a window holds for a button: the keys in lower case, and only the values
    // that differ from the control's defaults.
    static forms::PropertyBag storedData(const ButtonDesign& design);
};
