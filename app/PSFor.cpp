#include "app/PSFor.h"

#include "app/CropCommand.h"
#include "app/CropOutput.h"
#include "app/FrameCatalogue.h"
#include "app/GuardedHandler.h"
#include "app/Hform.h"
#include "app/IDfor.h"
#include "app/Module1.h"
#include "app/NumberFormat.h"
#include "app/PSForLayout.h"
#include "app/PhotoDisplay.h"
#include "app/ProgramFolder.h"
#include "app/SaForm.h"
#include "app/SaveJPG.h"
#include "app/SleFor.h"
#include "app/TFor.h"
#include "app/WorkingFolder.h"
#include "assets/FramePictures.h"
#include "assets/PointerPictures.h"

#include <QApplication>
#include <QPixmap>

#include <functional>
#include <utility>

namespace {

constexpr float pageHeight = 9000;
// The selection mark sits this far left of and above its thumbnail and is this much larger.
constexpr float markLeftOffset = 15;
constexpr float markTopOffset = 10;
constexpr float markGrowth = 40;

// Every window a button opens is modal: made when the button is pressed, gone when it closes.
template <class Window, class Owner>
std::function<void()> modalOpener(Owner owner)
{
    return guardedHandler([owner] {
        Window window(owner);
        window.Show(true);
    });
}

QCursor busyCursor()
{
    const PointerPictures::Pointer pointer = PointerPictures::busy();
    return QCursor(QPixmap::fromImage(pointer.image), pointer.hotSpot.x(), pointer.hotSpot.y());
}

} // namespace

PSFor::PSFor(QWidget* parent)
    : forms::Form(parent), workingCopies(std::make_unique<WorkingFolder>(ProgramFolder::path() + "/TmpPho")),
      photoImport(*workingCopies)
{
    setObjectName("PSFor");
    PSForLayout::build(*this);
    connectHandlers();
    Load = guardedHandler([this] { formLoad(); });
    QueryUnload = guardedHandler([this](int16_t&, int16_t) { formQueryUnload(); });
}

PSFor::~PSFor() = default;

std::string PSFor::workingFolder() const
{
    return workingCopies->path();
}

const c32bppDIB& PSFor::photo() const
{
    return photoDisplay->picture();
}

void PSFor::connectHandlers()
{
    OPENcom->ClickHandler = guardedHandler([this] { OPENcom_Click(); });
    Lcom->ClickHandler = guardedHandler([this] { Lcom_Click(); });
    Rcom->ClickHandler = guardedHandler([this] { Rcom_Click(); });
    for (const std::pair<CommandButton*, int32_t>& turn : {std::pair{RRcom, 90}, {RLcom, -90}, {RR1, 1}, {RL1, -1}})
        turn.first->ClickHandler = guardedHandler([this, turn] { rotate(*turn.first, turn.second); });
    Cropcom->ClickHandler = guardedHandler([this] { Cropcom_Click(); });
    saveCom->ClickHandler = modalOpener<SaForm>(this);
    Selcom->ClickHandler = modalOpener<SleFor>(std::ref(*this));
    Command1->ClickHandler = modalOpener<Hform>(this);
    StylerButton3->ClickHandler = modalOpener<IDfor>(this);
    Printcom->ClickHandler = modalOpener<TFor>(this);
    List1->Click = guardedHandler([this] { List1_Click(); });

    const auto deselect = guardedHandler([this] { deselectFrame(); });
    const auto defaultPointer = [this](int16_t, int16_t, float, float) { MousePointer(forms::vbDefault); };
    Click = deselect;
    MouseMove = defaultPointer;
    Pic1->Click = deselect;
    Pic->Click = deselect;
    Pic->MouseMove = defaultPointer;
    Pic->DragOver = guardedHandler([this](forms::Control* Source, float X, float Y, int16_t) {
        if (Source)
            ResizeFrameByHandle(Source->Index, X, Y);
        PlaceHandles();
    });
    Pic->DragDrop = guardedHandler([this](forms::Control*, float, float) { PlaceHandles(); });
    connectFrameHandlers();
}

void PSFor::connectFrameHandlers()
{
    L->MouseDown = [this](int16_t, int16_t, float X, float Y) { model.pressFrame(X, Y); };
    L->MouseMove = guardedHandler([this](int16_t, int16_t, float X, float Y) {
        MousePointer(forms::vbSizeAll);
        if (!model.dragFrame(X, Y))
            return;
        showFrame();
        HideHandles();
    });
    L->MouseUp = guardedHandler([this](int16_t, int16_t, float, float) {
        model.releaseFrame();
        // The release that follows a crop by double click meets a frame that is gone.
        if (!L->Visible())
            return;
        PlaceHandles();
        keepFrameInBounds();
    });
    L->Click = guardedHandler([this] {
        model.selectFrame();
        followCropAllowed();
        PlaceHandles();
        KeepFrameRatio();
    });
    L->DblClick = guardedHandler([this] {
        if (model.CropAllowed())
            Cropcom_Click();
    });
    L->DragOver = guardedHandler([this](forms::Control* Source, float X, float Y, int16_t) {
        if (Source)
            resizeFrameRelative(Source->Index, X, Y);
        KeepFrameRatio();
    });
    L->DragDrop = guardedHandler([this](forms::Control*, float, float) { PlaceHandles(); });
}

void PSFor::connectControlArrays()
{
    for (size_t i = 1; i < Picv.size(); ++i)
        Picv[i]->Click = guardedHandler([this, i] { Picv_Click(int(i)); });
    static const std::array<int, 8> pointers = {forms::vbSizeNWSE, forms::vbSizeWE,  forms::vbSizeNESW,
                                                 forms::vbSizeNS,   forms::vbSizeNS,  forms::vbSizeNESW,
                                                 forms::vbSizeWE,   forms::vbSizeNWSE};
    for (forms::Label* handle : Node) {
        handle->MouseDown = [handle](int16_t, int16_t, float, float) { handle->Drag(forms::vbBeginDrag); };
        handle->MouseMove = [handle](int16_t, int16_t, float, float) {
            if (handle->Index >= 0 && handle->Index <= 7)
                handle->MousePointer(pointers[size_t(handle->Index)]);
        };
    }
}

void PSFor::formLoad()
{
    ThumbPage = 1;
    PSForLayout::loadControlArrays(*this);
    connectControlArrays();
    for (const FrameCatalogue::Row& row : FrameCatalogue::rows())
        List1->AddItem(row.listText);
    model.setHandlesShown(false);
    workingCopies->removeAbandoned();
    workingCopies->hold();
    photoDisplay = std::make_unique<PhotoDisplay>();
    SaveJPG::JpgQuality = 80;
}

void PSFor::formQueryUnload()
{
    // Only this tool's own copies go; another tool running from the same folder keeps its own.
    // A missing folder or a file in use is no reason to keep the window open.
    photoImport.stop();
    workingCopies->release();
}

void PSFor::OPENcom_Click()
{
    photoImport.run({*Sh1, *PB1, Picv, Lwh, *Wz, *Hz, *Labco, [this] { Lcom_Click(); }});
}

void PSFor::Rcom_Click()
{
    Sh1->Visible(false);
    if (ThumbPage == 3)
        return;
    StripTop = int16_t(-pageHeight * ThumbPage);
    ThumbPage += 1;
    Picload->Top(StripTop);
}

void PSFor::Lcom_Click()
{
    Sh1->Visible(false);
    if (ThumbPage == 1)
        return;
    ThumbPage -= 1;
    StripTop = int16_t(-pageHeight * (ThumbPage - 1));
    Picload->Top(StripTop);
}

void PSFor::Picv_Click(int Index)
{
    SelIndex = int16_t(Index);
    if (Index < 1 || Index > slotCount || photoImport.SlotPath(Index).empty())
        return;
    SaveJPG::OriginalWidth = photoImport.SlotWidth(Index);
    SaveJPG::OriginalHeight = int32_t(NumberFormat::leadingNumber(photoImport.SlotHeight(Index)));
    // The photo is kept as its thumbnail gave it: a later import re-fills the slots but must not
    // change what a rotation redraws.
    model.selectPhoto({photoImport.SlotPath(Index), photoImport.SlotWidth(Index), photoImport.SlotHeight(Index)});
    ShowThumbMark(Index);
    LoadSelectedPhoto();
}

void PSFor::ShowThumbMark(int index)
{
    Sh1->Visible(false);
    const forms::PictureBox& slot = *Picv[size_t(index)];
    Sh1->Move(slot.Left() - markLeftOffset, slot.Top() - markTopOffset, slot.Width() + markGrowth,
              slot.Height() + markGrowth);
    Sh1->Visible(true);
}

void PSFor::LoadSelectedPhoto()
{
    followPhotoShown();
    Lop->Visible(true);
    Pic->Move(0, 0, Pic1->Width(), Pic1->Height());
    const bool drawn = drawPhotoOnCanvases(model.sourceCanvas());
    model.fitView(Picll->Width(), Pic->Width());
    if (!drawn) {
        showNoPhoto();
        return;
    }
    model.showPhoto();
    followPhotoShown();
    Lop->Visible(false);
    setRotationButtons(true);
    followCropAllowed();
    saveCom->Enabled(false);
    Printcom->Enabled(false);
    HideHandles();
    centreFrame();
}

bool PSFor::DrawRotatedPhoto()
{
    return drawPhotoOnCanvases({Picll->Width(), Picll->Height()});
}

bool PSFor::drawPhotoOnCanvases(const CropOutput::Size& sourceCanvas)
{
    QApplication::processEvents();
    setCursor(busyCursor());
    // The photo is decoded before the hidden canvas takes a new size: a photo-sized canvas made
    // first would be held beside the file's bytes and the decoder's buffers. The canvas is sized
    // in one step, as each size it passed through would allocate and clear a photo-sized bitmap.
    const bool loaded = photoDisplay->load(model.photo().path);
    Picll->Move(Picll->Left(), Picll->Top(), sourceCanvas.width, sourceCanvas.height);
    if (loaded) {
        model.placePhoto(photoDisplay->drawInto(*Picll, float(model.RotateAngle())));
        model.placePhoto(photoDisplay->drawInto(*Pic, float(model.RotateAngle())));
    }
    QApplication::processEvents();
    MousePointer(forms::vbDefault);
    return loaded;
}

// A working copy that can no longer be read (removed, overwritten) must not leave the previous
// photo on screen under the new one's size, where a crop would cut the wrong picture.
void PSFor::showNoPhoto()
{
    model.hidePhoto();
    followPhotoShown();
    Lop->Visible(false);
    setRotationButtons(false);
    followCropAllowed();
    saveCom->Enabled(false);
    Printcom->Enabled(false);
    HideHandles();
    Module1::showImportError();
}

void PSFor::setRotationButtons(bool enabled)
{
    for (CommandButton* button : {RRcom, RLcom, RR1, RL1})
        button->Enabled(enabled);
}

void PSFor::followPhotoShown()
{
    Pic->Visible(model.PhotoShown());
}

void PSFor::followCropAllowed()
{
    Cropcom->Enabled(model.CropAllowed());
}

void PSFor::rotate(CommandButton& pressed, int32_t step)
{
    pressed.Enabled(false);
    model.rotateBy(step);
    followCropAllowed();
    saveCom->Enabled(false);
    DrawRotatedPhoto();
    pressed.Enabled(true);
}

void PSFor::centreFrame()
{
    model.centreFrame(Pic->Width(), Pic->Height());
    showFrame();
}

const forms::Image& PSFor::framePicture(int number)
{
    // The 23 pictures are some 20 MB at 32 bits; each is drawn when its entry is first chosen
    // rather than all at start, where they would sit beside a shown photo unused. The frame is
    // shown four to six times smaller than its picture, so it is drawn at the size shown.
    forms::Image& image = *Im[size_t(number)];
    if (image.Picture().isNull())
        image.Picture(FramePictures::picture(number),
                      [number](const QSize& pixels) { return FramePictures::picture(number, pixels); });
    return image;
}

void PSFor::List1_Click()
{
    // The highlight moves even before a photo is shown; only then is the entry taken.
    model.highlightRow(List1->ListIndex());
    if (!model.PhotoShown())
        return;
    const FrameCatalogue::Row* chosen = model.listEntry();
    if (!chosen)
        return;
    const FrameCatalogue::Row& entry = *chosen;
    const bool separator = !model.chooseListEntry();
    if (!separator) {
        showFrame();
        const forms::Image& picture = framePicture(entry.picture);
        L->Picture(picture.Picture(), picture.Drawing());
        L->Visible(true);
        if (model.RatioMode())
            SaveJPG::FrameRatio = entry.frameRatio;
        const std::array<const char*, 5> texts = {entry.name, entry.size, entry.pixels, entry.dpi, entry.headWidth};
        for (size_t i = 0; i < 5; ++i)
            Values[i]->Caption(texts[i]);
    }
    Selcom->Enabled(model.RatioMode());
    if (separator) {
        for (forms::Label* value : Values)
            value->Caption("");
        L->Visible(false);
        deselectFrame();
        Selcom->Enabled(false);
    }
    followCropAllowed();
    HideHandles();
    centreFrame();
}

void PSFor::showFrame()
{
    const CropFrame& frame = model.frame();
    L->Move(frame.Left(), frame.Top(), frame.Width(), frame.Height());
}

void PSFor::KeepFrameRatio()
{
    const std::optional<std::string> pixels = model.keepFrameRatio();
    showFrame();
    if (pixels)
        Values[2]->Caption(*pixels);
}

void PSFor::PlaceHandles()
{
    const CropFrame& frame = model.frame();
    for (size_t i = 0; i < Node.size() && i < CropFrame::handleCount; ++i) {
        forms::Label& handle = *Node[i];
        const CropFrame::Point place = frame.handlePlaces(handle.Width(), handle.Height())[i];
        handle.Move(place.x, place.y);
        handle.Visible(true);
    }
}

void PSFor::HideHandles()
{
    for (forms::Label* handle : Node)
        handle->Visible(false);
}

void PSFor::deselectFrame()
{
    if (model.deselectFrame())
        HideHandles();
}

void PSFor::keepFrameInBounds()
{
    if (model.frame().keepInBounds(Pic->Width(), Pic->Height())) {
        showFrame();
        PlaceHandles();
    }
}

void PSFor::resizeFrameRelative(int16_t index, float X, float Y)
{
    model.frame().resizeRelative(index, X, Y);
    showFrame();
}

void PSFor::ResizeFrameByHandle(int16_t index, float X, float Y)
{
    model.frame().resizeByHandle(index, X, Y);
    showFrame();
    KeepFrameRatio();
}

// What a crop changes in the window before it can know whether it finishes: the model's photo,
// crop and handles, the rotation buttons, the frame and its handles.
struct PSFor::ViewBeforeCrop {
    CropModel::Shown shown{};
    std::vector<bool> rotationEnabled{};
    bool frameVisible = false;
    std::vector<bool> handleVisible{};
};

PSFor::ViewBeforeCrop PSFor::viewBeforeCrop()
{
    ViewBeforeCrop view;
    view.shown = model.shown();
    for (CommandButton* button : {RRcom, RLcom, RR1, RL1})
        view.rotationEnabled.push_back(button->Enabled());
    view.frameVisible = L->Visible();
    for (forms::Label* handle : Node)
        view.handleVisible.push_back(handle->Visible());
    return view;
}

void PSFor::restoreView(const ViewBeforeCrop& view)
{
    model.restore(view.shown);
    followCropAllowed();
    size_t i = 0;
    for (CommandButton* button : {RRcom, RLcom, RR1, RL1})
        button->Enabled(view.rotationEnabled[i++]);
    for (size_t k = 0; k < Node.size() && k < view.handleVisible.size(); ++k)
        Node[k]->Visible(view.handleVisible[k]);
    L->Visible(view.frameVisible);
    followPhotoShown();
}

void PSFor::Cropcom_Click()
{
    CropCommand crop(model, {*Picll, *Pic2, *Pout, *Picture1, *Wz, *Hz});
    if (!crop.hasSomethingToCut())
        return;
    const ViewBeforeCrop before = viewBeforeCrop();
    model.hidePhoto();
    followCropAllowed();
    setRotationButtons(false);
    L->Visible(false);
    deselectFrame();
    followPhotoShown();

    const std::string cropFile = workingCopies->file("Ctmp");
    const CropCommand::End end = crop.cut(cropFile);
    if (end != CropCommand::End::finished) {
        // The working copy could not be made (TmpPho gone, a full disk): the user keeps the photo
        // and the frame as they were and hears why once.
        crop.undo();
        restoreView(before);
        if (end == CropCommand::End::failed)
            Module1::showImportError();
        return;
    }
    showCropResult(cropFile, crop.measuredWidth(), crop.measuredHeight());
}

void PSFor::showCropResult(const std::string& cropFile, double W, double H)
{
    Picll->Move(Picll->Left(), Picll->Top(), float(W * forms::twipsPerPixel), float(H * forms::twipsPerPixel));
    const CropOutput::Size box = model.showCropResult(W, H);
    Pic->Move(Pic->Left(), Pic->Top(), box.width, box.height);
    Pic->forms::Control::Move((Pic1->Width() - Pic->Width()) / 2, (Pic1->Height() - Pic->Height()) / 2);
    photoDisplay->load(cropFile);
    model.placePhoto(photoDisplay->drawInto(*Pic, 0));
    model.placePhoto(photoDisplay->drawInto(*Picll, 0));
    model.showPhoto();
    followPhotoShown();
    saveCom->Enabled(true);
    Printcom->Enabled(true);
    for (forms::Label* value : Values)
        value->Caption("");
    Selcom->Enabled(false);
}

void PSFor::SaveSy()
{
    CropCommand::save(model, *Pic2, *Pout);
}

void PSFor::Selin(const std::string& width, const std::string& height)
{
    const std::string pixels = model.applyTypedSize(width, height);
    followCropAllowed();
    HideHandles();
    Values[2]->Caption(pixels);
    centreFrame();
}
