#pragma once
// The import of photos into the thumbnail slots: the open dialog with its limit of 18 files, the
// byte copies in the tool's working folder, and each slot's thumbnail and picture size as GDI+
// reads them. It keeps what the slots hold; the window's strip shows it.

#include "app/ThumbnailWorkers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {
class Label;
class PictureBox;
class ProgressBar;
class Shape;
}
class WorkingFolder;

class PhotoImport {
public:
    static constexpr int slotCount = 18;

    // The strip's controls the import draws into; index 0 of the slot arrays is the template.
    struct Strip {
        forms::Shape& mark;
        forms::ProgressBar& progress;
        const std::vector<forms::PictureBox*>& pictures;
        const std::vector<forms::Label*>& sizes;
        forms::Label& measuredWidth;
        forms::Label& measuredHeight;
        forms::Label& count;
        // One page back, as the previous-page button goes.
        std::function<void()> previousPage;
    };

    explicit PhotoImport(WorkingFolder& workingCopies) : m_workingCopies(workingCopies) {}

    // The whole import; every failure ends it silently where it happened.
    void run(const Strip& strip);
    // The window closes: an import under way ends at its next step, and none runs after it.
    void stop() { m_stopped = true; }

    int32_t ImportBatch() const { return m_importBatch; }
    // A slot's working copy and picture size as text; empty for an empty slot.
    const std::string& SlotPath(int slot) const { return m_slotPath[size_t(slot)]; }
    const std::string& SlotWidth(int slot) const { return m_slotWidth[size_t(slot)]; }
    const std::string& SlotHeight(int slot) const { return m_slotHeight[size_t(slot)]; }
    // The slots of the last import placed from drawings the workers made ahead.
    int placedFromAhead() const { return m_placedFromAhead; }

private:
    bool chooseFiles(const Strip& strip, std::string& folder, std::vector<std::string>& names) const;
    // Lets the window's events run; False when one of them closed the window.
    bool yieldGoesOn() const;
    void emptySlots(const Strip& strip);
    std::string copyName(int slot) const;
    static ThumbnailWorkers::Slot slotLike(const Strip& strip, int slot, const std::string& path);
    void placeOrDraw(const Strip& strip, int slot, std::unique_ptr<ThumbnailWorkers::Thumbnail> ahead);
    void drawThumbnail(const Strip& strip, int slot, ThumbnailWorkers& ahead);

    WorkingFolder& m_workingCopies;
    int32_t m_importBatch = 0;
    int16_t m_loadedCount = 0;
    int m_placedFromAhead = 0;
    bool m_stopped = false;
    std::array<std::string, slotCount + 1> m_slotPath;
    std::array<std::string, slotCount + 1> m_slotWidth;
    std::array<std::string, slotCount + 1> m_slotHeight;
};
