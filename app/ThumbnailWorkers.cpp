#include "app/ThumbnailWorkers.h"

#include "platform/environment.h"
#include "platform/row_bands.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The drawings running in the whole process, whichever import queued them: an import started
// while another one's drawings run waits for its turn rather than adding to them.
class DrawingsInFlight {
public:
    explicit DrawingsInFlight(int atOnce)
    {
        std::unique_lock lock(mutex());
        done().wait(lock, [&] { return running() < atOnce; });
        ++running();
    }
    ~DrawingsInFlight()
    {
        {
            const std::lock_guard lock(mutex());
            --running();
        }
        done().notify_all();
    }
    DrawingsInFlight(const DrawingsInFlight&) = delete;
    DrawingsInFlight& operator=(const DrawingsInFlight&) = delete;

private:
    static std::mutex& mutex()
    {
        static std::mutex shared;
        return shared;
    }
    static std::condition_variable& done()
    {
        static std::condition_variable shared;
        return shared;
    }
    static int& running()
    {
        static int count = 0;
        return count;
    }
};

uint64_t finiteLimit(int resource)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    return uint64_t(limit.rlim_cur);
}

} // namespace

ThumbnailWorkers::ThumbnailWorkers(int count) : m_entries(size_t(std::max(count, 0)) + 1)
{
    m_atOnce = drawingsAtOnce(winstub::Environment::current().pixelMemoryCap, memoryProcessMayHold(),
                              winstub::usableProcessors());
    const int threads = std::min(m_atOnce, std::max(count, 0));
    // Without a worker, or with fewer, the slots left are drawn where they are placed.
    try {
        m_threads.reserve(size_t(threads));
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back(&ThumbnailWorkers::work, this);
    } catch (...) {
    }
}

ThumbnailWorkers::~ThumbnailWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void ThumbnailWorkers::draw(int slot, const Slot& like)
{
    if (m_threads.empty() || slot <= 0 || size_t(slot) >= m_entries.size())
        return;
    {
        const std::lock_guard lock(m_mutex);
        Entry& entry = m_entries[size_t(slot)];
        if (entry.queued)
            return;
        entry.like = like;
        entry.queued = true;
        m_queue.push_back(slot);
    }
    m_wake.notify_one();
}

std::unique_ptr<ThumbnailWorkers::Thumbnail> ThumbnailWorkers::take(int slot)
{
    if (slot <= 0 || size_t(slot) >= m_entries.size())
        return nullptr;
    std::unique_lock lock(m_mutex);
    Entry& entry = m_entries[size_t(slot)];
    if (!entry.queued)
        return nullptr;
    m_finished.wait(lock, [&] { return entry.finished; });
    return std::move(entry.thumbnail);
}

void ThumbnailWorkers::work()
{
    for (;;) {
        int slot = 0;
        Slot like;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_next < m_queue.size(); });
            if (m_stopping)
                return;
            slot = m_queue[m_next++];
            like = m_entries[size_t(slot)].like;
        }
        std::unique_ptr<Thumbnail> thumbnail;
        {
            const DrawingsInFlight turn(m_atOnce);
            thumbnail = drawAhead(like);
        }
        {
            const std::lock_guard lock(m_mutex);
            Entry& entry = m_entries[size_t(slot)];
            entry.thumbnail = std::move(thumbnail);
            entry.finished = true;
        }
        m_finished.notify_all();
    }
}

std::unique_ptr<ThumbnailWorkers::Thumbnail> ThumbnailWorkers::drawAhead(const Slot& like)
{
    try {
        auto thumbnail = std::make_unique<Thumbnail>();
        thumbnail->slot = like;
        // Made as the slot's box is after clearing: its size, its colour, nothing drawn.
        thumbnail->surface = std::make_unique<forms::DrawingSurface>(like.backColor);
        if (!thumbnail->surface->resize(like.width, like.height))
            return nullptr;
        thumbnail->drawing =
            Module1::drawImageFileAway(thumbnail->surface->hDC(), like.path, like.boxWidth, like.boxHeight);
        // The import places and ends the surface on the window's thread.
        thumbnail->surface->handOver();
        return thumbnail;
    } catch (...) {
        // Out of memory for the surface or the path: the slot is drawn where it is placed.
        return nullptr;
    }
}

int ThumbnailWorkers::drawingsAtOnce(uint64_t pixelMemoryCap, uint64_t processMemory, int64_t processors)
{
    const uint64_t byMemory = pixelMemoryCap == 0 ? UINT64_MAX : processMemory / 2 / pixelMemoryCap;
    const uint64_t atOnce = std::min<uint64_t>(byMemory, uint64_t(std::max<int64_t>(processors, 1)));
    return int(std::clamp<uint64_t>(atOnce, 1, 64));
}

uint64_t ThumbnailWorkers::memoryProcessMayHold()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const uint64_t machine = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : UINT64_MAX;
    return std::min({machine, finiteLimit(RLIMIT_AS), finiteLimit(RLIMIT_DATA)});
}
