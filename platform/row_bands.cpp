/*
 * A pool of detached worker threads shares out the bands of one job at a time. run lays out the
 * job, its context and its band count under the lock, then bumps a generation counter that wakes
 * each worker. The workers and the caller claim band indices from one atomic counter and add what
 * they ran to done; run returns once done reaches the band count. A pool without helpers, a nested
 * call, a one-band job or a second caller runs its bands on its own thread in order.
 */
#include "platform/row_bands.h"

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace winstub {

namespace {

// With the calling thread this makes at most eight threads on a band job; the constructor lowers
// it further to one fewer than the usable processors.
constexpr int64_t mostHelpers = 7;

// Set for good on every worker thread, and on the caller while it runs bands, so a run started
// from inside a band goes inline instead of waiting on workers that include itself. It is also
// tested before try_lock, so the thread already holding callers never locks it a second time.
thread_local bool insideBand = false;

} // namespace

// Counts the CPUs in this thread's affinity mask. If that call fails it falls back to
// hardware_concurrency, which may report 0, hence the floor of 1.
int64_t usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Shared by run and every worker through a raw pointer, and never freed, because the detached
// workers hold it until the process ends.
struct RowBandWorkers::State {
    std::mutex callers;            // one job at a time
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    // Bumped once per job; each worker remembers the last generation it served, so a spurious
    // wakeup or a finished job never makes it serve the same job twice.
    uint64_t generation = 0;
    Job job = nullptr;
    const void* context = nullptr;
    int64_t bands = 0;
    // Atomic so that bands are claimed without the lock; each band index goes to exactly one
    // thread.
    std::atomic<int64_t> next{0};
    int64_t done = 0;
    int64_t active = 0;            // workers that may still touch the current job

    // Takes bands of the job until none is left.
    int64_t runBands(Job current, const void* currentContext, int64_t count)
    {
        int64_t ran = 0;
        // Each thread's last fetch_add overshoots count and ends its loop, so next ends past bands
        // until run resets it for the next job.
        for (int64_t band = next.fetch_add(1); band < count; band = next.fetch_add(1)) {
            current(currentContext, band);
            ++ran;
        }
        return ran;
    }

    void serve()
    {
        insideBand = true;
        // generation starts at 0 too, so a new worker sleeps until the first job is laid out.
        uint64_t seen = 0;
        for (;;) {
            Job current;
            const void* currentContext;
            int64_t count;
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [&] { return generation != seen; });
                seen = generation;
                current = job;
                currentContext = context;
                count = bands;
                // Counted in the same locked step that copies the job, so run cannot replace the
                // job while this worker may still claim bands from next.
                ++active;
            }
            // Runs on the copies with the lock released, so other threads can claim bands and
            // report at the same time.
            const int64_t ran = runBands(current, currentContext, count);
            {
                std::lock_guard<std::mutex> guard(lock);
                done += ran;
                --active;
            }
            // Wakes run's wait for done == bands, and a later run's wait for active == 0.
            finished.notify_all();
        }
    }
};

RowBandWorkers& RowBandWorkers::instance()
{
    // Never destroyed: the workers wait for work until the process ends.
    static RowBandWorkers* workers = new RowBandWorkers;
    return *workers;
}

RowBandWorkers::RowBandWorkers() : m_state(new State)
{
    // For example, 4 usable processors give 3 helpers, 16 give the cap of 7, and 1 gives none, so
    // every run then goes inline.
    const int64_t wanted = std::min(mostHelpers, usableProcessors() - 1);
    for (int64_t i = 0; i < wanted; ++i) {
        try {
            std::thread(&State::serve, m_state).detach();
            ++m_helpers;
        } catch (const std::system_error&) {
            // No more threads to be had: the bands are shared among fewer.
            break;
        }
    }
}

void RowBandWorkers::run(int64_t bands, Job job, const void* context)
{
    std::unique_lock<std::mutex> caller(m_state->callers, std::defer_lock);
    // insideBand is tested first so that a thread inside a band never reaches try_lock. A failed
    // try_lock means another thread's job holds the workers, so these bands run here in turn
    // instead of waiting.
    if (insideBand || m_helpers == 0 || bands <= 1 || !caller.try_lock()) {
        for (int64_t band = 0; band < bands; ++band)
            job(context, band);
        return;
    }
    State& state = *m_state;
    {
        // A worker that woke late for the last job leaves it before the next one is laid out.
        std::unique_lock<std::mutex> guard(state.lock);
        state.finished.wait(guard, [&] { return state.active == 0; });
        state.job = job;
        state.context = context;
        state.bands = bands;
        // Resetting next and done here is safe only because active was 0 above, so no worker is
        // still claiming from the last job.
        state.next = 0;
        state.done = 0;
        ++state.generation;
    }
    state.wake.notify_all();
    // A band that itself calls run takes the inline path while the caller is working.
    insideBand = true;
    const int64_t ran = state.runBands(job, context, bands);
    insideBand = false;
    std::unique_lock<std::mutex> guard(state.lock);
    state.done += ran;
    // Every band has reported once done equals bands; the caller's own count goes in first, so
    // with no helper awake its own bands already complete the job.
    state.finished.wait(guard, [&] { return state.done == state.bands; });
}

} // namespace winstub
