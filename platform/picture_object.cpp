// The picture objects behind the platform's IPicture: a bitmap, icon or metafile handle, or a JPEG
// whose pixels wait for their first use.

#include "platform/ole_picture.h"

#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/jpeg_decode.h"
#include "platform/picture_drawing.h"
#include "platform/picture_objects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

namespace winstub {

// Example: 96 pixels give 2540, and 100 pixels give 2645.83, rounded to 2646.
LONG pixelsToHimetric(int32_t pixels)
{
    // 2540 HIMETRIC units make an inch of 96 screen pixels. A picture over 81 million pixels wide
    // has no HIMETRIC size; it reports the largest there is rather than a wrapped one.
    const double himetric = std::nearbyint(double(pixels) * 2540.0 / 96.0);
    return LONG(std::clamp(himetric, double(INT32_MIN), double(INT32_MAX)));
}

namespace {

// A bitmap, icon or metafile handle with its HIMETRIC size. A JPEG held encoded gets its bitmap on
// the first get_Handle or Render call.
class PictureObject final : public IPicture {
public:
    // The size is read from the handle once. An unknown handle leaves the size at 0, and Render
    // then draws nothing.
    PictureObject(short type, HANDLE32 handle, bool own, int transparentIndex)
        : m_type(type)
        , m_handle(handle)
        , m_own(own)
        , m_transparentIndex(transparentIndex)
    {
        int32_t width = 0;
        int32_t height = 0;
        if (type == PICTYPE_BITMAP) {
            if (const BitmapObject* bitmap = bitmapObject(handle)) {
                width = bitmap->width;
                height = bitmap->height;
            }
        } else if (type == PICTYPE_ICON) {
            if (const IconObject* icon = iconObject(handle)) {
                width = icon->width;
                height = icon->height;
            }
        } else if (const MetafileObject* metafile = metafileObject(handle, kindOfType(type))) {
            width = metafile->width;
            height = metafile->height;
        }
        m_width = pixelsToHimetric(width);
        m_height = pixelsToHimetric(height);
    }

    // A JPEG whose pixels wait for their first use: drawn into a photo-sized image, it is decoded
    // straight into that image's rows (RenderPictureOpaque) and never into a bitmap of its own.
    PictureObject(EncodedJpeg encoded, int32_t width, int32_t height)
        : m_type(PICTYPE_BITMAP)
        , m_handle(0)
        , m_own(true)
        , m_transparentIndex(-1)
        , m_encoded(std::move(encoded))
        , m_encodedWidth(width)
        , m_encodedHeight(height)
    {
        m_width = pixelsToHimetric(width);
        m_height = pixelsToHimetric(height);
    }

    // The count starts at 1, so the creator owns the first reference.
    uint32_t AddRef() override { return ++m_references; }

    uint32_t Release() override
    {
        // The count is kept in a local so it can still be returned after delete.
        const uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    // The output is zeroed first, so a JPEG that fails to decode reports handle 0 along with
    // E_FAIL.
    HRESULT get_Handle(OLE_HANDLE* handle) override
    {
        if (!handle)
            return E_POINTER;
        *handle = 0;
        if (!decodeEncoded())
            return E_FAIL;
        *handle = m_handle;
        return S_OK;
    }

    HRESULT get_Type(short* type) override
    {
        if (!type)
            return E_POINTER;
        *type = m_type;
        return S_OK;
    }

    HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override
    {
        if (!width)
            return E_POINTER;
        *width = m_width;
        return S_OK;
    }

    HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override
    {
        if (!height)
            return E_POINTER;
        *height = m_height;
        return S_OK;
    }

    HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                   OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, const RECT*) override
    {
        DeviceContextObject* context = deviceContextObject(dc);
        if (!context)
            return E_INVALIDARG;
        // A zero-sized picture has nothing to draw, and counts as success.
        if (m_type == PICTYPE_NONE || m_width <= 0 || m_height <= 0)
            return S_OK;
        BitmapObject* surface = selectedSurface(dc);
        // The screen DC shows nothing here; there is no surface to keep.
        if (!drawableSurface(surface))
            return S_OK;
        // The viewport origin moves device coordinates; nothing else of the DC's mapping is
        // applied.
        x += context->viewportOrigin.x;
        y += context->viewportOrigin.y;
        int32_t pixelWidth = 0;
        int32_t pixelHeight = 0;
        if (!decodeEncoded() || !sourcePixelSize(pixelWidth, pixelHeight))
            return E_FAIL;
        // HIMETRIC counts upwards from the bottom edge; pixels count down from the top.
        const double sx = double(int64_t(xSrc) * pixelWidth) / m_width;
        const double sw = double(int64_t(cxSrc) * pixelWidth) / m_width;
        // Example: a 96-pixel-high picture of 2540 units drawn with ySrc 2540 and cySrc -2540
        // gives sy = 0 and sh = 96, so it is drawn upright.
        const double sy = double((int64_t(m_height) - ySrc) * pixelHeight) / m_height;
        const double sh = double(-int64_t(cySrc) * pixelHeight) / m_height;
        try {
            switch (m_type) {
            case PICTYPE_BITMAP:
                stretchBitmap(*surface, *bitmapObject(m_handle), x, y, cx, cy, sx, sy, sw, sh, m_transparentIndex);
                break;
            case PICTYPE_ICON:
                // Icons fill the destination rectangle; the source rectangle is not used.
                drawIconOnSurface(*surface, x, y, cx, cy, *iconObject(m_handle), 3);
                break;
            default:
                playMetafile(*surface, *metafileObject(m_handle, kindOfType(m_type)), x, y, cx, cy, sx, sy, sw, sh);
            }
        } catch (const std::bad_alloc&) {
            // Allocation failures in the drawing code become E_OUTOFMEMORY, not exceptions out of
            // the COM method.
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // The whole picture upright at its own size into a 32-bpp surface, every fourth byte 255.
    // S_FALSE where the picture or the surface is of another kind.
    HRESULT renderOpaque(HDC dc)
    {
        // Every test that fails returns S_FALSE before the surface is written.
        DeviceContextObject* context = deviceContextObject(dc);
        BitmapObject* surface = selectedSurface(dc);
        if (!context || !surface || surface->bitCount != 32 || context->viewportOrigin.x != 0
            || context->viewportOrigin.y != 0 || m_type != PICTYPE_BITMAP || m_transparentIndex >= 0)
            return S_FALSE;
        // The JPEG is decoded into the surface's rows, and it stays encoded afterwards, so a later
        // get_Handle or Render still decodes it on its own.
        if (m_encoded.held()) {
            if (surface->width != m_encodedWidth || surface->height != m_encodedHeight)
                return S_FALSE;
            const EncodedJpeg::Bytes bytes = m_encoded.lock();
            return bytes.data && decodeJpegOpaqueInto(bytes.data, bytes.size, *surface) ? S_OK : E_FAIL;
        }
        const BitmapObject* bitmap = bitmapObject(m_handle);
        if (!bitmap || !bitmap->bits() || bitmap->bitCount != 32 || bitmap->width != surface->width
            || bitmap->height != surface->height)
            return S_FALSE;
        for (int32_t y = 0; y < surface->height; ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(bitmap->deviceRow(y));
            auto* out = reinterpret_cast<uint32_t*>(surface->deviceRow(y));
            for (int32_t x = 0; x < surface->width; ++x)
                out[x] = in[x] | 0xFF000000u;
        }
        return S_OK;
    }

private:
    // The destructor is private, so only Release deletes the object.
    ~PictureObject() override
    {
        // Handles the picture does not own, and empty ones, are left in the handle table.
        if (!m_own || !m_handle)
            return;
        HandleTable& table = HandleTable::instance();
        switch (m_type) {
        case PICTYPE_BITMAP:
            // A bitmap someone still has selected stays alive, as DeleteObject refuses it.
            if (const BitmapObject* bitmap = bitmapObject(m_handle); bitmap && !bitmap->selectedInto)
                table.remove(m_handle, ObjectKind::Bitmap);
            break;
        case PICTYPE_ICON: table.remove(m_handle, ObjectKind::Icon); break;
        case PICTYPE_METAFILE: table.remove(m_handle, ObjectKind::Metafile); break;
        case PICTYPE_ENHMETAFILE: table.remove(m_handle, ObjectKind::EnhMetafile); break;
        default: break;
        }
    }

    static ObjectKind kindOfType(short type)
    {
        return type == PICTYPE_METAFILE ? ObjectKind::Metafile : ObjectKind::EnhMetafile;
    }

    // A JPEG still held encoded becomes the bitmap its handle shows; False when it fails to decode.
    bool decodeEncoded()
    {
        // After the first attempt m_encoded is empty, so later calls return at once.
        if (!m_encoded.held())
            return true;
        {
            // Bytes is scoped so that its global lock is released before m_encoded drops the
            // stream or copy the bytes point into.
            const EncodedJpeg::Bytes bytes = m_encoded.lock();
            m_handle = bytes.data ? decodeJpegBitmap(bytes.data, bytes.size) : 0;
        }
        m_encoded = EncodedJpeg();
        return m_handle != 0;
    }

    // The handle's size in pixels now; False once the handle has gone.
    bool sourcePixelSize(int32_t& width, int32_t& height) const
    {
        if (m_type == PICTYPE_BITMAP) {
            const BitmapObject* bitmap = bitmapObject(m_handle);
            if (!bitmap || !bitmap->bits())
                return false;
            width = bitmap->width;
            height = bitmap->height;
            return true;
        }
        if (m_type == PICTYPE_ICON) {
            const IconObject* icon = iconObject(m_handle);
            if (!icon)
                return false;
            width = icon->width;
            height = icon->height;
            return true;
        }
        const MetafileObject* metafile = metafileObject(m_handle, kindOfType(m_type));
        if (!metafile)
            return false;
        width = metafile->width;
        height = metafile->height;
        return true;
    }

    // These are the fields shown to COM callers. The encoded size is kept separately, because
    // m_handle stays 0 until the JPEG is decoded.
    uint32_t m_references = 1;
    short m_type;
    HANDLE32 m_handle;
    bool m_own;
    int m_transparentIndex;
    OLE_XSIZE_HIMETRIC m_width = 0;
    OLE_YSIZE_HIMETRIC m_height = 0;
    EncodedJpeg m_encoded;
    int32_t m_encodedWidth = 0;
    int32_t m_encodedHeight = 0;
};

} // namespace

// The stream gets a reference of its own, which the destructor gives back, so the stream outlives
// the caller's use of it.
EncodedJpeg::EncodedJpeg(IStream* stream, uint64_t offset, size_t size)
    : m_stream(stream), m_offset(offset), m_size(size)
{
    m_stream->AddRef();
}

EncodedJpeg::EncodedJpeg(ImageMemory copy) : m_copy(std::move(copy)), m_size(m_copy.size()) {}

EncodedJpeg::~EncodedJpeg()
{
    if (m_stream)
        m_stream->Release();
}

// Taking other's stream pointer and nulling it ensures that only one object releases the
// reference.
EncodedJpeg::EncodedJpeg(EncodedJpeg&& other) noexcept
    : m_stream(std::exchange(other.m_stream, nullptr))
    , m_offset(other.m_offset)
    , m_copy(std::move(other.m_copy))
    , m_size(std::exchange(other.m_size, 0))
{
}

// The stream held before is released before it is replaced. Self-assignment is skipped, since
// releasing first would drop the only reference.
EncodedJpeg& EncodedJpeg::operator=(EncodedJpeg&& other) noexcept
{
    if (this != &other) {
        if (m_stream)
            m_stream->Release();
        m_stream = std::exchange(other.m_stream, nullptr);
        m_offset = other.m_offset;
        m_copy = std::move(other.m_copy);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

// A private copy needs no locking. A stream's memory is locked for as long as the returned Bytes
// lives.
EncodedJpeg::Bytes EncodedJpeg::lock() const
{
    if (m_copy)
        return Bytes{m_copy.data(), m_size, 0};
    HGLOBAL memory = 0;
    // The block is looked up again: one freed or shrunk behind the stream's back gives no bytes.
    if (!m_stream || GetHGlobalFromStream(m_stream, &memory) != S_OK || !memory
        || m_offset + m_size > GlobalSize(memory))
        return Bytes{};
    // The handle is stored in Bytes, and its destructor unlocks the memory.
    const auto* base = static_cast<const uint8_t*>(GlobalLock(memory));
    return base ? Bytes{base + m_offset, m_size, memory} : Bytes{};
}

EncodedJpeg::Bytes::~Bytes()
{
    if (locked)
        GlobalUnlock(locked);
}

// When allocation fails this returns null, and encoded is destroyed, releasing any stream it held.
IPicture* createJpegPicture(EncodedJpeg encoded, int32_t width, int32_t height)
{
    return new (std::nothrow) PictureObject(std::move(encoded), width, height);
}

// Any IPicture not made here returns S_FALSE.
HRESULT RenderPictureOpaque(IPicture* picture, HDC dc)
{
    auto* object = dynamic_cast<PictureObject*>(picture);
    if (!object)
        return S_FALSE;
    try {
        return object->renderOpaque(dc);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// With std::nothrow, a failed allocation returns null instead of throwing.
IPicture* createPicture(short type, HANDLE32 handle, bool own, int transparentIndex)
{
    return new (std::nothrow) PictureObject(type, handle, own, transparentIndex);
}

} // namespace winstub
