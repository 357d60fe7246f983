#pragma once
// What the main window shows of one crop, as plain values and the rules that change them: the
// chosen photo and its working copy, its rotation, how it is fitted into the view, the catalogue
// entry, the crop frame and the output size. The window draws it and turns events into calls on
// it; no rule here needs a widget.

#include "app/CropFrame.h"
#include "app/CropOutput.h"
#include "app/FrameCatalogue.h"

#include <cstdint>
#include <optional>
#include <string>

class CropModel {
public:
    // The photo of a thumbnail: its working copy and its pixel size as the slot's texts.
    struct Photo {
        std::string path;
        std::string width;
        std::string height;
    };
    // Where a fitted photo lies in a canvas of whole pixels.
    struct Placement {
        int32_t fitWidth = 0;
        int32_t fitHeight = 0;
        int32_t offsetX = 0;
        int32_t offsetY = 0;
    };

    // A new photo starts unturned and is not shown until drawn.
    void selectPhoto(Photo photo);
    const Photo& photo() const { return m_photo; }
    // The full-resolution canvas in twips: a square on the photo's longer side.
    CropOutput::Size sourceCanvas() const;

    int32_t RotateAngle() const { return m_rotateAngle; }
    // The turned photo is drawn anew, so the frame must be selected again before a crop.
    void rotateBy(int32_t step);

    // A photo is shown once drawn; it allows no crop until its frame is selected. Taking a list
    // entry, turning the photo or typing an exact size also wait for that selection.
    bool PhotoShown() const { return m_photoShown; }
    bool CropAllowed() const { return m_cropAllowed; }
    void showPhoto();
    void hidePhoto();

    // Source twips per display twip, from the widths of the two canvases, rounded to two decimals.
    void fitView(double sourceWidth, double viewWidth);
    float ViewScale() const { return m_viewScale; }

    // Where the photo was last drawn on the display.
    const Placement& placement() const { return m_placement; }
    void placePhoto(const Placement& placement) { m_placement = placement; }
    // A fit of this size centred in a canvas of these twips.
    static Placement centred(int32_t fitWidth, int32_t fitHeight, double canvasWidth, double canvasHeight);

    // The list's current row, which may move while no photo is shown; -1 for none.
    void highlightRow(int row) { m_listRow = row; }
    const FrameCatalogue::Row* listEntry() const;
    // Takes the current row's entry: the frame's size, the kind and the output size. False for a
    // separator or no row, which leave the entry chosen before; any row allows no crop.
    bool chooseListEntry();
    bool RatioMode() const { return m_ratioMode; }
    int32_t TargetWidth() const { return m_targetWidth; }
    int32_t TargetHeight() const { return m_targetHeight; }

    CropFrame& frame() { return m_frame; }
    const CropFrame& frame() const { return m_frame; }
    void centreFrame(float boxWidth, float boxHeight);
    // The current row's shape; for a ratio entry also the frame's size in source pixels, as the
    // panel shows it.
    std::optional<std::string> keepFrameRatio();
    // The frame set to a size in source pixels, as the exact-size window gives it.
    void exactSize(double widthPixels, double heightPixels);
    // The size typed in the exact-size window set as the frame's; the panel's pixel text for it.
    std::string applyTypedSize(const std::string& width, const std::string& height);

    // Selected: the handles are shown and the frame may be cut. Deselecting answers whether the
    // frame was selected.
    bool HandlesShown() const { return m_handlesShown; }
    void selectFrame();
    bool deselectFrame();
    void setHandlesShown(bool shown) { m_handlesShown = shown; }

    // Moving the frame with the mouse, the pointer's place inside the frame kept from the press.
    void pressFrame(float X, float Y);
    // True when the frame moved: it follows the pointer only while pressed.
    bool dragFrame(float X, float Y);
    void releaseFrame() { m_frameMoving = false; }

    // What a crop that cannot finish puts back.
    struct Shown {
        bool photo = false;
        bool cropAllowed = false;
        bool handles = false;
    };
    Shown shown() const { return {m_photoShown, m_cropAllowed, m_handlesShown}; }
    void restore(const Shown& shown);

    // What the crop of the current frame makes: the size in twips of the source it cuts and the
    // size the scaled crop is drawn at.
    CropOutput::Size rawCropSize() const;
    CropOutput::Size scaledCropSize() const;
    // The crop's result measured at W x H pixels becomes the photo: the source canvas at 1:1, the
    // view box returned, the view scale and ratio for it; the save writes this crop's kind.
    CropOutput::Size showCropResult(double W, double H);
    float ResultRatio() const { return m_resultRatio; }
    // The kind of entry the shown crop was made with: a ratio entry saves the raw crop.
    bool cropRatioMode() const { return m_cropRatioMode; }

private:
    Photo m_photo;
    int32_t m_rotateAngle = 0;
    bool m_photoShown = false;
    bool m_cropAllowed = false;
    float m_viewScale = 0;
    Placement m_placement;
    int m_listRow = -1;
    bool m_ratioMode = false;
    int32_t m_targetWidth = 0;
    int32_t m_targetHeight = 0;
    CropFrame m_frame;
    bool m_handlesShown = false;
    bool m_frameMoving = false;
    float m_downX = 0;
    float m_downY = 0;
    float m_resultRatio = 0;
    bool m_cropRatioMode = false;
};
