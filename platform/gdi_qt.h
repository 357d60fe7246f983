#pragma once
// Where the GDI stand-in meets Qt: the region, font and surface behind a handle, for the other
// stand-in units and the window runtime. The image library never includes this header.

#include "platform/wintypes.h"

#include <QFont>
#include <QImage>
#include <QRegion>

#include <vector>

namespace winstub {

// The pixels of a region, or nullptr for a handle that is not one.
const QRegion* regionOf(HRGN region);
// A new region handle holding these pixels (0 on failure); the caller owns it.
HRGN createRegion(const QRegion& pixels);

// The Qt font a logical font resolves to: the system's Chinese faces and Tahoma become the
// installed CJK face, the height is in pixels (negative = character height, positive = cell).
QFont qtFontOf(const LOGFONTW& logical);
QFont qtFontOf(HFONT font);
// Gives the font the families a face name resolves to: the installed CJK face for no name, the
// system's Chinese faces and Tahoma, its fixed-pitch member for the Song faces; any other face
// first, with the CJK face behind it.
void setResolvedFamilies(QFont& font, const QString& face);

// A view over a bitmap's memory (no copy) as the device sees it: top-down bitmaps directly, and
// bottom-up ones upside down, so drawing through it needs QTransform(1, 0, 0, -1, 0, height).
// Null for depths other than 24 and 32.
QImage memoryImageOf(HBITMAP bitmap, bool* upsideDown);

// The inset of each row of a rounded rectangle of width x height with a corner ellipse of
// ellipseWidth x ellipseHeight: row y covers columns inset[y] .. width - 1 - inset[y].
std::vector<int> roundedRowInsets(int width, int height, int ellipseWidth, int ellipseHeight);

} // namespace winstub
