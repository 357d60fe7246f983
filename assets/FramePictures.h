#pragma once
// The crop-frame pictures Im1..Im23 that the main window's hidden frame carries: transparent, with
// a border, guide lines for the head and the entry's name in a band along the bottom edge.

#include <QImage>
#include <QSize>

namespace FramePictures {

constexpr int count = 23;

// number 1..23 at the picture's own size; an empty image for any other number.
QImage picture(int number);
// The same artwork drawn at another size, as a frame stretched to it shows it: the border and the
// guide lines keep their widths in pixels and their places in proportion, the band and its text
// scale. At the picture's own size it is exactly picture(number).
QImage picture(int number, const QSize& size);
QSize pictureSize(int number);

} // namespace FramePictures
