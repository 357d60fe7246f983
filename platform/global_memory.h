#pragma once
// Global memory blocks and the memory streams laid over them. A growable stream keeps more
// capacity than it has written, so GlobalSize of its block may exceed the stream's logical size;
// callers that copy a stream out must ask the stream for its size.

#include "platform/wintypes.h"

#include <cstddef>

namespace winstub {

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
HGLOBAL GlobalReAlloc(HGLOBAL memory, size_t bytes, UINT flags);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
size_t GlobalSize(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);   // 0 on success, as on the platform

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// Reference-counted memory stream in the manner of the platform's IStream.
class IStream {
public:
    virtual ~IStream() = default;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT Read(void* buffer, uint32_t count, uint32_t* read) = 0;
    virtual HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) = 0;
    virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(uint64_t size) = 0;
    // The logical size: the bytes written or given, not the block's capacity.
    virtual HRESULT GetSize(uint64_t* size) = 0;
};

// memory 0 makes an empty growable stream; deleteOnRelease frees the block with the stream.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** stream);
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* memory);

} // namespace winstub
