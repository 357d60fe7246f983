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

// What a blended row is written into: a host image (alpha blended too), the 24-bit copy of a
// device context's background, or a 32-bpp device surface itself, whose fourth byte GDI's write
// of that copy leaves 0 on every pixel of the rectangle.
enum class Target { host, copy24, device32 };

template <Target Kind>
constexpr int64_t bytesOf()
{
    return Kind == Target::copy24 ? 3 : 4;
}

// An opaque run at full opacity, copied without arithmetic.
template <Target Kind>
void copyOpaqueRun(const uint8_t* s, uint8_t* t, int64_t run)
{
    if (Kind == Target::host) {
        std::memcpy(t, s, size_t(run) * 4);
        return;
    }
    int64_t j = 0;
    if (Kind == Target::device32) {
        for (; j < run; ++j) {
            uint32_t p;
            std::memcpy(&p, s + j * 4, 4);
            p &= 0x00FFFFFFu;
            std::memcpy(t + j * 4, &p, 4);
        }
        return;
    }
    // Four pixels at a time: four 32-bit words in, three out.
    for (; j + 4 <= run; j += 4) {
        uint32_t p[4];
        std::memcpy(p, s + j * 4, 16);
        const uint32_t w[3] = {(p[0] & 0xFFFFFFu) | (p[1] << 24), ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16),
                               ((p[2] >> 16) & 0xFFu) | (p[3] << 8)};
        std::memcpy(t + j * 3, w, 12);
    }
    for (; j < run; ++j) {
        t[j * 3] = s[j * 4];
        t[j * 3 + 1] = s[j * 4 + 1];
        t[j * 3 + 2] = s[j * 4 + 2];
    }
}

// Blends count source pixels into one target row.
template <Target Kind, bool Grey>
void blendRow(const uint8_t* source, uint8_t* target, int64_t count, const BlendSettings& settings)
{
    constexpr int64_t targetBytes = bytesOf<Kind>();
    const unsigned op = settings.opacity;
    int64_t i = 0;
    while (i < count) {
        const uint8_t* s = source + i * 4;
        uint8_t* t = target + i * targetBytes;
        const unsigned a = s[3];
        if (a == 0) {
            if (Kind == Target::device32)
                t[3] = 0;
            ++i;
            continue;
        }
        if (!Grey && op == 255 && a == 255) {
            int64_t run = 1;
            while (i + run < count && source[(i + run) * 4 + 3] == 255)
                ++run;
            copyOpaqueRun<Kind>(s, t, run);
            i += run;
            continue;
        }
        ++i;
        if (Kind == Target::device32)
            t[3] = 0;
        unsigned blue = s[0], green = s[1], red = s[2];
        if (Grey) {
            const unsigned grey = greyOf(s, settings);
            if (op == 255 && a == 255) {
                t[0] = t[1] = t[2] = saturated(grey);
                if (Kind == Target::host)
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
            if (Kind == Target::host)
                t[3] = saturated(t[3] * keep / 255 + a);
        } else {
            const unsigned k = 255 - a * op / 255;
            t[0] = saturated((t[0] * k + blue * op) / 255);
            t[1] = saturated((t[1] * k + green * op) / 255);
            t[2] = saturated((t[2] * k + red * op) / 255);
            if (Kind == Target::host)
                t[3] = saturated((t[3] * k + a * op) / 255);
        }
    }
}

// Rows of a target surface, device row 0 at the top.
struct TargetRows {
    uint8_t* bits = nullptr;
    size_t stride = 0;
    int64_t rows = 0;
    bool topDown = false;

    uint8_t* deviceRow(int64_t y) const { return bits + size_t(topDown ? y : rows - 1 - y) * stride; }
};

template <Target Kind>
void blendRows(const PixelRows& source, int64_t sourceLeft, int64_t sourceTop, const TargetRows& target,
               int64_t targetLeft, int64_t targetTop, int64_t width, int64_t height, const BlendSettings& settings)
{
    winstub::runInRowBands(height, width, [&](int64_t first, int64_t end) {
        for (int64_t r = first; r < end; ++r) {
            const uint8_t* from = source.topRow(sourceTop + r) + size_t(sourceLeft) * 4;
            uint8_t* to = target.deviceRow(targetTop + r) + size_t(targetLeft) * bytesOf<Kind>();
            if (settings.grey)
                blendRow<Kind, true>(from, to, width, settings);
            else
                blendRow<Kind, false>(from, to, width, settings);
        }
    });
}

// The memory of the 24- or 32-bpp DIB section a device context draws into, for blending straight
// into its rows; false for any other surface, which takes the 24-bit round trip.
bool deviceSurfaceOf(HDC dc, TargetRows& rows, int& bitCount, int64_t& width)
{
    const HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section{};
    if (!bitmap || GetObjectA(bitmap, int(sizeof(section)), &section) != int(sizeof(section)))
        return false;
    const BITMAP& shape = section.dsBm;
    if (!shape.bmBits || (shape.bmBitsPixel != 24 && shape.bmBitsPixel != 32) || shape.bmWidth < 1
        || shape.bmHeight < 1 || shape.bmWidthBytes < shape.bmWidth * (shape.bmBitsPixel / 8))
        return false;
    rows.bits = static_cast<uint8_t*>(shape.bmBits);
    rows.stride = size_t(shape.bmWidthBytes);
    rows.rows = shape.bmHeight;
    rows.topDown = section.dsBmih.biHeight < 0;
    bitCount = shape.bmBitsPixel;
    width = shape.bmWidth;
    return true;
}

bool overlaps(const PixelRows& source, const TargetRows& target)
{
    const uint8_t* sourceEnd = source.bits + size_t(source.rows) * source.stride;
    const uint8_t* targetEnd = target.bits + size_t(target.rows) * target.stride;
    return source.bits < targetEnd && target.bits < sourceEnd;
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
                blendRows<Target::host>(source, sourceLeft, sourceTop,
                                        TargetRows{destHostDIB->m_BitsPointer, size_t(destHostDIB->m_Width) * 4,
                                                   destHostDIB->m_Height, false},
                                        x, y, columns, rows, settings);
            releaseWorkingBuffer(bits);
            return true;
        }

        // A DIB section of 24 or 32 bpp is blended in one pass straight in its rows, with the bytes
        // the round trip below gives it.
        TargetRows device;
        int deviceBitCount = 0;
        int64_t deviceWidth = 0;
        if (deviceSurfaceOf(destinationDC, device, deviceBitCount, deviceWidth) && !overlaps(source, device)) {
            GdiFlush();
            const int64_t columns = std::min<int64_t>(width, deviceWidth - x);
            const int64_t rows = std::min<int64_t>(height, device.rows - y);
            if (columns > 0 && rows > 0) {
                if (deviceBitCount == 32)
                    blendRows<Target::device32>(source, sourceLeft, sourceTop, device, x, y, columns, rows,
                                                settings);
                else
                    blendRows<Target::copy24>(source, sourceLeft, sourceTop, device, x, y, columns, rows,
                                              settings);
            }
            releaseWorkingBuffer(bits);
            return true;
        }

        // Any other device context: its background goes into a 24-bit copy, the pixels are
        // blended into the copy, and the copy is written back, so the screen is touched twice.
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

        blendRows<Target::copy24>(source, sourceLeft, sourceTop,
                                  TargetRows{static_cast<uint8_t*>(copyBits), size_t(stride), height, false}, 0, 0,
                                  width, height, settings);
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
