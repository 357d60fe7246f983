#pragma once
// The main window: the thumbnail strip, the work area with the photo and the crop frame, the
// crop-frame catalogue with its panel, and the command buttons that lead through import,
// selection, frame, rotation, crop and save.

#include "app/CommandButton.h"
#include "app/CropModel.h"
#include "app/PhotoImport.h"
#include "forms/Form.h"
#include "forms/Frame.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/Line.h"
#include "forms/ListBox.h"
#include "forms/PictureBox.h"
#include "forms/ProgressBar.h"
#include "forms/Shape.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class PhotoDisplay;
class c32bppDIB;
class SleFor;
class WorkingFolder;

class PSFor : public forms::Form {
public:
    static constexpr int slotCount = PhotoImport::slotCount;

    explicit PSFor(QWidget* parent = nullptr);
    ~PSFor() override;

    // Applies the size typed in the exact-size window to the frame.
    void Selin(const std::string& width, const std::string& height);
    // Asks for the output path and writes the JPEG.
    void SaveSy();

    // Commands, as their buttons run them.
    void OPENcom_Click();
    void Lcom_Click();
    void Rcom_Click();
    void Picv_Click(int Index);
    void rotate(CommandButton& pressed, int32_t step);
    void List1_Click();
    void Cropcom_Click();
    void ResizeFrameByHandle(int16_t index, float X, float Y);

    // Buttons.
    CommandButton* OPENcom;
    CommandButton* RLcom;
    CommandButton* RRcom;
    CommandButton* RL1;
    CommandButton* RR1;
    CommandButton* Command1;
    CommandButton* StylerButton3;
    CommandButton* StylerButton1;
    CommandButton* Lcom;
    CommandButton* Rcom;
    CommandButton* Cropcom;
    CommandButton* saveCom;
    CommandButton* Printcom;
    CommandButton* Selcom;

    // Thumbnail strip; index 0 of each array is the hidden template.
    forms::PictureBox* Picture3;
    forms::PictureBox* Picload;
    std::vector<forms::PictureBox*> Picv;
    std::vector<forms::Label*> Lwh;
    forms::Shape* Sh1;
    forms::ProgressBar* PB1;
    forms::Label* Labco;

    // Work area.
    forms::PictureBox* Pic1;
    forms::PictureBox* Pic;
    forms::Image* L;
    std::vector<forms::Label*> Node;
    forms::PictureBox* Picll;
    forms::PictureBox* Pic2;
    forms::PictureBox* Pout;
    forms::Label* Lop;
    forms::PictureBox* Picture1;
    forms::Label* Wz;
    forms::Label* Hz;

    // Catalogue and panel.
    forms::ListBox* List1;
    forms::Frame* Frame2;
    std::array<forms::Label*, 5> Labels{};   // Label1..Label5
    std::array<forms::Label*, 5> Values{};   // L1..L5
    forms::Frame* Frame1;
    std::vector<forms::Image*> Im;           // Im[1]..Im[23]

    // What the road of a photo has reached, for a look from outside the window.
    int32_t importBatch() const { return photoImport.ImportBatch(); }
    int16_t thumbPage() const { return ThumbPage; }
    int16_t selectedSlot() const { return SelIndex; }
    const std::string& slotPath(int slot) const { return photoImport.SlotPath(slot); }
    int thumbnailsPlacedFromAhead() const { return photoImport.placedFromAhead(); }
    const std::string& shownPhotoPath() const { return model.photo().path; }
    float viewScale() const { return model.ViewScale(); }
    float resultRatio() const { return model.ResultRatio(); }
    int32_t rotateAngle() const { return model.RotateAngle(); }
    const c32bppDIB& photo() const;
    // What the window shows of the crop; the exact-size window reads the entry chosen.
    const CropModel& cropModel() const { return model; }
    // This tool's own folder of working copies inside TmpPho; empty when none is held.
    std::string workingFolder() const;

private:
    // State.
    int16_t StripTop = 0;
    int16_t ThumbPage = 1;
    int16_t SelIndex = 0;
    std::unique_ptr<WorkingFolder> workingCopies;
    PhotoImport photoImport;
    CropModel model;
    std::unique_ptr<PhotoDisplay> photoDisplay;

    struct ViewBeforeCrop;

    // Im[number], its picture drawn into it on first use.
    const forms::Image& framePicture(int number);
    void deselectFrame();
    void resizeFrameRelative(int16_t index, float X, float Y);
    void keepFrameInBounds();
    void PlaceHandles();
    void HideHandles();
    void KeepFrameRatio();
    // The frame control drawn where the model has the frame.
    void showFrame();
    void connectHandlers();
    void connectFrameHandlers();
    void connectControlArrays();
    void formLoad();
    void formQueryUnload();
    void LoadSelectedPhoto();
    bool DrawRotatedPhoto();
    bool drawPhotoOnCanvases(const CropOutput::Size& sourceCanvas);
    void showNoPhoto();
    ViewBeforeCrop viewBeforeCrop();
    void restoreView(const ViewBeforeCrop& view);
    void showCropResult(const std::string& cropFile, double W, double H);
    void ShowThumbMark(int index);
    void centreFrame();
    void setRotationButtons(bool enabled);
    // The photo box and the crop button follow the model.
    void followPhotoShown();
    void followCropAllowed();
};
