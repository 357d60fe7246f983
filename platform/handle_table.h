#pragma once
// One process-wide table of typed 32-bit handles. Ids are never reused, so a stale handle fails
// the way the platform fails instead of reaching a newer object. As on the platform, any thread
// may make, look up and delete handles at once; an object itself is used by one thread at a time.
// Builds with SNIPWELL_CHECK_HANDLE_THREADS (debug and sanitizer builds) hold every object to
// that: it belongs to the thread that made it until that thread hands it over, and a lookup from
// any other thread ends the process with the handle named, where it would otherwise race.

#include "platform/wintypes.h"

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace winstub {

enum class ObjectKind : uint8_t {
    None,
    DeviceContext,
    Bitmap,
    Region,
    Font,
    Brush,
    Pen,
    Icon,
    Metafile,
    EnhMetafile,
    GlobalMemory,
    File,
    Module,
    Window,
    GdiplusImage,
    GdiplusGraphics,
    GdiplusImageAttributes,
};

// Every object behind a handle derives from this, so the table can own them all.
class StandInObject {
public:
    virtual ~StandInObject() = default;
};

class HandleTable {
public:
    static HandleTable& instance();

    HANDLE32 add(ObjectKind kind, std::unique_ptr<StandInObject> object);
    // The object behind the handle if it is alive and of that kind, else nullptr.
    StandInObject* find(HANDLE32 handle, ObjectKind kind) const;
    ObjectKind kindOf(HANDLE32 handle) const;
    // Deletes the object; False for 0, a stale handle or one of another kind.
    bool remove(HANDLE32 handle, ObjectKind kind);
    size_t liveCount(ObjectKind kind) const;
    // The object leaves its thread: the next thread that looks it up becomes its owner.
    void handOver(HANDLE32 handle);
    // Objects nobody changes (the stock objects) are for every thread.
    void shareWithEveryThread(HANDLE32 handle);
    static constexpr bool checksThreads =
#ifdef SNIPWELL_CHECK_HANDLE_THREADS
        true;
#else
        false;
#endif

    template <class T>
    T* get(HANDLE32 handle, ObjectKind kind) const
    {
        return static_cast<T*>(find(handle, kind));
    }

private:
    // An entry without owner is shared by every thread, or waits for the thread it goes to.
    struct Entry {
        ObjectKind kind;
        std::unique_ptr<StandInObject> object;
        std::thread::id owner;
        bool shared = false;
    };
    void checkOwner(HANDLE32 handle, Entry& entry) const;
    mutable std::mutex m_mutex;
    mutable std::unordered_map<HANDLE32, Entry> m_entries;
    HANDLE32 m_next = 0x00010000;
};

// The platform's answer for a GDI handle: OBJ_BITMAP, OBJ_DC, OBJ_MEMDC, OBJ_METAFILE... or 0.
DWORD GetObjectType(HGDIOBJ handle);

} // namespace winstub
