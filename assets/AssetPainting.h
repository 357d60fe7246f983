#pragma once
// What the generated pictures share: the CJK font that stands in for the system's Chinese fonts.

#include <QFont>

namespace AssetPainting {

QFont chineseFont(double pixelSize, bool bold = false);

} // namespace AssetPainting
