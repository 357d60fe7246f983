#pragma once
// The custom mouse pointers the windows carry, with their hot spots.

#include <QImage>
#include <QPoint>

namespace PointerPictures {

struct Pointer {
    QImage image;
    QPoint hotSpot;
};

// An arrow with an hourglass, shown while a photo is drawn; hot spot (2, 4).
Pointer busy();
// A pointing hand over the download link; hot spot (12, 1).
Pointer hand();

} // namespace PointerPictures
