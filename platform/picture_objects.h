#pragma once
// The objects behind icon and metafile handles, and the decoders the picture loader and the
// program resources share. Internal to platform/.

#include "platform/handle_table.h"
#include "platform/image_memory.h"
#include "platform/ole_picture.h"

#include <QPicture>

#include <cstddef>
#include <vector>

namespace winstub {

class BitmapObject;

// Icons and cursors keep their pixels top-down. A colour icon has a colour image (straight BGRA
// when hasAlpha, else with the fourth byte 0) and an AND mask; a monochrome icon has no colour
// image and keeps its XOR bits beside the AND mask instead.
class IconObject : public StandInObject {
public:
    int32_t width = 0;
    int32_t height = 0;
    bool isIcon = true;
    DWORD hotspotX = 0;
    DWORD hotspotY = 0;
    bool monochrome = false;
    bool hasAlpha = false;
    std::vector<uint32_t> colour;   // width x height, 0x00RRGGBB or 0xAARRGGBB
    std::vector<uint8_t> andMask;   // width x height, 1 = keep the destination
    std::vector<uint8_t> xorMask;   // monochrome only: 1 = invert the destination

    // False when the size is refused by the pixel-memory cap.
    bool allocate(int32_t newWidth, int32_t newHeight, bool withColour);
};

// A recorded drawing in pixel coordinates 0..width, 0..height, standing in for a metafile.
class MetafileObject : public StandInObject {
public:
    QPicture drawing;
    int32_t width = 0;
    int32_t height = 0;
};

IconObject* iconObject(HICON icon);
MetafileObject* metafileObject(HANDLE32 handle, ObjectKind kind);

// Draws an icon stretched into (x, y, cx, cy) of a 32- or 24-bpp surface (device coordinates).
void drawIconOnSurface(BitmapObject& surface, int x, int y, int cx, int cy, const IconObject& icon,
                       UINT flags);

// HIMETRIC at the screen's 96 dpi.
LONG pixelsToHimetric(int32_t pixels);

// A picture over a handle of that type; transparentIndex is a GIF's transparent palette index
// (-1 none), whose pixels Render leaves alone.
IPicture* createPicture(short type, HANDLE32 handle, bool own, int transparentIndex = -1);

// The encoded bytes a JPEG picture keeps until its pixels are first used: a range of the global
// memory under the stream it was loaded from (the stream is kept, so the loader's block is not
// copied once more), or a copy of its own.
class EncodedJpeg {
public:
    EncodedJpeg() = default;
    EncodedJpeg(IStream* stream, uint64_t offset, size_t size);
    explicit EncodedJpeg(ImageMemory copy);
    ~EncodedJpeg();
    EncodedJpeg(EncodedJpeg&& other) noexcept;
    EncodedJpeg& operator=(EncodedJpeg&& other) noexcept;

    bool held() const { return m_size != 0; }

    // The bytes for the length of one decode; data nullptr when the block has gone or shrunk.
    struct Bytes {
        const uint8_t* data = nullptr;
        size_t size = 0;
        HGLOBAL locked = 0;
        ~Bytes();
    };
    Bytes lock() const;

private:
    IStream* m_stream = nullptr;
    uint64_t m_offset = 0;
    ImageMemory m_copy;
    size_t m_size = 0;
};

// A JPEG picture whose pixels wait for their first use.
IPicture* createJpegPicture(EncodedJpeg encoded, int32_t width, int32_t height);

// The loader behind OleLoadPicture and the resource pictures: decides the format from the bytes
// and gives a picture owning its new handle, or nullptr. Bytes that lie at offset in the global
// memory under stream are kept by reference to it; others are copied where a picture keeps them.
IPicture* loadPictureFromBytes(const uint8_t* data, size_t size, IStream* stream = nullptr, uint64_t offset = 0);

} // namespace winstub
