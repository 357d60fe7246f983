#pragma once

#include <QImage>

namespace ApplicationIcon {

// The tool's icon: a portrait inside a crop frame.
QImage picture(int size = 32);

} // namespace ApplicationIcon
