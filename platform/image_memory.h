#pragma once
// The one allocator for pixel memory: DIB sections, GDI+ bitmaps and decoder buffers.
// - Buffers of 2 MiB and more come from the kernel on large-page boundaries, advised to use large
//   pages, so a 24-megapixel image costs a few dozen page faults rather than tens of thousands
//   (each one expensive on virtual machines).
// - Buffers of that size freed a moment ago (the last three, no more than the pixel-memory cap
//   leaves beside the memory held, nor more than takes it past the most held at once) are handed
//   out again, the closest in size within half to twice the size asked for cut or grown to it (a
//   photo drawn again, a rotation step, a picture box resized), their pages already faulted in.
// - Memory is zeroed only where the caller asks for it.
// - It counts what is held, so a load can be held to the pixel-memory cap as a whole and tests can
//   see the largest amount held at once.
// Benchmarks give their peers the same memory.

#include <cstddef>
#include <cstdint>

namespace winstub {

class ImageMemory {
public:
    // Zeroed where the caller reads bytes it has not written; Uninitialized where the next step
    // writes every byte; Sparse is zeroed too, for a picture whose pixels may mostly stay unwritten
    // (the runs of a small compressed file): a buffer handed out again gives its pages back to the
    // system rather than being cleared, and a freed one is not kept for the next buffer of its
    // size, which would clear it in full, so what is never written costs no time or memory.
    enum Contents { Zeroed, Uninitialized, Sparse };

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
    uint64_t m_load = 0;        // the load it was counted to, 0 none
    bool m_sparse = false;      // a mapping that goes back to the system when freed
};

// Bytes held in image memory now, the most held at once since the last reset, and the largest
// single buffer handed out since then. A reset also ends the room the freed buffers kept for
// reuse had beside what is held.
struct ImageMemoryCounters {
    uint64_t heldBytes = 0;
    uint64_t peakBytes = 0;
    uint64_t largestBuffer = 0;
};
ImageMemoryCounters imageMemoryCounters();
void resetImageMemoryPeak();

// Counts memory another allocator handed out (a picture a Qt reader decoded) as image memory, to
// the load running on this thread, for as long as it lives: the cap then sees it as well.
class ImageMemoryCharge {
public:
    explicit ImageMemoryCharge(size_t size);
    ~ImageMemoryCharge();
    ImageMemoryCharge(const ImageMemoryCharge&) = delete;
    ImageMemoryCharge& operator=(const ImageMemoryCharge&) = delete;

private:
    size_t m_size;
    uint64_t m_load;
};

// While one lives on a thread, the image memory that thread allocates is counted to one load, and
// the pixel-memory cap bounds the sum of what the load holds at once rather than each buffer
// alone. Nested loads count to the outermost one.
//
// The cap is also one budget for the whole process: a load may take only what the image memory
// held anywhere (other loads, pictures kept after theirs, a shown photo) leaves under it. What a
// load was allowed (pixelMemoryAllowed) stays set aside for it until it holds that much or ends,
// so loads on other threads cannot take the same room between the check and the allocation.
class PixelLoad {
public:
    PixelLoad();
    ~PixelLoad();
    PixelLoad(const PixelLoad&) = delete;
    PixelLoad& operator=(const PixelLoad&) = delete;

    // What the load running on this thread holds now; 0 outside a load.
    static uint64_t heldByCurrentLoad();
    // What the load running on this thread (or a caller outside a load) may still take.
    static uint64_t roomLeft();
    // True when this load was refused memory that it would have had with no other load running
    // beside it: run again alone, it may succeed. For the outermost load only.
    bool crowdedOut() const;

private:
    bool m_outermost = false;
};

// While one lives on a thread, the DIB sections created there are not zeroed: for a caller whose
// next step writes every byte of the section (a whole photo decoded into it). Not a call of the
// platform, whose sections always start zeroed.
class UnzeroedDibSections {
public:
    UnzeroedDibSections();
    ~UnzeroedDibSections();
    UnzeroedDibSections(const UnzeroedDibSections&) = delete;
    UnzeroedDibSections& operator=(const UnzeroedDibSections&) = delete;

    static bool active();

private:
    bool m_wasActive;
};

} // namespace winstub
