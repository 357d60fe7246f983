#include "app/CommandButton.h"

#include "forms/StdFont.h"

namespace {

// Every command button of the tool: "宋体" 9 pt in the GB2312 character set, white effect.
constexpr int32_t captionEffectColour = 0xFFFFFF;
constexpr double captionPoints = 9;
constexpr int32_t defaultTheme = 1;

} // namespace

forms::PropertyBag CommandButton::storedData(const ButtonDesign& design)
{
    forms::PropertyBag data{
        {"caption", design.Caption},
        {"captiondisablecolor", design.CaptionDisableColor},
        {"captioneffectcolor", captionEffectColour},
        {"font", std::make_shared<forms::StdFont>(forms::interfaceFont(captionPoints))},
    };
    if (design.Theme != defaultTheme)
        data.WriteProperty("theme", design.Theme, defaultTheme);
    if (!design.Enabled)
        data.WriteProperty("enabled", false, true);
    return data;
}

CommandButton::CommandButton(QWidget* parent, const ButtonDesign& design)
    : StylerButton(parent), forms::Control(this)
{
    Name = design.Name;
    setObjectName(QString::fromStdString(design.Name));
    Ambient().DisplayName = design.Name;
    events.Click = [this] {
        if (ClickHandler)
            ClickHandler();
    };
    // Geometry first, then the stored properties; the host paints when the window is shown.
    Move(design.Left, design.Top, design.Width, design.Height);
    readFrom(storedData(design));
}

CommandButton::~CommandButton()
{
    terminate();
}
