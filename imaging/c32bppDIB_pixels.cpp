// Reading and writing the pixels outside the drawing pipeline: single pixels, rectangles as byte
// arrays in the layouts callers ask for, the alpha channel alone, regions over the visible pixels
// and the kept file bytes.

#include "imaging/c32bppDIB.h"

#include "imaging/modParsers.h"
#include "platform/environment.h"
#include "platform/gdi_region.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

using namespace winstub;

namespace {

// A rectangle of the image, already cut at its right and bottom edges.
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool covers(int32_t imageWidth, int32_t imageHeight) const
    {
        return x == 0 && y == 0 && width == imageWidth && height == imageHeight;
    }
};

// Width or Height 0 stands for the image's own; a rectangle reaching past the right or bottom
// edge is cut there. A negative origin or size, or nothing left after the cut, is refused.
std::optional<PixelRect> resolveRect(int32_t imageWidth, int32_t imageHeight, int32_t X, int32_t Y,
                                     int32_t Width, int32_t Height)
{
    if (X < 0 || Y < 0 || Width < 0 || Height < 0)
        return std::nullopt;
    if (X >= imageWidth || Y >= imageHeight)
        return std::nullopt;
    if (Width == 0)
        Width = imageWidth;
    if (Height == 0)
        Height = imageHeight;
    PixelRect rect;
    rect.x = X;
    rect.y = Y;
    rect.width = static_cast<int32_t>(std::min<int64_t>(Width, int64_t(imageWidth) - X));
    rect.height = static_cast<int32_t>(std::min<int64_t>(Height, int64_t(imageHeight) - Y));
    return rect;
}

// Bytes of one array row for 3- or 4-byte pixels; -1 when it does not fit.
int64_t pixelRowBytes(int32_t width, bool fourBytes, bool wordAligned)
{
    if (fourBytes)
        return int64_t(width) * 4;
    if (wordAligned)
        return modParsers::ScanlineBytes(24, width);
    return int64_t(width) * 3;
}

// An output array of rowBytes x rows zero bytes, in one or two dimensions; false when the size
// overflows, exceeds the pixel-memory cap or cannot be had.
bool sizeOutput(ByteArray& out, bool twoDimensions, int64_t rowBytes, int64_t rows)
{
    if (rowBytes <= 0 || rows <= 0 || rowBytes > std::numeric_limits<int32_t>::max() / rows)
        return false;
    const uint64_t total = uint64_t(rowBytes) * uint64_t(rows);
    if (!pixelMemoryAllowed(total))
        return false;
    try {
        if (twoDimensions)
            out.assign2d(size_t(rowBytes), size_t(rows));
        else
            out.assign1d(size_t(total));
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    return true;
}

// Premultiplied back to straight. A colour above its alpha is not valid premultiplied data; it
// saturates instead of wrapping.
inline uint8_t unpremultiplied(unsigned colour, unsigned alpha)
{
    return static_cast<uint8_t>(std::min(colour * 255u / alpha, 255u));
}

// The array row that holds the rectangle's row rectRow (counted from its top).
inline int64_t arrayRowOf(int32_t rectRow, int32_t rectHeight, bool bottomUp)
{
    return bottomUp ? int64_t(rectHeight) - 1 - rectRow : rectRow;
}

// The first byte of column x in image row y (from the top); memory rows run bottom-up.
inline uint8_t* pixelAddress(uint8_t* bits, int32_t imageWidth, int32_t imageHeight, int64_t x, int64_t y)
{
    return bits + (int64_t(imageHeight) - 1 - y) * int64_t(imageWidth) * 4 + x * 4;
}

} // namespace

int32_t c32bppDIB::GetPixel(int32_t X, int32_t Y, int32_t* AlphaValue, bool asPreMultiplied)
{
    if (AlphaValue)
        *AlphaValue = 0;
    if (!m_BitsPointer || X < 0 || X >= m_Width || Y < 0 || Y >= m_Height)
        return -1;
    const uint8_t* pixel = pixelAddress(m_BitsPointer, m_Width, m_Height, X, Y);
    unsigned blue = pixel[0], green = pixel[1], red = pixel[2];
    const unsigned alpha = pixel[3];
    if (AlphaValue)
        *AlphaValue = static_cast<int32_t>(alpha);
    if (!asPreMultiplied && alpha != 0 && alpha != 255) {
        red = unpremultiplied(red, alpha);
        green = unpremultiplied(green, alpha);
        blue = unpremultiplied(blue, alpha);
    }
    return static_cast<int32_t>(red | (green << 8) | (blue << 16));
}

int32_t c32bppDIB::SetPixel(int32_t X, int32_t Y, int32_t Color, int32_t AlphaValue, bool isPreMultiplied)
{
    if (!m_BitsPointer || AlphaValue < 0 || AlphaValue > 255 || X < 0 || X >= m_Width || Y < 0 || Y >= m_Height)
        return 0;
    uint8_t* pixel = pixelAddress(m_BitsPointer, m_Width, m_Height, X, Y);
    const unsigned alpha = static_cast<unsigned>(AlphaValue);
    if (alpha == 0) {
        std::memset(pixel, 0, 4);
        m_Alpha = true;
        return 1;
    }
    const unsigned colour = static_cast<uint32_t>(Color);
    unsigned channels[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};   // b, g, r
    // Premultiplied input keeps its values; only a channel above its alpha (which premultiplied
    // data cannot hold) is scaled down like straight input.
    const bool takenAsGiven = isPreMultiplied || alpha == 255;
    for (unsigned& channel : channels) {
        if (!takenAsGiven || channel > alpha)
            channel = alpha * channel / 255;
    }
    pixel[0] = static_cast<uint8_t>(channels[0]);
    pixel[1] = static_cast<uint8_t>(channels[1]);
    pixel[2] = static_cast<uint8_t>(channels[2]);
    pixel[3] = static_cast<uint8_t>(alpha);
    if (alpha != 255)
        m_Alpha = true;
    return 1;
}

bool c32bppDIB::GetDIBbits(ByteArray& outStream, bool as2dArray, bool asBGRformat, bool as32bpp,
                           bool asWordAligned, bool asBottomUp, int32_t X, int32_t Y, int32_t Width,
                           int32_t Height, bool asPreMultiplied)
{
    if (!m_BitsPointer)
        return false;
    const std::optional<PixelRect> rect = resolveRect(m_Width, m_Height, X, Y, Width, Height);
    if (!rect)
        return false;
    const int64_t rowBytes = pixelRowBytes(rect->width, as32bpp, asWordAligned);
    if (!sizeOutput(outStream, as2dArray, rowBytes, rect->height))
        return false;

    uint8_t* const out = outStream.data();
    const int64_t stride = scanWidth();
    if (as32bpp && asBGRformat && asBottomUp && asPreMultiplied && rect->covers(m_Width, m_Height)) {
        std::memcpy(out, m_BitsPointer, size_t(stride) * size_t(m_Height));
        return true;
    }

    const size_t pixelBytes = as32bpp ? 4 : 3;
    // Byte positions of red and blue within an output pixel.
    const size_t redAt = asBGRformat ? 2 : 0;
    const size_t blueAt = asBGRformat ? 0 : 2;
    for (int32_t row = 0; row < rect->height; ++row) {
        const uint8_t* source = pixelAddress(m_BitsPointer, m_Width, m_Height, rect->x, int64_t(rect->y) + row);
        uint8_t* target = out + arrayRowOf(row, rect->height, asBottomUp) * rowBytes;
        if (as32bpp && asBGRformat && asPreMultiplied) {
            std::memcpy(target, source, size_t(rect->width) * 4);
            continue;
        }
        for (int32_t x = 0; x < rect->width; ++x, source += 4, target += pixelBytes) {
            const unsigned alpha = source[3];
            if (as32bpp)
                target[3] = static_cast<uint8_t>(alpha);
            if (asPreMultiplied || alpha == 255) {
                target[blueAt] = source[0];
                target[1] = source[1];
                target[redAt] = source[2];
            } else if (alpha != 0) {
                target[blueAt] = unpremultiplied(source[0], alpha);
                target[1] = unpremultiplied(source[1], alpha);
                target[redAt] = unpremultiplied(source[2], alpha);
            }
        }
    }
    return true;
}

bool c32bppDIB::SetDIBbits(const ByteArray& inStream, bool isBGRformat, bool is32bpp, bool isWordAligned,
                           bool isBottomUp, int32_t dstX, int32_t dstY, int32_t dstWidth, int32_t dstHeight)
{
    if (!m_BitsPointer || inStream.empty())
        return false;
    const std::optional<PixelRect> rect = resolveRect(m_Width, m_Height, dstX, dstY, dstWidth, dstHeight);
    if (!rect)
        return false;
    const int64_t rowBytes = pixelRowBytes(rect->width, is32bpp, isWordAligned);
    // The array is measured against the image's full height, not the rectangle's: callers hand
    // over arrays laid out for the whole image.
    if (rowBytes <= 0 || uint64_t(rowBytes) * uint64_t(m_Height) > inStream.size())
        return false;

    const size_t rectRowBytes = size_t(rect->width) * 4;
    const uint8_t* const in = inStream.data();
    const int64_t stride = scanWidth();
    auto memoryRowOf = [&](int32_t row) {
        return pixelAddress(m_BitsPointer, m_Width, m_Height, rect->x, int64_t(rect->y) + row);
    };
    const size_t pixelBytes = is32bpp ? 4 : 3;
    const size_t redAt = isBGRformat ? 2 : 0;
    const size_t blueAt = isBGRformat ? 0 : 2;
    for (int32_t row = 0; row < rect->height; ++row) {
        uint8_t* target = memoryRowOf(row);
        const uint8_t* source = in + arrayRowOf(row, rect->height, isBottomUp) * rowBytes;
        if (is32bpp && isBGRformat) {
            std::memcpy(target, source, rectRowBytes);
            continue;
        }
        for (int32_t x = 0; x < rect->width; ++x, source += pixelBytes, target += 4) {
            target[0] = source[blueAt];
            target[1] = source[1];
            target[2] = source[redAt];
            // Three-byte pixels leave the alpha byte as it was.
            if (is32bpp)
                target[3] = source[3];
        }
    }

    // The whole image is classified, so that a rectangle is judged by the picture it is part of
    // (transparent pixels written into a picture that uses alpha stay transparent), but only the
    // written pixels are fixed: the pixels around them were fixed when they arrived, and
    // premultiplying them again would darken them.
    bool hasAlpha = false;
    int32_t alphaKind = 0;
    ByteView whole;
    modParsers::OverlayByteArray(whole, m_BitsPointer, size_t(stride), size_t(m_Height));
    modParsers::ValidateAlphaChannel(whole, false, hasAlpha, alphaKind);
    for (int32_t row = 0; row < rect->height; ++row) {
        ByteView written;
        modParsers::OverlayByteArray(written, memoryRowOf(row), rectRowBytes, 1);
        modParsers::FixAlphaChannel(written, alphaKind);
    }
    m_Alpha = hasAlpha;
    return true;
}

bool c32bppDIB::GetAlphaMask(ByteArray& outStream, bool as2dArray, bool asWordAligned, bool asBottomUp,
                             int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    if (!m_BitsPointer)
        return false;
    const std::optional<PixelRect> rect = resolveRect(m_Width, m_Height, X, Y, Width, Height);
    if (!rect)
        return false;
    const int64_t rowBytes = asWordAligned ? modParsers::ScanlineBytes(8, rect->width) : int64_t(rect->width);
    if (!sizeOutput(outStream, as2dArray, rowBytes, rect->height))
        return false;
    for (int32_t row = 0; row < rect->height; ++row) {
        const uint8_t* source = pixelAddress(m_BitsPointer, m_Width, m_Height, rect->x, int64_t(rect->y) + row) + 3;
        uint8_t* target = outStream.data() + arrayRowOf(row, rect->height, asBottomUp) * rowBytes;
        for (int32_t x = 0; x < rect->width; ++x, source += 4)
            target[x] = *source;
    }
    return true;
}

HRGN c32bppDIB::CreateRegion(int32_t Style, int32_t xOffset, int32_t yOffset)
{
    if (!m_BitsPointer || Style < modParsers::rsBoundingBox || Style > modParsers::rsOpaqueRuns)
        return 0;
    const HRGN region = modParsers::BuildAlphaRegion(*this, static_cast<modParsers::RegionStyle>(Style));
    if (region && (xOffset != 0 || yOffset != 0))
        OffsetRgn(region, xOffset, yOffset);
    return region;
}

bool c32bppDIB::GetOrginalFormat(Bytes& outStream)
{
    try {
        outStream = m_OriginalFormat.bytes;
    } catch (const std::bad_alloc&) {
        outStream.clear();
        return false;
    }
    return !outStream.empty();
}
