/*
 * Builds font records and turns them into QFonts. Points become pixels at 96 per inch, and bold
 * follows either the Bold flag or a Weight of 700 or more.
 */
#include "forms/StdFont.h"

#include "platform/gdi_qt.h"

#include <algorithm>
#include <cmath>

namespace forms {

FontReference makeFont(const std::string& name, double points, int16_t charset)
{
    auto font = std::make_shared<StdFont>();
    font->Name = name;
    font->Size = points;
    font->Charset = charset;
    return font;
}

StdFont interfaceFont(double points)
{
    StdFont font;
    font.Name = "宋体";
    font.Size = points;
    font.Charset = gb2312Charset;
    return font;
}

int pointsToPixels(double points)
{
    // At 96 dpi a point is 4/3 pixel: 9 points gives 12 pixels, and 10 points gives 13.33, rounded
    // to 13.
    return int(std::nearbyint(points * 96.0 / 72.0));
}

QFont toQFont(const StdFont& font)
{
    QFont result;
    winstub::setResolvedFamilies(result, QString::fromStdString(font.Name));
    // Tiny or negative point sizes round to 0 or less, so the size is held at 1 pixel.
    result.setPixelSize(std::max(1, pointsToPixels(font.Size)));
    result.setBold(font.Bold || font.Weight >= 700);
    result.setItalic(font.Italic);
    result.setUnderline(font.Underline);
    result.setStrikeOut(font.Strikethrough);
    // Pixel-exact runs of text want no hinting surprises between runs.
    result.setStyleStrategy(QFont::NoSubpixelAntialias);
    return result;
}

} // namespace forms
