/*
 * Connects c32bppDIB images to GDI+: it decodes a file or byte array into a DIB, draws a DIB onto
 * a device context with scaling, mirroring, rotation, opacity, grey-scale and brightness changes,
 * and encodes a DIB as PNG or JPEG into a file or a byte vector. Each loading, drawing and saving
 * entry first secures a GDI+ session: the caller's token, or else the bridge's own token, which is
 * started on first need and shut down by the destructor. A process-wide set of live tokens makes
 * sure a token is shut down at most once. Drawing and saving share one cached GpBitmap laid over
 * the DIB's own bits, rebuilt when the bits pointer or size changes, and its current orientation
 * is remembered so each use applies only the difference.
 */
#include "imaging/cGDIPlus.h"

#include "imaging/ByteView.h"
#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"
#include "imaging/modParsers.h"
#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdiplus_attributes.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_graphics.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_startup.h"
#include "platform/global_memory.h"
#include "platform/image_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

using namespace winstub;
using namespace modParsers;

namespace {

// Bounds for the JPEG quality asked of saveEncoded, which clamps into them: 10 becomes 30 and 120
// becomes 100.
constexpr int32_t minimumJpegQuality = 30;
constexpr int32_t maximumJpegQuality = 100;
// Text form of the encoder-parameter GUID for quality, turned into a GUID by CLSIDFromString on
// each JPEG save.
constexpr const char* encoderQualityText = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Only ASCII letters are folded and other bytes must match exactly, so "IMAGE/PNG" matches
// "image/png". Used to compare the MIME types GDI+ reports.
bool equalIgnoringAsciiCase(const std::string& left, const std::string& right)
{
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (asciiLower(left[i]) != asciiLower(right[i]))
            return false;
    }
    return true;
}

// Writes one code point as UTF-8 in 1 to 4 bytes, chosen by its size. For example, U+00E9 is below
// 0x800 and becomes 0xC3 0xA9: 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
void appendUtf8(std::string& text, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text += char(codePoint);
    } else if (codePoint < 0x800) {
        text += char(0xC0 | (codePoint >> 6));
        text += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += char(0xE0 | (codePoint >> 12));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    } else {
        text += char(0xF0 | (codePoint >> 18));
        text += char(0x80 | ((codePoint >> 12) & 0x3F));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    }
}

// The GDI+ tokens the library started and has not shut down yet, whichever bridge started them.
// Bridges start and end GDI+ on the thumbnail workers as well as on the window's thread, so the
// set is only touched under its lock.
struct LiveTokens {
    std::mutex lock;
    std::set<uint32_t> tokens;

    // Inserting a token that is already present leaves the set as it was.
    void insert(uint32_t token)
    {
        const std::lock_guard guard(lock);
        tokens.insert(token);
    }
    // Reports whether the token was present, so only the first shut-down request for a token goes
    // on to GdiplusShutdown.
    bool erase(uint32_t token)
    {
        const std::lock_guard guard(lock);
        return tokens.erase(token) != 0;
    }
};

LiveTokens& liveTokens()
{
    // A function-local static is built on first use, and the language makes that construction
    // thread-safe, so workers and the window's thread can reach it in any order.
    static LiveTokens tokens;
    return tokens;
}

} // namespace

void cGDIPlus::StreamRelease::operator()(IStream* stream) const
{
    if (stream)
        stream->Release();
}

cGDIPlus::~cGDIPlus()
{
    // The shut-down path disposes the cached bitmap before it checks the token. A bridge that only
    // ever used a caller's token therefore still frees its bitmap, and it ends no session because
    // its own token was never recorded.
    InitializeGDIplus(m_OwnToken, true);
}

bool cGDIPlus::InitializeGDIplus(uint32_t& token, bool shutDown)
{
    // The cached bitmap belongs to the running session, so it is disposed and the orientation
    // state reset before any shut-down, even when the token turns out not to be live.
    if (shutDown) {
        if (m_CachedBitmap)
            GdipDisposeImage(m_CachedBitmap);
        m_CachedBitmap = 0;
        m_CachedBits = nullptr;
        m_RotateFlip = 0;
        // The platform's shut-down says nothing, and a second one for the same token is a fault:
        // only a token started here and not yet ended is shut down, and that is the success.
        if (!liveTokens().erase(token))
            return false;
        GdiplusShutdown(token);
        return true;
    }
    GdiplusStartupInput input;
    // On failure the token is zeroed, so a later obtainGDIplus sees no own token and tries again.
    if (GdiplusStartup(&token, &input, nullptr) != Ok) {
        token = 0;
        return false;
    }
    // A success that yields token 0 is neither recorded nor counted as success.
    if (token)
        liveTokens().insert(token);
    return token != 0;
}

bool cGDIPlus::isGDIplusOk(uint32_t& gdiToken, bool KeepToken)
{
    // Once the bridge holds its own token the probe succeeds at once and gdiToken is left
    // untouched.
    if (m_OwnToken)
        return true;
    if (!IsDllExportAvailable("gdiplus.dll", "GdiplusStartup"))
        return false;
    const bool started = InitializeGDIplus(gdiToken, false);
    // With KeepToken false the session exists only to prove that GDI+ starts. Ending it also goes
    // through the shut-down path, which discards this bridge's cached bitmap.
    if (!KeepToken)
        InitializeGDIplus(gdiToken, true);
    return started;
}

// A caller's token is used as it is; else the bridge's own, started on first need.
bool cGDIPlus::obtainGDIplus(uint32_t token, bool checkLibrary)
{
    // A nonzero caller token is not checked against the live set. checkLibrary false skips the
    // export probe, as the drawing path does.
    if (token || m_OwnToken)
        return true;
    if (checkLibrary && !IsDllExportAvailable("gdiplus.dll", "GdiplusStartup"))
        return false;
    return InitializeGDIplus(m_OwnToken, false);
}

// The GpBitmap wraps the DIB's pixel memory through Scan0 rather than a copy, read as
// premultiplied ARGB. It is reused while the bits pointer, width and height are unchanged, so a
// DIB rebuilt at the same address and size keeps the old bitmap.
bool cGDIPlus::makeCachedBitmap(c32bppDIB& image)
{
    if (m_CachedBitmap
        && (m_CachedBits != image.BitsPointer() || m_CachedWidth != image.Width()
            || m_CachedHeight != image.Height())) {
        GdipDisposeImage(m_CachedBitmap);
        m_CachedBitmap = 0;
        m_RotateFlip = 0;
    }
    if (m_CachedBitmap)
        return true;
    // A DIB needs both a handle and bits before a bitmap can be laid over it.
    if (!image.Handle() || !image.BitsPointer())
        return false;
    GpBitmap bitmap = 0;
    if (GdipCreateBitmapFromScan0(image.Width(), image.Height(), image.scanWidth(),
                                  PixelFormat32bppPARGB, image.BitsPointer(), &bitmap) != Ok
        || !bitmap)
        return false;
    m_CachedBitmap = bitmap;
    m_CachedBits = image.BitsPointer();
    m_CachedWidth = image.Width();
    m_CachedHeight = image.Height();
    m_RotateFlip = RotateNoneFlipNone;
    return true;
}

void cGDIPlus::SetRotateFlip(int32_t value)
{
    // Without a cached bitmap there is nothing to turn. An equal value skips the GDI+ call, so
    // repeated draws in the same orientation cost nothing.
    if (value == m_RotateFlip || !m_CachedBitmap)
        return;
    // Each orientation is its own inverse, so one turn by the exclusive-or undoes the old one and
    // applies the new.
    if (GdipImageRotateFlip(m_CachedBitmap, m_RotateFlip ^ value) == Ok)
        m_RotateFlip = value;
}

std::string cGDIPlus::StringFromPointerW(const char16_t* address)
{
    std::string text;
    if (!address)
        return text;
    // The input must end with a zero unit; length counts up to it.
    const size_t length = std::char_traits<char16_t>::length(address);
    for (size_t i = 0; i < length; ++i) {
        uint32_t unit = address[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as four bytes. Any other unit, a lone surrogate
        // included, is passed on as it is.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && address[i + 1] >= 0xDC00
            && address[i + 1] < 0xE000) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (uint32_t(address[i + 1]) - 0xDC00);
            ++i;
        }
        appendUtf8(text, unit);
    }
    return text;
}

int32_t cGDIPlus::GetEncoderClsid(const std::string& mimeType, GUID& clsid)
{
    UINT count = 0;
    UINT size = 0;
    if (GdipGetImageEncodersSize(&count, &size) != Ok || size == 0)
        return -1;
    // Only records that really fit in the reported size are scanned, even if count claims more.
    const size_t records = std::min<size_t>(count, size / sizeof(ImageCodecInfo));
    // The records come first in a buffer of the size GDI+ named; their strings may follow them.
    std::vector<ImageCodecInfo> buffer((size + sizeof(ImageCodecInfo) - 1) / sizeof(ImageCodecInfo));
    if (GdipGetImageEncoders(count, size, buffer.data()) != Ok)
        return -1;
    for (size_t i = 0; i < records; ++i) {
        if (equalIgnoringAsciiCase(StringFromPointerW(buffer[i].MimeType), mimeType)) {
            clsid = buffer[i].Clsid;
            // Returns the encoder's position, or -1 when none matches. clsid is written only on a
            // match.
            return int32_t(i);
        }
    }
    return -1;
}

bool cGDIPlus::StreamToArray(IStream* stream, std::vector<uint8_t>& bytes)
{
    HGLOBAL memory = 0;
    if (!stream || GetHGlobalFromStream(stream, &memory) != S_OK || !memory)
        return false;
    // The block of a growable stream is larger than what was written: only the stream's own size
    // is the data.
    uint64_t size = 0;
    // An empty stream fails, so an encoder that wrote nothing does not count as a save. The size
    // must also lie within the global block before the copy.
    if (stream->GetSize(&size) != S_OK || size == 0 || size > GlobalSize(memory))
        return false;
    const void* block = GlobalLock(memory);
    if (!block)
        return false;
    bytes.assign(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
    GlobalUnlock(memory);
    return true;
}

cGDIPlus::StreamPointer cGDIPlus::ArrayToStream(std::span<const uint8_t> bytes, int32_t start)
{
    IStream* stream = nullptr;
    // No bytes gives a fresh growable stream that owns its own memory; saveBitmap encodes into
    // this.
    if (bytes.empty()) {
        if (CreateStreamOnHGlobal(0, TRUE, &stream) != S_OK)
            return nullptr;
        return StreamPointer(stream);
    }
    // start must index a real byte: 10 bytes with start 4 copy 6, and start 10 returns null.
    if (start < 0 || int64_t(start) >= int64_t(bytes.size()))
        return nullptr;
    const size_t count = bytes.size() - size_t(start);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, count);
    if (!memory)
        return nullptr;
    void* block = GlobalLock(memory);
    if (!block) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(block, bytes.data() + start, count);
    GlobalUnlock(memory);
    // TRUE hands the block to the stream, which frees it on release. It is freed here only if no
    // stream took it.
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK || !stream) {
        GlobalFree(memory);
        return nullptr;
    }
    return StreamPointer(stream);
}

bool cGDIPlus::saveEncoded(const std::string& filename, std::vector<uint8_t>& outStream,
                           c32bppDIB& cHost, const char* mimeType, const int32_t* quality,
                           uint32_t GlobalToken, SavedAlpha alpha)
{
    if (!cHost.Handle())
        return false;
    // The library probe runs only when no session exists yet. The cached bitmap must exist before
    // the orientation can be set.
    if (!obtainGDIplus(GlobalToken, true) || !makeCachedBitmap(cHost))
        return false;
    GUID clsid;
    if (GetEncoderClsid(mimeType, clsid) < 0)
        return false;

    DWORD qualityValue = 0;
    EncoderParameters parameters;
    const EncoderParameters* parameterBlock = nullptr;
    // Only JPEG passes a quality; PNG is encoded with no parameter block.
    if (quality) {
        qualityValue = DWORD(std::clamp(*quality, minimumJpegQuality, maximumJpegQuality));
        parameters.Count = 1;
        if (CLSIDFromString(encoderQualityText, &parameters.Parameter[0].Guid) != S_OK)
            return false;
        parameters.Parameter[0].NumberOfValues = 1;
        parameters.Parameter[0].Type = EncoderParameterValueTypeLong;
        parameters.Parameter[0].Value = &qualityValue;
        parameterBlock = &parameters;
    }

    // The image's rows are bottom-up; the encoder must see the picture upright.
    SetRotateFlip(Rotate180FlipX);
    // The opaque copy is encoded without parameters, and only PNG asks for it. The cached bitmap
    // keeps its upright orientation after either path, and the next draw sets its own.
    if (alpha == SavedAlpha::opaque)
        return saveOpaqueCopy(cHost, filename, outStream, clsid);
    return saveBitmap(m_CachedBitmap, filename, outStream, clsid, parameterBlock);
}

// The bytes of an image without alpha may hold anything in their fourth place (GDI writes leave
// it 0): the encoder is given a copy whose alpha is 255 throughout and whose colours are the
// stored ones, which is what the own PNG writer saves for such an image.
bool cGDIPlus::saveOpaqueCopy(c32bppDIB& cHost, const std::string& filename,
                              std::vector<uint8_t>& outStream, const GUID& clsid)
{
    // Each row must hold Width * 4 bytes, and the whole size must pass the pixel-memory limit
    // before the copy is made.
    const size_t rowBytes = size_t(cHost.scanWidth());
    const size_t bytes = rowBytes * size_t(cHost.Height());
    if (!cHost.BitsPointer() || rowBytes < size_t(cHost.Width()) * 4 || !pixelMemoryAllowed(bytes))
        return false;
    ImageMemory copy = ImageMemory::allocate(bytes, ImageMemory::Uninitialized);
    if (!copy)
        return false;
    // The copy keeps the host's own alpha bytes unchanged while the encoder sees 255 in every
    // fourth byte.
    std::memcpy(copy.data(), cHost.BitsPointer(), bytes);
    for (size_t row = 0; row < size_t(cHost.Height()); ++row) {
        uint8_t* pixel = copy.data() + row * rowBytes;
        for (int32_t x = 0; x < cHost.Width(); ++x, pixel += 4)
            pixel[3] = 255;
    }
    GpBitmap bitmap = 0;
    if (GdipCreateBitmapFromScan0(cHost.Width(), cHost.Height(), cHost.scanWidth(), PixelFormat32bppPARGB,
                                  copy.data(), &bitmap) != Ok
        || !bitmap)
        return false;
    // The copy gets the same upright turn as the cached bitmap. The bitmap is disposed before the
    // copy's memory is released at scope end, because it reads that memory.
    const bool saved = GdipImageRotateFlip(bitmap, Rotate180FlipX) == Ok
                       && saveBitmap(bitmap, filename, outStream, clsid, nullptr);
    GdipDisposeImage(bitmap);
    return saved;
}

bool cGDIPlus::saveBitmap(uint32_t bitmap, const std::string& filename, std::vector<uint8_t>& outStream,
                          const GUID& clsid, const EncoderParameters* parameterBlock)
{
    // A file save leaves outStream untouched.
    if (!filename.empty())
        return GdipSaveImageToFile(bitmap, filename, &clsid, parameterBlock) == Ok;

    // Cleared first, so ArrayToStream sees no bytes and makes an empty growable stream, and a
    // failed encode leaves outStream empty.
    outStream.clear();
    const StreamPointer stream = ArrayToStream(outStream, 0);
    if (!stream)
        return false;
    if (GdipSaveImageToStream(bitmap, stream.get(), &clsid, parameterBlock) != Ok)
        return false;
    if (!StreamToArray(stream.get(), outStream)) {
        outStream.clear();
        return false;
    }
    return true;
}

bool cGDIPlus::SaveToPNG(const std::string& filename, std::vector<uint8_t>& outStream,
                         c32bppDIB& cHost, uint32_t GlobalToken)
{
    // Running out of memory anywhere in the save becomes a plain failure with empty output.
    try {
        // An image with alpha is encoded as stored; any other goes through the opaque copy so
        // stray fourth bytes do not become transparency.
        return saveEncoded(filename, outStream, cHost, "image/png", nullptr, GlobalToken,
                           cHost.Alpha() ? SavedAlpha::asStored : SavedAlpha::opaque);
    } catch (const std::bad_alloc&) {
        outStream.clear();
        return false;
    }
}

bool cGDIPlus::SaveToJPG(const std::string& filename, std::vector<uint8_t>& outStream,
                         c32bppDIB& cHost, int32_t Quality, uint32_t GlobalToken)
{
    try {
        // JPEG always takes the stored-pixel path; the quality travels by address so saveEncoded
        // builds the parameter block.
        return saveEncoded(filename, outStream, cHost, "image/jpeg", &Quality, GlobalToken, SavedAlpha::asStored);
    } catch (const std::bad_alloc&) {
        outStream.clear();
        return false;
    }
}

bool cGDIPlus::RenderGDIplus(c32bppDIB& source, HDC hDC, float angle, int32_t opacity,
                             int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                             int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                             bool highQuality, int32_t grayScale, uint32_t token,
                             float lightAdjustment)
{
    // Full transparency draws nothing and still counts as success.
    if (opacity == 0)
        return true;
    // The size of the most negative width has no 32-bit magnitude.
    if (destWidth == INT32_MIN || destHeight == INT32_MIN)
        return false;
    if (!obtainGDIplus(token, false) || !makeCachedBitmap(source))
        return false;
    GpGraphics graphics = 0;
    if (GdipCreateFromHDC(hDC, &graphics) != Ok || !graphics)
        return false;

    GpImageAttributes attributes = 0;
    bool drawn = false;
    try {
        GdipSetInterpolationMode(graphics, highQuality ? InterpolationModeHighQualityBicubic
                                                       : InterpolationModeNearestNeighbor);
        // The signs of the destination size choose mirroring, and only the magnitudes size the
        // drawing.
        const int32_t width = std::abs(destWidth);
        const int32_t height = std::abs(destHeight);
        // The stored rows are bottom-up, so a positive height asks for Rotate180FlipX to stand the
        // picture upright, and a negative height leaves it as stored, which mirrors it vertically.
        // A negative width combines a horizontal flip by exclusive-or: width -50 and height 40 ask
        // for Rotate180FlipX ^ RotateNoneFlipX.
        SetRotateFlip((destHeight >= 0 ? Rotate180FlipX : RotateNoneFlipNone)
                      ^ (destWidth < 0 ? RotateNoneFlipX : RotateNoneFlipNone));

        ColorMatrix matrix;
        const float lightShift = lightAdjustment / 100.0f;
        // grayScale -1 means no grey-scale. If the attributes cannot be made or set here, the
        // picture is drawn without this adjustment rather than failing.
        if (grayScale != -1 || lightAdjustment != 0) {
            if (GdipCreateImageAttributes(&attributes) == Ok && attributes) {
                if (grayScale != -1) {
                    float red = 0, green = 0, blue = 0;
                    GetGrayscaleWeights(grayScale, red, green, blue);
                    // Each input colour row feeds its weight to all three output columns, so the
                    // outputs all equal red·R + green·G + blue·B.
                    for (int column = 0; column < 3; ++column) {
                        matrix.m[0][column] = red;
                        matrix.m[1][column] = green;
                        matrix.m[2][column] = blue;
                    }
                } else {
                    matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = 1;
                }
                matrix.m[3][3] = 1;
                matrix.m[4][4] = 1;
                // Row 4 adds a constant to each colour: lightAdjustment 20 adds 0.2, about 51 of
                // 255.
                if (lightAdjustment != 0)
                    matrix.m[4][0] = matrix.m[4][1] = matrix.m[4][2] = lightShift;
                if (GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix,
                                                      &matrix, ColorMatrixFlagsDefault) != Ok) {
                    GdipDisposeImageAttributes(attributes);
                    attributes = 0;
                }
            } else {
                attributes = 0;
            }
        }

        // A turn or partial opacity needs an attributes object even without other adjustments. One
        // made here starts from identity plus any light shift, and one from above keeps its matrix
        // with only the alpha scale replaced.
        if (angle != 0 || opacity != 100) {
            if (!attributes && GdipCreateImageAttributes(&attributes) == Ok && attributes) {
                matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = matrix.m[4][4] = 1;
                if (lightAdjustment != 0)
                    matrix.m[4][0] = matrix.m[4][1] = matrix.m[4][2] = lightShift;
            }
            // Alpha is scaled by opacity as a percentage: 50 gives 0.5.
            matrix.m[3][3] = float(opacity) / 100.0f;
            if (GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix,
                                                  &matrix, ColorMatrixFlagsDefault) != Ok) {
                if (attributes)
                    GdipDisposeImageAttributes(attributes);
                GdipDeleteGraphics(graphics);
                // This early return skips the shared cleanup below, so attributes and graphics are
                // released here.
                return false;
            }
        }

        GpStatus status;
        if (angle == 0) {
            status = GdipDrawImageRectRectI(graphics, m_CachedBitmap, destX, destY, width, height, srcX,
                                            srcY, srcWidth, srcHeight, UnitPixel, attributes, nullptr,
                                            nullptr);
        } else {
            // Turned by a further 180 degrees and drawn with negative sizes, which turn it back,
            // about the centre of the destination rectangle.
            if (GdipRotateWorldTransform(graphics, angle + 180, MatrixOrderPrepend) == Ok)
                GdipTranslateWorldTransform(graphics, float(int64_t(destX) + width / 2),
                                            float(int64_t(destY) + height / 2), MatrixOrderAppend);
            // The rectangle runs from (w/2, h/2) back to (-w/2, -h/2) around the origin and is
            // then moved to the destination's centre. Destination (100, 50) at 40 by 20 is centred
            // on (120, 60).
            status = GdipDrawImageRectRectI(graphics, m_CachedBitmap, width / 2, height / 2, -width,
                                            -height, srcX, srcY, srcWidth, srcHeight, UnitPixel,
                                            attributes, nullptr, nullptr);
        }
        drawn = status == Ok;
    } catch (const std::bad_alloc&) {
        drawn = false;
    }
    // Reached on success, failure and out-of-memory alike, so both GDI+ objects are always
    // released on this path.
    if (attributes)
        GdipDisposeImageAttributes(attributes);
    GdipDeleteGraphics(graphics);
    return drawn;
}

bool cGDIPlus::LoadImageGDIplus(const std::string& fileName, std::span<const uint8_t> bytes,
                                c32bppDIB& target, uint32_t token)
{
    GpImage image = 0;
    GpGraphics graphics = 0;
    try {
        if (!obtainGDIplus(token, true))
            return false;
        if (!fileName.empty()) {
            // The load status is not read; a null image alone decides failure.
            GdipLoadImageFromFile(fileName, &image);
        } else {
            // The stream lives only in this block.
            const StreamPointer stream = ArrayToStream(bytes, 0);
            if (!stream)
                return false;
            GdipLoadImageFromStream(stream.get(), &image);
        }
        if (!image)
            return false;

        RectF bounds;
        int32_t unit = 0;
        bool transferred = false;
        if (GdipGetImageBounds(image, &bounds, &unit) == Ok) {
            // The bounds are floats and are rounded to the nearest pixel for the new DIB and the
            // draw.
            const auto width = int32_t(std::nearbyint(bounds.Width));
            const auto height = int32_t(std::nearbyint(bounds.Height));
            // The draw covers the new image pixel for pixel, so its memory is written once.
            const DibSectionsFilledByDraw filledByDraw;
            if (target.InitializeDIB(width, height)) {
                // The DIB is selected into a DC only for the draw and released right after,
                // whether or not the draw succeeded.
                const HDC dc = target.LoadDIBinDC(true);
                if (dc && GdipCreateFromHDC(dc, &graphics) == Ok && graphics) {
                    // A picture that cannot be decoded (a JPEG decodes on this draw) is no load.
                    transferred = GdipDrawImageRectRectI(graphics, image, 0, 0, width, height,
                                                         int32_t(std::nearbyint(bounds.X)),
                                                         int32_t(std::nearbyint(bounds.Y)), width, height,
                                                         UnitPixel, 0, nullptr, nullptr)
                        == Ok;
                    GdipDeleteGraphics(graphics);
                    graphics = 0;
                }
                target.LoadDIBinDC(false);
            }
            // Gone before the scope ends, a picture's image that was never drawn is never cleared:
            // a huge one's pages stay untouched.
            if (!transferred)
                target.DestroyDIB();
        }
        GdipDisposeImage(image);
        image = 0;
        // Also covers bounds that could not be read, where the block above never ran.
        if (!transferred) {
            target.DestroyDIB();
            return false;
        }

        ByteView pixels;
        // Views the pixel memory as Height rows of scanWidth bytes for the alpha checks.
        OverlayByteArray(pixels, target.BitsPointer(), size_t(target.scanWidth()),
                         size_t(target.Height()));
        bool hasAlpha = false;
        int32_t alphaKind = 0;
        ValidateAlphaChannel(pixels, false, hasAlpha, alphaKind);
        // An image without alpha is drawn by every path as opaque, so its alpha bytes must say so
        // (a fully transparent picture is classified as opaque). Classified so, its alpha bytes
        // are either all 255 or all 0, and the first one tells which: a photo is not read again.
        const uint8_t* firstAlpha = pixels.at(3);
        if (!hasAlpha && firstAlpha && *firstAlpha != 255)
            FixAlphaChannel(pixels, alphaKind);
        target.Alpha(hasAlpha);
        // The image is marked itcPng whatever format the source was.
        c32bppDIBInternals::ImageType(target, itcPng);
        return true;
    } catch (const std::bad_alloc&) {
        // Out of memory can strike while graphics or image is live, so each is released if still
        // held. The target is left as it stands.
        if (graphics)
            GdipDeleteGraphics(graphics);
        if (image)
            GdipDisposeImage(image);
        return false;
    }
}
