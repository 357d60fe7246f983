#pragma once
// The import's thumbnails drawn ahead of the strip on worker threads. As soon as a working copy
// exists, a worker draws it through GDI+ into a surface made like its slot's cleared picture box;
// the import then places the surfaces in slot order. Only thumbnail-sized surfaces wait to be
// placed: each drawing's picture is gone when its worker takes the next copy.

#include "app/Module1.h"
#include "forms/DrawingSurface.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ThumbnailWorkers {
public:
    // What a slot's drawing depends on; a drawing made ahead stands for the slot's own only while
    // the slot is still like this.
    struct Slot {
        std::string path;
        int width = 0;   // of the picture box's surface, in pixels
        int height = 0;
        winstub::COLORREF backColor = 0;
        int32_t boxWidth = 0;   // the box the picture is fitted into
        int32_t boxHeight = 0;
        bool operator==(const Slot&) const = default;
    };

    struct Thumbnail {
        Slot slot;
        Module1::DrawingAway drawing;
        std::unique_ptr<forms::DrawingSurface> surface;
    };

    // Workers for the drawings of slots 1..count.
    explicit ThumbnailWorkers(int count);
    // Drops the drawings not yet begun and waits for those under way.
    ~ThumbnailWorkers();
    ThumbnailWorkers(const ThumbnailWorkers&) = delete;
    ThumbnailWorkers& operator=(const ThumbnailWorkers&) = delete;

    // Queues the drawing of slot (1-based) once its working copy exists.
    void draw(int slot, const Slot& like);
    // Waits for the slot's drawing; null when none was queued or it could not be made.
    std::unique_ptr<Thumbnail> take(int slot);

    // Drawings that may run at once in the process: one per processor, and no more than keeps
    // them within half the memory the process may hold when each holds as much as the
    // pixel-memory cap lets one load hold; at least one.
    static int drawingsAtOnce(uint64_t pixelMemoryCap, uint64_t processMemory, int64_t processors);
    // The smaller of the machine's memory and the process's address-space and data limits.
    static uint64_t memoryProcessMayHold();

private:
    struct Entry {
        Slot like;
        bool queued = false;
        bool finished = false;
        std::unique_ptr<Thumbnail> thumbnail;
    };

    void work();
    static std::unique_ptr<Thumbnail> drawAhead(const Slot& like);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::vector<Entry> m_entries;
    std::vector<int> m_queue;   // slots in the order they were queued
    size_t m_next = 0;
    bool m_stopping = false;
    int m_atOnce = 1;
    std::vector<std::thread> m_threads;
};
