#include "controls/ButtonCaptionPainter.h"

#include "controls/ButtonGradients.h"
#include "controls/StylerButton.h"

#include <optional>

using ButtonGradients::nearest;

namespace {

constexpr int32_t effectGrey = 128 + 256 * 128 + 65536 * 128;
constexpr int32_t dotColour = 0;

// Offsets are held as 16-bit values but used as bytes: outside 0..255 the conversion fails and
// the caption is left out of that paint.
std::optional<int32_t> asByte(int16_t value)
{
    if (value < 0 || value > 255)
        return std::nullopt;
    return value;
}

} // namespace

bool ButtonCaptionPainter::captionPosition(const StylerButton& button, int32_t alignment, float textWidth,
                                           float textHeight, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    if (alignment < 1 || alignment > 9)
        return true;
    const auto offsetX = asByte(button.m_CaptionOffsetX);
    const auto offsetY = asByte(button.m_CaptionOffsetY);
    if (!offsetX || !offsetY)
        return false;
    const double W = button.m_surface.ScaleWidth();
    const double H = button.m_surface.ScaleHeight();
    const double tw = textWidth;
    const double th = textHeight;
    const int32_t column = (alignment - 1) / 3;
    const int32_t row = (alignment - 1) % 3;
    if (column == 0)
        x = *offsetX + 1;
    else if (column == 1)
        x = nearest(*offsetX + (W / 2 - tw / 2 - 1));
    else
        x = nearest(W - tw - 3 + *offsetX);
    if (row == 0)
        y = *offsetY;
    else if (row == 1)
        y = nearest(*offsetY + (H / 2 - th / 2 - 1));
    else
        y = nearest(H - th - 1 + *offsetY);
    return true;
}

void ButtonCaptionPainter::DrawButtonCaption(StylerButton& button, const std::string& caption, int32_t alignment)
{
    ButtonSurface& surface = button.m_surface;
    int32_t x = 0;
    int32_t y = 0;
    if (!captionPosition(button, alignment, surface.TextWidth(caption), surface.TextHeight(caption), x, y))
        return;
    if (!button.m_Enabled) {
        surface.Print(x, y, caption);
        return;
    }
    const int32_t effectColour = button.m_CaptionEffectColor;
    switch (button.m_CaptionEffect) {
    case 1:
        break;
    case 2:
        surface.setForeColor(effectColour);
        surface.Print(x - 1, y - 1, caption);
        surface.setForeColor(effectGrey);
        surface.Print(x + 1, y + 1, caption);
        break;
    case 3:
        surface.setForeColor(effectColour);
        surface.Print(x + 1, y + 1, caption);
        surface.setForeColor(effectGrey);
        // The engraved copy sits beside the caption on the same row.
        surface.Print(x - 1, y, caption);
        break;
    case 4:
        surface.setForeColor(effectColour);
        surface.Print(x + 1, y, caption);
        surface.Print(x - 1, y, caption);
        surface.Print(x, y - 1, caption);
        surface.Print(x, y + 1, caption);
        break;
    case 5: {
        surface.setForeColor(effectColour);
        const auto shadowX = asByte(button.m_ShadowOffsetX);
        const auto shadowY = asByte(button.m_ShadowOffsetY);
        if (!shadowX || !shadowY)
            return;
        surface.Print(x + *shadowX, y + *shadowY, caption);
        break;
    }
    default:
        return;
    }
    surface.setForeColor(button.m_ForeColor);
    surface.Print(x, y, caption);
}

bool ButtonCaptionPainter::iconPosition(const StylerButton& button, int32_t iconWidth, int32_t iconHeight,
                                        int32_t& x, int32_t& y)
{
    const double W = button.m_surface.ScaleWidth();
    const double H = button.m_surface.ScaleHeight();
    constexpr int32_t iconMargin = 5;
    y = nearest(H / 2 - double(iconHeight) / 2);
    if (button.m_IconAlignment == 1) {
        x = iconMargin;
        return true;
    }
    if (button.m_IconAlignment == 2) {
        x = nearest(W - iconWidth - iconMargin);
        return true;
    }
    return false;
}

void ButtonCaptionPainter::DrawButtonIcon(StylerButton& button)
{
    if (!button.m_Icon)
        return;
    // The icon is drawn through the image surface once it is available to the controls.
}

void ButtonCaptionPainter::DrawDottedFocusRect(StylerButton& button)
{
    ButtonSurface& surface = button.m_surface;
    const float W = surface.ScaleWidth();
    const float H = surface.ScaleHeight();
    const int32_t lastX = nearest(double(W) - 5);
    const int32_t lastY = nearest(double(H) - 4);
    const int32_t bottom = nearest(double(H) - 4);
    const int32_t right = nearest(double(W) - 4);
    for (int32_t x = 3; x <= lastX; x += 2)
        surface.PSet(x, 2, dotColour);
    for (int32_t y = 4; y <= lastY; y += 2)
        surface.PSet(2, y, dotColour);
    for (int32_t x = 3; x <= lastX; x += 2)
        surface.PSet(x, bottom, dotColour);
    for (int32_t y = 4; y <= lastY; y += 2)
        surface.PSet(right, y, dotColour);
}
