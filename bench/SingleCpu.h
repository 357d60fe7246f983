#pragma once
// While it lives, every thread of the process runs on one CPU, so that a ratio between a threaded
// side and a single-threaded one can be read without the threads (the `_1t` ratios). Pinning only
// the calling thread is not enough: worker threads that an earlier benchmark started (the row-band
// workers, Qt's thread pool) would keep every CPU.

#include <sched.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>

class SingleCpu {
public:
    SingleCpu()
    {
        if (sched_getaffinity(0, sizeof m_allowed, &m_allowed) != 0)
            return;
        // The CPU this thread is on rather than always the first: on a machine several people
        // benchmark on, their pinned runs then spread instead of all queueing on CPU 0.
        int chosen = sched_getcpu();
        if (chosen < 0 || chosen >= CPU_SETSIZE || !CPU_ISSET(chosen, &m_allowed)) {
            chosen = 0;
            while (chosen < CPU_SETSIZE - 1 && !CPU_ISSET(chosen, &m_allowed))
                ++chosen;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(chosen, &one);
        m_pinned = setEveryThread(one);
    }
    ~SingleCpu()
    {
        // Threads started while pinned took the single CPU from their creator; they are set free
        // too, or a later threaded run would find its workers on one CPU.
        if (m_pinned)
            setEveryThread(m_allowed);
    }
    SingleCpu(const SingleCpu&) = delete;
    SingleCpu& operator=(const SingleCpu&) = delete;

private:
    static bool setEveryThread(const cpu_set_t& set)
    {
        bool any = false;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const pid_t thread = pid_t(std::atoi(task.path().filename().c_str()));
            if (thread > 0 && sched_setaffinity(thread, sizeof set, &set) == 0)
                any = true;
        }
        return any;
    }

    cpu_set_t m_allowed{};
    bool m_pinned = false;
};
