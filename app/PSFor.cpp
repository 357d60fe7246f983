#include "app/PSFor.h"

#include "app/FrameCatalogue.h"
#include "app/Hform.h"
#include "app/IDfor.h"
#include "app/ModDlgSelectFileInfo.h"
#include "app/Module1.h"
#include "app/NumberFormat.h"
#include "app/ProgramFolder.h"
#include "app/SaForm.h"
#include "app/SaveJPG.h"
#include "app/SleFor.h"
#include "app/TFor.h"
#include "assets/ApplicationIcon.h"
#include "assets/FramePictures.h"
#include "assets/PointerPictures.h"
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
#include <system_error>

using forms::RGB;
using winstub::COLORREF;

namespace {

constexpr COLORREF windowColour = RGB(255, 192, 255);
constexpr COLORREF workAreaColour = RGB(255, 224, 192);
constexpr COLORREF tooltipColour = RGB(255, 255, 225);
constexpr COLORREF stripColour = 0xE0E0E0;
constexpr COLORREF viewportColour = 0x808080;
constexpr COLORREF captionTextColour = 0x404040;
constexpr COLORREF white = 0xFFFFFF;
constexpr COLORREF handleColour = 0x00FF00;
constexpr COLORREF markColour = 0x0000FF;
constexpr COLORREF loadingColour = 0xC00000;
constexpr COLORREF greyDisabled = 0xBAB6B7;
constexpr COLORREF blueDisabled = 0xC8B69A;
constexpr COLORREF sandDisabled = 0xBAC7C9;

constexpr float pageHeight = 9000;
constexpr float stripHeight = 27405;
constexpr float slotPitch = 1500;
constexpr float slotTop = 150;
constexpr float slotLeft = 300;
constexpr float slotLabelLeft = 700;
constexpr float handleSize = 120;
// The crop result's display box: its long side, and the side of a square result.
constexpr float resultLongSide = 9000;
constexpr float resultSquareSide = 8500;
constexpr int16_t freeRatioRow = FrameCatalogue::freeRatioRow;

constexpr const char* openDialogTitle = "选择文件";
constexpr const char* openDialogFilter =
    "文件类型(JPG,BMP,GIF,PNG)|*.JPG;*.BMP;*.GIF;*.PNG|文件类型(*.JPG)|*.JPG|文件类型(*.BMP)|*.BMP|文件类型(*.GIF)|*.GIF|"
    "文件类型(*.PNG)|*.PNG";
constexpr const char* saveDialogTitle = "模板文件另存为";
constexpr const char* saveDialogFilter = "模板文件格式(*.JPG)|*.jpg";
constexpr int32_t dialogNameBuffer = 32767;

constexpr const char* copyrightText = "© Snipwell 照片工坊";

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

forms::Label* makeLabel(QWidget* parent, float left, float top, const std::string& caption, COLORREF colour,
                        bool transparent = true)
{
    auto* label = new forms::Label(parent);
    label->AutoSize(true);
    label->BackStyle(transparent ? forms::vbTransparent : forms::vbOpaque);
    label->ForeColor(colour);
    forms::StdFont font;
    font.Name = "宋体";
    font.Size = 9;
    font.Charset = 134;
    label->Font(font);
    label->Caption(caption);
    label->Move(left, top);
    return label;
}

forms::PictureBox* makePicture(QWidget* parent, float left, float top, float width, float height, COLORREF colour,
                               int border, bool visible = true)
{
    auto* picture = new forms::PictureBox(parent);
    picture->BorderStyle(border);
    picture->Move(left, top, width, height);
    picture->BackColor(colour);
    picture->Visible(visible);
    return picture;
}

forms::Shape* makeRectangle(QWidget* parent, float left, float top, float width, float height, COLORREF colour,
                            int borderWidth)
{
    auto* shape = new forms::Shape(parent);
    shape->Move(left, top, width, height);
    shape->BorderColor(colour);
    shape->BorderWidth(borderWidth);
    return shape;
}

forms::Line* makeLine(QWidget* parent, float x1, float y1, float x2, float y2, COLORREF colour, int borderWidth)
{
    auto* line = new forms::Line(parent);
    line->BorderColor(colour);
    line->BorderWidth(borderWidth);
    line->setEnds(x1, y1, x2, y2);
    return line;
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
    BackColor(windowColour);
    Icon(QIcon(QPixmap::fromImage(ApplicationIcon::picture(32))));
    Move(0, 0, 15240, 11010);
    MaxButton(false);
    BorderStyle(forms::vbSizable);

    // The white borders around the three columns and the bottom band.
    makeRectangle(this, 45, 90, 2370, 10515, white, 3);
    makeRectangle(this, 2490, 90, 9540, 10515, white, 3);
    makeRectangle(this, 12135, 90, 3060, 10515, white, 3);
    makeRectangle(this, 15, 10695, 15225, 315, white, 2);
    makeLine(this, 45, 705, 2385, 705, white, 3);
    makeLine(this, 45, 10035, 2400, 10035, white, 3);
    makeLine(this, 12135, 675, 15180, 675, white, 3);

    const auto button = [this](const char* name, float left, float top, float width, float height,
                               const char* caption, int32_t theme, COLORREF disabled, bool enabled) {
        return new CommandButton(this, {name, left, top, width, height, caption, theme, int32_t(disabled), enabled});
    };
    OPENcom = button("OPENcom", 135, 165, 2220, 480, "导入图片", 6, greyDisabled, true);
    RLcom = button("RLcom", 2565, 165, 1470, 465, "逆时针旋转", 3, blueDisabled, false);
    RRcom = button("RRcom", 4035, 165, 1470, 465, "顺时针旋转", 3, blueDisabled, false);
    RL1 = button("RL1", 5505, 165, 1470, 465, "逆转1度", 3, blueDisabled, false);
    RR1 = button("RR1", 6975, 165, 1470, 465, "顺转1度", 3, blueDisabled, false);
    Command1 = button("Command1", 8955, 165, 1470, 450, "尺寸参考", 7, sandDisabled, true);
    StylerButton3 = button("StylerButton3", 10440, 165, 1470, 450, "裁剪示范", 7, sandDisabled, true);
    StylerButton1 = button("StylerButton1", 12240, 165, 2820, 450, "在下面列表选择裁剪框", 2, greyDisabled, false);
    Lcom = button("Lcom", 150, 10110, 1035, 435, "上一页", 5, greyDisabled, true);
    Rcom = button("Rcom", 1275, 10110, 1035, 435, "下一页", 5, greyDisabled, true);
    Cropcom = button("Cropcom", 6540, 10080, 1800, 450, "裁 剪", 1, greyDisabled, false);
    saveCom = button("saveCom", 8355, 10080, 1680, 450, "保 存", 1, greyDisabled, false);
    Printcom = button("Printcom", 10050, 10080, 1680, 450, "排版打印", 1, greyDisabled, false);
    Selcom = button("Selcom", 13275, 9930, 1575, 360, "指定尺寸", 1, greyDisabled, false);

    // Thumbnail strip.
    Picture3 = makePicture(this, 165, 795, 2130, 9135, viewportColour, 0);
    Picload = makePicture(Picture3, 0, 0, 2130, 9135, stripColour, 0);
    Picv.push_back(makePicture(Picload, slotLeft, slotTop, 1530, 1080, tooltipColour, 0, false));
    Picv[0]->Index = 0;
    Lwh.push_back(makeLabel(Picload, slotLabelLeft, slotTop + 1080 + 50, "", captionTextColour));
    Lwh[0]->Visible(false);
    Lwh[0]->Index = 0;
    Sh1 = makeRectangle(Picload, 0, 0, 1570, 1120, markColour, 2);
    Sh1->Visible(false);
    PB1 = new forms::ProgressBar(Picload);
    PB1->Move(105, 8865, 1935, 195);
    PB1->Visible(false);
    Labco = makeLabel(this, 180, 10755, "", captionTextColour);

    // Work area.
    Pic1 = makePicture(this, 2595, 660, 9330, 9330, workAreaColour, 1);
    Picll = makePicture(Pic1, 0, 0, 0, 0, white, 0, false);
    Pic2 = makePicture(Pic1, 0, 0, 0, 0, white, 0, false);
    Pout = makePicture(Pic1, 0, 0, 0, 0, white, 0, false);
    Pic = makePicture(Pic1, 0, 0, 9330, 9330, workAreaColour, 0, false);
    L = new forms::Image(Pic);
    L->Stretch(true);
    L->Visible(false);
    auto* handle = new forms::Label(Pic);
    handle->BorderStyle(1);
    handle->BackStyle(forms::vbOpaque);
    handle->BackColor(handleColour);
    handle->Move(0, 0, handleSize, handleSize);
    handle->Visible(false);
    handle->Index = 0;
    Node.push_back(handle);
    Lop = makeLabel(Pic1, 3825, 4395, "正在载入图像 ...", loadingColour);
    forms::StdFont loadingFont;
    loadingFont.Name = "幼圆";
    loadingFont.Size = 14.25;
    loadingFont.Charset = 134;
    Lop->Font(loadingFont);
    Lop->Caption("正在载入图像 ...");
    Lop->Visible(false);
    Picture1 = makePicture(this, 7320, 6195, 315, 285, white, 0, false);
    Wz = makeLabel(Picture1, 0, 0, "", 0);
    Hz = makeLabel(Picture1, 0, 120, "", 0);

    // Catalogue and specification panel.
    List1 = new forms::ListBox(this);
    List1->Move(12270, 765, 2790, 6510);
    List1->BackColor(tooltipColour);
    List1->ForeColor(0);
    forms::StdFont listFont;
    listFont.Name = "宋体";
    listFont.Size = 9;
    listFont.Charset = 134;
    List1->Font(listFont);
    Frame2 = new forms::Frame(this);
    Frame2->Move(12270, 7380, 2805, 3120);
    Frame2->Caption(" 照片规格 ");
    Frame2->BackColor(windowColour);
    makeRectangle(Frame2, 165, 300, 2505, 2640, 0, 1);
    makeLine(Frame2, 885, 300, 885, 2505, 0, 1);
    for (const float y : {825.0f, 1245.0f, 1665.0f, 2085.0f})
        makeLine(Frame2, 165, y, 2655, y, 0, 1);
    makeLine(Frame2, 180, 2505, 2670, 2505, 0, 1);
    const std::array<const char*, 5> captions = {"名 称", "尺 寸", "像 素", "DPI", "头部宽"};
    const std::array<float, 5> captionLefts = {315, 315, 315, 360, 270};
    const std::array<float, 5> tops = {510, 960, 1380, 1800, 2220};
    for (size_t i = 0; i < 5; ++i) {
        Labels[i] = makeLabel(Frame2, captionLefts[i], tops[i], captions[i], 0);
        Values[i] = makeLabel(Frame2, 960, tops[i], "", 0);
    }
    Frame1 = new forms::Frame(this);
    Frame1->BorderStyle(0);
    Frame1->Move(12420, 5265, 240, 240);
    Frame1->Visible(false);
    Im.push_back(nullptr);
    for (int n = 1; n <= FramePictures::count; ++n) {
        auto* image = new forms::Image(Frame1);
        image->Stretch(true);
        image->Move(0, 0, 240, 240);
        image->Picture(FramePictures::picture(n));
        Im.push_back(image);
    }

    makeLabel(this, 2925, 10245, copyrightText, white);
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
    saveCom->ClickHandler = [this] {
        guarded([this] {
            SaForm window(this);
            window.Show(true);
        });
    };
    Selcom->ClickHandler = [this] {
        guarded([this] {
            SleFor window(*this);
            window.Show(true);
        });
    };
    Command1->ClickHandler = [this] {
        guarded([this] {
            Hform window(this);
            window.Show(true);
        });
    };
    StylerButton3->ClickHandler = [this] {
        guarded([this] {
            IDfor window(this);
            window.Show(true);
        });
    };
    Printcom->ClickHandler = [this] {
        guarded([this] {
            TFor window(this);
            window.Show(true);
        });
    };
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
        label->Move(slotLabelLeft, slot->Top() + slot->Height() + 50);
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
        std::error_code error;
        std::filesystem::copy_file(std::filesystem::u8path(info.Path + info.Files[size_t(i - 1)]),
                                   std::filesystem::u8path(copyName(i)),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return;
        PB1->Value(i);
        QApplication::processEvents();
    }
    PB1->Visible(false);
    for (int k = 1; k <= count; ++k) {
        QApplication::processEvents();
        SlotPath[k] = copyName(k);
        Picv[k]->Picture(QImage());
        Module1::DrawImageFileEx(*Picv[k], SlotPath[k], roundHalfEven(Picv[k]->ScaleWidth() / 15),
                                 roundHalfEven(Picv[k]->ScaleHeight() / 15), *Wz, *Hz);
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
    Sh1->Move(slot.Left() - 15, slot.Top() - 10, slot.Width() + 40, slot.Height() + 40);
    Sh1->Visible(true);
}

void PSFor::LoadSelectedPhoto()
{
    Pic->Visible(false);
    Lop->Visible(true);
    const double width = NumberFormat::leadingNumber(selectedWidth);
    const double height = NumberFormat::leadingNumber(selectedHeight);
    Picll->Move(Picll->Left(), Picll->Top(), float(15 * width), float(15 * height));
    if (height > width)
        Picll->Width(Picll->Height());
    else if (height < width)
        Picll->Height(Picll->Width());
    Pic->Move((Pic1->Width() - Pic1->Width()) / 2, (Pic1->Height() - Pic1->Height()) / 2, Pic1->Width(),
              Pic1->Height());
    ViewScale = Pic->Width() > 0 ? NumberFormat::roundTwoDecimals(double(Picll->Width()) / Pic->Width()) : 0.0f;
    DrawRotatedPhoto();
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
    const double width = double(canvas.Width()) / 15;
    const double height = double(canvas.Height()) / 15;
    PhotoDIB->ScaleImage(roundHalfEven(width), roundHalfEven(height), FitWidth, FitHeight, 0);
    OffsetX = roundHalfEven((width - FitWidth) / 2);
    OffsetY = roundHalfEven((height - FitHeight) / 2);
    canvas.Cls();
    PhotoDIB->Render(canvas.hDC(), roundHalfEven(FitWidth / 2.0 + OffsetX), roundHalfEven(FitHeight / 2.0 + OffsetY),
                     FitWidth, FitHeight, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, angle, true);
    canvas.Refresh();
}

void PSFor::DrawRotatedPhoto()
{
    QApplication::processEvents();
    setCursor(busyCursor());
    PhotoDIB->LoadPicture_File(selectedPath, 256, 256, false, 32);
    drawPhotoInto(*Picll, float(RotateAngle));
    drawPhotoInto(*Pic, float(RotateAngle));
    QApplication::processEvents();
    MousePointer(forms::vbDefault);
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
        L->Picture(Im[size_t(entry.picture)]->Picture());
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

void PSFor::KeepFrameRatio()
{
    const int row = List1->ListIndex();
    if (row >= 0 && row < FrameCatalogue::rowCount) {
        const FrameCatalogue::Row& entry = FrameCatalogue::rows()[size_t(row)];
        switch (entry.shape) {
        case FrameCatalogue::Shape::Factor:
            L->Height(float(double(L->Width()) * entry.factor));
            break;
        case FrameCatalogue::Shape::Square:
            L->Height(L->Width());
            break;
        case FrameCatalogue::Shape::Free:
        case FrameCatalogue::Shape::None:
            break;
        }
    }
    if (RatioMode) {
        // The frame's size in pixels of the full-resolution canvas, as 16-bit numbers.
        const double width = std::nearbyint(double(L->Width()) * ViewScale / 15);
        const double height = std::nearbyint(double(L->Height()) * ViewScale / 15);
        if (std::fabs(width) <= 32767 && std::fabs(height) <= 32767)
            Values[2]->Caption(std::to_string(int(width)) + " x " + std::to_string(int(height)));
    }
}

void PSFor::PlaceHandles()
{
    const float left = L->Left();
    const float top = L->Top();
    const float width = L->Width();
    const float height = L->Height();
    for (size_t i = 0; i < Node.size() && i < 8; ++i) {
        forms::Label& handle = *Node[i];
        const float hw = handle.Width();
        const float hh = handle.Height();
        const float middleX = left + (width + hw) / 2 - hw;
        const float middleY = top + (height - hh) / 2;
        const std::array<std::pair<float, float>, 8> places = {{
            {left - hw, top - hh},
            {left - hw, middleY},
            {left - hw, top + height},
            {middleX, top - hh},
            {middleX, top + height},
            {left + width, top - hh},
            {left + width, middleY},
            {left + width, top + height},
        }};
        handle.Move(places[i].first, places[i].second);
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
    const float width = Pic->Width();
    const float height = Pic->Height();
    if (L->Left() > width - 500) {
        L->Left(width - 1000);
        PlaceHandles();
    }
    if (L->Width() + L->Left() < 300) {
        L->Left(L->Left() + 1000);
        PlaceHandles();
    }
    if (L->Top() > height - 300) {
        L->Top(height - 1000);
        PlaceHandles();
    }
    if (L->Height() + L->Top() < 500) {
        L->Top(L->Top() + 1000);
        PlaceHandles();
    }
}

void PSFor::resizeFrameRelative(int16_t index, float X, float Y)
{
    forms::Image& f = *L;
    switch (index) {
    case 0:
        f.Top(f.Top() + Y);
        f.Left(f.Left() + X);
        f.Width(f.Width() - X);
        f.Height(f.Height() - Y);
        break;
    case 1:
        f.Left(f.Left() + X);
        f.Width(f.Width() - X);
        break;
    case 2:
        f.Width(f.Width() - X);
        f.Height(Y);
        f.Left(f.Left() + X);
        break;
    case 3:
        f.Height(f.Height() - Y);
        f.Top(f.Top() + Y);
        break;
    case 4:
        f.Height(Y);
        break;
    case 5:
        f.Width(X);
        f.Height(f.Height() - Y);
        f.Top(f.Top() + Y);
        break;
    case 6:
        f.Width(X);
        break;
    case 7:
        f.Width(X);
        f.Height(Y);
        break;
    default:
        break;
    }
}

void PSFor::ResizeFrameByHandle(int16_t index, float X, float Y)
{
    // A step that would make a size negative is refused by the frame and the next step still runs.
    forms::Image& f = *L;
    switch (index) {
    case 0:
        f.Width(f.Left() - X + f.Width());
        f.Height(f.Top() - Y + f.Height());
        f.Left(X);
        f.Top(Y);
        break;
    case 1:
        f.Width(f.Left() - X + f.Width());
        f.Left(X);
        break;
    case 2:
        f.Width(f.Left() - X + f.Width());
        f.Height(Y - f.Top());
        f.Left(X);
        break;
    case 3:
        f.Height(f.Height() + f.Top() - Y);
        f.Top(Y);
        break;
    case 4:
        f.Height(Y - f.Top());
        break;
    case 5:
        f.Width(X - f.Left());
        f.Height(f.Height() + f.Top() - Y);
        f.Top(Y);
        break;
    case 6:
        f.Width(X - f.Left());
        break;
    case 7:
        f.Width(X - f.Left());
        f.Height(Y - f.Top());
        break;
    default:
        break;
    }
    KeepFrameRatio();
}

void PSFor::Cropcom_Click()
{
    const double scale = ViewScale;
    const double cropWidth = double(L->Width()) * scale;
    const double cropHeight = double(L->Height()) * scale;
    // A frame that covers less than one source pixel (or a photo too small for the view scale)
    // has nothing to cut and would divide by zero further on.
    if (cropWidth / 15 < 1 || cropHeight / 15 < 1)
        return;
    Cropcom->Enabled(false);
    setRotationButtons(false);
    L->Visible(false);
    deselectFrame();
    Pic->Visible(false);

    Pic2->Move(Pic2->Left(), Pic2->Top(), float(cropWidth), float(cropHeight));
    Pic2->Cls();
    copyRectangle(Picll->surface(), roundHalfEven(double(L->Left()) * scale / 15),
                  roundHalfEven(double(L->Top()) * scale / 15), Pic2->surface().width(), Pic2->surface().height(),
                  Pic2->surface());
    const std::string cropFile = ProgramFolder::temporaryFile("Ctmp");
    if (!forms::SavePicture(*Pic2, cropFile))
        return;

    float outputWidth = float(TargetWidth);
    float outputHeight = float(TargetHeight);
    if (RatioMode && List1->ListIndex() == freeRatioRow) {
        const double frameWidth = L->Width();
        const double frameHeight = L->Height();
        if (frameWidth > frameHeight) {
            const float ratio = NumberFormat::roundTwoDecimals(frameWidth / frameHeight);
            if (ratio == 0)
                return;
            outputWidth = float(TargetWidth);
            outputHeight = float(12000.0 / ratio);
        } else if (frameHeight > frameWidth) {
            const float ratio = NumberFormat::roundTwoDecimals(frameHeight / frameWidth);
            if (ratio == 0)
                return;
            outputHeight = float(TargetHeight);
            outputWidth = float(12000.0 / ratio);
        } else {
            outputWidth = outputHeight = 12000;
        }
    }
    Pout->Move(Pout->Left(), Pout->Top(), outputWidth, outputHeight);
    Pout->Picture(QImage());
    if (!Module1::DrawImageFile(*Pout, cropFile, roundHalfEven(Pout->ScaleWidth() / 15),
                                roundHalfEven(Pout->ScaleHeight() / 15)))
        return;
    Pout->Refresh();
    if (!forms::SavePicture(*Pout, cropFile))
        return;

    Picture1->Cls();
    Module1::DrawImageFileEx(*Picture1, cropFile, roundHalfEven(Picture1->ScaleWidth() / 15),
                             roundHalfEven(Picture1->ScaleHeight() / 15), *Wz, *Hz);
    const double W = NumberFormat::leadingNumber(Wz->Caption());
    const double H = NumberFormat::leadingNumber(Hz->Caption());
    if (W <= 0 || H <= 0)
        return;
    Picll->Move(Picll->Left(), Picll->Top(), float(W * 15), float(H * 15));
    if (W > H) {
        ResultRatio = NumberFormat::roundTwoDecimals(W / H);
        if (ResultRatio == 0)
            return;
        Pic->Move(Pic->Left(), Pic->Top(), resultLongSide, float(resultLongSide / double(ResultRatio)));
    } else if (W < H) {
        ResultRatio = NumberFormat::roundTwoDecimals(H / W);
        if (ResultRatio == 0)
            return;
        Pic->Move(Pic->Left(), Pic->Top(), float(resultLongSide / double(ResultRatio)), resultLongSide);
    } else {
        Pic->Move(Pic->Left(), Pic->Top(), resultSquareSide, resultSquareSide);
    }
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
        L->Width(float(width / ViewScale * 15));
        L->Height(float(height / ViewScale * 15));
    }
    Cropcom->Enabled(false);
    HideHandles();
    Values[2]->Caption(sizeWindow->Tww->Text() + " x " + sizeWindow->Thh->Text());
    centreFrame();
}
