#include "platform/gdi_bitmap.h"

#include "platform/call_log.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_pixels.h"
#include "platform/row_bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace winstub {

namespace {

constexpr int screenBitCount = 32;

HBITMAP addBitmap(std::unique_ptr<BitmapObject> bitmap)
{
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
}

// A handle that is neither 0 nor a DC makes the platform refuse the call.
bool acceptableDeviceContext(HDC dc)
{
    return dc == 0 || deviceContextObject(dc) != nullptr;
}

// The depth a "compatible" bitmap gets: the screen's, or that of the bitmap a memory DC holds
// (the monochrome stock bitmap of a fresh memory DC, as on the platform).
uint16_t compatibleBitCount(HDC dc)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (context && context->isMemory)
        if (BitmapObject* selected = bitmapObject(context->bitmap))
            return selected->bitCount;
    return screenBitCount;
}

// Copies pixels between views; the fourth byte travels only 32 bpp to 32 bpp (DIB transfers and
// blits between 32-bpp surfaces), every other write into 32 bpp leaves it 0.
void copyPixel(const DibView& source, int32_t sx, int32_t sy, const DibView& target, int32_t tx, int32_t ty,
               bool keepFourthByte)
{
    target.setPixel(tx, ty, source.pixel(sx, sy), keepFourthByte && source.bitCount == 32);
}

// The same copy for a run of pixels between 24- and 32-bpp views, one row at a time: the blits
// and transfers of whole photos take this road. False for other depths.
bool copyDirectRun(const DibView& source, int32_t sx, int32_t sy, const DibView& target, int32_t tx, int32_t ty,
                   int64_t count, bool keepFourthByte)
{
    const bool direct = (source.bitCount == 32 || source.bitCount == 24) && (target.bitCount == 32 || target.bitCount == 24);
    if (!direct)
        return false;
    if (count <= 0)
        return true;
    const uint8_t* from = source.deviceRow(sy) + size_t(sx) * (source.bitCount / 8);
    uint8_t* to = target.deviceRow(ty) + size_t(tx) * (target.bitCount / 8);
    if (source.bitCount == 32 && target.bitCount == 32) {
        if (keepFourthByte) {
            std::memmove(to, from, size_t(count) * 4);
        } else {
            for (int64_t i = 0; i < count; ++i) {
                uint32_t value;
                std::memcpy(&value, from + i * 4, 4);
                value &= 0x00FFFFFFu;
                std::memcpy(to + i * 4, &value, 4);
            }
        }
    } else if (source.bitCount == 24 && target.bitCount == 24) {
        std::memmove(to, from, size_t(count) * 3);
    } else if (source.bitCount == 32) {
        // Four pixels at a time: four 32-bit words in, three out.
        int64_t i = 0;
        for (; i + 4 <= count; i += 4) {
            uint32_t p[4];
            std::memcpy(p, from + i * 4, 16);
            const uint32_t w[3] = {(p[0] & 0xFFFFFFu) | (p[1] << 24), ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16),
                                   ((p[2] >> 16) & 0xFFu) | (p[3] << 8)};
            std::memcpy(to + i * 3, w, 12);
        }
        for (; i < count; ++i) {
            to[i * 3] = from[i * 4];
            to[i * 3 + 1] = from[i * 4 + 1];
            to[i * 3 + 2] = from[i * 4 + 2];
        }
    } else {
        int64_t i = 0;
        for (; i + 4 <= count; i += 4) {
            uint32_t w[3];
            std::memcpy(w, from + i * 3, 12);
            const uint32_t p[4] = {w[0] & 0xFFFFFFu, (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8),
                                   (w[1] >> 16) | ((w[2] & 0xFFu) << 16), w[2] >> 8};
            std::memcpy(to + i * 4, p, 16);
        }
        for (; i < count; ++i) {
            to[i * 4] = from[i * 3];
            to[i * 4 + 1] = from[i * 3 + 1];
            to[i * 4 + 2] = from[i * 3 + 2];
            to[i * 4 + 3] = 0;
        }
    }
    return true;
}

// Copies whole rows of DIB data (bits laid out as describe) into or out of a bitmap. Scan lines
// are counted in the DIB's own memory order: from the bottom for bottom-up DIBs.
int transferScanLines(BitmapObject& bitmap, const DibView& dib, UINT startScan, UINT scanLines, bool intoBitmap)
{
    if (startScan >= UINT(dib.height) || startScan >= UINT(bitmap.height))
        return 0;
    const int64_t lines = std::min<int64_t>({int64_t(scanLines), int64_t(dib.height) - startScan,
                                             int64_t(bitmap.height) - startScan});
    const int32_t columns = std::min(dib.width, bitmap.width);
    DibView surface = viewOf(bitmap);
    for (int64_t line = 0; line < lines; ++line) {
        const int64_t scan = int64_t(startScan) + line;
        // The DIB's scan 'scan' (memory order) is bitmap device row: bottom-up counts from the bottom.
        const int32_t dibRow = int32_t(dib.topDown ? scan : dib.height - 1 - scan);
        const int32_t bitmapRow = int32_t(dib.topDown ? scan : bitmap.height - 1 - scan);
        for (int32_t x = 0; x < columns; ++x) {
            if (intoBitmap)
                copyPixel(dib, x, dibRow, surface, x, bitmapRow, true);
            else
                copyPixel(surface, x, bitmapRow, dib, x, dibRow, true);
        }
    }
    return int(lines);
}

} // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE32 section, DWORD offset)
{
    if (bits)
        *bits = nullptr;
    DibView shape;
    if (section != 0 || offset != 0 || !acceptableDeviceContext(dc) || !describePackedDib(info, usage, nullptr, shape))
        return 0;
    auto bitmap = std::make_unique<BitmapObject>();
    const bool filledByDraw = DibSectionsFilledByDraw::active();
    const ImageMemory::Contents contents =
        UnzeroedDibSections::active() || filledByDraw ? ImageMemory::Uninitialized : ImageMemory::Zeroed;
    if (!bitmap->allocate(shape.width, shape.height, shape.bitCount, shape.topDown, contents))
        return 0;
    if (filledByDraw && !UnzeroedDibSections::active())
        bitmap->deferClear();
    bitmap->colorTable.assign(shape.colors, shape.colors + shape.colorCount);
    void* memory = bitmap->address();
    const HBITMAP handle = addBitmap(std::move(bitmap));
    if (handle && filledByDraw)
        DibSectionsFilledByDraw::remember(handle);
    if (handle && bits)
        *bits = memory;
    return handle;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    if (!header || !acceptableDeviceContext(dc) || header->biWidth <= 0 || header->biHeight == 0
        || header->biHeight == INT32_MIN)
        return 0;
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->isDibSection = false;
    const uint16_t bitCount = compatibleBitCount(dc);
    if (!bitmap->allocate(header->biWidth, height, bitCount, false, ImageMemory::Zeroed))
        return 0;
    if (bitCount == 1)
        bitmap->colorTable = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    if (init & CBM_INIT) {
        DibView source;
        if (!bits || !describePackedDib(info, usage, bits, source))
            return 0;
        transferScanLines(*bitmap, source, 0, UINT(source.height), true);
    }
    return addBitmap(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (!deviceContextObject(dc) || width <= 0 || height <= 0)
        return 0;
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->isDibSection = false;
    const uint16_t bitCount = compatibleBitCount(dc);
    if (!bitmap->allocate(width, height, bitCount, false, ImageMemory::Zeroed))
        return 0;
    if (bitCount == 1)
        bitmap->colorTable = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    return addBitmap(std::move(bitmap));
}

int GetDIBits(HDC dc, HBITMAP handle, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info, UINT usage)
{
    BitmapObject* bitmap = bitmapObject(handle);
    if (!bitmap || !info || !deviceContextObject(dc) || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    if (!bits && header.biBitCount == 0) {
        // The size query: the bitmap's own format, bottom-up.
        header.biWidth = bitmap->width;
        header.biHeight = bitmap->height;
        header.biPlanes = 1;
        header.biBitCount = bitmap->bitCount;
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(bitmap->byteCount());
        header.biClrUsed = 0;
        return bitmap->height;
    }
    // The caller's header describes its buffer; depths up to 8 get their colour table written.
    const uint16_t wanted = header.biBitCount;
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + header.biSize);
    if (wanted == 1) {
        table[0] = RGBQUAD{0, 0, 0, 0};
        table[1] = RGBQUAD{255, 255, 255, 0};
    } else if (wanted == 4 || wanted == 8) {
        // Indexes are only handed out unchanged, from a bitmap of the same depth.
        if (bitmap->bitCount != wanted)
            return 0;
        std::fill(table, table + (1 << wanted), RGBQUAD{});
        std::copy(bitmap->colorTable.begin(), bitmap->colorTable.end(), table);
    }
    DibView target;
    if (!describePackedDib(info, usage, bits, target))
        return 0;
    if (header.biSizeImage == 0 || !bits) {
        uint64_t byteCount = 0;
        describePackedDib(info, usage, bits, target, &byteCount);
        header.biSizeImage = DWORD(std::min<uint64_t>(byteCount, UINT32_MAX));
    }
    if (!bits)
        return bitmap->height;
    return transferScanLines(*bitmap, target, startScan, scanLines, false);
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    DeviceContextObject* context = deviceContextObject(dc);
    DibView source;
    if (!context || !bits || !describePackedDib(info, usage, bits, source))
        return 0;
    ++CallLog::current().setDIBitsToDevice;
    if (startScan >= UINT(source.height))
        return 0;
    const int64_t available = std::min<int64_t>(scanLines, int64_t(source.height) - startScan);
    BitmapObject* surface = selectedSurface(dc);
    if (!surface)
        return int(available);
    DibView target = viewOf(*surface);
    // Source rows are addressed as the platform does: for a bottom-up DIB ySrc is counted from its
    // bottom edge, so the rectangle's bottom row lands on device row yDest + height - 1.
    const auto transferRows = [&](int64_t bandFirst, int64_t bandEnd) {
        for (int64_t j = bandFirst; j < bandEnd; ++j) {
            const int64_t scan = source.topDown ? int64_t(ySrc) + j : int64_t(ySrc) + int64_t(height) - 1 - j;
            if (scan < int64_t(startScan) || scan >= int64_t(startScan) + available)
                continue;
            const int64_t sourceRow = source.topDown ? scan : int64_t(source.height) - 1 - scan;
            const int64_t targetRow = int64_t(yDest) + j;
            if (targetRow < 0 || targetRow >= target.height || sourceRow < 0 || sourceRow >= source.height)
                continue;
            const int64_t first = std::max<int64_t>({0, -int64_t(xSrc), -int64_t(xDest)});
            const int64_t last = std::min<int64_t>({int64_t(width), int64_t(source.width) - xSrc,
                                                    int64_t(target.width) - xDest});
            if (copyDirectRun(source, int32_t(int64_t(xSrc) + std::min(first, last)), int32_t(sourceRow), target,
                              int32_t(int64_t(xDest) + std::min(first, last)), int32_t(targetRow), last - first, false))
                continue;
            for (int64_t i = 0; i < int64_t(width); ++i) {
                const int64_t sourceColumn = int64_t(xSrc) + i;
                const int64_t targetColumn = int64_t(xDest) + i;
                if (!source.contains(sourceColumn, sourceRow) || !target.contains(targetColumn, targetRow))
                    continue;
                copyPixel(source, int32_t(sourceColumn), int32_t(sourceRow), target, int32_t(targetColumn),
                          int32_t(targetRow), false);
            }
        }
    };
    // Bits that lie inside the surface itself keep their row order; other rows are independent.
    const auto* packed = static_cast<const uint8_t*>(bits);
    const bool aliased = packed >= surface->bits() && packed < surface->bits() + surface->byteCount();
    if (aliased)
        transferRows(0, int64_t(height));
    else
        runInRowBands(int64_t(height), int64_t(width), transferRows);
    return int(available);
}

namespace {

// One mapping for BitBlt and StretchBlt: destination pixel (i, j) of the normalised rectangle
// takes source pixel floor(i * sourceWidth / width), mirrored where the signs differed.
BOOL blit(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int widthSrc,
          int heightSrc, DWORD rop)
{
    if (rop != SRCCOPY || !deviceContextObject(dest) || !deviceContextObject(source))
        return FALSE;
    BitmapObject* from = selectedSurface(source);
    if (!from)
        return FALSE;
    BitmapObject* to = selectedSurface(dest);
    if (width == 0 || height == 0 || widthSrc == 0 || heightSrc == 0 || !to)
        return TRUE;
    // Negative extents run left or up from the given corner; a sign that differs mirrors.
    const bool mirrorX = (width < 0) != (widthSrc < 0);
    const bool mirrorY = (height < 0) != (heightSrc < 0);
    int64_t left = x, top = y, w = width, h = height;
    if (w < 0) { left += w; w = -w; }
    if (h < 0) { top += h; h = -h; }
    int64_t sourceLeft = xSrc, sourceTop = ySrc, sw = widthSrc, sh = heightSrc;
    if (sw < 0) { sourceLeft += sw; sw = -sw; }
    if (sh < 0) { sourceTop += sh; sh = -sh; }
    const DibView fromView = viewOf(*from);
    const DibView toView = viewOf(*to);
    const int64_t firstColumn = std::max<int64_t>(0, -left), lastColumn = std::min<int64_t>(w, toView.width - left);
    const int64_t firstRow = std::max<int64_t>(0, -top), lastRow = std::min<int64_t>(h, toView.height - top);
    const bool unscaledColumns = !mirrorX && sw == w;
    const auto blitRows = [&](int64_t bandFirst, int64_t bandEnd) {
        for (int64_t j = firstRow + bandFirst; j < firstRow + bandEnd; ++j) {
            const int64_t mappedRow = (j * sh) / h;
            const int64_t sourceRow = sourceTop + (mirrorY ? sh - 1 - mappedRow : mappedRow);
            if (unscaledColumns) {
                if (sourceRow < 0 || sourceRow >= fromView.height)
                    continue;
                const int64_t first = std::max<int64_t>(firstColumn, -sourceLeft);
                const int64_t last = std::min<int64_t>(lastColumn, int64_t(fromView.width) - sourceLeft);
                if (copyDirectRun(fromView, int32_t(sourceLeft + std::min(first, last)), int32_t(sourceRow), toView,
                                  int32_t(left + std::min(first, last)), int32_t(top + j), last - first, true))
                    continue;
            }
            for (int64_t i = firstColumn; i < lastColumn; ++i) {
                const int64_t mappedColumn = (i * sw) / w;
                const int64_t sourceColumn = sourceLeft + (mirrorX ? sw - 1 - mappedColumn : mappedColumn);
                // Pixels that would come from outside the source bitmap are left as they are.
                if (!fromView.contains(sourceColumn, sourceRow))
                    continue;
                copyPixel(fromView, int32_t(sourceColumn), int32_t(sourceRow), toView, int32_t(left + i),
                          int32_t(top + j), true);
            }
        }
    };
    // A blit within one surface keeps its row order; between two surfaces rows are independent.
    if (from == to)
        blitRows(0, lastRow - firstRow);
    else
        runInRowBands(lastRow - firstRow, lastColumn - firstColumn, blitRows);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop)
{
    ++CallLog::current().bitBlt;
    if (width < 0 || height < 0)
        return FALSE;
    return blit(dest, x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int widthSrc,
                int heightSrc, DWORD rop)
{
    ++CallLog::current().stretchBlt;
    return blit(dest, x, y, width, height, source, xSrc, ySrc, widthSrc, heightSrc, rop);
}

namespace {

thread_local DibSectionsFilledByDraw* innermostFilledByDraw = nullptr;

} // namespace

DibSectionsFilledByDraw::DibSectionsFilledByDraw() : m_outer(std::exchange(innermostFilledByDraw, this)) {}

DibSectionsFilledByDraw::~DibSectionsFilledByDraw()
{
    innermostFilledByDraw = m_outer;
    for (const HBITMAP section : m_sections)
        if (const BitmapObject* bitmap = bitmapObject(section))
            bitmap->bits();   // clears what no draw filled
}

bool DibSectionsFilledByDraw::active()
{
    return innermostFilledByDraw != nullptr;
}

void DibSectionsFilledByDraw::remember(HBITMAP section)
{
    if (innermostFilledByDraw)
        innermostFilledByDraw->m_sections.push_back(section);
}

} // namespace winstub

#include "platform/gdi_qt.h"

namespace winstub {

QImage memoryImageOf(HBITMAP handle, bool* upsideDown)
{
    BitmapObject* bitmap = bitmapObject(handle);
    if (upsideDown)
        *upsideDown = false;
    if (!bitmap || (bitmap->bitCount != 32 && bitmap->bitCount != 24))
        return QImage();
    if (upsideDown)
        *upsideDown = !bitmap->topDown;
    // The fourth byte of a 32-bpp DIB is GDI's zero more often than an alpha, so the view
    // ignores it.
    const QImage::Format format = bitmap->bitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
    return QImage(bitmap->bits(), bitmap->width, bitmap->height, bitmap->stride, format);
}

} // namespace winstub
