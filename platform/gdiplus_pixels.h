#pragma once
// The pictures GDI+ images hold keep their pixels in image memory, so the pixel-memory cap and
// the counters see them with everything else a load holds. Internal to platform/; the
// benchmarks give their Qt peers the same memory through imageMemoryImage.

#include "platform/image_memory.h"

#include <QImage>

namespace winstub {

// A width x height image over the memory, its rows padded to whole 32-bit words; the memory goes
// with the image's last copy. Null when the memory cannot hold it.
QImage imageOwning(ImageMemory memory, int width, int height, QImage::Format format);
// A new width x height image in image memory, whatever the cap says; null when the memory cannot
// be had.
QImage imageMemoryImage(int width, int height, QImage::Format format, ImageMemory::Contents contents);
// A new width x height image in image memory, its bytes unset unless contents says otherwise; null
// when the load may not hold it or the memory cannot be had.
QImage imageInImageMemory(int width, int height, QImage::Format format,
                          ImageMemory::Contents contents = ImageMemory::Uninitialized);
// The source as premultiplied ARGB in image memory; null when the load may not hold it.
QImage premultipliedInImageMemory(const QImage& source);
// Turns a 32-bit image whose pixels nobody else shares into premultiplied ARGB over its own
// pixels; false (the image as it was or partly converted) when that cannot be done.
bool premultiplyInPlace(QImage& image);

} // namespace winstub
