#pragma once
// The pixels under test as the tests compare them: an image's memory bytes (bottom row first, blue,
// green, red, alpha), a picture box's surface as it holds it, and a plain 32-bpp DIB section to
// hand to the members that take a bitmap.

#include "imaging/c32bppDIB.h"
#include "platform/gdi_bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picturebytes {

// Empty for an image without pixels.
inline std::vector<uint8_t> hostPixels(const c32bppDIB& host)
{
    if (!host.Handle())
        return {};
    const uint8_t* bits = host.BitsPointer();
    return {bits, bits + size_t(host.scanWidth()) * size_t(host.Height())};
}

// A 32-bpp DIB section of the given size, rows bottom-up for a positive height as the platform
// makes them; its pixels are in bits.
inline winstub::HBITMAP dibSection32(int32_t width, int32_t height, void** bits)
{
    winstub::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(winstub::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return winstub::CreateDIBSection(0, &info, winstub::DIB_RGB_COLORS, bits, 0, 0);
}

} // namespace picturebytes
