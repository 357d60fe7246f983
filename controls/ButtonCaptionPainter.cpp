/*
 * Draws the caption, the icon and the dotted focus rectangle on the button's device context, over
 * a look that is already painted. DrawButtonCaption builds a GDI font from the surface's font
 * object and measures the text. It then asks captionPrints for the copies to draw, and
 * captionPrints takes its anchor from captionPosition, which maps alignment 1..9 to a column and a
 * row. Each print sets the surface's foreground and the DC text colour, and the foreground ends at
 * the colour captionPrints returns. DrawButtonIcon reloads the icon file on each call and places
 * it through iconPosition or through the image's own fitting.
 */
#include "controls/ButtonCaptionPainter.h"

#include "controls/ButtonGradients.h"
#include "controls/StylerButton.h"
#include "imaging/c32bppDIB.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_draw.h"
#include "platform/gdi_font.h"
#include "platform/gdi_text.h"

#include <QString>

#include <algorithm>
#include <optional>

using ButtonGradients::roundHalfEven;

namespace {

// Each of the three channels is 128; it colours the second copy of the raised and engraved
// effects.
constexpr int32_t effectGrey = 128 + 256 * 128 + 65536 * 128;
constexpr winstub::COLORREF dotColour = 0;
// Pixels between the icon and the left or right edge.
constexpr int32_t iconMargin = 5;
// The image surface loads icons at this size and depth for the button.
constexpr int32_t iconLoadSize = 256;
constexpr int32_t iconBitDepth = 32;

// Offsets are held as 16-bit values but used as bytes: outside 0..255 the conversion fails and
// the caption is left out of that paint.
std::optional<int32_t> asByte(int16_t value)
{
    if (value < 0 || value > 255)
        return std::nullopt;
    return value;
}

// The logical font of the surface's font object: points at 96 dpi, its weight and style.
winstub::HFONT createFontOf(const forms::FontReference& font)
{
    // An empty font reference yields no handle, and DrawButtonCaption then keeps whatever font the
    // DC already holds.
    if (!font)
        return 0;
    winstub::LOGFONTW logical;
    logical.lfHeight = winstub::fontHeightForPoints(font->Size);
    // Bold raises the weight to at least 700: weight 400 with Bold gives 700, while 900 stays 900.
    logical.lfWeight = font->Bold ? std::max<int32_t>(font->Weight, 700) : font->Weight;
    logical.lfItalic = font->Italic ? 1 : 0;
    logical.lfUnderline = font->Underline ? 1 : 0;
    logical.lfStrikeOut = font->Strikethrough ? 1 : 0;
    logical.lfCharSet = winstub::BYTE(font->Charset);
    const std::u16string face = QString::fromStdString(font->Name).toStdU16String();
    // The face name is cut to LF_FACESIZE - 1 code units, which leaves the last slot for the
    // terminator.
    const size_t length = std::min<size_t>(face.size(), winstub::LF_FACESIZE - 1);
    std::copy_n(face.begin(), length, logical.lfFaceName);
    return winstub::CreateFontIndirectW(&logical);
}

} // namespace

bool ButtonCaptionPainter::captionPosition(const StylerButton& button, int32_t alignment, float textWidth,
                                           float textHeight, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    // Alignments outside 1..9 still draw, at (0,0), and the offsets are not checked for them.
    if (alignment < 1 || alignment > 9)
        return true;
    const auto offsetX = asByte(button.m_CaptionOffsetX);
    const auto offsetY = asByte(button.m_CaptionOffsetY);
    if (!offsetX || !offsetY)
        return false;
    const double W = button.ScaleWidth();
    const double H = button.ScaleHeight();
    const double tw = textWidth;
    const double th = textHeight;
    // Alignment counts down the columns: 1..3 are left, 4..6 centre and 7..9 right, and within a
    // column the row goes top, middle, bottom. For example, 5 gives column 1, row 1, the centred
    // cell.
    const int32_t column = (alignment - 1) / 3;
    const int32_t row = (alignment - 1) % 3;
    if (column == 0)
        x = *offsetX + 1;
    else if (column == 1)
        x = roundHalfEven(*offsetX + (W / 2 - tw / 2 - 1));
    else
        x = roundHalfEven(W - tw - 3 + *offsetX);
    if (row == 0)
        y = *offsetY;
    else if (row == 1)
        y = roundHalfEven(*offsetY + (H / 2 - th / 2 - 1));
    else
        y = roundHalfEven(H - th - 1 + *offsetY);
    return true;
}

std::vector<ButtonCaptionPainter::Print> ButtonCaptionPainter::captionPrints(const StylerButton& button,
                                                                            int32_t alignment, float textWidth,
                                                                            float textHeight, int32_t& foreground)
{
    std::vector<Print> prints;
    int32_t x = 0;
    int32_t y = 0;
    // A failing offset conversion returns no prints and leaves foreground as it came in.
    if (!captionPosition(button, alignment, textWidth, textHeight, x, y))
        return prints;
    // Disabled: one print in the colour the painter chose, whatever the effect.
    if (!button.m_Enabled) {
        prints.push_back({x, y, foreground});
        return prints;
    }
    const int32_t effect = button.m_CaptionEffectColor;
    switch (button.m_CaptionEffect) {
    // Effect 1 adds no copy, so only the main print follows.
    case 1:
        break;
    // Raised: the effect colour goes up and left, grey goes down and right, and the caption is
    // then drawn between them.
    case 2:
        prints.push_back({x - 1, y - 1, effect});
        prints.push_back({x + 1, y + 1, effectGrey});
        break;
    case 3:
        prints.push_back({x + 1, y + 1, effect});
        // The engraved copy sits beside the caption on the same row.
        prints.push_back({x - 1, y, effectGrey});
        break;
    // Outline: four copies in the effect colour, each one pixel off on one axis.
    case 4:
        prints.push_back({x + 1, y, effect});
        prints.push_back({x - 1, y, effect});
        prints.push_back({x, y - 1, effect});
        prints.push_back({x, y + 1, effect});
        break;
    case 5: {
        // The colour is taken before the shadow offsets are converted, so a failing conversion
        // leaves the surface in the effect colour.
        foreground = effect;
        const auto shadowX = asByte(button.m_ShadowOffsetX);
        const auto shadowY = asByte(button.m_ShadowOffsetY);
        if (!shadowX || !shadowY)
            return prints;
        // Both shadow offsets passed the 0..255 check, so the shadow lands down and to the right
        // of the caption, or on it.
        prints.push_back({x + *shadowX, y + *shadowY, effect});
        break;
    }
    // Unknown effect numbers draw nothing and leave foreground as passed in.
    default:
        return prints;
    }
    // Every effect that draws ends with the surface on the button's own fore colour. The caption
    // itself is the last print, so it lies on top of its copies.
    foreground = button.m_ForeColor;
    prints.push_back({x, y, foreground});
    return prints;
}

void ButtonCaptionPainter::DrawButtonCaption(StylerButton& button, const std::string& caption, int32_t alignment)
{
    const winstub::HDC dc = button.hDC();
    const winstub::HFONT font = createFontOf(button.forms::UserControl::Font());
    // The previous font is kept only when a new one was created, so it can be selected back before
    // the new handle is deleted.
    const winstub::HGDIOBJ previousFont = font ? winstub::SelectObject(dc, font) : 0;
    const std::u16string text = QString::fromStdString(caption).toStdU16String();
    winstub::SIZE extent;
    winstub::TEXTMETRICW metrics;
    // A failed measurement counts as 0, which still places the caption; for example, the centre
    // column then gives W/2 - 1 plus the offset.
    const float textWidth =
        winstub::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent) ? float(extent.cx) : 0.0f;
    const float textHeight = winstub::GetTextMetricsW(dc, &metrics) ? float(metrics.tmHeight) : 0.0f;
    // Starts from the surface's current fore colour, which RedrawButton sets just before this call
    // and which captionPrints may replace.
    int32_t foreground = int32_t(button.forms::UserControl::ForeColor());
    const std::vector<Print> prints = captionPrints(button, alignment, textWidth, textHeight, foreground);
    // Text cells are placed by their top-left corner over whatever the look drew.
    winstub::SetBkMode(dc, winstub::TRANSPARENT);
    winstub::SetTextAlign(dc, winstub::TA_LEFT | winstub::TA_TOP | winstub::TA_NOUPDATECP);
    for (const Print& print : prints) {
        // The colour is stored in the surface property first and read back from it for the DC, so
        // the DC gets whatever the property holds.
        button.forms::UserControl::ForeColor(winstub::COLORREF(print.colour));
        winstub::SetTextColor(dc, button.forms::UserControl::ForeColor());
        // An empty caption still runs the loop, so the colour changes still happen even though
        // nothing is drawn.
        if (!text.empty())
            winstub::TextOutW(dc, print.x, print.y, text.c_str(), int(text.size()));
    }
    // Restores the colour captionPrints left in foreground, which holds even when no print was
    // drawn.
    button.forms::UserControl::ForeColor(winstub::COLORREF(foreground));
    // The font is selected out before it is deleted, so the DC is not left holding the deleted
    // handle.
    if (previousFont)
        winstub::SelectObject(dc, previousFont);
    if (font)
        winstub::DeleteObject(font);
}

bool ButtonCaptionPainter::iconPosition(const StylerButton& button, int32_t iconWidth, int32_t iconHeight,
                                        int32_t& x, int32_t& y)
{
    const double W = button.ScaleWidth();
    const double H = button.ScaleHeight();
    // Vertically centred for every alignment: H = 30 with a 16-high icon gives 7.
    y = roundHalfEven(H / 2 - double(iconHeight) / 2);
    if (button.m_IconAlignment == 1) {
        x = iconMargin;
        return true;
    }
    if (button.m_IconAlignment == 2) {
        // W = 100 with a 16-wide icon gives 100 - 16 - 5 = 79.
        x = roundHalfEven(W - iconWidth - iconMargin);
        return true;
    }
    // For other alignments x is left as the caller set it; DrawButtonIcon starts it at 0.
    return false;
}

void ButtonCaptionPainter::DrawButtonIcon(StylerButton& button)
{
    if (!button.m_Icon)
        return;
    // The file is read again on every paint; a load that fails leaves an empty image, which
    // draws nothing.
    c32bppDIB icon;
    icon.LoadPicture_File(button.m_IconSource, iconLoadSize, iconLoadSize, false, iconBitDepth);
    int32_t x = 0;
    int32_t y = 0;
    if (!iconPosition(button, icon.Width(), icon.Height(), x, y)) {
        // The other alignments take the fitted size itself as the position.
        const int32_t side = roundHalfEven(button.ScaleWidth());
        icon.ScaleImage(side, side, x, y, smShrinkOnly);
    }
    icon.Render(button.hDC(), x, y, 0, 0, 0, 0, 0, 0, button.m_TransparencyICO, true, true, nullptr, -1, 0, 0,
                false);
}

void ButtonCaptionPainter::DrawDottedFocusRect(StylerButton& button)
{
    const winstub::HDC dc = button.hDC();
    const double W = button.ScaleWidth();
    const double H = button.ScaleHeight();
    // Dots fall on every second pixel, inset from the edges: the top row is 2, the left column 2,
    // the bottom row H - 4 and the right column W - 4. W = 20 gives top dots at x = 3, 5, ..., 15.
    const int32_t lastX = roundHalfEven(W - 5);
    const int32_t lastY = roundHalfEven(H - 4);
    const int32_t bottom = roundHalfEven(H - 4);
    const int32_t right = roundHalfEven(W - 4);
    for (int32_t x = 3; x <= lastX; x += 2)
        winstub::SetPixelV(dc, x, 2, dotColour);
    // The side columns start at y = 4, so H = 20 gives dots at 4, 6, ..., 16.
    for (int32_t y = 4; y <= lastY; y += 2)
        winstub::SetPixelV(dc, 2, y, dotColour);
    for (int32_t x = 3; x <= lastX; x += 2)
        winstub::SetPixelV(dc, x, bottom, dotColour);
    for (int32_t y = 4; y <= lastY; y += 2)
        winstub::SetPixelV(dc, right, y, dotColour);
}
