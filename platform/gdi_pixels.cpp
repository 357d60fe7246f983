#include "platform/gdi_pixels.h"

#include "platform/gdi_objects.h"

#include <climits>
#include <cstring>

namespace winstub {

uint8_t* DibView::deviceRow(int32_t y) const
{
    // The arithmetic is 64-bit so height - 1 - y cannot overflow; for a bottom-up view of height
    // 10, device row 0 is memory row 9.
    const int64_t memoryRow = topDown ? y : int64_t(height) - 1 - y;
    return bits + memoryRow * stride;
}

RGBQUAD DibView::pixel(int32_t x, int32_t y) const
{
    const uint8_t* row = deviceRow(y);
    switch (bitCount) {
    case 32: {
        const uint8_t* p = row + size_t(x) * 4;
        return RGBQUAD{p[0], p[1], p[2], p[3]};
    }
    case 24: {
        const uint8_t* p = row + size_t(x) * 3;
        return RGBQUAD{p[0], p[1], p[2], 0};
    }
    case 16: {
        // A 16-bit pixel is a little-endian word read as 5-5-5.
        return quadOf555(uint32_t(row[size_t(x) * 2]) | uint32_t(row[size_t(x) * 2 + 1]) << 8);
    }
    default: {
        // Depths 1, 4 and 8 pack pixels from the high bits down: at 4 bpp, x = 3 is in byte 1 with
        // shift 8 - 4 × 2 = 0, the low nibble; at 1 bpp, x = 0 has shift 7, the top bit.
        const int perByte = 8 / bitCount;
        const uint8_t byte = row[x / perByte];
        const int shift = 8 - bitCount * (x % perByte + 1);
        const int index = (byte >> shift) & ((1 << bitCount) - 1);
        // An index past the table, or no table at all, reads as black.
        if (index >= colorCount || !colors)
            return RGBQUAD{};
        RGBQUAD colour = colors[index];
        // A palette entry's fourth byte is not pixel data, so it is cleared to keep rgbReserved 0
        // for every depth but 32.
        colour.rgbReserved = 0;
        return colour;
    }
    }
}

int DibView::nearestColorIndex(RGBQUAD colour) const
{
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    // Squared distance over blue, green and red; the strict comparison keeps the lowest index on a
    // tie, and an empty table gives 0.
    for (int i = 0; i < colorCount; ++i) {
        const int64_t db = int(colors[i].rgbBlue) - colour.rgbBlue;
        const int64_t dg = int(colors[i].rgbGreen) - colour.rgbGreen;
        const int64_t dr = int(colors[i].rgbRed) - colour.rgbRed;
        const int64_t distance = db * db + dg * dg + dr * dr;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void DibView::setPixel(int32_t x, int32_t y, RGBQUAD colour, bool withFourthByte) const
{
    uint8_t* row = deviceRow(y);
    switch (bitCount) {
    case 32: {
        uint8_t* p = row + size_t(x) * 4;
        p[0] = colour.rgbBlue;
        p[1] = colour.rgbGreen;
        p[2] = colour.rgbRed;
        p[3] = withFourthByte ? colour.rgbReserved : 0;
        return;
    }
    case 24: {
        uint8_t* p = row + size_t(x) * 3;
        p[0] = colour.rgbBlue;
        p[1] = colour.rgbGreen;
        p[2] = colour.rgbRed;
        return;
    }
    case 16: {
        // Each channel keeps its top 5 bits and bit 15 stays 0: pure red 255 becomes 31 << 10,
        // which is 0x7C00.
        const unsigned v = (colour.rgbBlue >> 3) | ((colour.rgbGreen >> 3) << 5) | ((colour.rgbRed >> 3) << 10);
        row[size_t(x) * 2] = uint8_t(v & 0xFF);
        row[size_t(x) * 2 + 1] = uint8_t(v >> 8);
        return;
    }
    default: {
        // Without a colour table there is no index to write, so the pixel is left as it was.
        if (colorCount == 0)
            return;
        const int perByte = 8 / bitCount;
        uint8_t& byte = row[x / perByte];
        const int shift = 8 - bitCount * (x % perByte + 1);
        const int mask = ((1 << bitCount) - 1) << shift;
        // Only this pixel's bits change; the mask keeps the others in the same byte.
        byte = uint8_t((byte & ~mask) | ((nearestColorIndex(colour) << shift) & mask));
        return;
    }
    }
}

DibView viewOf(BitmapObject& bitmap)
{
    DibView view;
    // bits() performs any pending clear, so the view never sees memory that was meant to be
    // zeroed.
    view.bits = bitmap.bits();
    view.width = bitmap.width;
    view.height = bitmap.height;
    view.bitCount = bitmap.bitCount;
    view.stride = bitmap.stride;
    view.topDown = bitmap.topDown;
    // The colour pointer points into the bitmap's vector, so the view holds only while that table
    // is not resized.
    view.colors = bitmap.colorTable.data();
    view.colorCount = int(bitmap.colorTable.size());
    return view;
}

int64_t dibRowBytes(int64_t width, int bitCount)
{
    if (width < 0 || bitCount <= 0)
        return -1;
    // At 1 bpp, width 1 is 1 + 31 = 32 bits, which is 4 bytes; width 33 rounds to 64 bits, which
    // is 8 bytes.
    const int64_t rowBytes = ((width * bitCount + 31) & ~int64_t(31)) / 8;
    return rowBytes > INT32_MAX ? -1 : rowBytes;
}

bool describePackedDib(const BITMAPINFO* info, UINT usage, const void* bits, DibView& view,
                       uint64_t* byteCount)
{
    if (!info || usage != DIB_RGB_COLORS)
        return false;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB || header.biPlanes != 1)
        return false;
    switch (header.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // INT32_MIN is refused because its magnitude, 2^31, does not fit in view.height.
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return false;
    const int64_t rowBytes = dibRowBytes(header.biWidth, header.biBitCount);
    if (rowBytes < 0)
        return false;
    // A negative height means the rows are top-down.
    const int64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    view = DibView{};
    view.bits = static_cast<uint8_t*>(const_cast<void*>(bits));
    view.width = header.biWidth;
    view.height = int32_t(rows);
    view.bitCount = header.biBitCount;
    view.stride = rowBytes;
    view.topDown = header.biHeight < 0;
    if (header.biBitCount <= 8) {
        const int maximum = 1 << header.biBitCount;
        // A biClrUsed of 0, or one above the depth's maximum, means the full table: 256 entries at
        // 8 bpp, 16 at 4 and 2 at 1.
        const int used = header.biClrUsed == 0 || header.biClrUsed > DWORD(maximum) ? maximum : int(header.biClrUsed);
        // The colour table follows the header as the header's own size says.
        view.colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + header.biSize);
        view.colorCount = used;
    }
    // This is the size the header implies, so the caller can check it against the buffer it was
    // given.
    if (byteCount)
        *byteCount = uint64_t(rowBytes) * uint64_t(rows);
    return true;
}

} // namespace winstub
