#include "platform/global_memory.h"

#include "platform/environment.h"
#include "platform/handle_table.h"
#include "platform/image_memory.h"
#include "platform/kernel_version.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace winstub {

namespace {

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

// A block's bytes live in image memory: an encoded photo handed to a stream then lands on pages an
// earlier one left faulted in, not on fresh ones at a page fault per 4 KiB. Growing keeps the
// contents and zeroes what is added; beyond the capacity the bytes move, to at least twice their
// size, and shrinking keeps the capacity.
class BlockBytes {
public:
    uint8_t* data() const { return m_memory.data(); }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_memory.size(); }
    bool empty() const { return m_size == 0; }

    // False, with the bytes as they were, when the memory cannot be had.
    bool resize(size_t size)
    {
        if (size > capacity()) {
            ImageMemory larger = ImageMemory::allocate(std::max(size, 2 * m_size), ImageMemory::Uninitialized);
            if (!larger)
                return false;
            if (m_size > 0)
                std::memcpy(larger.data(), m_memory.data(), m_size);
            m_memory = std::move(larger);
        }
        if (size > m_size)
            std::memset(m_memory.data() + m_size, 0, size - m_size);
        m_size = size;
        return true;
    }

private:
    ImageMemory m_memory;
    size_t m_size = 0;
};

class GlobalMemoryObject : public StandInObject {
public:
    BlockBytes bytes;
    int lockCount = 0;
};

GlobalMemoryObject* blockFor(HGLOBAL memory)
{
    auto* block = HandleTable::instance().get<GlobalMemoryObject>(memory, ObjectKind::GlobalMemory);
    if (!block)
        SetLastError(ERROR_INVALID_HANDLE);
    return block;
}

// Blocks hold encoded pictures and pixels, so they answer to the same cap as pixel memory.
bool resizeBlock(GlobalMemoryObject& block, uint64_t size)
{
    if (!pixelMemoryAllowed(size)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!block.bytes.resize(size_t(size))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// A memory stream over a global block. The block is looked up on every access, so a block freed
// behind the stream's back makes the stream fail instead of touching freed memory.
class HGlobalStream : public IStream {
public:
    HGlobalStream(HGLOBAL memory, bool deleteOnRelease, uint64_t size)
        : m_memory(memory), m_deleteOnRelease(deleteOnRelease), m_size(size)
    {
    }

    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override
    {
        const uint32_t left = --m_references;
        if (left == 0) {
            if (m_deleteOnRelease)
                GlobalFree(m_memory);
            delete this;
        }
        return left;
    }

    HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override
    {
        if (read)
            *read = 0;
        if (!buffer && count > 0)
            return STG_E_INVALIDPOINTER;
        GlobalMemoryObject* block = blockFor(m_memory);
        if (!block)
            return E_FAIL;
        // The block may have been shrunk behind the stream's back.
        const uint64_t end = std::min<uint64_t>(m_size, block->bytes.size());
        const uint64_t available = m_position < end ? end - m_position : 0;
        const uint64_t toCopy = std::min<uint64_t>(count, available);
        if (toCopy > 0)
            std::memcpy(buffer, block->bytes.data() + m_position, size_t(toCopy));
        m_position += toCopy;
        if (read)
            *read = uint32_t(toCopy);
        return S_OK;
    }

    HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override
    {
        if (written)
            *written = 0;
        if (!buffer && count > 0)
            return STG_E_INVALIDPOINTER;
        GlobalMemoryObject* block = blockFor(m_memory);
        if (!block)
            return E_FAIL;
        const uint64_t end = m_position + count;
        if (end > block->bytes.size() && !grow(*block, end))
            return STG_E_MEDIUMFULL;
        if (count > 0)
            std::memcpy(block->bytes.data() + m_position, buffer, count);
        m_position = end;
        m_size = std::max(m_size, end);
        if (written)
            *written = count;
        return S_OK;
    }

    HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) override
    {
        int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = int64_t(m_position);
            break;
        case STREAM_SEEK_END:
            base = int64_t(m_size);
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move))
            return STG_E_INVALIDFUNCTION;
        // Seeking past the end is allowed; the gap is filled when something is written there.
        m_position = uint64_t(base + move);
        if (newPosition)
            *newPosition = m_position;
        return S_OK;
    }

    HRESULT SetSize(uint64_t size) override
    {
        GlobalMemoryObject* block = blockFor(m_memory);
        if (!block)
            return E_FAIL;
        if (size > block->bytes.size() && !resizeBlock(*block, size))
            return STG_E_MEDIUMFULL;
        m_size = size;
        return S_OK;
    }

    HRESULT GetSize(uint64_t* size) override
    {
        if (!size)
            return STG_E_INVALIDPOINTER;
        *size = m_size;
        return S_OK;
    }

    HGLOBAL memory() const { return m_memory; }

private:
    ~HGlobalStream() override = default;

    // Grows in large steps, as the platform's stream does, so the block ends up bigger than
    // what was written.
    bool grow(GlobalMemoryObject& block, uint64_t needed)
    {
        constexpr uint64_t minimumGrowth = 4096;
        const uint64_t current = block.bytes.size();
        uint64_t capacity = std::max(needed, current + std::max(current / 2, minimumGrowth));
        if (!pixelMemoryAllowed(capacity))
            capacity = needed;
        return resizeBlock(block, capacity);
    }

    HGLOBAL m_memory;
    bool m_deleteOnRelease;
    uint64_t m_size;
    uint64_t m_position = 0;
    uint32_t m_references = 1;
};

} // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, size_t bytes)
{
    // Blocks come out zeroed whatever the flags ask; nothing relies on garbage.
    auto block = std::make_unique<GlobalMemoryObject>();
    if (!resizeBlock(*block, bytes))
        return 0;
    return HandleTable::instance().add(ObjectKind::GlobalMemory, std::move(block));
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, size_t bytes, UINT flags)
{
    GlobalMemoryObject* block = blockFor(memory);
    if (!block)
        return 0;
    // A locked block that would have to move stays where it is unless the caller allows moving;
    // the pointers handed out by GlobalLock must stay valid.
    const bool moves = bytes > block->bytes.capacity();
    if (block->lockCount > 0 && moves && !(flags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (!resizeBlock(*block, bytes))
        return 0;
    return memory;
}

void* GlobalLock(HGLOBAL memory)
{
    GlobalMemoryObject* block = blockFor(memory);
    // An empty block is a discarded one: there is nothing to point at.
    if (!block || block->bytes.empty())
        return nullptr;
    ++block->lockCount;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    GlobalMemoryObject* block = blockFor(memory);
    if (!block)
        return FALSE;
    if (block->lockCount > 0)
        --block->lockCount;
    SetLastError(ERROR_SUCCESS);
    return block->lockCount > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL memory)
{
    GlobalMemoryObject* block = blockFor(memory);
    return block ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    if (!HandleTable::instance().remove(memory, ObjectKind::GlobalMemory)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    return 0;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    uint64_t size = 0;
    if (memory == 0) {
        memory = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (memory == 0)
            return E_OUTOFMEMORY;
    } else {
        GlobalMemoryObject* block = blockFor(memory);
        if (!block)
            return E_INVALIDARG;
        // A stream over a given block starts with the whole block as its content.
        size = block->bytes.size();
    }
    try {
        *stream = new HGlobalStream(memory, deleteOnRelease != FALSE, size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* memory)
{
    if (!memory)
        return E_INVALIDARG;
    *memory = 0;
    auto* own = dynamic_cast<HGlobalStream*>(stream);
    if (!own)
        return E_INVALIDARG;
    *memory = own->memory();
    return S_OK;
}

} // namespace winstub
