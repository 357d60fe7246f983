#pragma once
// The runtime's font object: shared by reference between a control's Font property and its drawing
// surface, compared by its fields when a property store decides whether it is the default.

#include <QFont>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

namespace forms {

struct StdFont {
    std::string Name;
    double Size = 8.25;   // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    int16_t Weight = 400;
    int16_t Charset = 0;

    bool operator==(const StdFont&) const = default;
};

using FontReference = std::shared_ptr<StdFont>;

FontReference makeFont(const std::string& name, double points, int16_t charset = 0);
// The Qt font that draws it here: the system's Chinese faces and Tahoma are not installed, so they
// resolve to the installed CJK face; points become pixels at the 96 dpi the system assumes.
QFont toQFont(const StdFont& font);
int pointsToPixels(double points);

} // namespace forms
