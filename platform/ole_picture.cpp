#include "platform/ole_picture.h"

#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/gdi_pixels.h"
#include "platform/jpeg_decode.h"
#include "platform/picture_objects.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace winstub {

const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

short IPicture::Type()
{
    short type = PICTYPE_NONE;
    get_Type(&type);
    return type;
}

OLE_HANDLE IPicture::Handle()
{
    OLE_HANDLE handle = 0;
    get_Handle(&handle);
    return handle;
}

OLE_XSIZE_HIMETRIC IPicture::Width()
{
    OLE_XSIZE_HIMETRIC width = 0;
    get_Width(&width);
    return width;
}

OLE_YSIZE_HIMETRIC IPicture::Height()
{
    OLE_YSIZE_HIMETRIC height = 0;
    get_Height(&height);
    return height;
}

IPicturePtr IPicturePtr::adopt(IPicture* picture)
{
    IPicturePtr pointer;
    pointer.m_picture = picture;
    return pointer;
}

IPicturePtr::IPicturePtr(const IPicturePtr& other)
    : m_picture(other.m_picture)
{
    if (m_picture)
        m_picture->AddRef();
}

IPicturePtr::IPicturePtr(IPicturePtr&& other) noexcept
    : m_picture(other.m_picture)
{
    other.m_picture = nullptr;
}

IPicturePtr& IPicturePtr::operator=(IPicturePtr other) noexcept
{
    std::swap(m_picture, other.m_picture);
    return *this;
}

IPicturePtr::~IPicturePtr()
{
    reset();
}

void IPicturePtr::reset()
{
    if (m_picture)
        m_picture->Release();
    m_picture = nullptr;
}

LONG pixelsToHimetric(int32_t pixels)
{
    // 2540 HIMETRIC units make an inch of 96 screen pixels.
    return LONG(std::nearbyint(double(pixels) * 2540.0 / 96.0));
}

namespace {

// Where a destination range [origin, origin + extent) samples its source range
// [sourceOrigin, sourceOrigin + sourceExtent) (nearest, pixel centres); -1 outside the source.
struct Mapping {
    int first = 0;              // first destination coordinate (device)
    std::vector<int32_t> source; // per destination coordinate from first
};

Mapping mapAxis(int origin, int extent, double sourceOrigin, double sourceExtent, int sourceSize,
                int surfaceSize)
{
    Mapping mapping;
    const int64_t low = std::max<int64_t>(std::min<int64_t>(origin, int64_t(origin) + extent), 0);
    const int64_t high = std::min<int64_t>(std::max<int64_t>(origin, int64_t(origin) + extent), surfaceSize);
    if (extent == 0 || high <= low)
        return mapping;
    mapping.first = int(low);
    mapping.source.resize(size_t(high - low));
    for (int64_t d = low; d < high; ++d) {
        const double u = (double(d) + 0.5 - origin) / extent;
        const double s = std::floor(sourceOrigin + u * sourceExtent);
        mapping.source[size_t(d - low)] = (s >= 0 && s < sourceSize) ? int32_t(s) : -1;
    }
    return mapping;
}

} // namespace

void fetchBitmapRow(const BitmapObject& bitmap, int32_t deviceRow, int transparentIndex, std::vector<uint32_t>& out)
{
    const uint8_t* row = const_cast<BitmapObject&>(bitmap).deviceRow(deviceRow);
    out.resize(size_t(bitmap.width));
    auto packed = [](const RGBQUAD& c) {
        return uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16;
    };
    auto paletteColour = [&](unsigned index) -> uint32_t {
        if (int(index) == transparentIndex)
            return transparentPixel;
        if (index >= bitmap.colorTable.size())
            return 0;
        return packed(bitmap.colorTable[index]);
    };
    switch (bitmap.bitCount) {
    case 32:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = (uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16);
        break;
    case 24:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = (uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16);
        break;
    case 16:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = packed(quadOf555(uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8));
        break;
    case 8:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = paletteColour(row[x]);
        break;
    case 4:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = paletteColour((row[x / 2] >> ((x & 1) ? 0 : 4)) & 15);
        break;
    case 1:
        for (int32_t x = 0; x < bitmap.width; ++x)
            out[size_t(x)] = paletteColour((row[x / 8] >> (7 - (x & 7))) & 1);
        break;
    default:
        std::fill(out.begin(), out.end(), 0u);
    }
}

namespace {

void storePixel(BitmapObject& surface, uint8_t* row, int32_t x, uint32_t colour)
{
    if (surface.bitCount == 32) {
        reinterpret_cast<uint32_t*>(row)[x] = colour;
    } else {
        uint8_t* pixel = row + 3 * x;
        pixel[0] = uint8_t(colour);
        pixel[1] = uint8_t(colour >> 8);
        pixel[2] = uint8_t(colour >> 16);
    }
}

bool drawableSurface(const BitmapObject* surface)
{
    return surface && (surface->bitCount == 32 || surface->bitCount == 24);
}

// StretchBlt with SRCCOPY in the platform's COLORONCOLOR manner: nearest source pixel, colour
// only (the fourth byte of a 32-bpp destination becomes 0).
void stretchBitmap(BitmapObject& surface, const BitmapObject& source, int x, int y, int cx, int cy,
                   double sx, double sy, double sw, double sh, int transparentIndex)
{
    const Mapping columns = mapAxis(x, cx, sx, sw, source.width, surface.width);
    const Mapping rows = mapAxis(y, cy, sy, sh, source.height, surface.height);
    if (columns.source.empty() || rows.source.empty())
        return;
    bool contiguous = true;
    for (size_t i = 0; i < columns.source.size() && contiguous; ++i)
        contiguous = columns.source[i] >= 0 && columns.source[i] == columns.source[0] + int32_t(i);
    const bool directCopy = contiguous && source.bitCount == 32 && surface.bitCount == 32;
    std::vector<uint32_t> fetched;
    int32_t fetchedRow = -1;
    for (size_t r = 0; r < rows.source.size(); ++r) {
        const int32_t sourceRow = rows.source[r];
        if (sourceRow < 0)
            continue;
        uint8_t* out = surface.deviceRow(rows.first + int32_t(r));
        if (directCopy) {
            // The main road: a decoded photo drawn at its own size.
            const auto* in = reinterpret_cast<const uint32_t*>(const_cast<BitmapObject&>(source).deviceRow(sourceRow))
                + columns.source[0];
            auto* target = reinterpret_cast<uint32_t*>(out) + columns.first;
            const size_t count = columns.source.size();
            for (size_t i = 0; i < count; ++i)
                target[i] = in[i] & 0x00FFFFFFu;
            continue;
        }
        if (sourceRow != fetchedRow) {
            fetchBitmapRow(source, sourceRow, transparentIndex, fetched);
            fetchedRow = sourceRow;
        }
        for (size_t c = 0; c < columns.source.size(); ++c) {
            const int32_t sourceColumn = columns.source[c];
            if (sourceColumn < 0 || fetched[size_t(sourceColumn)] == transparentPixel)
                continue;
            storePixel(surface, out, columns.first + int32_t(c), fetched[size_t(sourceColumn)]);
        }
    }
}

// Plays a recorded drawing into the visible part of the destination rectangle; drawn pixels are
// composited over the surface with the fourth byte 0, untouched pixels keep every byte.
void playMetafile(BitmapObject& surface, const MetafileObject& metafile, int x, int y, int cx, int cy,
                  double sx, double sy, double sw, double sh)
{
    if (cx == 0 || cy == 0 || sw == 0 || sh == 0)
        return;
    const int64_t left = std::max<int64_t>(std::min<int64_t>(x, int64_t(x) + cx), 0);
    const int64_t top = std::max<int64_t>(std::min<int64_t>(y, int64_t(y) + cy), 0);
    const int64_t right = std::min<int64_t>(std::max<int64_t>(x, int64_t(x) + cx), surface.width);
    const int64_t bottom = std::min<int64_t>(std::max<int64_t>(y, int64_t(y) + cy), surface.height);
    if (right <= left || bottom <= top
        || !pixelMemoryAllowed(uint64_t(right - left) * uint64_t(bottom - top) * 4))
        return;
    QImage canvas(int(right - left), int(bottom - top), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return;
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        const double scaleX = cx / sw;
        const double scaleY = cy / sh;
        painter.setTransform(QTransform(scaleX, 0, 0, scaleY, double(x - left) - sx * scaleX,
                                        double(y - top) - sy * scaleY));
        painter.drawPicture(0, 0, metafile.drawing);
    }
    for (int row = 0; row < canvas.height(); ++row) {
        const auto* in = reinterpret_cast<const uint32_t*>(canvas.constScanLine(row));
        uint8_t* out = surface.deviceRow(int32_t(top) + row);
        for (int column = 0; column < canvas.width(); ++column) {
            const uint32_t pixel = in[column];
            const uint32_t alpha = pixel >> 24;
            if (alpha == 0)
                continue;
            const int32_t at = int32_t(left) + column;
            const uint8_t* old = out + at * (surface.bitCount / 8);
            uint32_t colour = 0;
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t s = (pixel >> (8 * channel)) & 255;
                const uint32_t value = s + old[channel] * (255 - alpha) / 255;
                colour |= std::min<uint32_t>(value, 255) << (8 * channel);
            }
            storePixel(surface, out, at, colour);
        }
    }
}

class PictureObject final : public IPicture {
public:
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

    uint32_t AddRef() override { return ++m_references; }

    uint32_t Release() override
    {
        const uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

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
        if (m_type == PICTYPE_NONE || m_width <= 0 || m_height <= 0)
            return S_OK;
        BitmapObject* surface = selectedSurface(dc);
        // The screen DC shows nothing here; there is no surface to keep.
        if (!drawableSurface(surface))
            return S_OK;
        x += context->viewportOrigin.x;
        y += context->viewportOrigin.y;
        int32_t pixelWidth = 0;
        int32_t pixelHeight = 0;
        if (!decodeEncoded() || !sourcePixelSize(pixelWidth, pixelHeight))
            return E_FAIL;
        // HIMETRIC counts upwards from the bottom edge; pixels count down from the top.
        const double sx = double(int64_t(xSrc) * pixelWidth) / m_width;
        const double sw = double(int64_t(cxSrc) * pixelWidth) / m_width;
        const double sy = double((int64_t(m_height) - ySrc) * pixelHeight) / m_height;
        const double sh = double(-int64_t(cySrc) * pixelHeight) / m_height;
        try {
            switch (m_type) {
            case PICTYPE_BITMAP:
                stretchBitmap(*surface, *bitmapObject(m_handle), x, y, cx, cy, sx, sy, sw, sh, m_transparentIndex);
                break;
            case PICTYPE_ICON:
                drawIconOnSurface(*surface, x, y, cx, cy, *iconObject(m_handle), 3);
                break;
            default:
                playMetafile(*surface, *metafileObject(m_handle, kindOfType(m_type)), x, y, cx, cy, sx, sy, sw, sh);
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // The whole picture upright at its own size into a 32-bpp surface, every fourth byte 255.
    // S_FALSE where the picture or the surface is of another kind.
    HRESULT renderOpaque(HDC dc)
    {
        DeviceContextObject* context = deviceContextObject(dc);
        BitmapObject* surface = selectedSurface(dc);
        if (!context || !surface || surface->bitCount != 32 || context->viewportOrigin.x != 0
            || context->viewportOrigin.y != 0 || m_type != PICTYPE_BITMAP || m_transparentIndex >= 0)
            return S_FALSE;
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
    ~PictureObject() override
    {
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
        if (!m_encoded.held())
            return true;
        {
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

EncodedJpeg::EncodedJpeg(EncodedJpeg&& other) noexcept
    : m_stream(std::exchange(other.m_stream, nullptr))
    , m_offset(other.m_offset)
    , m_copy(std::move(other.m_copy))
    , m_size(std::exchange(other.m_size, 0))
{
}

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

EncodedJpeg::Bytes EncodedJpeg::lock() const
{
    if (m_copy)
        return Bytes{m_copy.data(), m_size, 0};
    HGLOBAL memory = 0;
    // The block is looked up again: one freed or shrunk behind the stream's back gives no bytes.
    if (!m_stream || GetHGlobalFromStream(m_stream, &memory) != S_OK || !memory
        || m_offset + m_size > GlobalSize(memory))
        return Bytes{};
    const auto* base = static_cast<const uint8_t*>(GlobalLock(memory));
    return base ? Bytes{base + m_offset, m_size, memory} : Bytes{};
}

EncodedJpeg::Bytes::~Bytes()
{
    if (locked)
        GlobalUnlock(locked);
}

IPicture* createJpegPicture(EncodedJpeg encoded, int32_t width, int32_t height)
{
    return new (std::nothrow) PictureObject(std::move(encoded), width, height);
}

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

IPicture* createPicture(short type, HANDLE32 handle, bool own, int transparentIndex)
{
    return new (std::nothrow) PictureObject(type, handle, own, transparentIndex);
}

HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL, const IID& iid, void** picture)
{
    if (!picture)
        return E_POINTER;
    *picture = nullptr;
    if (!stream)
        return E_POINTER;
    if (!IsEqualGUID(iid, IID_IPicture))
        return E_NOINTERFACE;
    // The whole stream from where it stands, or size bytes of it.
    uint64_t total = 0;
    uint64_t position = 0;
    if (stream->GetSize(&total) != S_OK || stream->Seek(0, STREAM_SEEK_CUR, &position) != S_OK)
        return E_FAIL;
    uint64_t count = position < total ? total - position : 0;
    if (size > 0)
        count = std::min<uint64_t>(count, uint64_t(size));
    if (count > UINT32_MAX || !pixelMemoryAllowed(count))
        return CTL_E_INVALIDPICTURE;
    const PixelLoad load;
    IPicture* loaded = nullptr;
    // A stream over global memory is decoded where its bytes lie (a photo's bytes are not
    // copied once more); the stream then stands after them, as after reading them.
    HGLOBAL memory = 0;
    if (GetHGlobalFromStream(stream, &memory) == S_OK && memory && position + count <= GlobalSize(memory)) {
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
        if (!bytes)
            return E_FAIL;
        loaded = loadPictureFromBytes(bytes + position, size_t(count), stream, position);
        GlobalUnlock(memory);
        stream->Seek(int64_t(count), STREAM_SEEK_CUR, nullptr);
    } else {
        std::vector<uint8_t> bytes;
        try {
            bytes.resize(size_t(count));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        uint32_t read = 0;
        if (count && stream->Read(bytes.data(), uint32_t(count), &read) != S_OK)
            return E_FAIL;
        bytes.resize(read);
        loaded = loadPictureFromBytes(bytes.data(), bytes.size());
    }
    if (!loaded)
        return CTL_E_INVALIDPICTURE;
    *picture = loaded;
    return S_OK;
}

HRESULT OleCreatePictureIndirect(const PICTDESC* description, const IID& iid, BOOL own, void** picture)
{
    if (!picture)
        return E_POINTER;
    *picture = nullptr;
    if (!IsEqualGUID(iid, IID_IPicture))
        return E_NOINTERFACE;
    short type = PICTYPE_UNINITIALIZED;
    HANDLE32 handle = 0;
    if (description) {
        if (description->cbSizeofstruct < 12)
            return E_INVALIDARG;
        type = short(description->picType);
        handle = description->handle;
    }
    ObjectKind expected = ObjectKind::None;
    switch (type) {
    case PICTYPE_UNINITIALIZED:
    case PICTYPE_NONE: type = PICTYPE_NONE; handle = 0; break;
    case PICTYPE_BITMAP: expected = ObjectKind::Bitmap; break;
    case PICTYPE_METAFILE: expected = ObjectKind::Metafile; break;
    case PICTYPE_ICON: expected = ObjectKind::Icon; break;
    case PICTYPE_ENHMETAFILE: expected = ObjectKind::EnhMetafile; break;
    default: return E_INVALIDARG;
    }
    if (expected != ObjectKind::None && HandleTable::instance().kindOf(handle) != expected)
        return E_INVALIDARG;
    IPicture* created = createPicture(type, handle, own != FALSE);
    if (!created)
        return E_OUTOFMEMORY;
    *picture = created;
    return S_OK;
}

} // namespace winstub
