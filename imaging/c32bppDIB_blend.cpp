// The last stage of the software drawing pipeline: premultiplied source-over of 32-bit pixels
// onto a device context (through a 24-bit copy of its background) or straight into a host
// image, with an opacity and an optional grey formula. One source pixel goes to one target pixel.

#include "imaging/PixelRows.h"
#include "imaging/RowBlend.h"
#include "imaging/c32bppDIB.h"
#include "imaging/modParsers.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace winstub;

using namespace rowblend;

namespace {

void blendRows(const PixelRows& source, int64_t sourceLeft, int64_t sourceTop, const Surface& target,
               int64_t targetLeft, int64_t targetTop, int64_t width, int64_t height, const BlendSettings& settings)
{
    // The source rows are bottom-up in memory, as a DIB section's usually are: walked from the
    // bottom device row up, both are read and written in ascending memory order, which the
    // processor's prefetching follows far better than the descending walk. Rows are independent,
    // so the bytes are the same in any order.
    const bool upwards = !target.rows.topDown;
    winstub::runInRowBands(height, width, [&](int64_t first, int64_t end) {
        for (int64_t step = first; step < end; ++step) {
            const int64_t r = upwards ? height - 1 - step : step;
            target.blend(source.topRow(sourceTop + r) + size_t(sourceLeft) * 4, targetLeft, targetTop + r, width,
                         settings);
        }
    });
}

} // namespace

bool c32bppDIB::SoftwareAlphaBlend(HDC destinationDC, winstub::ImageMemory& bits, int32_t SrcX, int32_t SrcY, int32_t destX,
                                   int32_t destY, int32_t destWidth, int32_t destHeight, int32_t OpacityByte,
                                   c32bppDIB* destHostDIB, int32_t grayScale, float LightAdjustment)
{
    try {
        // The source: a buffer handed in (read from its top-left corner), the rectangle
        // brightened or darkened into a new buffer, or the image's own pixels.
        PixelRows source;
        int64_t sourceLeft = 0;
        int64_t sourceTop = 0;
        if (!bits && LightAdjustment != 0) {
            int32_t x = SrcX;
            int32_t y = SrcY;
            ApplyLightAdjustment(this, LightAdjustment, bits, x, y, destWidth, destHeight);
            if (!bits)
                return false;
        }
        if (bits) {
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

        const BlendSettings settings = settingsFor(OpacityByte, grayScale);

        // A host, or a DIB section of 24 or 32 bpp, is blended in one pass straight in its rows (the
        // section with the bytes the round trip below gives it); only the part of the rectangle
        // that lies on the surface is blended.
        Surface surface;
        bool direct = false;
        if (destHostDIB) {
            surface = hostSurface(destHostDIB->m_BitsPointer, destHostDIB->m_Width, destHostDIB->m_Height);
            direct = true;
        } else if (deviceSurface(destinationDC, surface) && !overlaps(source, surface.rows)) {
            GdiFlush();
            direct = true;
        }
        if (direct) {
            const int64_t columns = std::min<int64_t>(width, surface.width - x);
            const int64_t rows = std::min<int64_t>(height, surface.rows.rows - y);
            if (columns > 0 && rows > 0)
                blendRows(source, sourceLeft, sourceTop, surface, x, y, columns, rows, settings);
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

        const Surface copySurface{Target::copy24,
                                  TargetRows{static_cast<uint8_t*>(copyBits), size_t(stride), height, false}, width};
        blendRows(source, sourceLeft, sourceTop, copySurface, 0, 0, width, height, settings);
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
