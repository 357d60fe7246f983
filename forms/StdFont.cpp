#include "forms/StdFont.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

const char* const installedCjkFamily = "WenQuanYi Zen Hei";

bool isSubstitutedFamily(const std::string& name)
{
    static const char* const substituted[] = {"宋体", "幼圆", "Tahoma", "新宋体", "MS Sans Serif"};
    for (const char* family : substituted)
        if (QString::fromStdString(name).compare(QString::fromUtf8(family), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

FontReference makeFont(const std::string& name, double points, int16_t charset)
{
    auto font = std::make_shared<StdFont>();
    font->Name = name;
    font->Size = points;
    font->Charset = charset;
    return font;
}

int pointsToPixels(double points)
{
    return int(std::nearbyint(points * 96.0 / 72.0));
}

QFont toQFont(const StdFont& font)
{
    QFont result;
    if (font.Name.empty() || isSubstitutedFamily(font.Name))
        result.setFamily(QString::fromUtf8(installedCjkFamily));
    else
        result.setFamilies(QStringList{QString::fromStdString(font.Name), QString::fromUtf8(installedCjkFamily)});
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
