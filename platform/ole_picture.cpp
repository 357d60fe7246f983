/*
 * Implements the IPicture property getters, the IPicturePtr reference holder and the two entry
 * points that create pictures. OleLoadPicture measures the stream from its current position and
 * checks the byte count against the pixel-memory cap. It then hands the bytes to
 * loadPictureFromBytes, either in place from the stream's global memory or from a copy read out of
 * the stream. OleCreatePictureIndirect checks that the handle's kind in the shared handle table
 * matches the picture type before wrapping it with createPicture.
 */
#include "platform/ole_picture.h"

#include "platform/environment.h"
#include "platform/global_memory.h"
#include "platform/handle_table.h"
#include "platform/image_memory.h"
#include "platform/picture_objects.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace winstub {

const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

short IPicture::Type()
{
    // The getter's HRESULT is ignored. If the getter does not write a value, the default is
    // returned: PICTYPE_NONE for the type and 0 for the handle and the sizes.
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

// No AddRef here: the caller's reference is taken over, whereas the copy constructor adds one.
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

// Taking the parameter by value makes this copy-and-swap. The old picture is released when other
// goes out of scope, which also handles self-assignment.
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
    // A stream at or past its end gives 0. For example, a total of 100 at position 30 gives 70
    // bytes, and a size argument of 50 cuts that to 50.
    uint64_t count = position < total ? total - position : 0;
    if (size > 0)
        count = std::min<uint64_t>(count, uint64_t(size));
    // More than 32 bits of length, or more than the pixel-memory cap allows, is reported as an
    // invalid picture rather than as an out-of-memory error.
    if (count > UINT32_MAX || !pixelMemoryAllowed(count))
        return CTL_E_INVALIDPICTURE;
    const PixelLoad load;
    IPicture* loaded = nullptr;
    // A stream over global memory is decoded where its bytes lie (a photo's bytes are not
    // copied once more); the stream then stands after them, as after reading them.
    HGLOBAL memory = 0;
    // The in-place path is taken only when the bytes to read lie wholly inside the global block;
    // otherwise the bytes are copied out of the stream.
    if (GetHGlobalFromStream(stream, &memory) == S_OK && memory && position + count <= GlobalSize(memory)) {
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
        if (!bytes)
            return E_FAIL;
        loaded = loadPictureFromBytes(bytes + position, size_t(count), stream, position);
        GlobalUnlock(memory);
        // The stream is moved past the bytes just decoded, as a Read of them would have left it.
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
        // After a short read, only the bytes actually delivered are decoded.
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
        // A description too small to hold the size, the type and the handle is refused.
        if (description->cbSizeofstruct < 12)
            return E_INVALIDARG;
        type = short(description->picType);
        handle = description->handle;
    }
    ObjectKind expected = ObjectKind::None;
    switch (type) {
    case PICTYPE_UNINITIALIZED:
    // Uninitialised and none both give an empty picture with no handle, whatever handle the
    // description held.
    case PICTYPE_NONE: type = PICTYPE_NONE; handle = 0; break;
    case PICTYPE_BITMAP: expected = ObjectKind::Bitmap; break;
    case PICTYPE_METAFILE: expected = ObjectKind::Metafile; break;
    case PICTYPE_ICON: expected = ObjectKind::Icon; break;
    case PICTYPE_ENHMETAFILE: expected = ObjectKind::EnhMetafile; break;
    default: return E_INVALIDARG;
    }
    // A handle of the wrong kind, or one missing from the table, is refused.
    if (expected != ObjectKind::None && HandleTable::instance().kindOf(handle) != expected)
        return E_INVALIDARG;
    // own decides whether releasing the picture also frees the handle.
    IPicture* created = createPicture(type, handle, own != FALSE);
    if (!created)
        return E_OUTOFMEMORY;
    *picture = created;
    return S_OK;
}

} // namespace winstub
