#include "platform/image_memory.h"

#include "platform/environment.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace winstub {

namespace {

constexpr size_t largePage = size_t(2) << 20;
constexpr size_t mappedThreshold = largePage;
// Freed buffers kept for reuse: enough for a photo, its decoder's buffer and its turned or drawn
// copy, few enough that memory a program no longer needs goes back to the system soon. In bytes,
// what is kept and what is held together stay within the pixel-memory cap in force when a buffer
// was last handed out: the largest photo a load may open finds its pages again the next time (a
// 64-megapixel photo's pixels and its decoder's buffers come to more than a quarter of the
// default cap), and the program's pixel memory, in use or kept, never grows past the cap.
// Nor do they take the program's pixel memory past the most it has held at once: a kept buffer
// stands for one the program needed a moment ago and will need again, and kept beside memory the
// program came to hold for something else it would count twice (a shown photo's canvas beside the
// buffers its thumbnail was decoded in).
constexpr size_t keptBuffers = 3;
std::atomic<uint64_t> keptBytesLimit{uint64_t(1) << 30};
std::atomic<uint64_t> heldBytes{0};
std::atomic<uint64_t> peakBytes{0};

// What the shelf may keep beside the memory held now.
uint64_t roomBesideHeld()
{
    const uint64_t limit = std::min(keptBytesLimit.load(), peakBytes.load());
    const uint64_t held = heldBytes.load();
    return held < limit ? limit - held : 0;
}

uint8_t* mapPixels(size_t length)
{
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
    return aligned;
}

struct KeptMapping {
    uint8_t* data;
    size_t length;
};

// Mappings freed a moment ago, the most recent last. A request takes one of its own length, else
// the shortest longer one cut to its length, else the longest shorter one grown to it: a picture
// box resized in steps or a photo and its turned copy keep their pages faulted in, and what a
// smaller image no longer needs goes back. A mapping more than twice as long as the request, or
// less than half, is left for a request of its own size: cut down for a photo file's bytes, a
// photo's pixel buffer would send most of its pages back, only for the photo's next buffer to
// fault in fresh ones.
class ReuseShelf {
public:
    // A kept mapping of this length, or nullptr.
    uint8_t* take(size_t length)
    {
        KeptMapping chosen{nullptr, 0};
        {
            std::lock_guard lock(m_mutex);
            const size_t best = bestFit(length);
            if (best == m_kept.size())
                return nullptr;
            chosen = m_kept[best];
            m_kept.erase(m_kept.begin() + long(best));
            m_keptBytes -= chosen.length;
        }
        return fitted(chosen, length);
    }

    void keep(uint8_t* data, size_t length)
    {
        std::vector<KeptMapping> released;
        {
            std::lock_guard lock(m_mutex);
            const uint64_t room = roomBesideHeld();
            if (length > room) {
                released.push_back({data, length});
            } else {
                m_kept.push_back({data, length});
                m_keptBytes += length;
                releaseOldestBeyond(room, released);
            }
        }
        for (const KeptMapping& mapping : released)
            munmap(mapping.data, mapping.length);
    }

    // After more memory came to be held: the oldest kept mappings go back until the rest fits
    // beside it.
    void trim()
    {
        std::vector<KeptMapping> released;
        {
            std::lock_guard lock(m_mutex);
            releaseOldestBeyond(roomBesideHeld(), released);
        }
        for (const KeptMapping& mapping : released)
            munmap(mapping.data, mapping.length);
    }

private:
    // The oldest go first; of the last one to go, only the tail that does not fit goes back, so
    // a photo's buffer beside which a file's bytes came to be held still serves the next photo
    // of about its size, grown by what it lost.
    void releaseOldestBeyond(uint64_t room, std::vector<KeptMapping>& released)
    {
        while (!m_kept.empty() && (m_kept.size() > keptBuffers || m_keptBytes > room)) {
            KeptMapping& oldest = m_kept.front();
            const uint64_t excess = (m_keptBytes - std::min<uint64_t>(m_keptBytes, room) + largePage - 1) & ~uint64_t(largePage - 1);
            if (m_kept.size() <= keptBuffers && excess > 0 && excess < oldest.length) {
                oldest.length -= size_t(excess);
                m_keptBytes -= size_t(excess);
                released.push_back({oldest.data + oldest.length, size_t(excess)});
                continue;
            }
            released.push_back(oldest);
            m_keptBytes -= oldest.length;
            m_kept.erase(m_kept.begin());
        }
    }

    // Whether a kept mapping of length kept can serve a request, and if so how well: lower is
    // better, the request's own length best, then the cuts, then the growths.
    static bool serves(size_t kept, size_t length) { return kept / 2 <= length && length / 2 <= kept; }
    static size_t fitCost(size_t kept, size_t length)
    {
        return kept >= length ? kept - length : length + (length - kept);
    }

    // The index of the kept mapping a request takes, m_kept.size() for none; of equals, the most
    // recent.
    size_t bestFit(size_t length) const
    {
        size_t best = m_kept.size();
        for (size_t i = m_kept.size(); i-- > 0;) {
            if (serves(m_kept[i].length, length) &&
                (best == m_kept.size() || fitCost(m_kept[i].length, length) < fitCost(m_kept[best].length, length)))
                best = i;
        }
        return best;
    }

    // The mapping cut or grown to length; nullptr (and the mapping gone) when it cannot grow.
    static uint8_t* fitted(KeptMapping mapping, size_t length)
    {
        if (mapping.length > length)
            munmap(mapping.data + length, mapping.length - length);
        if (mapping.length >= length)
            return mapping.data;
        void* grown = mremap(mapping.data, mapping.length, length, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) {
            munmap(mapping.data, mapping.length);
            return nullptr;
        }
        madvise(grown, length, MADV_HUGEPAGE);
        return static_cast<uint8_t*>(grown);
    }

    std::mutex m_mutex;
    std::vector<KeptMapping> m_kept;
    size_t m_keptBytes = 0;
};

ReuseShelf& shelf()
{
    static ReuseShelf* const kept = new ReuseShelf;   // outlives every static image
    return *kept;
}

std::atomic<uint64_t> largestBuffer{0};
std::atomic<uint64_t> nextLoadId{1};

struct LoadState {
    uint64_t id = 0;   // 0: no load on this thread
    uint64_t held = 0;
    uint64_t allowed = 0;      // the most it was allowed to hold
    uint64_t setAside = 0;     // allowed beyond held, as counted in setAsideBytes
    bool crowdedOut = false;
};
thread_local LoadState currentLoad;
thread_local bool sectionsUnzeroed = false;

// What running loads were allowed and do not hold yet, and how many loads run: with the memory
// held, what the whole process has committed under the cap.
std::atomic<uint64_t> setAsideBytes{0};
std::atomic<int> runningLoads{0};
// What running loads hold, each as its own thread counts it: the rest of heldBytes outlives them.
std::atomic<uint64_t> heldInLoads{0};
// A check and its setting aside happen as one step, so two loads cannot both see the last room.
std::mutex& budgetMutex()
{
    static std::mutex shared;
    return shared;
}

// Brings the current load's part of setAsideBytes in line with what it holds and was allowed. An
// allocation within what was allowed moves bytes from set aside to held: heldBytes is raised first.
void settleSetAside(LoadState& load)
{
    const uint64_t now = load.allowed > load.held ? load.allowed - load.held : 0;
    if (now > load.setAside)
        setAsideBytes += now - load.setAside;
    else
        setAsideBytes -= load.setAside - now;
    load.setAside = now;
}

void raiseToAtLeast(std::atomic<uint64_t>& value, uint64_t candidate)
{
    uint64_t seen = value.load();
    while (seen < candidate && !value.compare_exchange_weak(seen, candidate)) {
    }
}

// The load the bytes were counted to, 0 none.
uint64_t countAllocation(size_t size)
{
    raiseToAtLeast(peakBytes, heldBytes += size);
    raiseToAtLeast(largestBuffer, size);
    if (currentLoad.id) {
        currentLoad.held += size;
        heldInLoads += size;
        settleSetAside(currentLoad);
    }
    return currentLoad.id;
}

void countRelease(size_t size, uint64_t load)
{
    if (load && load == currentLoad.id) {
        currentLoad.held -= size;
        heldInLoads -= size;
        settleSetAside(currentLoad);
    }
    heldBytes -= size;
}

// What the process has committed beside the current load: every byte held and set aside, less
// the load's own.
uint64_t committedBesideCurrentLoad()
{
    // Read in the order opposite to an allocation's updates, so one moving its bytes from set
    // aside to held on another thread is seen in one of the two, never in neither.
    const uint64_t setAside = setAsideBytes.load();
    const uint64_t committed = heldBytes.load() + setAside;
    const uint64_t own = currentLoad.held + currentLoad.setAside;
    return committed > own ? committed - own : 0;
}

} // namespace

ImageMemory ImageMemory::allocate(size_t size, Contents contents)
{
    ImageMemory memory;
    if (size == 0)
        return memory;
    if (size >= mappedThreshold) {
        // Taken here, where the profile is alive: buffers are also freed while a program ends.
        keptBytesLimit = Environment::current().pixelMemoryCap;
        const size_t length = (size + largePage - 1) & ~(largePage - 1);
        if (uint8_t* kept = shelf().take(length)) {
            memory.m_data = kept;
            if (contents == Zeroed)
                std::memset(kept, 0, size);
            else if (contents == Sparse)
                madvise(kept, length, MADV_DONTNEED);   // private anonymous pages read as zero again
        } else {
            memory.m_data = mapPixels(length);   // fresh pages read as zero
        }
        memory.m_mappedBytes = memory.m_data ? length : 0;
        memory.m_sparse = contents == Sparse;
    } else {
        memory.m_data = new (std::nothrow) uint8_t[size];
        if (memory.m_data && contents != Uninitialized)
            std::memset(memory.m_data, 0, size);
    }
    if (!memory.m_data)
        return memory;
    memory.m_size = size;
    memory.m_load = countAllocation(size);
    if (memory.m_mappedBytes)
        shelf().trim();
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
    , m_load(std::exchange(other.m_load, 0))
    , m_sparse(std::exchange(other.m_sparse, false))
{
}

ImageMemory& ImageMemory::operator=(ImageMemory&& other) noexcept
{
    if (this != &other) {
        free();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mappedBytes = std::exchange(other.m_mappedBytes, 0);
        m_load = std::exchange(other.m_load, 0);
        m_sparse = std::exchange(other.m_sparse, false);
    }
    return *this;
}

void ImageMemory::free()
{
    if (!m_data)
        return;
    countRelease(m_size, m_load);
    // A sparse picture's pages mostly never came in; kept, they would be cleared in full for
    // the next buffer of their size.
    if (m_mappedBytes && m_sparse)
        munmap(m_data, m_mappedBytes);
    else if (m_mappedBytes)
        shelf().keep(m_data, m_mappedBytes);
    else
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mappedBytes = 0;
    m_load = 0;
    m_sparse = false;
}

ImageMemoryCounters imageMemoryCounters()
{
    return ImageMemoryCounters{heldBytes.load(), peakBytes.load(), largestBuffer.load()};
}

void resetImageMemoryPeak()
{
    peakBytes = heldBytes.load();
    largestBuffer = 0;
}

ImageMemoryCharge::ImageMemoryCharge(size_t size) : m_size(size), m_load(countAllocation(size)) {}

ImageMemoryCharge::~ImageMemoryCharge()
{
    countRelease(m_size, m_load);
}

PixelLoad::PixelLoad()
{
    if (currentLoad.id)
        return;
    currentLoad = LoadState{nextLoadId++, 0, 0, 0, false};
    ++runningLoads;
    m_outermost = true;
}

PixelLoad::~PixelLoad()
{
    if (!m_outermost)
        return;
    {
        const std::lock_guard lock(budgetMutex());
        setAsideBytes -= currentLoad.setAside;
        heldInLoads -= currentLoad.held;
        --runningLoads;
    }
    currentLoad = LoadState{};
}

uint64_t PixelLoad::heldByCurrentLoad()
{
    return currentLoad.held;
}

uint64_t PixelLoad::roomLeft()
{
    const uint64_t cap = Environment::current().pixelMemoryCap;
    const uint64_t taken = committedBesideCurrentLoad() + currentLoad.held;
    return taken < cap ? cap - taken : 0;
}

bool PixelLoad::crowdedOut() const
{
    return m_outermost && currentLoad.crowdedOut;
}

namespace {

bool fitsTheLoadAlone(uint64_t count, uint64_t cap)
{
    return currentLoad.held <= cap && count <= cap - currentLoad.held;
}

} // namespace

bool pixelMemoryAllowed(uint64_t count)
{
    const uint64_t cap = Environment::current().pixelMemoryCap;
    LoadState& load = currentLoad;
    if (!fitsTheLoadAlone(count, cap))
        return false;
    const std::lock_guard lock(budgetMutex());
    const uint64_t wanted = load.held + count;
    const uint64_t beside = committedBesideCurrentLoad();
    if (beside > cap || wanted > cap - beside) {
        // The load alone fits under the cap; with other loads running, theirs may be what leaves
        // too little, and the caller may try again once they have ended.
        if (load.id && runningLoads.load() > 1)
            load.crowdedOut = true;
        return false;
    }
    if (load.id && wanted > load.allowed) {
        load.allowed = wanted;
        settleSetAside(load);
    }
    return true;
}

bool pixelMemoryWouldFit(uint64_t count)
{
    const uint64_t cap = Environment::current().pixelMemoryCap;
    const uint64_t inLoads = heldInLoads.load();
    const uint64_t held = heldBytes.load();
    const uint64_t outsideLoads = held > inLoads ? held - inLoads : 0;
    return fitsTheLoadAlone(count, cap) && outsideLoads <= cap - std::min(cap, currentLoad.held + count);
}

UnzeroedDibSections::UnzeroedDibSections() : m_wasActive(std::exchange(sectionsUnzeroed, true)) {}

UnzeroedDibSections::~UnzeroedDibSections()
{
    sectionsUnzeroed = m_wasActive;
}

bool UnzeroedDibSections::active()
{
    return sectionsUnzeroed;
}

} // namespace winstub
