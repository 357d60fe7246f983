// The system picture objects the BMP and GIF readers and the loader build on.

#include "imaging/modParsers.h"

#include "platform/global_memory.h"

#include <cstring>

using namespace winstub;

namespace modParsers {

IPicturePtr ArrayToStdPicture(const std::vector<uint8_t>& bytes, int32_t start, int32_t length)
{
    return ArrayToStdPicture(std::span<const uint8_t>(bytes), start, length);
}

IPicturePtr ArrayToStdPicture(std::span<const uint8_t> bytes, int32_t start, int32_t length)
{
    // A start or length beyond the array would copy bytes that are not there; the range is
    // checked in 64 bits before anything is allocated.
    if (start < 0 || length <= 0
        || static_cast<int64_t>(start) + static_cast<int64_t>(length) > static_cast<int64_t>(bytes.size()))
        return {};

    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(length));
    if (!memory)
        return {};
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return {};
    }
    std::memcpy(target, bytes.data() + start, static_cast<size_t>(length));
    GlobalUnlock(memory);

    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK || !stream) {
        GlobalFree(memory);
        return {};
    }
    void* picture = nullptr;
    const HRESULT result = OleLoadPicture(stream, 0, FALSE, IID_IPicture, &picture);
    stream->Release();   // frees the block with it
    if (result != S_OK || !picture)
        return {};
    return IPicturePtr::adopt(static_cast<IPicture*>(picture));
}

IPicturePtr HandleToStdPicture(uint32_t handle, int32_t pictureType)
{
    PICTDESC description;
    description.picType = static_cast<UINT>(pictureType);
    description.handle = handle;
    void* picture = nullptr;
    if (OleCreatePictureIndirect(&description, IID_IPicture, FALSE, &picture) != S_OK || !picture)
        return {};
    return IPicturePtr::adopt(static_cast<IPicture*>(picture));
}

} // namespace modParsers
