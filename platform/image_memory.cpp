#include "platform/image_memory.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace winstub {

namespace {

constexpr size_t mappedThreshold = size_t(4) << 20;
constexpr size_t largePage = size_t(2) << 20;

uint8_t* mapZeroedPixels(size_t count, size_t& mappedBytes)
{
    const size_t length = (count + largePage - 1) & ~(largePage - 1);
    void* region = mmap(nullptr, length + largePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    // Keep only a large-page-aligned window of the mapping.
    auto* base = static_cast<uint8_t*>(region);
    const uintptr_t address = reinterpret_cast<uintptr_t>(base);
    auto* aligned = reinterpret_cast<uint8_t*>((address + largePage - 1) & ~uintptr_t(largePage - 1));
    if (aligned > base)
        munmap(base, size_t(aligned - base));
    const size_t tail = size_t(base + length + largePage - (aligned + length));
    if (tail > 0)
        munmap(aligned + length, tail);
    madvise(aligned, length, MADV_HUGEPAGE);
    mappedBytes = length;
    return aligned;
}

} // namespace

ImageMemory ImageMemory::allocate(size_t size, Contents contents)
{
    ImageMemory memory;
    if (size == 0)
        return memory;
    if (size >= mappedThreshold) {
        memory.m_data = mapZeroedPixels(size, memory.m_mappedBytes);
    } else {
        memory.m_data = new (std::nothrow) uint8_t[size];
        if (memory.m_data && contents == Zeroed)
            std::memset(memory.m_data, 0, size);
    }
    if (memory.m_data)
        memory.m_size = size;
    return memory;
}

ImageMemory::~ImageMemory()
{
    free();
}

ImageMemory::ImageMemory(ImageMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_mappedBytes(std::exchange(other.m_mappedBytes, 0))
{
}

ImageMemory& ImageMemory::operator=(ImageMemory&& other) noexcept
{
    if (this != &other) {
        free();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mappedBytes = std::exchange(other.m_mappedBytes, 0);
    }
    return *this;
}

void ImageMemory::free()
{
    if (!m_data)
        return;
    if (m_mappedBytes)
        munmap(m_data, m_mappedBytes);
    else
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mappedBytes = 0;
}

} // namespace winstub
