#pragma once
// Rows of 32-bit B, G, R, A pixels in the surface layout (memory row 0 is the bottom row), laid
// over an image's pixel memory or a working buffer of the software drawing pipeline. Internal to
// the drawing units of the image library.

#include "platform/environment.h"
#include "platform/image_memory.h"
#include "platform/row_bands.h"

#include <cstddef>
#include <cstdint>

struct PixelRows {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t rows = 0;
    size_t stride = 0;   // bytes per memory row: the source's own width x 4

    bool empty() const { return bits == nullptr || width < 1 || rows < 1; }
    uint8_t* memoryRow(int64_t row) const { return bits + size_t(row) * stride; }
    // Image row y, counted from the top.
    uint8_t* topRow(int64_t y) const { return memoryRow(int64_t(rows) - 1 - y); }

    // Whether the rectangle (x, y from the top, w x h) lies inside the rows and is not empty.
    bool holds(int64_t x, int64_t y, int64_t w, int64_t h) const
    {
        return !empty() && x >= 0 && y >= 0 && w >= 1 && h >= 1 && x + w <= width && y + h <= rows;
    }

    static PixelRows over(uint8_t* bits, int32_t width, int32_t rows)
    {
        PixelRows view;
        if (!bits || width < 1 || rows < 1)
            return view;
        view.bits = bits;
        view.width = width;
        view.rows = rows;
        view.stride = size_t(width) * 4;
        return view;
    }

    // A working buffer of whole rows of width pixels; rows = what the buffer holds.
    static PixelRows overBuffer(const winstub::ImageMemory& buffer, int32_t width)
    {
        if (width < 1)
            return {};
        const size_t rowBytes = size_t(width) * 4;
        const size_t rowCount = buffer.size() / rowBytes;
        if (rowCount < 1 || rowCount > size_t(INT32_MAX))
            return {};
        return over(buffer.data(), width, int32_t(rowCount));
    }
};

// Makes buffer a zeroed working buffer of width x height pixels. It is image memory like every
// picture-sized buffer, so that while it lives it counts to the load running and the cap sees it.
// False, with the buffer left empty, when the size overflows or exceeds the pixel-memory cap, or
// memory runs out.
inline bool makeWorkingBuffer(winstub::ImageMemory& buffer, int64_t width, int64_t height)
{
    buffer = winstub::ImageMemory();
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return false;
    const uint64_t byteCount = uint64_t(width) * uint64_t(height) * 4;
    if (byteCount / 4 / uint64_t(height) != uint64_t(width) || !winstub::pixelMemoryAllowed(byteCount))
        return false;
    buffer = winstub::ImageMemory::allocate(size_t(byteCount), winstub::ImageMemory::Zeroed);
    return bool(buffer);
}

// A consumed working buffer gives its memory back at once.
inline void releaseWorkingBuffer(winstub::ImageMemory& buffer)
{
    buffer = winstub::ImageMemory();
}
