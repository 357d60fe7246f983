#pragma once
// The import's thumbnails drawn ahead of the strip on worker threads. As soon as a working copy
// exists, a worker draws it through GDI+ into a surface made like its slot's cleared picture box;
// the import then places the surfaces in slot order. Only thumbnail-sized surfaces wait to be
// placed: each drawing's picture is gone when its worker takes the next copy.
//
// All drawings together stay within the one pixel-memory cap of the process: each runs as one
// load, which takes only what the others leave; a drawing refused memory that it would have had
// alone waits until no other drawing runs and is made again, alone, so every slot comes out as
// it would have drawn at its turn.

#include "app/Module1.h"
#include "forms/DrawingSurface.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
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
        // The drawing ended in an error of its own (out of memory, an exception) rather than in
        // what GDI+ made of the file: the slot fails as one whose picture cannot be read.
        bool failed = false;
    };

    // How a worker draws a slot; what it throws fails that slot alone.
    using Draw = std::function<std::unique_ptr<Thumbnail>(const Slot&)>;

    // Workers for the drawings of slots 1..count.
    explicit ThumbnailWorkers(int count, Draw draw = drawAhead);
    // Drops the drawings not yet begun and waits for those under way, whose results are dropped.
    ~ThumbnailWorkers();
    ThumbnailWorkers(const ThumbnailWorkers&) = delete;
    ThumbnailWorkers& operator=(const ThumbnailWorkers&) = delete;

    // Queues the drawing of slot (1-based) once its working copy exists.
    void draw(int slot, const Slot& like);
    // Waits for the slot's drawing; null when none was queued.
    std::unique_ptr<Thumbnail> take(int slot);

    // Drawings in this process that were refused memory beside others and made again alone.
    static int64_t drawnAgainAlone();
    // A load of the window's own (its photo) beside the drawings, as one load: refused memory that
    // it would have had alone, it waits until no drawing runs and is made again, none starting
    // until it ends. Never to be called from a drawing, nor across a yield to the window's events.
    static bool loadBesideDrawings(const std::function<bool()>& load);

private:
    struct Entry {
        Slot like;
        bool queued = false;
        bool finished = false;
        std::unique_ptr<Thumbnail> thumbnail;
    };

    void work();
    std::unique_ptr<Thumbnail> drawWithinCap(const Slot& like);
    std::unique_ptr<Thumbnail> drawCaught(const Slot& like, bool& crowdedOut);
    bool stopping();
    static std::unique_ptr<Thumbnail> drawAhead(const Slot& like);

    Draw m_draw;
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
