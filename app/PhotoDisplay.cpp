#include "app/PhotoDisplay.h"

#include "app/ThumbnailWorkers.h"
#include "forms/PictureBox.h"
#include "forms/Twips.h"
#include "imaging/WholeNumbers.h"
#include "imaging/c32bppDIB.h"

namespace {

// From an icon file with several pictures the largest, at full colour; the file's bytes are not
// kept, as the photo is never saved in its own format.
constexpr int32_t iconSide = 256;
constexpr int32_t iconBitDepth = 32;
constexpr bool keepFileBytes = false;

} // namespace

PhotoDisplay::PhotoDisplay() : m_picture(std::make_unique<c32bppDIB>())
{
    m_picture->isGDIplusEnabled(true);
}

PhotoDisplay::~PhotoDisplay() = default;

bool PhotoDisplay::load(const std::string& path)
{
    // The import's thumbnails may be drawing while the photo loads: all share one cap.
    return ThumbnailWorkers::loadBesideDrawings([&] {
        return m_picture->LoadPicture_File(path, iconSide, iconSide, keepFileBytes, iconBitDepth)
            && m_picture->Handle() != 0;
    });
}

// An opaque photo drawn at its own size, unturned and at full opacity replaces every pixel it
// lands on, so those pixels need no clearing first; on the full-resolution canvas they are most of
// a photo-sized bitmap. Any other drawing may let the background through and clears it all.
void PhotoDisplay::clearAroundPhoto(forms::PictureBox& canvas, const CropModel::Placement& placement,
                                    int32_t centreX, int32_t centreY, float angle)
{
    const bool coversItsPlace = angle == 0 && !m_picture->Alpha() && placement.fitWidth == m_picture->Width()
        && placement.fitHeight == m_picture->Height();
    if (!coversItsPlace) {
        canvas.Cls();
        return;
    }
    // Where the centred drawing puts its corner.
    canvas.surface().ClsOutside(centreX - placement.fitWidth / 2, centreY - placement.fitHeight / 2,
                                placement.fitWidth, placement.fitHeight);
}

CropModel::Placement PhotoDisplay::drawInto(forms::PictureBox& canvas, float angle)
{
    using forms::twipsPerPixel;
    using wholeNumbers::roundHalfEven;

    // With no picture held nothing is fitted or drawn, and the canvas is only cleared.
    int32_t fitWidth = 0;
    int32_t fitHeight = 0;
    m_picture->ScaleImage(roundHalfEven(double(canvas.Width()) / twipsPerPixel),
                          roundHalfEven(double(canvas.Height()) / twipsPerPixel), fitWidth, fitHeight, smFit);
    const CropModel::Placement placement = CropModel::centred(fitWidth, fitHeight, canvas.Width(), canvas.Height());
    const int32_t centreX = roundHalfEven(placement.fitWidth / 2.0 + placement.offsetX);
    const int32_t centreY = roundHalfEven(placement.fitHeight / 2.0 + placement.offsetY);
    clearAroundPhoto(canvas, placement, centreX, centreY, angle);
    const int32_t wholeSource = 0;
    const int32_t fullOpacity = 100;
    const bool blend = true;
    const bool halftone = true;
    c32bppDIB* const noHostDIB = nullptr;
    const int32_t noGrayScale = -1;
    const float noLightAdjustment = 0;
    const bool centreOnDestination = true;
    m_picture->Render(canvas.hDC(), centreX, centreY, placement.fitWidth, placement.fitHeight, wholeSource,
                      wholeSource, wholeSource, wholeSource, fullOpacity, blend, halftone, noHostDIB, noGrayScale,
                      noLightAdjustment, angle, centreOnDestination);
    canvas.Refresh();
    return placement;
}
