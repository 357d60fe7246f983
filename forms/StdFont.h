#pragma once
// The runtime's font object, the platform's OLE font record: shared by reference between a
// control's Font property and its drawing surface, compared by its fields when a property store
// decides whether it is the default.

#include "platform/ole_font.h"

#include <QFont>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

namespace forms {

using StdFont = winstub::StdFont;
using FontReference = std::shared_ptr<StdFont>;

constexpr int16_t gb2312Charset = 134;
// The face every window of the tool writes in unless it says otherwise: "宋体" in the GB2312
// character set, 9 points.
StdFont interfaceFont(double points = 9);

FontReference makeFont(const std::string& name, double points, int16_t charset = 0);
// The Qt font that draws it here: the system's Chinese faces and Tahoma are not installed, so they
// resolve to the installed CJK face; points become pixels at the 96 dpi the system assumes.
QFont toQFont(const StdFont& font);
int pointsToPixels(double points);

} // namespace forms
