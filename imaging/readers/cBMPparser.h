#pragma once
// BMP reader: 32-bpp uncompressed bitmaps read directly; every other BMP, and any data that is not
// a BMP (JPEG photos above all), goes through the system picture loader.

#include "platform/wintypes.h"

#include <cstdint>
#include <span>

class c32bppDIB;
class CheckedBytes;
namespace winstub {
class IPicture;
}

class cBMPparser {
public:
    bool LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset = 0,
                    int32_t streamLength = 0);
    // bitCount is accepted for the callers' sake and has no effect.
    bool ConvertstdPicTo32bpp(winstub::IPicture* picture, winstub::HANDLE32 handle, c32bppDIB& host,
                              int16_t bitCount);

private:
    // 32 bpp, uncompressed, every row inside the stream: copied straight into the host.
    bool LoadOwnPath(const CheckedBytes& stream, c32bppDIB& host, int32_t width, int32_t height,
                     int64_t pixelOffset);
    int32_t HimetricToPixels(int32_t value, bool horizontal);
};
