#pragma once
// The crop as one transaction on the crop model and the window's hidden canvases: the frame's
// area cut from the full-resolution canvas at the photo's own resolution, written to the working
// copy Ctmp, scaled by GDI+ to the entry's output size and measured. A crop that cannot finish
// puts the output canvases back as they were. The save of the result belongs here too: it
// writes the output of the kind of entry the crop was made with.

#include "app/CropModel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace forms {
class Label;
class PictureBox;
}

class CropCommand {
public:
    // The window's canvases the crop works on.
    struct Canvases {
        forms::PictureBox& source;      // the photo at full resolution
        forms::PictureBox& rawCrop;     // the cut at source resolution
        forms::PictureBox& scaledCrop;  // the cut at the entry's output size
        forms::PictureBox& measuring;   // only measures the scaled crop's file
        forms::Label& measuredWidth;
        forms::Label& measuredHeight;
    };
    enum class End { finished, failed, failedAndReported };

    CropCommand(const CropModel& model, Canvases canvases);
    ~CropCommand();

    // False when the frame covers less than one source pixel (or the photo is too small for the
    // view scale): there is nothing to cut, and the scaling would divide by zero.
    bool hasSomethingToCut() const;
    // The raw crop, its scaling through cropFile and the measuring; on finished, measured() is
    // the scaled crop's pixel size.
    End cut(const std::string& cropFile);
    double measuredWidth() const { return m_measuredWidth; }
    double measuredHeight() const { return m_measuredHeight; }
    // The output canvases as they were before cut().
    void undo();

    // Asks for the path (and before replacing a file), writes the crop result as a JPEG at the
    // shared quality and reports the path; every failure, a cancel included, ends silently.
    static void save(const CropModel& model, forms::PictureBox& rawCrop, forms::PictureBox& scaledCrop);

private:
    struct CanvasCopy;

    const CropModel& m_model;
    Canvases m_canvases;
    std::unique_ptr<CanvasCopy> m_rawBefore;
    std::unique_ptr<CanvasCopy> m_scaledBefore;
    double m_measuredWidth = 0;
    double m_measuredHeight = 0;
};
