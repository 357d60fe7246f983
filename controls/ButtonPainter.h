#pragma once
// RedrawButton: the window region, the font, the look the theme and the state select, then the
// icon, the caption and the dotted focus rectangle, all drawn through the platform's calls on
// the control's device context. Every step of a look is attempted on its own; a failing step is
// skipped and nothing leaves the painter.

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
    // Rows of 24-bit pixels through SetDIBitsToDevice, so any device context the handle table
    // knows can take it; an unknown one draws nothing.
    static bool drawGradientFourColour(winstub::HDC dc, int32_t left, int32_t top, int32_t width, int32_t height,
                                       int32_t topLeft, int32_t topRight, int32_t bottomLeft, int32_t bottomRight);

    // The platform's solid one-pixel pen, for RoundRect outlines and lines.
    static bool line(winstub::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
    static bool border(winstub::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipse,
                       int32_t colour);

private:
    static void runLook(StylerButton& button, const StylerButtonThemes::Look& look);
    static void applyRegion(StylerButton& button);
};
