#pragma once
// Fixtures for the drawing tests: images filled pixel by pixel, 32-bpp and 24-bpp DIB sections in
// memory DCs to draw on, device-coordinate pixel access, and the door to the private drawing
// stages of c32bppDIB.

#include "imaging/c32bppDIB.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/image_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

class c32bppDIBDrawingTestAccess {
public:
    static bool resample(c32bppDIB& image, winstub::ImageMemory& out, winstub::ImageMemory& in, c32bppDIB* target,
                         int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight, int32_t destX,
                         int32_t destY, int32_t& destWidth, int32_t& destHeight, float& light)
    {
        return image.ResampleImage(out, in, target, srcX, srcY, srcWidth, srcHeight, destX, destY, destWidth,
                                   destHeight, light);
    }
    static void light(c32bppDIB& image, const c32bppDIB* source, float percent,
                      winstub::ImageMemory& bits, int32_t& x, int32_t& y, int32_t width, int32_t height)
    {
        image.ApplyLightAdjustment(source, percent, bits, x, y, width, height);
    }
    static bool mirror(c32bppDIB& image, int32_t& srcX, int32_t& srcY, int32_t srcWidth, int32_t srcHeight,
                       int32_t& destWidth, int32_t& destHeight, winstub::ImageMemory& out, c32bppDIB* target,
                       float& light)
    {
        return image.MirrorImageBits(srcX, srcY, srcWidth, srcHeight, destWidth, destHeight, out, target, light);
    }
    static bool blend(c32bppDIB& image, winstub::HDC dc, winstub::ImageMemory& bits, int32_t srcX, int32_t srcY,
                      int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight, int32_t opacityByte,
                      c32bppDIB* host, int32_t grayScale = -1, float light = 0)
    {
        return image.SoftwareAlphaBlend(dc, bits, srcX, srcY, destX, destY, destWidth, destHeight, opacityByte,
                                        host, grayScale, light);
    }
    static void keepBytes(c32bppDIB& image, const Bytes& bytes) { image.SetOriginalFormat(bytes); }
    static const Bytes& keptBytes(const c32bppDIB& image) { return image.m_OriginalFormat.bytes; }
};

namespace drawing {

using Access = c32bppDIBDrawingTestAccess;

struct Bgra {
    int b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Bgra&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Bgra& p)
{
    return out << "(" << p.b << "," << p.g << "," << p.r << "," << p.a << ")";
}

// Device pixel (x, y) of an image: memory rows are bottom-up.
inline uint8_t* at(const c32bppDIB& image, int x, int y)
{
    return image.BitsPointer() + size_t(image.Height() - 1 - y) * size_t(image.scanWidth()) + size_t(x) * 4;
}

inline Bgra pixel(const c32bppDIB& image, int x, int y)
{
    const uint8_t* p = at(image, x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline void put(const c32bppDIB& image, int x, int y, Bgra value)
{
    uint8_t* p = at(image, x, y);
    p[0] = uint8_t(value.b);
    p[1] = uint8_t(value.g);
    p[2] = uint8_t(value.r);
    p[3] = uint8_t(value.a);
}

inline void fill(const c32bppDIB& image, Bgra value)
{
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            put(image, x, y, value);
}

// An opaque image whose pixel (x, y) names itself: blue = x, green = y, red = 7 * x + 3 * y
// (low byte); distinct for the small sizes the tests use.
inline void numbered(c32bppDIB& image, int width, int height)
{
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(image, x, y, {x, y, (7 * x + 3 * y) & 0xFF, 255});
    image.Alpha(false);
}

// A working buffer holding these bytes, as one stage of the pipeline hands it to the next.
inline winstub::ImageMemory bufferOf(const std::vector<uint8_t>& bytes)
{
    winstub::ImageMemory buffer = winstub::ImageMemory::allocate(bytes.size(), winstub::ImageMemory::Uninitialized);
    if (buffer)
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return buffer;
}

// Pixel (x, y) of a working buffer (or of bytes laid out as one) of the given width (rows
// bottom-up, counted from the top).
template <class Buffer>
Bgra bufferPixel(const Buffer& bits, int width, int x, int y)
{
    const int rows = int(bits.size() / (size_t(width) * 4));
    const uint8_t* p = bits.data() + (size_t(rows - 1 - y) * size_t(width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A DIB section selected into its own memory DC (bottom-up, 32 or 24 bpp).
class Canvas {
public:
    Canvas(int width, int height, int bitCount = 32) : width(width), height(height), bitCount(bitCount)
    {
        winstub::BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(winstub::BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = winstub::WORD(bitCount);
        void* memory = nullptr;
        bitmap = winstub::CreateDIBSection(0, &info, winstub::DIB_RGB_COLORS, &memory, 0, 0);
        bits = static_cast<uint8_t*>(memory);
        dc = winstub::CreateCompatibleDC(0);
        previous = winstub::SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        winstub::SelectObject(dc, previous);
        winstub::DeleteDC(dc);
        winstub::DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int stride() const { return ((width * bitCount + 31) & ~31) / 8; }
    uint8_t* at(int x, int y) const { return bits + size_t(height - 1 - y) * stride() + size_t(x) * (bitCount / 8); }
    Bgra pixel(int x, int y) const
    {
        const uint8_t* p = at(x, y);
        return {p[0], p[1], p[2], bitCount == 32 ? p[3] : 0};
    }
    void set(int x, int y, Bgra value) const
    {
        uint8_t* p = at(x, y);
        p[0] = uint8_t(value.b);
        p[1] = uint8_t(value.g);
        p[2] = uint8_t(value.r);
        if (bitCount == 32)
            p[3] = uint8_t(value.a);
    }
    void fill(Bgra value) const
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                set(x, y, value);
    }
    std::vector<uint8_t> bytes() const { return {bits, bits + size_t(stride()) * height}; }

    int width;
    int height;
    int bitCount;
    winstub::HBITMAP bitmap = 0;
    winstub::HDC dc = 0;
    winstub::HGDIOBJ previous = 0;
    uint8_t* bits = nullptr;
};

// A device-dependent bitmap of the canvas's size and depth in its own memory DC: no DIB section,
// so the software blend takes the 24-bit round trip through BitBlt and SetDIBitsToDevice.
class CompatibleSurface {
public:
    explicit CompatibleSurface(const Canvas& like)
    {
        dc = winstub::CreateCompatibleDC(0);
        previous = winstub::SelectObject(dc, winstub::CreateCompatibleBitmap(like.dc, like.width, like.height));
        winstub::BitBlt(dc, 0, 0, like.width, like.height, like.dc, 0, 0, winstub::SRCCOPY);
    }
    ~CompatibleSurface()
    {
        winstub::DeleteObject(winstub::SelectObject(dc, previous));
        winstub::DeleteDC(dc);
    }
    CompatibleSurface(const CompatibleSurface&) = delete;
    CompatibleSurface& operator=(const CompatibleSurface&) = delete;
    void copyInto(const Canvas& canvas) const
    {
        winstub::BitBlt(canvas.dc, 0, 0, canvas.width, canvas.height, dc, 0, 0, winstub::SRCCOPY);
    }
    winstub::HDC dc = 0;
    winstub::HGDIOBJ previous = 0;
};

} // namespace drawing
