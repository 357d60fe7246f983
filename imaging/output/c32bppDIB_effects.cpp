// Pixel effects on the image's own memory: checkerboard, grey, inverse, colour key, mirror,
// drop shadow, light, blend towards a colour; and the caller's own GDI+ token.

#include "imaging/c32bppDIB.h"

#include "imaging/cGDIPlus.h"
#include "imaging/modParsers.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_draw.h"
#include "platform/image_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

using namespace winstub;

namespace {

// Full alpha byte of a pixel packed as alpha<<24 | red<<16 | green<<8 | blue.
constexpr uint32_t opaqueAlpha = 0xFF000000u;
// Upper limit of the blurDepth given to CreateDropShadow; depth 10 gives a spread of 20 and a 21
// by 21 averaging window.
constexpr int32_t deepestShadowBlur = 10;

// Channels of a Windows colour, each 0 to 255.
struct ColorParts {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

// Windows RGB: red in the low byte.
ColorParts partsOf(int32_t color)
{
    const auto value = static_cast<uint32_t>(color);
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return {value & 0xFFu, (value >> 8) & 0xFFu, (value >> 16) & 0xFFu};
}

// Packs a 32-bit pixel whose bytes lie in memory as blue, green, red, alpha; pixelOf(255, 0x99,
// 0x66, 0x33) is 0xFF996633.
uint32_t pixelOf(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
{
    return alpha << 24 | red << 16 | green << 8 | blue;
}

} // namespace

// Paints the squares with GDI through the image's device context, then sets every alpha byte to
// 255 so the whole board is opaque whatever the fill left in that byte.
bool c32bppDIB::CreateCheckerBoard(int32_t CheckerSize, int32_t FirstColor, int32_t SecondColor)
{
    // A square of no size would never advance across the image.
    if (!m_Handle || CheckerSize < 1)
        return false;
    // Records whether the bitmap was already selected so that only a selection made by this call
    // is undone afterwards.
    const bool wasSelected = m_PrevBitmap != 0;
    const HDC dc = LoadDIBinDC(true);
    if (!dc)
        return false;
    const HBRUSH brushes[2] = {CreateSolidBrush(COLORREF(FirstColor)), CreateSolidBrush(COLORREF(SecondColor))};
    int rowStart = 0;
    // Squares at the right and bottom edges are cut to the image; width 10 with size 4 gives
    // squares starting at x 0, 4 and 8, the last only 2 wide.
    for (int64_t y = 0; y <= m_Height - 1; y += CheckerSize) {
        int brush = rowStart;
        for (int64_t x = 0; x <= m_Width - 1; x += CheckerSize) {
            const RECT square{LONG(x), LONG(y), LONG(std::min<int64_t>(x + CheckerSize, m_Width)),
                              LONG(std::min<int64_t>(y + CheckerSize, m_Height))};
            FillRect(dc, &square, brushes[brush]);
            brush ^= 1;
        }
        // Each row starts with the other brush, which makes a checker pattern rather than stripes.
        rowStart ^= 1;
    }
    // The brushes are used only by this call and are deleted once the fill is done.
    DeleteObject(brushes[0]);
    DeleteObject(brushes[1]);
    if (!wasSelected)
        LoadDIBinDC(false);

    LongView pixels;
    modParsers::OverlayLongArray(pixels, reinterpret_cast<uint32_t*>(m_BitsPointer), size_t(m_Width) * size_t(m_Height));
    for (uint32_t& pixel : pixels.span())
        pixel |= opaqueAlpha;
    // The board is fully opaque, so no alpha handling is needed when it is drawn.
    m_Alpha = false;
    m_ImageType = itcCheckerBoard;
    return true;
}

// Returns false for gsfNone; otherwise replaces blue, green and red of every pixel that is not
// fully transparent with their weighted sum. Bytes are read in blue, green, red, alpha order.
bool c32bppDIB::MakeGrayScale(int32_t Formula)
{
    if (!m_Handle || Formula == modParsers::gsfNone)
        return false;
    float redWeight = 0, greenWeight = 0, blueWeight = 0;
    modParsers::GetGrayscaleWeights(Formula, redWeight, greenWeight, blueWeight);
    ByteView pixels;
    modParsers::OverlayByteArray(pixels, m_BitsPointer, size_t(m_Width) * size_t(m_Height) * 4);
    const std::span<uint8_t> bytes = pixels.span();
    // The bound skips any trailing bytes that do not make a whole pixel.
    for (size_t at = 0; at + 3 < bytes.size(); at += 4) {
        if (bytes[at + 3] == 0)
            continue;
        const float sum = float(bytes[at]) * blueWeight + float(bytes[at + 1]) * greenWeight
            + float(bytes[at + 2]) * redWeight;
        // Colour above alpha (not a valid premultiplied pixel) can sum past a byte.
        const auto grey = uint8_t(std::clamp(std::nearbyint(sum), 0.0f, 255.0f));
        bytes[at] = bytes[at + 1] = bytes[at + 2] = grey;
    }
    return true;
}

// Inverts each channel against the pixel's alpha, as premultiplied colour requires: alpha 128 with
// blue 28 gives blue 100. Fully transparent pixels and channels above their alpha stay as they
// are.
bool c32bppDIB::MakeImageInverse()
{
    if (!m_Handle)
        return false;
    ByteView pixels;
    modParsers::OverlayByteArray(pixels, m_BitsPointer, size_t(m_Width) * size_t(m_Height) * 4);
    const std::span<uint8_t> bytes = pixels.span();
    for (size_t at = 0; at + 3 < bytes.size(); at += 4) {
        const uint8_t alpha = bytes[at + 3];
        if (alpha == 0)
            continue;
        for (size_t channel = 0; channel < 3; ++channel) {
            uint8_t& value = bytes[at + channel];
            if (value <= alpha)
                value = uint8_t(alpha - value);
        }
    }
    return true;
}

// Without Revert, every opaque pixel of exactly the key colour becomes all zero, which is fully
// transparent. With Revert, every all-zero pixel becomes the opaque key colour and the alpha state
// is then worked out again from the pixels.
bool c32bppDIB::MakeTransparent(int32_t TransparentColor, bool Revert)
{
    if (!m_Handle)
        return false;
    const ColorParts parts = partsOf(TransparentColor);
    // Only pixels with alpha 255 can match, because the key carries full alpha.
    const uint32_t key = pixelOf(255, parts.red, parts.green, parts.blue);
    LongView pixels;
    modParsers::OverlayLongArray(pixels, reinterpret_cast<uint32_t*>(m_BitsPointer), size_t(m_Width), size_t(m_Height));
    if (!Revert) {
        bool changed = false;
        for (uint32_t& pixel : pixels.span()) {
            if (pixel == key) {
                pixel = 0;
                changed = true;
            }
        }
        // Alpha is marked only when a pixel changed; a plain bitmap then counts as premultiplied.
        if (changed) {
            m_Alpha = true;
            if (m_ImageType == itcBitmap)
                m_ImageType = itcBitmapPremultiplied;
        }
        return true;
    }
    // This turns every all-zero pixel opaque, including those that were transparent before
    // MakeTransparent ran.
    for (uint32_t& pixel : pixels.span())
        if (pixel == 0)
            pixel = key;
    ByteView bytes;
    modParsers::OverlayByteArray(bytes, m_BitsPointer, size_t(m_Width) * 4, size_t(m_Height));
    bool hasAlpha = false;
    int32_t alphaKind = 0;
    modParsers::ValidateAlphaChannel(bytes, false, hasAlpha, alphaKind);
    m_Alpha = hasAlpha;
    // Once nothing is transparent, an alpha image type falls back to itcBitmap.
    if (!hasAlpha && (m_ImageType == itcBitmapStraightAlpha || m_ImageType == itcBitmapPremultiplied))
        m_ImageType = itcBitmap;
    return true;
}

// Returns false when neither axis is asked for. A negative destination size asks MirrorImageBits
// for the flip; its buffer is copied back only when it holds exactly the whole image.
bool c32bppDIB::MirrorImage(bool MirrorAxisX, bool MirrorAxisY)
{
    if (!m_Handle || (!MirrorAxisX && !MirrorAxisY))
        return false;
    try {
        int32_t srcX = 0, srcY = 0;
        int32_t destWidth = MirrorAxisX ? -m_Width : m_Width;
        int32_t destHeight = MirrorAxisY ? -m_Height : m_Height;
        float noLight = 0;
        winstub::ImageMemory mirrored;
        if (!MirrorImageBits(srcX, srcY, m_Width, m_Height, destWidth, destHeight, mirrored, nullptr, noLight))
            return false;
        const size_t byteCount = size_t(m_Width) * size_t(m_Height) * 4;
        if (mirrored.size() != byteCount)
            return false;
        std::memcpy(m_BitsPointer, mirrored.data(), byteCount);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Builds a new image that is the alpha channel box-blurred and tinted with Color as premultiplied
// pixels, larger by the spread on each axis. Example: depth 3 gives spread 6 and a 49 pixel
// window, so a 100 by 50 image gives a 106 by 56 shadow. Returns null on failure.
std::shared_ptr<c32bppDIB> c32bppDIB::CreateDropShadow(int32_t blurDepth, int32_t Color)
{
    if (!m_Handle)
        return nullptr;
    try {
        const int32_t depth = std::clamp(blurDepth, 0, deepestShadowBlur);
        const int32_t spread = 2 * depth;                 // D
        const uint32_t windowArea = uint32_t((spread + 1) * (spread + 1));   // N
        const int64_t shadowWidth = int64_t(m_Width) + spread;
        const int64_t shadowHeight = int64_t(m_Height) + spread;
        // The enlarged size must still fit the int32 size that InitializeDIB takes.
        if (shadowWidth > INT32_MAX || shadowHeight > INT32_MAX)
            return nullptr;
        auto shadow = std::make_shared<c32bppDIB>();
        if (!shadow->InitializeDIB(int32_t(shadowWidth), int32_t(shadowHeight)))
            return nullptr;

        const ColorParts parts = partsOf(Color);
        const uint32_t solid = pixelOf(255, parts.red, parts.green, parts.blue);
        const size_t width = size_t(m_Width);
        const size_t height = size_t(m_Height);
        const size_t outWidth = size_t(shadowWidth);
        const size_t outHeight = size_t(shadowHeight);
        const uint8_t* source = m_BitsPointer;
        auto* target = reinterpret_cast<uint32_t*>(shadow->m_BitsPointer);
        // Reads alpha at a top-down row from bottom-up memory, taking rows as width times 4 bytes.
        const auto sourceAlpha = [&](size_t column, size_t topDownRow) {
            return uint32_t(source[((height - 1 - topDownRow) * width + column) * 4 + 3]);
        };

        // Column sums over the vertical window of the current shadow row, moved down one row at a
        // time; the running sum then moves the horizontal window along the row.
        std::vector<uint32_t> columnSums(width, 0);
        for (size_t y = 0; y < outHeight; ++y) {
            if (y < height)
                for (size_t column = 0; column < width; ++column)
                    columnSums[column] += sourceAlpha(column, y);
            // Shadow row y averages source rows y-spread to y, so the row that leaves the window
            // is y-spread-1, and only when that row exists in the source.
            if (y >= size_t(spread) + 1 && y - spread - 1 < height)
                for (size_t column = 0; column < width; ++column)
                    columnSums[column] -= sourceAlpha(column, y - spread - 1);

            // Shadow rows are also stored bottom-up.
            uint32_t* row = target + (outHeight - 1 - y) * outWidth;
            uint32_t running = 0;
            for (size_t x = 0; x < outWidth; ++x) {
                if (x < width)
                    running += columnSums[x];
                // The horizontal window likewise covers source columns x-spread to x, so a source
                // pixel spreads right and down by up to the spread.
                if (x >= size_t(spread) + 1 && x - spread - 1 < width)
                    running -= columnSums[x - spread - 1];
                // A window that is entirely opaque sums to 255 times the window area, so the
                // result reaches 255 only there; pixels that come out 0 are not written.
                const uint32_t alpha = running / windowArea;
                if (alpha == 255)
                    row[x] = solid;
                else if (alpha > 0)
                    row[x] = pixelOf(alpha, alpha * parts.red / 255, alpha * parts.green / 255,
                                     alpha * parts.blue / 255);
            }
        }
        shadow->m_Alpha = true;
        shadow->m_ImageType = itcBitmapPremultiplied;
        return shadow;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Builds a new shadow on every call and draws it at X, Y with the given opacity and light; the
// shadow is freed when this returns.
bool c32bppDIB::RenderDropShadow_JIT(HDC hDC, int32_t X, int32_t Y, int32_t blurDepth, int32_t Color,
                                     int32_t Opacity, float LightAdjustment, c32bppDIB* destHostDIB)
{
    const std::shared_ptr<c32bppDIB> shadow = CreateDropShadow(blurDepth, Color);
    if (!shadow)
        return false;
    return shadow->Render(hDC, X, Y, 0, 0, 0, 0, 0, 0, Opacity, true, true, destHostDIB, -1, LightAdjustment, 0,
                          false);
}

bool c32bppDIB::MakeLighterDarker(float Percent)
{
    if (!m_Handle)
        return false;
    // A percentage outside -100 to 100 is treated as zero, and zero returns false without touching
    // the pixels.
    if (Percent > 100 || Percent < -100)
        Percent = 0;
    if (Percent == 0)
        return false;
    try {
        winstub::ImageMemory adjusted;
        int32_t x = 0, y = 0;
        // ApplyLightAdjustment writes the adjusted pixels into its own buffer; the image changes
        // only once the size check below passes.
        ApplyLightAdjustment(this, Percent, adjusted, x, y, m_Width, m_Height);
        const size_t byteCount = size_t(m_Height) * size_t(scanWidth());
        // Only a whole image of adjusted pixels goes back over the image.
        if (adjusted.size() != byteCount)
            return false;
        std::memcpy(m_BitsPointer, adjusted.data(), byteCount);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Returns the kept bridge's token when it reports a nonzero one, else a token started on a bridge
// made here; 0 on failure or any exception.
uint32_t c32bppDIB::CreateGDIplusToken()
{
    try {
        uint32_t token = 0;
        if (m_KeptGDIplus && m_KeptGDIplus->isGDIplusOk(token, true) && token)
            return token;
        // A kept bridge that holds its own token reports success without starting anything, so
        // the caller's token is started on a bridge of its own.
        token = 0;
        cGDIPlus bridge;
        return bridge.isGDIplusOk(token, true) ? token : 0;
    } catch (...) {
        return 0;
    }
}

// A zero token returns false at once. The token goes to InitializeGDIplus with a true flag on the
// bridge that bridgeForCall supplies; ownBridge lives only for this call.
bool c32bppDIB::DestroyGDIplusToken(uint32_t token)
{
    if (!token)
        return false;
    try {
        std::unique_ptr<cGDIPlus> ownBridge;
        return bridgeForCall(ownBridge, NewBridge::dropAfterCall).InitializeGDIplus(token, true);
    } catch (...) {
        return false;
    }
}

// Moves the colour of each visible pixel toward BlendColor by BlendOpacity percent, capped at 100;
// zero or less changes nothing and still returns true.
bool c32bppDIB::BlendToColor(int32_t BlendColor, int32_t BlendOpacity)
{
    if (!m_Handle)
        return false;
    if (BlendOpacity <= 0)
        return true;
    const uint32_t percent = uint32_t(std::min(BlendOpacity, 100));
    // Each channel's kept share, v times (100 - percent), worked out once per possible byte value.
    std::array<uint32_t, 256> kept{};
    for (uint32_t v = 0; v < 256; ++v)
        kept[v] = v * (100 - percent);
    const ColorParts parts = partsOf(BlendColor);
    // Targets are ordered blue, green, red to match the byte order of a pixel.
    const uint32_t targets[3] = {parts.blue, parts.green, parts.red};
    ByteView pixels;
    modParsers::OverlayByteArray(pixels, m_BitsPointer, size_t(m_Width) * size_t(m_Height) * 4);
    const std::span<uint8_t> bytes = pixels.span();
    for (size_t at = 0; at + 3 < bytes.size(); at += 4) {
        const uint32_t alpha = bytes[at + 3];
        if (alpha == 0)
            continue;
        for (size_t channel = 0; channel < 3; ++channel) {
            uint8_t& value = bytes[at + channel];
            // The target is scaled by the pixel's alpha so the result stays premultiplied.
            // Example: percent 50, value 200, alpha 255 and target 0 give (255*200*50)/25500 =
            // 100.
            value = uint8_t((255 * kept[value] + alpha * percent * targets[channel]) / 25500);
        }
    }
    return true;
}
