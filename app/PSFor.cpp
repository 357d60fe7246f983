#include "app/PSFor.h"

#include "app/CropCommand.h"
#include "app/CropOutput.h"
#include "app/FrameCatalogue.h"
#include "app/Hform.h"
#include "app/IDfor.h"
#include "app/Module1.h"
#include "app/NumberFormat.h"
#include "app/PSForLayout.h"
#include "app/ProgramFolder.h"
#include "app/SaForm.h"
#include "app/SaveJPG.h"
#include "app/SleFor.h"
#include "app/TFor.h"
#include "app/WorkingFolder.h"
#include "assets/ApplicationIcon.h"
#include "assets/FramePictures.h"
#include "assets/PointerPictures.h"
#include "imaging/WholeNumbers.h"
#include "imaging/c32bppDIB.h"

#include <QApplication>
#include <QPixmap>

#include <functional>

namespace {

constexpr float pageHeight = 9000;
constexpr float stripHeight = 27405;
constexpr float slotPitch = 1500;
constexpr float slotTop = 150;
constexpr float slotLeft = 300;
constexpr float slotLabelLeft = 700;
// A slot's size label starts this far below its picture.
constexpr float slotLabelGap = 50;
// The window's outer size, and the side of the hidden holder of the frame pictures.
constexpr float windowWidth = 15240;
constexpr float windowHeight = 11010;
constexpr float framePictureSide = 240;
// The selection mark sits this far left of and above its thumbnail and is this much larger.
constexpr float markLeftOffset = 15;
constexpr float markTopOffset = 10;
constexpr float markGrowth = 40;


using forms::twipsPerPixel;

using wholeNumbers::roundHalfEven;

// No failure of a handler may leave the event handler; the failing command just ends.
template <class Action>
void guarded(Action&& action)
{
    try {
        action();
    } catch (...) {
    }
}

// Every window a button opens is modal: made when the button is pressed, gone when it closes.
template <class Window, class Owner>
std::function<void()> modalOpener(Owner owner)
{
    return [owner] {
        guarded([&owner] {
            Window window(owner);
            window.Show(true);
        });
    };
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
    buildLayout();
    connectHandlers();
    Load = [this] { guarded([this] { formLoad(); }); };
    QueryUnload = [this](int16_t&, int16_t) { guarded([this] { formQueryUnload(); }); };
}

PSFor::~PSFor() = default;

std::string PSFor::workingFolder() const
{
    return workingCopies->path();
}

void PSFor::buildLayout()
{
    Caption("Fotorra - 证照Snipwell");
    BackColor(PSForLayout::windowColour);
    Icon(QIcon(QPixmap::fromImage(ApplicationIcon::picture(32))));
    Move(0, 0, windowWidth, windowHeight);
    MinButton(true);
    MaxButton(false);
    BorderStyle(forms::vbSizable);
    Moveable(false);

    for (const PSForLayout::Row& row : PSForLayout::rows())
        PSForLayout::place(*this, row);

    // What a row does not say: the loading label's own font, and the frame pictures' controls.
    forms::StdFont loadingFont = forms::interfaceFont();
    loadingFont.Name = "幼圆";
    loadingFont.Size = 14.25;
    Lop->Font(loadingFont);
    Lop->Caption("正在载入图像 ...");
    L->Stretch(true);
    Im.push_back(nullptr);
    for (int n = 1; n <= FramePictures::count; ++n) {
        auto* image = new forms::Image(Frame1);
        image->Stretch(true);
        image->Move(0, 0, framePictureSide, framePictureSide);
        Im.push_back(image);
    }
}

void PSFor::connectHandlers()
{
    OPENcom->ClickHandler = [this] { guarded([this] { OPENcom_Click(); }); };
    Lcom->ClickHandler = [this] { guarded([this] { Lcom_Click(); }); };
    Rcom->ClickHandler = [this] { guarded([this] { Rcom_Click(); }); };
    RRcom->ClickHandler = [this] { guarded([this] { rotate(*RRcom, 90); }); };
    RLcom->ClickHandler = [this] { guarded([this] { rotate(*RLcom, -90); }); };
    RR1->ClickHandler = [this] { guarded([this] { rotate(*RR1, 1); }); };
    RL1->ClickHandler = [this] { guarded([this] { rotate(*RL1, -1); }); };
    Cropcom->ClickHandler = [this] { guarded([this] { Cropcom_Click(); }); };
    saveCom->ClickHandler = modalOpener<SaForm>(this);
    Selcom->ClickHandler = modalOpener<SleFor>(std::ref(*this));
    Command1->ClickHandler = modalOpener<Hform>(this);
    StylerButton3->ClickHandler = modalOpener<IDfor>(this);
    Printcom->ClickHandler = modalOpener<TFor>(this);
    List1->Click = [this] { guarded([this] { List1_Click(); }); };

    const auto deselect = [this] { guarded([this] { deselectFrame(); }); };
    const auto defaultPointer = [this](int16_t, int16_t, float, float) { MousePointer(forms::vbDefault); };
    Click = deselect;
    MouseMove = defaultPointer;
    Pic1->Click = deselect;
    Pic->Click = deselect;
    Pic->MouseMove = defaultPointer;
    Pic->DragOver = [this](forms::Control* Source, float X, float Y, int16_t) {
        guarded([&] {
            if (Source)
                ResizeFrameByHandle(Source->Index, X, Y);
            PlaceHandles();
        });
    };
    Pic->DragDrop = [this](forms::Control*, float, float) { guarded([this] { PlaceHandles(); }); };

    L->MouseDown = [this](int16_t, int16_t, float X, float Y) { model.pressFrame(X, Y); };
    L->MouseMove = [this](int16_t, int16_t, float X, float Y) {
        guarded([&] {
            MousePointer(forms::vbSizeAll);
            if (!model.dragFrame(X, Y))
                return;
            showFrame();
            HideHandles();
        });
    };
    L->MouseUp = [this](int16_t, int16_t, float, float) {
        guarded([this] {
            model.releaseFrame();
            // The release that follows a crop by double click meets a frame that is gone.
            if (!L->Visible())
                return;
            PlaceHandles();
            keepFrameInBounds();
        });
    };
    L->Click = [this] {
        guarded([this] {
            Cropcom->Enabled(true);
            model.selectFrame();
            PlaceHandles();
            KeepFrameRatio();
        });
    };
    L->DblClick = [this] {
        guarded([this] {
            if (Cropcom->Enabled())
                Cropcom_Click();
        });
    };
    L->DragOver = [this](forms::Control* Source, float X, float Y, int16_t) {
        guarded([&] {
            if (Source)
                resizeFrameRelative(Source->Index, X, Y);
            KeepFrameRatio();
        });
    };
    L->DragDrop = [this](forms::Control*, float, float) { guarded([this] { PlaceHandles(); }); };
}

void PSFor::formLoad()
{
    Picload->Height(stripHeight);
    ThumbPage = 1;
    for (int i = 1; i <= slotCount; ++i) {
        auto* slot = new forms::PictureBox(Picload);
        slot->copyDesignFrom(*Picv[0]);
        slot->Index = int16_t(i);
        slot->forms::Control::Move(slotLeft, slotTop + float(i - 1) * slotPitch);
        slot->Visible(true);
        slot->Click = [this, i] { guarded([this, i] { Picv_Click(i); }); };
        Picv.push_back(slot);
        auto* label = new forms::Label(Picload);
        label->copyDesignFrom(*Lwh[0]);
        label->Index = int16_t(i);
        label->Move(slotLabelLeft, slot->Top() + slot->Height() + slotLabelGap);
        label->Visible(true);
        Lwh.push_back(label);
    }
    for (const FrameCatalogue::Row& row : FrameCatalogue::rows())
        List1->AddItem(row.listText);
    if (Node.size() == 1) {
        for (int i = 1; i <= 7; ++i) {
            auto* handle = new forms::Label(Pic);
            handle->copyDesignFrom(*Node[0]);
            handle->Index = int16_t(i);
            Node.push_back(handle);
        }
    }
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
    model.setHandlesShown(false);
    workingCopies->removeAbandoned();
    workingCopies->hold();
    PhotoDIB = std::make_unique<c32bppDIB>();
    PhotoDIB->isGDIplusEnabled(true);
    SaveJPG::JpgQuality = 80;
}

void PSFor::formQueryUnload()
{
    // Only this tool's own copies go; another tool running from the same folder keeps its own.
    // A missing folder or a file in use is no reason to keep the window open.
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
    Pic->Visible(false);
    Lop->Visible(true);
    // The hidden canvas is sized in one step: each size it passed through would allocate and
    // clear a photo-sized bitmap.
    const CropOutput::Size canvas = model.sourceCanvas();
    Picll->Move(Picll->Left(), Picll->Top(), canvas.width, canvas.height);
    Pic->Move((Pic1->Width() - Pic1->Width()) / 2, (Pic1->Height() - Pic1->Height()) / 2, Pic1->Width(),
              Pic1->Height());
    model.fitView(Picll->Width(), Pic->Width());
    if (!DrawRotatedPhoto()) {
        showNoPhoto();
        return;
    }
    Pic->Visible(true);
    Lop->Visible(false);
    setRotationButtons(true);
    Cropcom->Enabled(false);
    saveCom->Enabled(false);
    Printcom->Enabled(false);
    HideHandles();
    centreFrame();
}

void PSFor::drawPhotoInto(forms::PictureBox& canvas, float angle)
{
    CropModel::Placement& placement = model.placement();
    PhotoDIB->ScaleImage(roundHalfEven(double(canvas.Width()) / twipsPerPixel),
                         roundHalfEven(double(canvas.Height()) / twipsPerPixel), placement.fitWidth,
                         placement.fitHeight, smFit);
    model.centreFitted(canvas.Width(), canvas.Height());
    canvas.Cls();
    // The whole photo, scaled to its fitted size, turned about its centre in the canvas.
    const int32_t centreX = roundHalfEven(placement.fitWidth / 2.0 + placement.offsetX);
    const int32_t centreY = roundHalfEven(placement.fitHeight / 2.0 + placement.offsetY);
    const int32_t wholeSource = 0;
    const int32_t fullOpacity = 100;
    const bool blend = true;
    const bool halftone = true;
    c32bppDIB* const noHostDIB = nullptr;
    const int32_t noGrayScale = -1;
    const float noLightAdjustment = 0;
    const bool centreOnDestination = true;
    PhotoDIB->Render(canvas.hDC(), centreX, centreY, placement.fitWidth, placement.fitHeight, wholeSource, wholeSource,
                     wholeSource, wholeSource, fullOpacity, blend, halftone, noHostDIB, noGrayScale, noLightAdjustment,
                     angle, centreOnDestination);
    canvas.Refresh();
}

bool PSFor::DrawRotatedPhoto()
{
    QApplication::processEvents();
    setCursor(busyCursor());
    const bool loaded = PhotoDIB->LoadPicture_File(model.photo().path, 256, 256, false, 32) && PhotoDIB->Handle() != 0;
    if (loaded) {
        drawPhotoInto(*Picll, float(model.RotateAngle()));
        drawPhotoInto(*Pic, float(model.RotateAngle()));
    }
    QApplication::processEvents();
    MousePointer(forms::vbDefault);
    return loaded;
}

// A working copy that can no longer be read (removed, overwritten) must not leave the previous
// photo on screen under the new one's size, where a crop would cut the wrong picture.
void PSFor::showNoPhoto()
{
    Pic->Visible(false);
    Lop->Visible(false);
    setRotationButtons(false);
    Cropcom->Enabled(false);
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

void PSFor::rotate(CommandButton& pressed, int32_t step)
{
    pressed.Enabled(false);
    Cropcom->Enabled(false);
    saveCom->Enabled(false);
    model.rotateBy(step);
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
    if (!Pic->Visible())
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
    Cropcom->Enabled(false);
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

// What a crop changes in the window before it can know whether it finishes: the buttons, the
// frame and its handles, and the photo's visibility.
struct PSFor::ViewBeforeCrop {
    bool cropEnabled = false;
    std::vector<bool> rotationEnabled{};
    bool frameVisible = false;
    bool handlesShown = false;
    std::vector<bool> handleVisible{};
    bool photoVisible = false;
};

PSFor::ViewBeforeCrop PSFor::viewBeforeCrop()
{
    ViewBeforeCrop view;
    view.cropEnabled = Cropcom->Enabled();
    for (CommandButton* button : {RRcom, RLcom, RR1, RL1})
        view.rotationEnabled.push_back(button->Enabled());
    view.frameVisible = L->Visible();
    view.handlesShown = model.HandlesShown();
    for (forms::Label* handle : Node)
        view.handleVisible.push_back(handle->Visible());
    view.photoVisible = Pic->Visible();
    return view;
}

void PSFor::restoreView(const ViewBeforeCrop& view)
{
    Cropcom->Enabled(view.cropEnabled);
    size_t i = 0;
    for (CommandButton* button : {RRcom, RLcom, RR1, RL1})
        button->Enabled(view.rotationEnabled[i++]);
    model.setHandlesShown(view.handlesShown);
    for (size_t k = 0; k < Node.size() && k < view.handleVisible.size(); ++k)
        Node[k]->Visible(view.handleVisible[k]);
    L->Visible(view.frameVisible);
    Pic->Visible(view.photoVisible);
}

void PSFor::Cropcom_Click()
{
    CropCommand crop(model, {*Picll, *Pic2, *Pout, *Picture1, *Wz, *Hz});
    if (!crop.hasSomethingToCut())
        return;
    const ViewBeforeCrop before = viewBeforeCrop();
    Cropcom->Enabled(false);
    setRotationButtons(false);
    L->Visible(false);
    deselectFrame();
    Pic->Visible(false);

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
    PhotoDIB->LoadPicture_File(cropFile, 256, 256, false, 32);
    drawPhotoInto(*Pic, 0);
    drawPhotoInto(*Picll, 0);
    Pic->Visible(true);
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

void PSFor::Selin()
{
    const std::optional<CropModel::TypedSize> typed = model.takeTypedSize();
    if (!typed)
        return;
    model.exactSize(NumberFormat::leadingNumber(typed->width), NumberFormat::leadingNumber(typed->height));
    Cropcom->Enabled(false);
    HideHandles();
    Values[2]->Caption(typed->width + " x " + typed->height);
    centreFrame();
}
