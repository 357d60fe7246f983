#pragma once
// The photo the main window shows: the image object that holds the working copy (or the crop made
// from it) and its drawing into a canvas, fitted and turned; the caller keeps where it lies.

#include "app/CropModel.h"

#include <cstdint>
#include <memory>
#include <string>

class c32bppDIB;

namespace forms {
class PictureBox;
}

class PhotoDisplay {
public:
    PhotoDisplay();
    ~PhotoDisplay();

    // The file's picture replaces the one held; false when no image came of it.
    bool load(const std::string& path);
    // The canvas cleared and the whole picture drawn into it at the largest size that fits,
    // centred and turned by angle degrees about its centre; answers where it lies.
    CropModel::Placement drawInto(forms::PictureBox& canvas, float angle);
    const c32bppDIB& picture() const { return *m_picture; }

private:
    void clearAroundPhoto(forms::PictureBox& canvas, const CropModel::Placement& placement, int32_t centreX,
                          int32_t centreY, float angle);

    std::unique_ptr<c32bppDIB> m_picture;
};
