#pragma once
// The photo the main window shows: the image object that holds the working copy (or the crop made
// from it) and its drawing into a canvas, fitted and turned where the crop model places it.

#include <cstdint>
#include <memory>
#include <string>

class CropModel;
class c32bppDIB;

namespace forms {
class PictureBox;
}

class PhotoDisplay {
public:
    explicit PhotoDisplay(CropModel& model);
    ~PhotoDisplay();

    // The file's picture replaces the one held; false when no image came of it.
    bool load(const std::string& path);
    // The canvas cleared and the whole picture drawn into it at the largest size that fits,
    // centred and turned by angle degrees about its centre; the fit is kept in the model.
    void drawInto(forms::PictureBox& canvas, float angle);
    const c32bppDIB& picture() const { return *m_picture; }

private:
    void clearAroundPhoto(forms::PictureBox& canvas, int32_t centreX, int32_t centreY, float angle);

    CropModel& m_model;
    std::unique_ptr<c32bppDIB> m_picture;
};
