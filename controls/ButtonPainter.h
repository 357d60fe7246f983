#pragma once
// RedrawButton: the window region, the font, the look the theme and the state select, then the
// icon, the caption and the dotted focus rectangle. Every step of a look is attempted on its own;
// a failing step is skipped and nothing leaves the painter.

#include "controls/StylerButtonThemes.h"
#include "platform/wintypes.h"

#include <cstdint>

class StylerButton;

class ButtonPainter {
public:
    static void RedrawButton(StylerButton& button);

    // One step of a look, on the button's surface; False when the step failed.
    static bool runStep(StylerButton& button, const StylerButtonThemes::Step& step);

    static void SetGradientRect(StylerButton& button, int32_t left, int32_t top, int32_t right, int32_t bottom);
    static bool GradientFillRect(StylerButton& button, winstub::HDC dc, const int32_t& mode, int32_t colour1,
                                 int32_t colour2);
    static bool drawGradientFourColour(StylerButton& button, winstub::HDC dc, int32_t left, int32_t top,
                                       int32_t width, int32_t height, int32_t topLeft, int32_t topRight,
                                       int32_t bottomLeft, int32_t bottomRight);

private:
    static void runLook(StylerButton& button, const StylerButtonThemes::Look& look);
};
