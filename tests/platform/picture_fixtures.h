#pragma once
// Shared by the picture, icon and clipboard tests: a memory stream over bytes, a memory DC with a
// DIB selected (built from the handle table directly), and builders of small encoded pictures
// made with the reference libraries.

#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/ole_picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// A read-only IStream over a copy of bytes.
class ByteStream final : public winstub::IStream {
public:
    explicit ByteStream(Bytes bytes);
    uint32_t AddRef() override;
    uint32_t Release() override;
    winstub::HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override;
    winstub::HRESULT Write(const void*, uint32_t, uint32_t*) override;
    winstub::HRESULT Seek(int64_t move, winstub::DWORD origin, uint64_t* newPosition) override;
    winstub::HRESULT SetSize(uint64_t) override;
    winstub::HRESULT GetSize(uint64_t* size) override;

private:
    Bytes m_bytes;
    uint64_t m_position = 0;
    uint32_t m_references = 1;
};

// OleLoadPicture over the bytes; an empty pointer when it fails (hr tells why).
winstub::IPicturePtr loadPicture(const Bytes& bytes, winstub::HRESULT* hr = nullptr);

// A memory DC with a zeroed width x height DIB of bitCount bits selected into it; both go with
// the object.
class SurfaceDC {
public:
    SurfaceDC(int width, int height, uint16_t bitCount = 32);
    ~SurfaceDC();
    SurfaceDC(const SurfaceDC&) = delete;
    SurfaceDC& operator=(const SurfaceDC&) = delete;

    winstub::HDC dc() const { return m_dc; }
    winstub::BitmapObject& bitmap() const;
    // Device coordinates, B G R A bytes.
    const uint8_t* pixel(int x, int y) const;
    void fill(uint8_t value) const;

private:
    winstub::HDC m_dc = 0;
    winstub::HBITMAP m_bitmap = 0;
};

struct Rgb {
    uint8_t r, g, b;
};

// Row-major top-down pixels.
Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality = 90);
// libjpeg's own decode of the same bytes to RGB (ISLOW), for comparison.
Bytes decodeJpegReference(const Bytes& jpeg, int& width, int& height);

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    std::vector<Rgb> localColours;   // empty: use the global table
    Bytes indexes;                   // width x height
    int transparentIndex = -1;       // with a graphic control extension when >= 0
    bool controlExtension = false;   // a GCE without transparency
};
Bytes encodeGif(int screenWidth, int screenHeight, const std::vector<Rgb>& globalColours,
                const std::vector<GifFrame>& frames);

// An uncompressed BMP (bottom-up unless topDown) at 1, 4, 8 (palette indexes in pixels) or 24,
// 32 bits (pixels as B G R [A] per pixel), rows padded to 4 bytes.
Bytes buildBmp(int width, int height, int bitCount, const std::vector<Rgb>& palette, const Bytes& pixels,
               bool topDown = false);
// An 8-bit RLE BMP from runs of (count, index) for each row, bottom row first.
Bytes buildRle8Bmp(int width, int height, const std::vector<Rgb>& palette,
                   const std::vector<std::vector<std::pair<int, int>>>& rows);

// A one-entry icon file (type 1) or cursor (type 2) with a BMP entry: 4-bpp palette indexes or
// 32-bpp B G R A pixels, top-down, and an AND mask (1 = transparent), top-down.
Bytes buildIcon(int width, int height, int bitCount, const std::vector<Rgb>& palette, const Bytes& pixels,
                const Bytes& andMask, int type = 1, int hotspotX = 0, int hotspotY = 0);

// Encoded with Qt's writers: "png", "tiff".
Bytes encodeWithQt(const char* format, int width, int height);

} // namespace fixtures
