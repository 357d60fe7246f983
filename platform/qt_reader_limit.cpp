/*
 * Keeps Qt's process-wide reader allocation limit at the largest room among the guards alive, in
 * megabytes, and puts back the earlier limit once none is left. A mutex-guarded multiset holds
 * each guard's figure, so guards may end in any order.
 */
#include "platform/qt_reader_limit.h"

#include "platform/image_memory.h"

#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <set>

namespace winstub {

namespace {

struct ActiveLimits {
    std::mutex mutex;
    std::multiset<int> megabytes;
    int before = 0;   // the limit in force before the first of them
};

ActiveLimits& activeLimits()
{
    static ActiveLimits active;
    return active;
}

} // namespace

QtReadersLimitedToLoad::QtReadersLimitedToLoad()
{
    // Qt reads a limit of 0 as no limit at all.
    m_megabytes = int(std::clamp<uint64_t>(PixelLoad::roomLeft() >> 20, 1, INT_MAX));
    ActiveLimits& active = activeLimits();
    const std::lock_guard lock(active.mutex);
    if (active.megabytes.empty())
        active.before = QImageReader::allocationLimit();
    active.megabytes.insert(m_megabytes);
    QImageReader::setAllocationLimit(*active.megabytes.rbegin());
}

QtReadersLimitedToLoad::~QtReadersLimitedToLoad()
{
    ActiveLimits& active = activeLimits();
    const std::lock_guard lock(active.mutex);
    // find then erase removes a single copy, so another guard holding the same figure keeps its
    // entry.
    active.megabytes.erase(active.megabytes.find(m_megabytes));
    QImageReader::setAllocationLimit(active.megabytes.empty() ? active.before : *active.megabytes.rbegin());
}

} // namespace winstub
