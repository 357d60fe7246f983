// The last stage of the software drawing pipeline: premultiplied source-over of 32-bit pixels
// onto a device context (through a 24-bit copy of its background) or straight into a host
// image, with an opacity and an optional grey formula. One source pixel goes to one target pixel.

#include "imaging/PixelRows.h"
#include "imaging/c32bppDIB.h"
#include "imaging/modParsers.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace winstub;

namespace {

// Premultiplied input never exceeds 255 in these sums; colours above their alpha (broken input)
// saturate instead of wrapping.
inline uint8_t saturated(unsigned value)
{
    return uint8_t(value > 255u ? 255u : value);
}

struct BlendSettings {
    unsigned opacity = 255;
    bool grey = false;
    float blueWeight = 0;
    float greenWeight = 0;
    float redWeight = 0;
};

// The grey of a premultiplied pixel: the blue, green and red terms in 32-bit floats, added in
// that order, rounded half to even.
inline unsigned greyOf(const uint8_t* source, const BlendSettings& settings)
{
    const float blueTerm = float(source[0]) * settings.blueWeight;
    const float greenTerm = float(source[1]) * settings.greenWeight;
    const float redTerm = float(source[2]) * settings.redWeight;
    const float sum = (blueTerm + greenTerm) + redTerm;
    if (!(sum > 0))
        return 0;
    return unsigned(std::nearbyint(std::min(sum, 65535.0f)));
}

// Blends count source pixels into one target row; TargetBytes 4 is a host (alpha blended too),
// 3 a 24-bit device-context copy.
template <int TargetBytes, bool Grey>
void blendRow(const uint8_t* source, uint8_t* target, int64_t count, const BlendSettings& settings)
{
    const unsigned op = settings.opacity;
    int64_t i = 0;
    while (i < count) {
        const uint8_t* s = source + i * 4;
        uint8_t* t = target + i * TargetBytes;
        const unsigned a = s[3];
        if (a == 0) {
            ++i;
            continue;
        }
        if (!Grey && op == 255 && a == 255) {
            // A run of opaque pixels is copied without arithmetic.
            int64_t run = 1;
            while (i + run < count && source[(i + run) * 4 + 3] == 255)
                ++run;
            if (TargetBytes == 4) {
                std::memcpy(t, s, size_t(run) * 4);
            } else {
                // Four pixels at a time: four 32-bit words in, three out.
                int64_t j = 0;
                for (; j + 4 <= run; j += 4) {
                    uint32_t p[4];
                    std::memcpy(p, s + j * 4, 16);
                    const uint32_t w[3] = {(p[0] & 0xFFFFFFu) | (p[1] << 24),
                                           ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16),
                                           ((p[2] >> 16) & 0xFFu) | (p[3] << 8)};
                    std::memcpy(t + j * 3, w, 12);
                }
                for (; j < run; ++j) {
                    t[j * 3] = s[j * 4];
                    t[j * 3 + 1] = s[j * 4 + 1];
                    t[j * 3 + 2] = s[j * 4 + 2];
                }
            }
            i += run;
            continue;
        }
        ++i;
        unsigned blue = s[0], green = s[1], red = s[2];
        if (Grey) {
            const unsigned grey = greyOf(s, settings);
            if (op == 255 && a == 255) {
                t[0] = t[1] = t[2] = saturated(grey);
                if (TargetBytes == 4)
                    t[3] = 255;
                continue;
            }
            blue = green = red = grey & 0xFFu;
        }
        if (op == 255) {
            const unsigned keep = 255 - a;
            t[0] = saturated(t[0] * keep / 255 + blue);
            t[1] = saturated(t[1] * keep / 255 + green);
            t[2] = saturated(t[2] * keep / 255 + red);
            if (TargetBytes == 4)
                t[3] = saturated(t[3] * keep / 255 + a);
        } else {
            const unsigned k = 255 - a * op / 255;
            t[0] = saturated((t[0] * k + blue * op) / 255);
            t[1] = saturated((t[1] * k + green * op) / 255);
            t[2] = saturated((t[2] * k + red * op) / 255);
            if (TargetBytes == 4)
                t[3] = saturated((t[3] * k + a * op) / 255);
        }
    }
}

template <int TargetBytes>
void blendRowRange(const PixelRows& source, int64_t sourceLeft, int64_t sourceTop, uint8_t* targetBits,
                   size_t targetStride, int32_t targetRows, int64_t targetLeft, int64_t targetTop, int64_t width,
                   int64_t firstRow, int64_t endRow, const BlendSettings& settings)
{
    for (int64_t r = firstRow; r < endRow; ++r) {
        const uint8_t* from = source.topRow(sourceTop + r) + size_t(sourceLeft) * 4;
        uint8_t* to = targetBits + size_t(int64_t(targetRows) - 1 - (targetTop + r)) * targetStride
                    + size_t(targetLeft) * TargetBytes;
        if (settings.grey)
            blendRow<TargetBytes, true>(from, to, width, settings);
        else
            blendRow<TargetBytes, false>(from, to, width, settings);
    }
}

template <int TargetBytes>
void blendRows(const PixelRows& source, int64_t sourceLeft, int64_t sourceTop, uint8_t* targetBits,
               size_t targetStride, int32_t targetRows, int64_t targetLeft, int64_t targetTop, int64_t width,
               int64_t height, const BlendSettings& settings)
{
    winstub::runInRowBands(height, width, [&](int64_t first, int64_t end) {
        blendRowRange<TargetBytes>(source, sourceLeft, sourceTop, targetBits, targetStride, targetRows, targetLeft,
                                   targetTop, width, first, end, settings);
    });
}

} // namespace

bool c32bppDIB::SoftwareAlphaBlend(HDC destinationDC, Bytes& bits, int32_t SrcX, int32_t SrcY, int32_t destX,
                                   int32_t destY, int32_t destWidth, int32_t destHeight, int32_t OpacityByte,
                                   c32bppDIB* destHostDIB, int32_t grayScale, float LightAdjustment)
{
    try {
        // The source: a buffer handed in (read from its top-left corner), the rectangle
        // brightened or darkened into a new buffer, or the image's own pixels.
        PixelRows source;
        int64_t sourceLeft = 0;
        int64_t sourceTop = 0;
        if (bits.empty() && LightAdjustment != 0) {
            int32_t x = SrcX;
            int32_t y = SrcY;
            ApplyLightAdjustment(this, LightAdjustment, bits, x, y, destWidth, destHeight);
            if (bits.empty())
                return false;
        }
        if (!bits.empty()) {
            source = PixelRows::overBuffer(bits, destWidth);
        } else {
            source = PixelRows::over(m_BitsPointer, m_Width, m_Height);
            sourceLeft = SrcX;
            sourceTop = SrcY;
        }
        if (!source.holds(sourceLeft, sourceTop, destWidth, destHeight)) {
            releaseWorkingBuffer(bits);
            return false;
        }

        int64_t x = destX;
        int64_t y = destY;
        int64_t width = destWidth;
        int64_t height = destHeight;
        if (x < 0) {
            sourceLeft -= x;
            width += x;
            x = 0;
        }
        if (y < 0) {
            sourceTop -= y;
            height += y;
            y = 0;
        }
        if (destHostDIB) {
            if (!destHostDIB->m_BitsPointer) {
                releaseWorkingBuffer(bits);
                return false;
            }
            width = std::min<int64_t>(width, destHostDIB->m_Width);
            height = std::min<int64_t>(height, destHostDIB->m_Height);
        }
        if (width < 1 || height < 1) {
            releaseWorkingBuffer(bits);
            return false;
        }

        BlendSettings settings;
        settings.opacity = unsigned(std::clamp(OpacityByte, 0, 255));
        if (grayScale != -1) {
            settings.grey = true;
            modParsers::GetGrayscaleWeights(grayScale, settings.redWeight, settings.greenWeight,
                                            settings.blueWeight);
        }

        if (destHostDIB) {
            // Only the part of the rectangle that lies on the host is blended.
            const int64_t columns = std::min<int64_t>(width, int64_t(destHostDIB->m_Width) - x);
            const int64_t rows = std::min<int64_t>(height, int64_t(destHostDIB->m_Height) - y);
            if (columns > 0 && rows > 0)
                blendRows<4>(source, sourceLeft, sourceTop, destHostDIB->m_BitsPointer,
                             size_t(destHostDIB->m_Width) * 4, destHostDIB->m_Height, x, y, columns, rows,
                             settings);
            releaseWorkingBuffer(bits);
            return true;
        }

        // A device context: its background goes into a 24-bit copy, the pixels are blended into
        // the copy, and the copy is written back, so the screen is touched twice in all.
        const int32_t stride = modParsers::ScanlineBytes(24, int32_t(width));
        if (stride < 0 || !pixelMemoryAllowed(uint64_t(stride) * uint64_t(height))) {
            releaseWorkingBuffer(bits);
            return false;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = LONG(width);
        info.bmiHeader.biHeight = LONG(height);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;

        const HDC screen = GetDC(0);
        const HDC memoryDC = CreateCompatibleDC(screen);
        void* copyBits = nullptr;
        const HBITMAP copy = memoryDC ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &copyBits, 0, 0) : 0;
        ReleaseDC(0, screen);
        if (!memoryDC || !copy || !copyBits) {
            if (copy)
                DeleteObject(copy);
            if (memoryDC)
                DeleteDC(memoryDC);
            releaseWorkingBuffer(bits);
            return false;
        }
        const HGDIOBJ previous = SelectObject(memoryDC, copy);
        BitBlt(memoryDC, 0, 0, int(width), int(height), destinationDC, int(x), int(y), SRCCOPY);
        SelectObject(memoryDC, previous);
        DeleteDC(memoryDC);

        blendRows<3>(source, sourceLeft, sourceTop, static_cast<uint8_t*>(copyBits), size_t(stride),
                     int32_t(height), 0, 0, width, height, settings);
        releaseWorkingBuffer(bits);

        SetDIBitsToDevice(destinationDC, int(x), int(y), DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                          copyBits, &info, DIB_RGB_COLORS);
        DeleteObject(copy);
        return true;
    } catch (...) {
        releaseWorkingBuffer(bits);
        return false;
    }
}
