#pragma once
// Runs a benchmark with the calling thread, and every thread it starts, on one CPU, so that a
// ratio between a threaded side and a single-threaded one can be read without the threads
// (the `_1t` ratios).

#include <sched.h>

#include <benchmark/benchmark.h>

class SingleCpu {
public:
    SingleCpu()
    {
        if (sched_getaffinity(0, sizeof m_saved, &m_saved) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~SingleCpu()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_saved, &m_saved);
    }
    SingleCpu(const SingleCpu&) = delete;
    SingleCpu& operator=(const SingleCpu&) = delete;

private:
    cpu_set_t m_saved;
    bool m_pinned = false;
};

template <void (*Benchmark)(benchmark::State&)>
void onOneCpu(benchmark::State& state)
{
    SingleCpu pinned;
    Benchmark(state);
}
