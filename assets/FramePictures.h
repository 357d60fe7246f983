#pragma once
// The crop-frame pictures Im1..Im23 that the main window's hidden frame carries: transparent, with
// a border, guide lines for the head and the entry's name in a band along the bottom edge.

#include <QImage>
#include <QSize>

namespace FramePictures {

constexpr int count = 23;

// number 1..23; an empty image for any other number.
QImage picture(int number);
QSize pictureSize(int number);

} // namespace FramePictures
