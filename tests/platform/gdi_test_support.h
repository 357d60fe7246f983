/*
 * Wraps a DIB section selected into its own memory DC and gives byte access by image coordinates,
 * whichever way the rows are stored. Surface creates the section, keeps the pointer to its bits
 * and the object it displaced from the DC, and its destructor puts that object back before
 * deleting the DC and then the section. pixel, set and fill all go through at, which turns (x, y)
 * into a byte address.
 */
#pragma once
// Small fixtures for the GDI tests: DIB sections selected into memory DCs, pixel reads in device
// coordinates, all released by their owner.

#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace gditest {

using namespace winstub;

struct Bgra {
    // Fields follow the byte order of a 32-bit DIB pixel, so a pixel reads straight from memory.
    uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Bgra&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Bgra& p)
{
    return out << "(" << int(p.b) << "," << int(p.g) << "," << int(p.r) << "," << int(p.a) << ")";
}

inline BITMAPINFOHEADER dibHeader(int width, int height, int bitCount)
{
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = WORD(bitCount);
    return header;
}

// A DIB section in its own memory DC; height < 0 makes it top-down.
class Surface {
public:
    // In the initializer list, height is the parameter, so topDown records its sign while the
    // member keeps the magnitude; the signed value still goes to dibHeader.
    Surface(int width, int height, int bitCount = 32)
        : width(width), height(height < 0 ? -height : height), bitCount(bitCount), topDown(height < 0)
    {
        BITMAPINFO info{};
        info.bmiHeader = dibHeader(width, height, bitCount);
        void* memory = nullptr;
        bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &memory, 0, 0);
        bits = static_cast<uint8_t*>(memory);
        dc = CreateCompatibleDC(0);
        previous = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Rows are padded to whole 32-bit words: a 3-pixel row at 24 bits is 72 bits, rounded up to
    // 96, so 12 bytes.
    int stride() const { return ((width * bitCount + 31) & ~31) / 8; }
    uint8_t* at(int x, int y) const
    {
        // Bottom-up sections store image row 0 last, so y counts back from the final memory row.
        const int memoryRow = topDown ? y : height - 1 - y;
        return bits + memoryRow * stride() + x * (bitCount / 8);
    }
    Bgra pixel(int x, int y) const
    {
        const uint8_t* p = at(x, y);
        // Formats narrower than 32 bits have no fourth byte, so it reads as 0.
        return Bgra{p[0], p[1], p[2], bitCount == 32 ? p[3] : uint8_t(0)};
    }
    void set(int x, int y, Bgra value) const
    {
        uint8_t* p = at(x, y);
        p[0] = value.b;
        p[1] = value.g;
        p[2] = value.r;
        if (bitCount == 32)
            p[3] = value.a;
    }
    void fill(Bgra value) const
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                set(x, y, value);
    }

    int width;
    int height;
    int bitCount;
    bool topDown;
    HBITMAP bitmap = 0;
    HDC dc = 0;
    HGDIOBJ previous = 0;
    uint8_t* bits = nullptr;
};

} // namespace gditest
