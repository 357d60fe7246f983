#include "imaging/readers/cBMPparser.h"

#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"
#include "imaging/modParsers.h"
#include "imaging/readers/CheckedBytes.h"
#include "imaging/readers/HostAlpha.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/handle_table.h"
#include "platform/image_memory.h"
#include "platform/ole_picture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

using namespace winstub;

namespace {

constexpr uint16_t bitmapFileType = 0x4D42;   // "BM"
// The own path reads the header fields up to the compression word at offset 30.
constexpr int64_t headerFieldsEnd = 34;
constexpr DWORD sourceCopy = 0x00CC0020;   // SRCCOPY

// Thrown where a HIMETRIC length cannot become pixels in the 32-bit arithmetic.
struct ConversionOverflow {};

// 1440 twips make an inch; the screen's resolution gives the twips per pixel.
double twipsPerPixel(bool horizontal)
{
    const HDC screen = GetDC(0);
    const int dotsPerInch = GetDeviceCaps(screen, horizontal ? LOGPIXELSX : LOGPIXELSY);
    ReleaseDC(0, screen);
    return 1440.0 / (dotsPerInch > 0 ? dotsPerInch : 96);
}

// The host's image; unzeroed where the caller writes every byte of it next.
bool initializeHost(c32bppDIB& host, int32_t width, int32_t height, bool everyByteWritten)
{
    std::optional<UnzeroedDibSections> unzeroed;
    if (everyByteWritten)
        unzeroed.emplace();
    return host.InitializeDIB(width, height) && host.BitsPointer();
}

} // namespace

bool cBMPparser::LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset,
                            int32_t streamLength)
{
    const std::optional<CheckedBytes> range = CheckedBytes::range(in, streamOffset, streamLength);
    if (!range)
        return false;
    const CheckedBytes& stream = *range;
    try {
        if (stream.size() < 2)
            return false;
        int32_t bitCount = 0;
        if (stream.wordAt(0) == bitmapFileType) {
            if (stream.size() < headerFieldsEnd)
                return false;
            bitCount = stream.wordAt(28);
            const int32_t width = stream.longAt(18);
            const int32_t height = stream.longAt(22);
            if (width < 1 || height == 0)
                return false;
            // The pixel-data offset is unsigned: read signed, an offset of 2^31 or more would
            // enlarge the room and point before the stream.
            const int64_t pixelOffset = stream.dwordAt(10);
            const int64_t rows = std::llabs(int64_t(height));
            int64_t room = -1;
            if (bitCount <= 255) {
                const int32_t rowBytes = modParsers::ScanlineBytes(uint8_t(bitCount), width);
                if (rowBytes >= 0)
                    room = int64_t(streamLength) - (int64_t(rowBytes) * rows + pixelOffset);
            }
            if (room >= 0 && bitCount == 32 && stream.dwordAt(30) == 0)
                return LoadOwnPath(stream, host, width, height, pixelOffset);
        }
        // Everything else is the system picture loader's: other BMPs, JPEG photos, icons.
        if (host.Handle() != 0)
            return false;
        const IPicturePtr picture = modParsers::ArrayToStdPicture(stream.span(), 0, int32_t(stream.size()));
        if (!picture)
            return false;
        return ConvertstdPicTo32bpp(picture.get(), 0, host, int16_t(bitCount));
    } catch (const CheckedBytes::Overrun&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool cBMPparser::LoadOwnPath(const CheckedBytes& stream, c32bppDIB& host, int32_t width, int32_t height,
                             int64_t pixelOffset)
{
    const int32_t rows = height < 0 ? -height : height;
    if (!initializeHost(host, width, rows, true))
        return false;
    const int64_t rowBytes = host.scanWidth();
    uint8_t* bits = host.BitsPointer();
    if (height > 0) {
        stream.copyTo(bits, pixelOffset, rowBytes * rows);
    } else {
        // Top row first in the file, bottom row first in the host.
        for (int64_t i = 0; i < rows; ++i)
            stream.copyTo(bits + i * rowBytes, pixelOffset + rowBytes * (rows - 1 - i), rowBytes);
    }
    const HostAlpha alpha = HostAlpha::classify(host);
    host.Alpha(alpha.hasAlpha);
    c32bppDIBInternals::ImageType(host, alpha.kind);
    return true;
}

bool cBMPparser::ConvertstdPicTo32bpp(IPicture* picture, HANDLE32 handle, c32bppDIB& host, int16_t)
{
    try {
        BITMAP record;
        int32_t width = 0;
        int32_t height = 0;
        short pictureType = PICTYPE_NONE;
        if (!picture) {
            if (handle == 0 || GetObjectType(handle) != OBJ_BITMAP
                || GetObjectA(handle, int(sizeof(BITMAP)), &record) < int(sizeof(BITMAP)))
                return false;
            width = record.bmWidth;
            height = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
        } else {
            pictureType = picture->Type();
            if (pictureType == PICTYPE_NONE)
                return false;
            width = HimetricToPixels(picture->Width(), true);
            height = HimetricToPixels(picture->Height(), false);
        }
        // A size the image surface refuses (above the pixel-memory cap, say) ends the
        // conversion before anything is drawn. A bitmap picture is drawn over every pixel, so its
        // image starts unzeroed; the picture is asked before any other drawing whether it can.
        const bool drawnWhole = picture && pictureType == PICTYPE_BITMAP;
        if (!initializeHost(host, width, height, drawnWhole))
            return false;
        const HDC dc = host.LoadDIBinDC(true);
        if (!dc) {
            host.DestroyDIB();
            return false;
        }
        uint8_t* bits = host.BitsPointer();
        const size_t hostBytes = size_t(host.scanWidth()) * size_t(host.Height());
        bool thirtyTwoBit = false;
        bool drawnOpaque = false;
        if (!picture) {
            if (record.bmBitsPixel == 32) {
                if (record.bmBits && record.bmWidthBytes == host.scanWidth()) {
                    // A DIB section: its rows as stored, no more than both sides hold.
                    const size_t sourceBytes = size_t(record.bmWidthBytes) * size_t(height);
                    std::memcpy(bits, record.bmBits, std::min(sourceBytes, hostBytes));
                    thirtyTwoBit = true;
                } else {
                    BITMAPINFO info{};
                    info.bmiHeader.biSize = 40;
                    info.bmiHeader.biWidth = width;
                    info.bmiHeader.biHeight = height;
                    info.bmiHeader.biPlanes = 1;
                    info.bmiHeader.biBitCount = 32;
                    thirtyTwoBit = GetDIBits(dc, handle, 0, UINT(height), bits, &info, DIB_RGB_COLORS) != 0;
                }
            }
            if (!thirtyTwoBit) {
                const HDC source = CreateCompatibleDC(dc);
                if (source) {
                    const HGDIOBJ previous = SelectObject(source, handle);
                    BitBlt(dc, 0, 0, width, height, source, 0, 0, sourceCopy);
                    if (previous)
                        SelectObject(source, previous);
                    DeleteDC(source);
                }
            }
        } else {
            const bool metafile = pictureType == PICTYPE_METAFILE || pictureType == PICTYPE_ENHMETAFILE;
            // GDI leaves the fourth byte of every pixel it draws 0, so a 255 still there after
            // playing the metafile marks a pixel it never touched.
            if (metafile)
                std::memset(bits, 255, hostBytes);
            // A photo is drawn opaque in one pass (a JPEG decoded straight into the image's rows);
            // the result is that of Render and the alpha fill below.
            HRESULT drawn = drawnWhole ? RenderPictureOpaque(picture, dc) : S_FALSE;
            drawnOpaque = drawn == S_OK;
            if (drawn == S_FALSE) {
                if (drawnWhole)
                    std::memset(bits, 0, hostBytes);
                drawn = picture->Render(dc, 0, 0, width, height, 0, picture->Height(), picture->Width(),
                                        -picture->Height(), nullptr);
            }
            // Pixels that failed to decode after a sound header are no picture.
            if (drawn < 0) {
                host.LoadDIBinDC(false);
                host.DestroyDIB();
                return false;
            }
        }
        host.LoadDIBinDC(false);

        if (!picture && thirtyTwoBit) {
            const HostAlpha alpha = HostAlpha::classify(host);
            host.Alpha(alpha.hasAlpha);
            c32bppDIBInternals::ImageType(host, alpha.kind);
        } else if (pictureType == PICTYPE_METAFILE || pictureType == PICTYPE_ENHMETAFILE) {
            bool anyTransparent = false;
            auto* pixel = reinterpret_cast<uint32_t*>(bits);
            for (size_t i = 0, count = hostBytes / 4; i < count; ++i) {
                if ((pixel[i] >> 24) == 255) {
                    pixel[i] = 0;
                    anyTransparent = true;
                } else {
                    pixel[i] |= 0xFF000000u;
                }
            }
            host.Alpha(anyTransparent);
            c32bppDIBInternals::ImageType(host, pictureType);
        } else {
            if (!drawnOpaque)
                HostAlpha::makeOpaque(host);
            host.Alpha(false);
            c32bppDIBInternals::ImageType(host, picture ? pictureType : int32_t(itcBitmap));
        }
        return true;
    } catch (const ConversionOverflow&) {
        return false;
    } catch (const std::bad_alloc&) {
        host.DestroyDIB();
        return false;
    }
}

int32_t cBMPparser::HimetricToPixels(int32_t value, bool horizontal)
{
    // The twips are computed in 32 bits; a length beyond that is no picture the screen can take.
    const int64_t twips = int64_t(value) * 1440;
    if (twips > std::numeric_limits<int32_t>::max() || twips < std::numeric_limits<int32_t>::min())
        throw ConversionOverflow{};
    return int32_t(std::nearbyint(double(twips) / 2540.0 / twipsPerPixel(horizontal)));
}
