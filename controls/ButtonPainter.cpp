/*
 * Paints a button from its theme. RedrawButton sets the window's rounded region and font, runs the
 * theme's looks for the button's state, then draws the icon and caption through
 * ButtonCaptionPainter. Each look is a list of steps. runStep evaluates a step's four coordinates
 * against the current scale size and dispatches it to a two-colour gradient, a four-corner
 * gradient drawn row by row, a rounded border, a line, a pixel or a back-colour change. Exceptions
 * from each step and each drawing call are swallowed one at a time, so the rest of the paint goes
 * on. The surface's foreground colour is shared state: border steps set it, and the caption code
 * reads and resets it.
 */
#include "controls/ButtonPainter.h"

#include "controls/ButtonCaptionPainter.h"
#include "controls/ButtonGradients.h"
#include "controls/StylerButton.h"
#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_draw.h"
#include "platform/gdi_region.h"
#include "platform/handle_table.h"
#include "platform/msimg32.h"
#include "platform/user32_window.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace StylerButtonThemes;
using ButtonGradients::ColourRun;
using ButtonGradients::roundHalfEven;

namespace {

// The vertex of GradientFill for one corner colour: each byte in the upper half of its channel.
bool vertexOf(int32_t x, int32_t y, int32_t colour, winstub::TRIVERTEX& vertex)
{
    // Each byte moves to the high half of a 16-bit channel, so 0xFF becomes 65280. For bytes
    // 0..255 the product stays within 0..65280, so LongToSignedWord keeps the bits and does not
    // fail.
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

// The device rows [first, end) of a block at top of that height that can land on the DC's
// bitmap; all of them when the DC does not say how tall it is.
void visibleRows(winstub::HDC dc, int32_t top, int32_t height, int32_t& first, int32_t& end)
{
    first = 0;
    end = height;
    winstub::BITMAP bitmap;
    const winstub::HGDIOBJ selected = winstub::GetCurrentObject(dc, winstub::OBJ_BITMAP);
    if (!selected || winstub::GetObjectA(selected, sizeof(bitmap), &bitmap) == 0)
        return;
    // A negative height marks a top-down bitmap; only the row count matters here.
    const int64_t rows = bitmap.bmHeight < 0 ? -int64_t(bitmap.bmHeight) : int64_t(bitmap.bmHeight);
    // On a 20-row bitmap with height 10: top = -3 gives first 3 and end 10, while top = 15 gives
    // first 0 and end 5.
    first = int32_t(std::clamp<int64_t>(-int64_t(top), 0, height));
    end = int32_t(std::clamp<int64_t>(rows - top, first, height));
}

} // namespace

void ButtonPainter::SetGradientRect(StylerButton& button, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // GradientFillRect reads its corners from this field, so runStep sets it just before each
    // gradient fill.
    button.m_FillRect = {left, top, right, bottom};
}

bool ButtonPainter::GradientFillRect(StylerButton& button, winstub::HDC dc, const int32_t& mode,
                                     int32_t colour1, int32_t colour2)
{
    winstub::TRIVERTEX vertices[2];
    if (!vertexOf(button.m_FillRect.left, button.m_FillRect.top, colour1, vertices[0])
        || !vertexOf(button.m_FillRect.right, button.m_FillRect.bottom, colour2, vertices[1]))
        return false;
    // Vertex 0 is the upper-left corner and vertex 1 the lower-right corner of the one rectangle.
    const winstub::GRADIENT_RECT mesh{0, 1};
    // Its result is not looked at: an empty rectangle simply draws nothing.
    winstub::GradientFill(dc, vertices, 2, &mesh, 1, winstub::ULONG(mode));
    return true;
}

bool ButtonPainter::drawGradientFourColour(winstub::HDC dc, int32_t left, int32_t top, int32_t width,
                                           int32_t height, int32_t topLeft, int32_t topRight, int32_t bottomLeft,
                                           int32_t bottomRight)
{
    if (height < 0 || width <= 0)
        return false;
    // 24-bit DIB rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to
    // 16.
    const int64_t rowBytes = ((int64_t(width) * 3 + 3) / 4) * 4;
    if (int64_t(width) * 3 > std::numeric_limits<int32_t>::max()
        || !winstub::pixelMemoryAllowed(uint64_t(rowBytes)))
        return false;
    ColourRun leftEdge;
    ColourRun rightEdge;
    // Both edges get height + 1 entries, and rows run only below height, so edge[i] is always in
    // range.
    if (!ButtonGradients::InterpolateColourRun(leftEdge, height, ButtonGradients::tripleOf(topLeft),
                                               ButtonGradients::tripleOf(bottomLeft))
        || !ButtonGradients::InterpolateColourRun(rightEdge, height, ButtonGradients::tripleOf(topRight),
                                                  ButtonGradients::tripleOf(bottomRight)))
        return false;
    // A zero height, or a handle that is not a GDI object, succeeds without drawing once the edge
    // runs have been built.
    if (height == 0 || !winstub::GetObjectType(dc))
        return true;
    winstub::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    // A one-row bitmap, set once for each device row at top + i.
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = winstub::BI_RGB;
    int32_t firstRow = 0;
    int32_t endRow = 0;
    // Rows that cannot land on the bitmap are not computed: their pixels would be clipped.
    visibleRows(dc, top, height, firstRow, endRow);
    std::vector<uint8_t> rowBuffer(size_t(rowBytes), 0);
    ColourRun row;
    for (int32_t i = firstRow; i < endRow; ++i) {
        // The row run has width + 1 entries, and only the first width are copied, so the exact
        // right-edge colour is never drawn.
        if (!ButtonGradients::InterpolateColourRun(row, width, leftEdge[size_t(i)], rightEdge[size_t(i)]))
            return false;
        for (int32_t j = 0; j < width; ++j) {
            rowBuffer[size_t(j) * 3] = row[size_t(j)].Blue;
            rowBuffer[size_t(j) * 3 + 1] = row[size_t(j)].Green;
            rowBuffer[size_t(j) * 3 + 2] = row[size_t(j)].Red;
        }
        winstub::SetDIBitsToDevice(dc, left, top + i, winstub::DWORD(width), 1, 0, 0, 0, 1, rowBuffer.data(), &info,
                                   winstub::DIB_RGB_COLORS);
    }
    return true;
}

bool ButtonPainter::line(winstub::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    // Only the low three bytes reach the pen; the high byte is dropped.
    const winstub::HPEN pen = winstub::CreatePen(winstub::PS_SOLID, 1, winstub::COLORREF(colour) & 0xFFFFFF);
    if (!pen)
        return false;
    const winstub::HGDIOBJ previous = winstub::SelectObject(dc, pen);
    // Drawing is tried only if the pen was selected, and the old pen goes back before the new one
    // is deleted.
    const bool drawn = previous && winstub::MoveToEx(dc, x1, y1, nullptr) && winstub::LineTo(dc, x2, y2);
    if (previous)
        winstub::SelectObject(dc, previous);
    winstub::DeleteObject(pen);
    return drawn;
}

bool ButtonPainter::border(winstub::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t ellipse, int32_t colour)
{
    const winstub::HPEN pen = winstub::CreatePen(winstub::PS_SOLID, 1, winstub::COLORREF(colour) & 0xFFFFFF);
    if (!pen)
        return false;
    const winstub::HGDIOBJ previousPen = winstub::SelectObject(dc, pen);
    const winstub::HGDIOBJ previousBrush = winstub::SelectObject(dc, winstub::GetStockObject(winstub::NULL_BRUSH));
    // The outline only: the surface's fill style is hollow. Its result is not looked at.
    if (previousPen && previousBrush)
        winstub::RoundRect(dc, left, top, right, bottom, ellipse, ellipse);
    if (previousBrush)
        winstub::SelectObject(dc, previousBrush);
    if (previousPen)
        winstub::SelectObject(dc, previousPen);
    winstub::DeleteObject(pen);
    // Success depends on the two selections, not on RoundRect.
    return previousPen && previousBrush;
}

bool ButtonPainter::runStep(StylerButton& button, const Step& step)
{
    // The size and the device context are read again for every step, as the surface reports them.
    const float width = button.ScaleWidth();
    const float height = button.ScaleHeight();
    // How a step uses a, b, c and d depends on its kind: left, top, right, bottom for gradients
    // and borders; left, top, width, height for the four-corner fill; x1, y1, x2, y2 for a line;
    // and x, y for a pixel.
    const int32_t a = evaluate(step.a, width, height);
    const int32_t b = evaluate(step.b, width, height);
    const int32_t c = evaluate(step.c, width, height);
    const int32_t d = evaluate(step.d, width, height);
    switch (step.kind) {
    case StepKind::VerticalGradient:
    case StepKind::HorizontalGradient: {
        SetGradientRect(button, a, b, c, d);
        const int32_t mode = step.kind == StepKind::VerticalGradient ? int32_t(winstub::GRADIENT_FILL_RECT_V)
                                                                      : int32_t(winstub::GRADIENT_FILL_RECT_H);
        return GradientFillRect(button, button.hDC(), mode, step.colour[0], step.colour[1]);
    }
    case StepKind::FourCorner:
        return drawGradientFourColour(button.hDC(), a, b, c, d, step.colour[0], step.colour[1], step.colour[2],
                                      step.colour[3]);
    case StepKind::Border:
        // The border colour stays the surface's foreground, which a later caption print uses.
        button.forms::UserControl::ForeColor(winstub::COLORREF(step.colour[0]));
        return border(button.hDC(), a, b, c, d, button.m_RoundedValue,
                      int32_t(button.forms::UserControl::ForeColor()));
    case StepKind::Line:
        return line(button.hDC(), a, b, c, d, step.colour[0]);
    case StepKind::Pixel:
        // The pixel call's result is not checked, so this step always reports success.
        winstub::SetPixelV(button.hDC(), a, b, winstub::COLORREF(step.colour[0]) & 0xFFFFFF);
        return true;
    case StepKind::Clear:
        // Clear sets the surface's back colour instead of drawing a rectangle.
        button.BackColor(winstub::COLORREF(step.colour[0]));
        return true;
    }
    // Reached only for a kind outside the listed cases.
    return false;
}

void ButtonPainter::runLook(StylerButton& button, const Look& look)
{
    for (const Step& step : look.steps) {
        try {
            // A false result from runStep is ignored as well.
            runStep(button, step);
        } catch (...) {
            // A step that cannot be drawn is left out; the rest of the look still is.
        }
    }
}

void ButtonPainter::applyRegion(StylerButton& button)
{
    // Raised without a notification: the host learns the new value only when it saves.
    if (button.m_RoundedValue < 1)
        button.m_RoundedValue = 1;
    // A rounded value of 1 gives a 0 ellipse and square corners; 9 gives an 8-pixel corner
    // ellipse.
    const int32_t ellipse = button.m_RoundedValue - 1;
    const winstub::HRGN region = winstub::CreateRoundRectRgn(0, 0, roundHalfEven(button.ScaleWidth()),
                                                             roundHalfEven(button.ScaleHeight()), ellipse, ellipse);
    // The window owns the region from here on; a window that refuses it leaves it to us.
    if (region && !winstub::SetWindowRgn(button.hWnd(), region, winstub::TRUE))
        winstub::DeleteObject(region);
}

void ButtonPainter::RedrawButton(StylerButton& button)
{
    auto attempt = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    attempt([&] { applyRegion(button); });
    attempt([&] {
        // A null button font leaves the surface's font unchanged.
        if (button.m_Font)
            button.forms::UserControl::Font(button.m_Font);
    });

    // Without a theme, the only drawing is the dotted rectangle while hovered, whatever the focus.
    const Theme* look = theme(button.m_Theme);
    if (!look) {
        if (button.m_Hover && button.m_FocusDottedRect)
            attempt([&] { ButtonCaptionPainter::DrawDottedFocusRect(button); });
        return;
    }
    // Disabled: the disabled look, then the icon, then the caption, whose single print uses the
    // disable colour set just before it.
    if (!button.m_Enabled) {
        runLook(button, look->disabled);
        attempt([&] { ButtonCaptionPainter::DrawButtonIcon(button); });
        attempt([&] { button.forms::UserControl::ForeColor(winstub::COLORREF(button.m_CaptionDisableColor)); });
        attempt([&] { ButtonCaptionPainter::DrawButtonCaption(button, button.m_Caption, button.m_CaptionAlignment); });
        return;
    }
    runLook(button, look->normal);
    // At most one state look runs over the normal one. Pressed wins over focus, and when neither
    // hover, focus nor pressed applies, only the normal look is drawn.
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
    // Set just before the caption, so captionPrints starts from the button's own fore colour.
    attempt([&] { button.forms::UserControl::ForeColor(winstub::COLORREF(button.m_ForeColor)); });
    attempt([&] { ButtonCaptionPainter::DrawButtonCaption(button, button.m_Caption, button.m_CaptionAlignment); });
}
