#pragma once
// Photo-sized pixel loops shared out in bands of rows over a few threads. Used where every row is
// computed on its own, so the bytes are the same however the rows are shared out.

#include <algorithm>
#include <cstdint>

namespace winstub {

// The processors this thread may run on, which a container or a pinned run may limit below what
// the machine has; at least 1.
int64_t usableProcessors();

// Worker threads started once and kept for the life of the process, so a redraw pays for waking
// them, not for starting them. Bands run on the workers and on the calling thread.
class RowBandWorkers {
public:
    using Job = void (*)(const void* context, int64_t band);

    static RowBandWorkers& instance();
    // Threads that can run bands at once, the caller included.
    int64_t threads() const { return m_helpers + 1; }
    // Runs job(context, band) for every band in [0, bands) and returns when all have run. A call
    // made from inside a band, or while another thread's job runs, runs its bands here in turn.
    void run(int64_t bands, Job job, const void* context);

private:
    RowBandWorkers();
    struct State;
    State* m_state;
    int64_t m_helpers = 0;
};

// Runs band(first, end) over bands of rows [0, rows) of a photo-sized job on several threads;
// small jobs run in one band on the calling thread. Rows must be independent of each other, so
// the bytes are the same whichever thread writes them.
template <typename Band>
void runInRowBands(int64_t rows, int64_t pixelsPerRow, const Band& band)
{
    constexpr int64_t maximumThreads = 8;
    // Below about a quarter of a million pixels a band, waking a worker costs more than it saves.
    constexpr int64_t pixelsPerBand = int64_t(1) << 18;
    // Estimated in double: rows and row lengths come from callers' sizes and may be huge.
    const double pixels = double(std::max<int64_t>(rows, 0)) * double(std::max<int64_t>(pixelsPerRow, 0));
    const int64_t wanted = std::min<int64_t>(
        {maximumThreads, int64_t(std::min(pixels / double(pixelsPerBand), double(maximumThreads))), rows});
    if (wanted <= 1) {
        band(int64_t(0), rows);
        return;
    }
    RowBandWorkers& workers = RowBandWorkers::instance();
    const int64_t threads = std::max<int64_t>(1, std::min({wanted, workers.threads(), usableProcessors()}));
    // Each thread takes the next band when it is free, so a few bands a thread keep a thread that
    // the system holds back from holding up the whole job.
    constexpr int64_t bandsPerThread = 4;
    const int64_t bands = threads == 1 ? 1 : std::min(rows, threads * bandsPerThread);
    struct Context {
        const Band* band;
        int64_t rows;
        int64_t bands;
    } context{&band, rows, bands};
    workers.run(bands, [](const void* opaque, int64_t index) {
        const auto* job = static_cast<const Context*>(opaque);
        (*job->band)(job->rows * index / job->bands, job->rows * (index + 1) / job->bands);
    }, &context);
}

} // namespace winstub
