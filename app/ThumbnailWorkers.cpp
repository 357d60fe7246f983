#include "app/ThumbnailWorkers.h"

#include "platform/image_memory.h"
#include "platform/row_bands.h"

#include <algorithm>
#include <atomic>

namespace {

// The drawings running in the whole process, whichever import queued them: an import started
// while another one's drawings run waits for its turn rather than adding to them. A drawing that
// must run alone waits until none runs, and none starts beside it or before it.
class DrawingsInFlight {
public:
    DrawingsInFlight(int atOnce, bool alone) : m_alone(alone)
    {
        std::unique_lock lock(state().mutex);
        State& shared = state();
        if (alone) {
            ++shared.aloneWaiting;
            shared.done.wait(lock, [&] { return shared.running == 0; });
            --shared.aloneWaiting;
            shared.aloneRunning = true;
        } else {
            shared.done.wait(lock, [&] {
                return !shared.aloneRunning && shared.aloneWaiting == 0 && shared.running < atOnce;
            });
        }
        ++shared.running;
    }
    ~DrawingsInFlight()
    {
        {
            const std::lock_guard lock(state().mutex);
            --state().running;
            if (m_alone)
                state().aloneRunning = false;
        }
        state().done.notify_all();
    }
    DrawingsInFlight(const DrawingsInFlight&) = delete;
    DrawingsInFlight& operator=(const DrawingsInFlight&) = delete;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        int running = 0;
        int aloneWaiting = 0;
        bool aloneRunning = false;
    };
    static State& state()
    {
        static State shared;
        return shared;
    }
    bool m_alone;
};

std::atomic<int64_t> drawingsMadeAgainAlone{0};

} // namespace

ThumbnailWorkers::ThumbnailWorkers(int count, Draw draw)
    : m_draw(std::move(draw)), m_entries(size_t(std::max(count, 0)) + 1)
{
    m_atOnce = int(std::clamp<int64_t>(winstub::usableProcessors(), 1, 64));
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
            // Moved, not copied: nothing that can throw before the slot is finished.
            like = std::move(m_entries[size_t(slot)].like);
        }
        std::unique_ptr<Thumbnail> thumbnail;
        try {
            thumbnail = drawWithinCap(like);
        } catch (...) {
            // Not even a failed slot could be made: it is drawn where it is placed.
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

bool ThumbnailWorkers::stopping()
{
    const std::lock_guard lock(m_mutex);
    return m_stopping;
}

// A drawing runs beside the others while what it takes fits beside theirs; refused memory that it
// would have had alone, it is made again once no other drawing runs.
std::unique_ptr<ThumbnailWorkers::Thumbnail> ThumbnailWorkers::drawWithinCap(const Slot& like)
{
    bool crowdedOut = false;
    std::unique_ptr<Thumbnail> thumbnail;
    {
        const DrawingsInFlight turn(m_atOnce, false);
        // The import ended while the drawing waited for its turn.
        if (stopping())
            return nullptr;
        thumbnail = drawCaught(like, crowdedOut);
    }
    if (!crowdedOut)
        return thumbnail;
    thumbnail.reset();
    const DrawingsInFlight turn(m_atOnce, true);
    if (stopping())
        return nullptr;
    ++drawingsMadeAgainAlone;
    return drawCaught(like, crowdedOut);
}

// The whole drawing, the picture's decode at its first use included, is one load.
std::unique_ptr<ThumbnailWorkers::Thumbnail> ThumbnailWorkers::drawCaught(const Slot& like, bool& crowdedOut)
{
    try {
        const winstub::PixelLoad load;
        std::unique_ptr<Thumbnail> thumbnail = m_draw(like);
        crowdedOut = load.crowdedOut();
        if (thumbnail)
            return thumbnail;
    } catch (...) {
        crowdedOut = false;
    }
    auto failed = std::make_unique<Thumbnail>();
    failed->slot = like;
    failed->failed = true;
    return failed;
}

std::unique_ptr<ThumbnailWorkers::Thumbnail> ThumbnailWorkers::drawAhead(const Slot& like)
{
    auto thumbnail = std::make_unique<Thumbnail>();
    thumbnail->slot = like;
    // Made as the slot's box is after clearing: its size, its colour, nothing drawn.
    thumbnail->surface = std::make_unique<forms::DrawingSurface>(like.backColor);
    if (!thumbnail->surface->resize(like.width, like.height))
        return nullptr;
    thumbnail->drawing =
        Module1::drawImageFileAway(thumbnail->surface->hDC(), like.path, like.boxWidth, like.boxHeight);
    return thumbnail;
}

int64_t ThumbnailWorkers::drawnAgainAlone()
{
    return drawingsMadeAgainAlone.load();
}

bool ThumbnailWorkers::loadBesideDrawings(const std::function<bool()>& load)
{
    bool crowdedOut = false;
    {
        const winstub::PixelLoad scope;
        if (load())
            return true;
        crowdedOut = scope.crowdedOut();
    }
    if (!crowdedOut)
        return false;
    const DrawingsInFlight turn(1, true);
    const winstub::PixelLoad scope;
    return load();
}
