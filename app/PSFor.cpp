#include "app/PSFor.h"

#include "app/CropFrame.h"
#include "app/CropOutput.h"
#include "app/FrameCatalogue.h"
#include "app/Hform.h"
#include "app/IDfor.h"
#include "app/ModDlgSelectFileInfo.h"
#include "app/Module1.h"
#include "app/NumberFormat.h"
#include "app/PSForLayout.h"
#include "app/ProgramFolder.h"
#include "app/SaForm.h"
#include "app/SaveJPG.h"
#include "app/SleFor.h"
#include "app/TFor.h"
#include "assets/ApplicationIcon.h"
#include "assets/FramePictures.h"
#include "assets/PointerPictures.h"
#include "forms/FileCopy.h"
#include "forms/SavePicture.h"
#include "forms/Services.h"
#include "imaging/WholeNumbers.h"
#include "imaging/c32bppDIB.h"

#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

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
constexpr int16_t freeRatioRow = FrameCatalogue::freeRatioRow;

constexpr const char* openDialogTitle = "选择文件";
constexpr const char* openDialogFilter =
    "文件类型(JPG,BMP,GIF,PNG)|*.JPG;*.BMP;*.GIF;*.PNG|文件类型(*.JPG)|*.JPG|文件类型(*.BMP)|*.BMP|文件类型(*.GIF)|*.GIF|"
    "文件类型(*.PNG)|*.PNG";
constexpr const char* saveDialogTitle = "模板文件另存为";
constexpr const char* saveDialogFilter = "模板文件格式(*.JPG)|*.jpg";
constexpr int32_t dialogNameBuffer = 32767;

using forms::twipsPerPixel;
using forms::twipsToPixels;

using wholeNumbers::roundHalfEven;

// A length in twips as whole pixels, halves to even, without first narrowing it to a float.
int32_t pixelsOf(double twips)
{
    return roundHalfEven(twips / twipsPerPixel);
}

// No failure of a handler may leave the event handler; the failing command just ends.
template <class Action>
void guarded(Action&& action)
{
    try {
        action();
    } catch (...) {
    }
}

// A plain copy of a rectangle of one surface into another at (0, 0): only the part inside both.
void copyRectangle(forms::DrawingSurface& from, int sourceX, int sourceY, int width, int height,
                   forms::DrawingSurface& to)
{
    if (!from.hasPixels() || !to.hasPixels())
        return;
    const int left = std::max(0, sourceX);
    const int top = std::max(0, sourceY);
    const int right = std::min({sourceX + width, from.width(), sourceX + to.width()});
    const int bottom = std::min({sourceY + height, from.height(), sourceY + to.height()});
    if (right <= left || bottom <= top)
        return;
    for (int y = top; y < bottom; ++y) {
        // Memory rows are bottom-up in both surfaces.
        const uint8_t* source = from.bits() + size_t(from.height() - 1 - y) * size_t(from.stride()) + size_t(left) * 4;
        uint8_t* target = to.bits() + size_t(to.height() - 1 - (y - sourceY)) * size_t(to.stride()) +
                          size_t(left - sourceX) * 4;
        std::memcpy(target, source, size_t(right - left) * 4);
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

PSFor::PSFor(QWidget* parent) : forms::Form(parent)
{
    setObjectName("PSFor");
    buildLayout();
    connectHandlers();
    Load = [this] { guarded([this] { formLoad(); }); };
    QueryUnload = [this](int16_t&, int16_t) { guarded([this] { formQueryUnload(); }); };
}

PSFor::~PSFor() = default;

void PSFor::buildLayout()
{
    Caption("Fotorra - 证照Snipwell");
    BackColor(PSForLayout::windowColour);
    Icon(QIcon(QPixmap::fromImage(ApplicationIcon::picture(32))));
    Move(0, 0, windowWidth, windowHeight);
    MinButton(true);
    MaxButton(false);
    BorderStyle(forms::vbSizable);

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

    L->MouseDown = [this](int16_t, int16_t, float X, float Y) {
        FrameMoving = true;
        DownX = X;
        DownY = Y;
    };
    L->MouseMove = [this](int16_t, int16_t, float X, float Y) {
        guarded([&] {
            MousePointer(forms::vbSizeAll);
            if (!FrameMoving)
                return;
            L->Move(L->Left() + X - DownX, L->Top() + Y - DownY);
            HideHandles();
        });
    };
    L->MouseUp = [this](int16_t, int16_t, float, float) {
        guarded([this] {
            FrameMoving = false;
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
            HandlesShown = true;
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
    HandlesShown = false;
    PhotoDIB = std::make_unique<c32bppDIB>();
    PhotoDIB->isGDIplusEnabled(true);
    SaveJPG::JpgQuality = 80;
}

void PSFor::formQueryUnload()
{
    // Every file of the working folder goes; a missing folder or a file in use is no reason to
    // keep the window open.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::u8path(ProgramFolder::path() + "/TmpPho");
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (entry->is_regular_file(ignored))
            std::filesystem::remove(entry->path(), ignored);
    }
}

void PSFor::OPENcom_Click()
{
    ModDlgSelectFileInfo::DlgSelectFileInfo info;
    for (;;) {
        Sh1->Visible(false);
        forms::FileDialogRequest request;
        request.DialogTitle = openDialogTitle;
        request.Filter = openDialogFilter;
        request.MaxFileSize = dialogNameBuffer;
        request.Flags = forms::cdlOFNExplorer | forms::cdlOFNAllowMultiselect | forms::cdlOFNFileMustExist |
                        forms::cdlOFNPathMustExist | forms::cdlOFNHideReadOnly;
        forms::FileDialogResult result;
        if (!forms::Services::current().openFileDialog(request, result))
            return;
        info = ModDlgSelectFileInfo::GetDlgSelectFileInfo(result);
        if (info.Count > slotCount) {
            forms::MsgBox("每次最多只能导入18张图片,请重新选择", forms::vbExclamation);
            continue;
        }
        break;
    }
    QApplication::processEvents();
    for (int k = 1; k <= slotCount; ++k) {
        Picv[k]->Picture(QImage());
        SlotPath[k].clear();
        SlotWidth[k].clear();
        SlotHeight[k].clear();
        Lwh[k]->Caption("");
    }
    Lcom_Click();
    Lcom_Click();
    LoadedCount = 0;
    ImportBatch += 1;
    const int count = std::min<int>(info.Count, int(info.Files.size()));
    PB1->Min(0);
    PB1->Max(count);
    PB1->Visible(true);
    const auto copyName = [this](int slot) {
        return ProgramFolder::temporaryFile(std::to_string(ImportBatch) + "-" + std::to_string(slot));
    };
    for (int i = 1; i <= count; ++i) {
        if (!forms::FileCopy(info.Path + info.Files[size_t(i - 1)], copyName(i)))
            return;
        PB1->Value(i);
        QApplication::processEvents();
    }
    PB1->Visible(false);
    for (int k = 1; k <= count; ++k) {
        QApplication::processEvents();
        SlotPath[k] = copyName(k);
        Picv[k]->Picture(QImage());
        Module1::DrawImageFileEx(*Picv[k], SlotPath[k], twipsToPixels(Picv[k]->ScaleWidth()),
                                 twipsToPixels(Picv[k]->ScaleHeight()), *Wz, *Hz);
        if (NumberFormat::leadingNumber(Wz->Caption()) == 0) {
            SlotPath[k].clear();
        } else {
            SlotWidth[k] = Wz->Caption();
            SlotHeight[k] = Hz->Caption();
            Lwh[k]->Caption(Wz->Caption() + "*" + Hz->Caption());
            LoadedCount += 1;
        }
        Picv[k]->Refresh();
    }
    Labco->Caption("当前已导入" + std::to_string(LoadedCount) + "张原图");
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
    if (Index < 1 || Index > slotCount || SlotPath[size_t(Index)].empty())
        return;
    SaveJPG::OriginalWidth = SlotWidth[size_t(Index)];
    SaveJPG::OriginalHeight = int32_t(NumberFormat::leadingNumber(SlotHeight[size_t(Index)]));
    selectedPath = SlotPath[size_t(Index)];
    selectedWidth = SlotWidth[size_t(Index)];
    selectedHeight = SlotHeight[size_t(Index)];
    ShowThumbMark(Index);
    RotateAngle = 0;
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
    const double width = NumberFormat::leadingNumber(selectedWidth);
    const double height = NumberFormat::leadingNumber(selectedHeight);
    // The hidden canvas is a square on the photo's longer side. It is sized in one step: each
    // size it passes through would allocate and clear a photo-sized bitmap.
    float canvasWidth = float(twipsPerPixel * width);
    float canvasHeight = float(twipsPerPixel * height);
    if (height > width)
        canvasWidth = canvasHeight;
    else if (height < width)
        canvasHeight = canvasWidth;
    Picll->Move(Picll->Left(), Picll->Top(), canvasWidth, canvasHeight);
    Pic->Move((Pic1->Width() - Pic1->Width()) / 2, (Pic1->Height() - Pic1->Height()) / 2, Pic1->Width(),
              Pic1->Height());
    ViewScale = Pic->Width() > 0 ? NumberFormat::roundTwoDecimals(double(Picll->Width()) / Pic->Width()) : 0.0f;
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
    const double width = double(canvas.Width()) / twipsPerPixel;
    const double height = double(canvas.Height()) / twipsPerPixel;
    PhotoDIB->ScaleImage(roundHalfEven(width), roundHalfEven(height), FitWidth, FitHeight, 0);
    OffsetX = roundHalfEven((width - FitWidth) / 2);
    OffsetY = roundHalfEven((height - FitHeight) / 2);
    canvas.Cls();
    PhotoDIB->Render(canvas.hDC(), roundHalfEven(FitWidth / 2.0 + OffsetX), roundHalfEven(FitHeight / 2.0 + OffsetY),
                     FitWidth, FitHeight, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, angle, true);
    canvas.Refresh();
}

bool PSFor::DrawRotatedPhoto()
{
    QApplication::processEvents();
    setCursor(busyCursor());
    const bool loaded = PhotoDIB->LoadPicture_File(selectedPath, 256, 256, false, 32) && PhotoDIB->Handle() != 0;
    if (loaded) {
        drawPhotoInto(*Picll, float(RotateAngle));
        drawPhotoInto(*Pic, float(RotateAngle));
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
    RotateAngle += step;
    DrawRotatedPhoto();
    pressed.Enabled(true);
}

void PSFor::centreFrame()
{
    L->Move((Pic->Width() - L->Width()) / 2, (Pic->Height() - L->Height()) / 2);
}

const QImage& PSFor::framePicture(int number)
{
    // The 23 pictures are some 20 MB at 32 bits; each is drawn when its entry is first chosen
    // rather than all at start, where they would sit beside a shown photo unused.
    forms::Image& image = *Im[size_t(number)];
    if (image.Picture().isNull())
        image.Picture(FramePictures::picture(number));
    return image.Picture();
}

void PSFor::List1_Click()
{
    if (!Pic->Visible())
        return;
    const int row = List1->ListIndex();
    if (row < 0 || row >= FrameCatalogue::rowCount)
        return;
    const FrameCatalogue::Row& entry = FrameCatalogue::rows()[size_t(row)];
    const bool separator = entry.kind == FrameCatalogue::Kind::Separator;
    if (!separator) {
        L->Width(entry.frameWidth);
        L->Height(entry.frameHeight);
        L->Picture(framePicture(entry.picture));
        L->Visible(true);
        RatioMode = FrameCatalogue::isRatioRow(row);
        TargetWidth = entry.targetWidth;
        TargetHeight = entry.targetHeight;
        if (RatioMode)
            SaveJPG::FrameRatio = entry.frameRatio;
        const std::array<const char*, 5> texts = {entry.name, entry.size, entry.pixels, entry.dpi, entry.headWidth};
        for (size_t i = 0; i < 5; ++i)
            Values[i]->Caption(texts[i]);
    }
    Selcom->Enabled(RatioMode);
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

CropFrame PSFor::cropFrame() const
{
    return CropFrame(L->Left(), L->Top(), L->Width(), L->Height());
}

void PSFor::showCropFrame(const CropFrame& frame)
{
    L->Move(frame.Left(), frame.Top(), frame.Width(), frame.Height());
}

void PSFor::KeepFrameRatio()
{
    CropFrame frame = cropFrame();
    const int row = List1->ListIndex();
    if (row >= 0 && row < FrameCatalogue::rowCount) {
        const FrameCatalogue::Row& entry = FrameCatalogue::rows()[size_t(row)];
        frame.keepShape(entry.shape, entry.factor);
        showCropFrame(frame);
    }
    int16_t width = 0;
    int16_t height = 0;
    if (RatioMode && CropOutput::framePixels(frame.Width(), frame.Height(), ViewScale, width, height))
        Values[2]->Caption(std::to_string(width) + " x " + std::to_string(height));
}

void PSFor::PlaceHandles()
{
    const CropFrame frame = cropFrame();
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
    if (!HandlesShown)
        return;
    HandlesShown = false;
    HideHandles();
}

void PSFor::keepFrameInBounds()
{
    CropFrame frame = cropFrame();
    if (frame.keepInBounds(Pic->Width(), Pic->Height())) {
        showCropFrame(frame);
        PlaceHandles();
    }
}

void PSFor::resizeFrameRelative(int16_t index, float X, float Y)
{
    CropFrame frame = cropFrame();
    frame.resizeRelative(index, X, Y);
    showCropFrame(frame);
}

void PSFor::ResizeFrameByHandle(int16_t index, float X, float Y)
{
    CropFrame frame = cropFrame();
    frame.resizeByHandle(index, X, Y);
    showCropFrame(frame);
    KeepFrameRatio();
}

// A canvas's size and persistent pixels, kept so that a crop that cannot finish puts them back.
struct CanvasCopy {
    float width = 0;
    float height = 0;
    std::vector<uint8_t> pixels;

    explicit CanvasCopy(forms::PictureBox& canvas) : width(canvas.Width()), height(canvas.Height())
    {
        const forms::DrawingSurface& surface = canvas.surface();
        if (surface.hasPixels())
            pixels.assign(surface.bits(), surface.bits() + size_t(surface.stride()) * size_t(surface.height()));
    }

    void restore(forms::PictureBox& canvas) const
    {
        canvas.Move(canvas.Left(), canvas.Top(), width, height);
        forms::DrawingSurface& surface = canvas.surface();
        if (surface.hasPixels() && pixels.size() == size_t(surface.stride()) * size_t(surface.height()))
            std::memcpy(surface.bits(), pixels.data(), pixels.size());
        canvas.Refresh();
    }
};

// What a crop changes before it can know whether it finishes: the buttons, the frame and its
// handles, the photo's visibility, and the two output canvases the save writes from.
struct PSFor::ViewBeforeCrop {
    CanvasCopy rawCrop;
    CanvasCopy scaledCrop;
    bool cropEnabled = false;
    std::vector<bool> rotationEnabled{};
    bool frameVisible = false;
    bool handlesShown = false;
    std::vector<bool> handleVisible{};
    bool photoVisible = false;
};

PSFor::ViewBeforeCrop PSFor::viewBeforeCrop()
{
    ViewBeforeCrop view{CanvasCopy(*Pic2), CanvasCopy(*Pout)};
    view.cropEnabled = Cropcom->Enabled();
    for (CommandButton* button : {RRcom, RLcom, RR1, RL1})
        view.rotationEnabled.push_back(button->Enabled());
    view.frameVisible = L->Visible();
    view.handlesShown = HandlesShown;
    for (forms::Label* handle : Node)
        view.handleVisible.push_back(handle->Visible());
    view.photoVisible = Pic->Visible();
    return view;
}

void PSFor::restoreView(const ViewBeforeCrop& view)
{
    view.rawCrop.restore(*Pic2);
    view.scaledCrop.restore(*Pout);
    Cropcom->Enabled(view.cropEnabled);
    size_t i = 0;
    for (CommandButton* button : {RRcom, RLcom, RR1, RL1})
        button->Enabled(view.rotationEnabled[i++]);
    HandlesShown = view.handlesShown;
    for (size_t k = 0; k < Node.size() && k < view.handleVisible.size(); ++k)
        Node[k]->Visible(view.handleVisible[k]);
    L->Visible(view.frameVisible);
    Pic->Visible(view.photoVisible);
}

void PSFor::Cropcom_Click()
{
    const double scale = ViewScale;
    const double cropWidth = double(L->Width()) * scale;
    const double cropHeight = double(L->Height()) * scale;
    // A frame that covers less than one source pixel (or a photo too small for the view scale)
    // has nothing to cut and would divide by zero further on.
    if (cropWidth / twipsPerPixel < 1 || cropHeight / twipsPerPixel < 1)
        return;
    const ViewBeforeCrop before = viewBeforeCrop();
    Cropcom->Enabled(false);
    setRotationButtons(false);
    L->Visible(false);
    deselectFrame();
    Pic->Visible(false);

    const std::string cropFile = ProgramFolder::temporaryFile("Ctmp");
    double W = 0;
    double H = 0;
    const CropEnd end = writeCropFile(cropFile, W, H);
    if (end != CropEnd::finished) {
        // The working copy could not be made (TmpPho gone, a full disk): the user keeps the photo
        // and the frame as they were and hears why once.
        restoreView(before);
        if (end == CropEnd::failed)
            Module1::showImportError();
        return;
    }
    showCropResult(cropFile, W, H);
}

// The raw crop, its scaling to the entry's output size through the working copy Ctmp, and the
// measured pixel size W x H of the scaled crop.
PSFor::CropEnd PSFor::writeCropFile(const std::string& cropFile, double& W, double& H)
{
    const double scale = ViewScale;
    Pic2->Move(Pic2->Left(), Pic2->Top(), float(double(L->Width()) * scale), float(double(L->Height()) * scale));
    Pic2->Cls();
    copyRectangle(Picll->surface(), pixelsOf(double(L->Left()) * scale), pixelsOf(double(L->Top()) * scale),
                  Pic2->surface().width(), Pic2->surface().height(), Pic2->surface());
    if (!forms::SavePicture(*Pic2, cropFile))
        return CropEnd::failed;

    const CropOutput::Size output = CropOutput::scaledCropSize(
        TargetWidth, TargetHeight, RatioMode && List1->ListIndex() == freeRatioRow, L->Width(), L->Height());
    Pout->Move(Pout->Left(), Pout->Top(), output.width, output.height);
    Pout->Picture(QImage());
    if (!Module1::DrawImageFile(*Pout, cropFile, twipsToPixels(Pout->ScaleWidth()),
                                twipsToPixels(Pout->ScaleHeight())))
        return CropEnd::failed;
    Pout->Refresh();
    if (!forms::SavePicture(*Pout, cropFile))
        return CropEnd::failed;

    Picture1->Cls();
    Module1::DrawImageFileEx(*Picture1, cropFile, twipsToPixels(Picture1->ScaleWidth()),
                             twipsToPixels(Picture1->ScaleHeight()), *Wz, *Hz);
    W = NumberFormat::leadingNumber(Wz->Caption());
    H = NumberFormat::leadingNumber(Hz->Caption());
    // A file the measuring cannot read has already been reported by it.
    return W > 0 && H > 0 ? CropEnd::finished : CropEnd::failedAndReported;
}

void PSFor::showCropResult(const std::string& cropFile, double W, double H)
{
    Picll->Move(Picll->Left(), Picll->Top(), float(W * forms::twipsPerPixel), float(H * forms::twipsPerPixel));
    const CropOutput::ResultBox result = CropOutput::resultBox(W, H);
    if (result.ratio != 0)
        ResultRatio = result.ratio;
    Pic->Move(Pic->Left(), Pic->Top(), result.box.width, result.box.height);
    Pic->forms::Control::Move((Pic1->Width() - Pic->Width()) / 2, (Pic1->Height() - Pic->Height()) / 2);
    ViewScale = NumberFormat::roundTwoDecimals(double(Picll->Width()) / Pic->Width());
    PhotoDIB->LoadPicture_File(cropFile, 256, 256, false, 32);
    drawPhotoInto(*Pic, 0);
    drawPhotoInto(*Picll, 0);
    Pic->Visible(true);
    saveCom->Enabled(true);
    Printcom->Enabled(true);
    for (forms::Label* value : Values)
        value->Caption("");
    Selcom->Enabled(false);
    cropRatioMode = RatioMode;
}

void PSFor::SaveSy()
{
    forms::FileDialogRequest request;
    request.DialogTitle = saveDialogTitle;
    request.Filter = saveDialogFilter;
    request.MaxFileSize = dialogNameBuffer;
    request.Flags = forms::cdlOFNExplorer | forms::cdlOFNPathMustExist | forms::cdlOFNHideReadOnly;
    forms::FileDialogResult result;
    if (!forms::Services::current().saveFileDialog(request, result))
        return;
    const ModDlgSelectFileInfo::DlgSelectFileInfo info = ModDlgSelectFileInfo::GetDlgSelectFileInfo(result);
    if (info.Count < 1 || info.Files.empty() || info.Files[0].empty())
        return;
    const std::string path = info.Path + info.Files[0];
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::u8path(path), error) &&
        forms::MsgBox(path + ", 文件已存在,要替换它吗？", forms::vbOKCancel | forms::vbExclamation, "保存确认") ==
            forms::vbCancel)
        return;
    try {
        SaveJPG::SavePictureJPG(cropRatioMode ? Pic2->imageHandle() : Pout->imageHandle(), path,
                                uint8_t(std::clamp(SaveJPG::JpgQuality, 0, 255)));
    } catch (const SaveJPG::SaveError&) {
        return;
    }
    forms::MsgBox("  图片已保存到:\n  " + path + "  ", forms::vbInformation, "保存成功");
}

void PSFor::Selin()
{
    if (!sizeWindow)
        return;
    const double width = NumberFormat::leadingNumber(sizeWindow->Tww->Text());
    const double height = NumberFormat::leadingNumber(sizeWindow->Thh->Text());
    if (ViewScale != 0) {
        L->Width(float(width / ViewScale * twipsPerPixel));
        L->Height(float(height / ViewScale * twipsPerPixel));
    }
    Cropcom->Enabled(false);
    HideHandles();
    Values[2]->Caption(sizeWindow->Tww->Text() + " x " + sizeWindow->Thh->Text());
    centreFrame();
}
