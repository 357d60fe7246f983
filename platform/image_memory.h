#pragma once
// The one allocator for pixel memory: DIB sections, GDI+ bitmaps and decoder buffers. Photo-sized
// buffers come from the kernel on large-page boundaries, advised to use large pages, so a
// 24-megapixel image costs a few dozen page faults rather than tens of thousands (each one
// expensive on virtual machines). Benchmarks give their peers the same memory.

#include <cstddef>
#include <cstdint>

namespace winstub {

class ImageMemory {
public:
    // Zeroed where the caller reads bytes it has not written; Uninitialized where the next step
    // writes every byte.
    enum Contents { Zeroed, Uninitialized };

    ImageMemory() = default;
    // An empty buffer when the memory cannot be had.
    static ImageMemory allocate(size_t size, Contents contents);

    ~ImageMemory();
    ImageMemory(ImageMemory&& other) noexcept;
    ImageMemory& operator=(ImageMemory&& other) noexcept;
    ImageMemory(const ImageMemory&) = delete;
    ImageMemory& operator=(const ImageMemory&) = delete;

    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    void free();

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mappedBytes = 0;   // 0: from the heap
};

} // namespace winstub
