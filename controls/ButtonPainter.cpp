#include "controls/ButtonPainter.h"

#include "controls/ButtonCaptionPainter.h"
#include "controls/ButtonGradients.h"
#include "controls/ButtonRaster.h"
#include "controls/StylerButton.h"
#include "platform/environment.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace StylerButtonThemes;
using ButtonGradients::ColourRun;
using ButtonGradients::nearest;

namespace {

// The vertex of GradientFill for one corner colour: each byte in the upper half of its channel.
bool vertexOf(int32_t x, int32_t y, int32_t colour, TRIVERTEX& vertex)
{
    const auto red = ButtonGradients::LongToSignedWord(ButtonGradients::RedOf(colour) * 256);
    const auto green = ButtonGradients::LongToSignedWord(ButtonGradients::GreenOf(colour) * 256);
    const auto blue = ButtonGradients::LongToSignedWord(ButtonGradients::BlueOf(colour) * 256);
    if (!red || !green || !blue)
        return false;
    vertex.x = x;
    vertex.y = y;
    vertex.Red = uint16_t(*red);
    vertex.Green = uint16_t(*green);
    vertex.Blue = uint16_t(*blue);
    vertex.Alpha = 0;
    return true;
}

} // namespace

void ButtonPainter::SetGradientRect(StylerButton& button, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    button.m_FillRect = {left, top, right, bottom};
}

bool ButtonPainter::GradientFillRect(StylerButton& button, winstub::HDC dc, const int32_t& mode,
                                     int32_t colour1, int32_t colour2)
{
    TRIVERTEX vertices[2];
    if (!vertexOf(button.m_FillRect.left, button.m_FillRect.top, colour1, vertices[0])
        || !vertexOf(button.m_FillRect.right, button.m_FillRect.bottom, colour2, vertices[1]))
        return false;
    // Only the surface's own device context is drawn on; any other handle draws nothing.
    if (dc != button.m_surface.hDC())
        return true;
    ButtonRaster(button.m_surface.pixels()).gradientFill(vertices[0], vertices[1], mode);
    return true;
}

bool ButtonPainter::drawGradientFourColour(StylerButton& button, winstub::HDC dc, int32_t left, int32_t top,
                                           int32_t width, int32_t height, int32_t topLeft, int32_t topRight,
                                           int32_t bottomLeft, int32_t bottomRight)
{
    if (height < 0 || width <= 0)
        return false;
    const int64_t rowBytes = ((int64_t(width) * 3 + 3) / 4) * 4;
    if (int64_t(width) * 3 > std::numeric_limits<int32_t>::max()
        || !winstub::pixelMemoryAllowed(uint64_t(rowBytes)))
        return false;
    ColourRun leftEdge;
    ColourRun rightEdge;
    if (!ButtonGradients::InterpolateColourRun(leftEdge, height, ButtonGradients::tripleOf(topLeft),
                                               ButtonGradients::tripleOf(bottomLeft))
        || !ButtonGradients::InterpolateColourRun(rightEdge, height, ButtonGradients::tripleOf(topRight),
                                                  ButtonGradients::tripleOf(bottomRight)))
        return false;
    if (height == 0)
        return true;
    // Only the surface's own device context is drawn on; any other handle draws nothing.
    if (dc == 0 || dc != button.m_surface.hDC())
        return true;
    const PixelView view = button.m_surface.pixels();
    const ButtonRaster raster(view);
    // Rows that cannot land on the surface are not computed: their pixels would be clipped.
    const int32_t firstRow = int32_t(std::clamp<int64_t>(-int64_t(top), 0, height));
    const int32_t endRow = int32_t(std::clamp<int64_t>(int64_t(view.height) - top, 0, height));
    std::vector<uint8_t> rowBuffer(size_t(rowBytes), 0);
    ColourRun row;
    for (int32_t i = firstRow; i < endRow; ++i) {
        if (!ButtonGradients::InterpolateColourRun(row, width, leftEdge[size_t(i)], rightEdge[size_t(i)]))
            return false;
        for (int32_t j = 0; j < width; ++j) {
            rowBuffer[size_t(j) * 3] = row[size_t(j)].Blue;
            rowBuffer[size_t(j) * 3 + 1] = row[size_t(j)].Green;
            rowBuffer[size_t(j) * 3 + 2] = row[size_t(j)].Red;
        }
        raster.copyRow24(left, top + i, width, rowBuffer.data());
    }
    return true;
}

bool ButtonPainter::runStep(StylerButton& button, const Step& step)
{
    ButtonSurface& surface = button.m_surface;
    // The size is read again for every step, as the surface reports it.
    const float width = surface.ScaleWidth();
    const float height = surface.ScaleHeight();
    const int32_t a = evaluate(step.a, width, height);
    const int32_t b = evaluate(step.b, width, height);
    const int32_t c = evaluate(step.c, width, height);
    const int32_t d = evaluate(step.d, width, height);
    switch (step.kind) {
    case StepKind::VerticalGradient:
    case StepKind::HorizontalGradient: {
        SetGradientRect(button, a, b, c, d);
        const int32_t mode = step.kind == StepKind::VerticalGradient ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H;
        return GradientFillRect(button, surface.hDC(), mode, step.colour[0], step.colour[1]);
    }
    case StepKind::FourCorner:
        return button.DrawGradientFourColour(int32_t(surface.hDC()), a, b, c, d, step.colour[0], step.colour[1],
                                             step.colour[2], step.colour[3]);
    case StepKind::Border:
        surface.setForeColor(step.colour[0]);
        ButtonRaster(surface.pixels())
            .roundRect(a, b, c, d, button.m_RoundedValue, button.m_RoundedValue,
                       winstub::COLORREF(surface.ForeColor()));
        return true;
    case StepKind::Line:
        surface.Line(a, b, c, d, step.colour[0]);
        return true;
    case StepKind::Pixel:
        surface.PSet(a, b, step.colour[0]);
        return true;
    case StepKind::Clear:
        surface.setBackColor(step.colour[0]);
        return true;
    }
    return false;
}

void ButtonPainter::runLook(StylerButton& button, const Look& look)
{
    for (const Step& step : look.steps) {
        try {
            runStep(button, step);
        } catch (...) {
            // A step that cannot be drawn is left out; the rest of the look still is.
        }
    }
}

void ButtonPainter::RedrawButton(StylerButton& button)
{
    ButtonSurface& surface = button.m_surface;
    try {
        // Raised without a notification: the host learns the new value only when it saves.
        if (button.m_RoundedValue < 1)
            button.m_RoundedValue = 1;
        const int32_t ellipse = button.m_RoundedValue - 1;
        surface.setWindowRegion(ButtonRaster::roundRectRegion(0, 0, nearest(surface.ScaleWidth()),
                                                              nearest(surface.ScaleHeight()), ellipse, ellipse));
    } catch (...) {
    }
    try {
        if (button.m_Font)
            surface.setFont(button.m_Font);
    } catch (...) {
    }

    const Theme* look = theme(button.m_Theme);
    if (!look) {
        try {
            if (button.m_Hover && button.m_FocusDottedRect)
                ButtonCaptionPainter::DrawDottedFocusRect(button);
        } catch (...) {
        }
        return;
    }

    auto attempt = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    if (!button.m_Enabled) {
        runLook(button, look->disabled);
        attempt([&] { ButtonCaptionPainter::DrawButtonIcon(button); });
        attempt([&] { surface.setForeColor(button.m_CaptionDisableColor); });
        attempt([&] { ButtonCaptionPainter::DrawButtonCaption(button, button.m_Caption, button.m_CaptionAlignment); });
        return;
    }
    runLook(button, look->normal);
    if (button.m_Hover && !button.m_Pressed) {
        // The hover look wins over the focus look and shows no dotted rectangle.
        runLook(button, look->hover);
    } else if (button.m_Focused && !button.m_Pressed) {
        runLook(button, look->focus);
        if (button.m_FocusDottedRect)
            attempt([&] { ButtonCaptionPainter::DrawDottedFocusRect(button); });
    } else if (button.m_Pressed) {
        runLook(button, look->pressed);
        if (button.m_Focused && button.m_FocusDottedRect)
            attempt([&] { ButtonCaptionPainter::DrawDottedFocusRect(button); });
    }
    attempt([&] { ButtonCaptionPainter::DrawButtonIcon(button); });
    attempt([&] { surface.setForeColor(button.m_ForeColor); });
    attempt([&] { ButtonCaptionPainter::DrawButtonCaption(button, button.m_Caption, button.m_CaptionAlignment); });
}
