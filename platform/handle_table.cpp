#include "platform/handle_table.h"

#include <cstdio>
#include <cstdlib>

namespace winstub {

HandleTable& HandleTable::instance()
{
    // Never destroyed: handles still alive when the process ends are reclaimed with it, as on the
    // platform. Destroying the table would run their objects' destructors inside the map's own
    // destruction (a dying device context releases its stock bitmap through remove), and after
    // statics they rely on may already be gone.
    static HandleTable* const table = new HandleTable;
    return *table;
}

HANDLE32 HandleTable::add(ObjectKind kind, std::unique_ptr<StandInObject> object)
{
    if (!object || kind == ObjectKind::None)
        return 0;
    const std::lock_guard lock(m_mutex);
    // Steps of 4 keep the low bits free, as real handles do; 0 and -1 never come out.
    HANDLE32 handle = m_next;
    m_next += 4;
    if (m_next < 0x00010000 || m_next >= 0xFFFF0000u)
        m_next = 0x00010000;
    m_entries.emplace(handle, Entry{kind, std::move(object), std::this_thread::get_id()});
    return handle;
}

StandInObject* HandleTable::find(HANDLE32 handle, ObjectKind kind) const
{
    const std::lock_guard lock(m_mutex);
    auto it = m_entries.find(handle);
    if (it == m_entries.end() || it->second.kind != kind)
        return nullptr;
    if constexpr (checksThreads)
        checkOwner(handle, it->second);
    return it->second.object.get();
}

void HandleTable::checkOwner(HANDLE32 handle, Entry& entry) const
{
    if (entry.shared)
        return;
    const std::thread::id caller = std::this_thread::get_id();
    if (entry.owner == std::thread::id())
        entry.owner = caller;
    if (entry.owner == caller)
        return;
    std::fprintf(stderr, "handle %#x (object kind %d) looked up on a second thread while the thread that owns it may "
                 "still use it; hand it over first\n", unsigned(handle), int(entry.kind));
    std::abort();
}

void HandleTable::handOver(HANDLE32 handle)
{
    const std::lock_guard lock(m_mutex);
    if (auto it = m_entries.find(handle); it != m_entries.end())
        it->second.owner = std::thread::id();
}

void HandleTable::shareWithEveryThread(HANDLE32 handle)
{
    const std::lock_guard lock(m_mutex);
    if (auto it = m_entries.find(handle); it != m_entries.end())
        it->second.shared = true;
}

ObjectKind HandleTable::kindOf(HANDLE32 handle) const
{
    const std::lock_guard lock(m_mutex);
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? ObjectKind::None : it->second.kind;
}

bool HandleTable::remove(HANDLE32 handle, ObjectKind kind)
{
    // The object may release handles of its own while it dies, so it is taken out first and dies
    // outside the lock.
    std::unique_ptr<StandInObject> dying;
    {
        const std::lock_guard lock(m_mutex);
        auto it = m_entries.find(handle);
        if (it == m_entries.end() || it->second.kind != kind)
            return false;
        dying = std::move(it->second.object);
        m_entries.erase(it);
    }
    dying.reset();
    return true;
}

size_t HandleTable::liveCount(ObjectKind kind) const
{
    const std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (const auto& [handle, entry] : m_entries)
        count += entry.kind == kind ? 1 : 0;
    return count;
}

} // namespace winstub
