#pragma once
// Photo-sized pixel loops shared out in bands of rows over a few threads. Used where every row is
// computed on its own, so the bytes are the same however the rows are shared out.

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace winstub {

// The CPUs this thread may run on (threads it starts inherit them), at least 1.
inline int64_t usableProcessors()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return std::max<int64_t>(1, std::thread::hardware_concurrency());
}

// Runs band(first, end) over bands of rows [0, rows) of a photo-sized job on several threads;
// small jobs run in one band on the calling thread. Rows must be independent of each other, so
// the bytes are the same whichever thread writes them.
template <typename Band>
void runInRowBands(int64_t rows, int64_t pixelsPerRow, const Band& band)
{
    constexpr int64_t maximumThreads = 8;
    // Below about a million pixels a band, starting threads costs more than it saves.
    constexpr int64_t pixelsPerBand = int64_t(1) << 20;
    // Estimated in double: rows and row lengths come from callers' sizes and may be huge.
    const double pixels = double(std::max<int64_t>(rows, 0)) * double(std::max<int64_t>(pixelsPerRow, 0));
    const int64_t wanted = std::min<int64_t>(
        {maximumThreads, int64_t(std::min(pixels / double(pixelsPerBand), double(maximumThreads))), rows});
    const int64_t bands = std::max<int64_t>(1, std::min<int64_t>(wanted, usableProcessors()));
    const auto run = [&](int64_t index) { band(rows * index / bands, rows * (index + 1) / bands); };
    std::vector<std::thread> helpers;
    int64_t next = 1;
    try {
        for (; next < bands; ++next)
            helpers.emplace_back(run, next);
    } catch (const std::system_error&) {
        // No more threads to be had: this thread does the remaining bands itself.
    }
    run(0);
    for (int64_t index = next; index < bands; ++index)
        run(index);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace winstub
