#pragma once
// Runs a benchmark with every thread of the process on one CPU, so that a ratio between a
// threaded side and a single-threaded one can be read without the threads (the `_1t` ratios).
// Pinning only the calling thread is not enough: worker threads that an earlier benchmark
// started (the row-band workers, Qt's thread pool) would keep every CPU.

#include <sched.h>
#include <sys/types.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

class SingleCpu {
public:
    SingleCpu()
    {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const pid_t thread = pid_t(std::atoi(task.path().filename().c_str()));
            cpu_set_t saved;
            if (thread <= 0 || sched_getaffinity(thread, sizeof saved, &saved) != 0)
                continue;
            if (sched_setaffinity(thread, sizeof one, &one) == 0)
                m_saved.emplace_back(thread, saved);
        }
    }
    ~SingleCpu()
    {
        // Threads started while pinned end with their creator's single CPU; they are few and
        // idle between benchmarks, so they are left as they are.
        for (const auto& [thread, saved] : m_saved)
            sched_setaffinity(thread, sizeof saved, &saved);
    }
    SingleCpu(const SingleCpu&) = delete;
    SingleCpu& operator=(const SingleCpu&) = delete;

private:
    std::vector<std::pair<pid_t, cpu_set_t>> m_saved;
};

template <void (*Benchmark)(benchmark::State&)>
void onOneCpu(benchmark::State& state)
{
    SingleCpu pinned;
    Benchmark(state);
}
