#pragma once
// Small images for the output tests, addressed in top-down coordinates (x, y from the top-left)
// over the image's bottom-up memory.

#include "imaging/c32bppDIB.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace imagefixtures {

using Pixel = std::array<uint8_t, 4>;   // blue, green, red, alpha

inline uint8_t* pixelAddress(const c32bppDIB& image, int32_t x, int32_t y)
{
    return image.BitsPointer() + (size_t(image.Height() - 1 - y) * size_t(image.Width()) + size_t(x)) * 4;
}

inline Pixel pixelAt(const c32bppDIB& image, int32_t x, int32_t y)
{
    Pixel pixel;
    std::memcpy(pixel.data(), pixelAddress(image, x, y), 4);
    return pixel;
}

inline void putPixel(c32bppDIB& image, int32_t x, int32_t y, Pixel pixel)
{
    std::memcpy(pixelAddress(image, x, y), pixel.data(), 4);
}

inline void fill(c32bppDIB& image, Pixel pixel)
{
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            putPixel(image, x, y, pixel);
}

// Distinct opaque pixels, so every move of a pixel shows.
inline Pixel patternPixel(int32_t x, int32_t y)
{
    return {uint8_t(x * 7 + 1), uint8_t(y * 11 + 2), uint8_t((x + y) * 3 + 3), 255};
}

inline void fillPattern(c32bppDIB& image)
{
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            putPixel(image, x, y, patternPixel(x, y));
}

inline std::string describe(const Pixel& p)
{
    std::string text = "(";
    for (size_t channel = 0; channel < p.size(); ++channel) {
        text += channel == 0 ? "" : ", ";
        text += std::to_string(p[channel]);
    }
    return text + ")";
}

// Whether Render can draw one image into another yet; the tests of members that draw through it
// wait for it.
inline bool renderIntoImageWorks()
{
    c32bppDIB source;
    c32bppDIB target;
    if (!source.InitializeDIB(1, 1) || !target.InitializeDIB(1, 1))
        return false;
    putPixel(source, 0, 0, {10, 20, 30, 255});
    return source.Render(0, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &target) && pixelAt(target, 0, 0)[3] == 255;
}

} // namespace imagefixtures
