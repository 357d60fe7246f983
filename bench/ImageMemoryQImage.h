#pragma once
// A QImage whose pixels live in the platform's image memory, the allocator our side's DIB sections
// use, so a Qt peer draws from and into memory of the same kind (large pages, the same first-touch
// cost) and a ratio compares the drawing rather than how the machine hands out fresh pages.

#include "platform/gdiplus_pixels.h"
#include "platform/image_memory.h"

#include <QImage>

#include <new>

// The buffer belongs to the image and goes back to the allocator with its last copy. Throws
// std::bad_alloc when the memory cannot be had, so a benchmark never draws into a null image.
inline QImage imageMemoryQImage(int width, int height, QImage::Format format,
                                winstub::ImageMemory::Contents contents)
{
    QImage image = winstub::imageMemoryImage(width, height, format, contents);
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}
