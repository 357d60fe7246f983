/*
 * Builds the main window from a table of rows, then fills its control arrays from their templates.
 * `build` sets the window's own properties and places each row in table order. For each row,
 * `parentOf` resolves the parent widget, `make` creates the control for the row's kind, `place`
 * names it and sets its visibility, and `keep` stores the pointer where the window reads it. A row
 * may only name a parent whose own row comes earlier. `loadControlArrays` must run after `build`,
 * because it copies the templates that `keep` put at index 0 of `Picv`, `Lwh` and `Node`.
 */
#include "app/PSForLayout.h"

#include "assets/ApplicationIcon.h"
#include "assets/FramePictures.h"
#include "forms/Frame.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/Line.h"
#include "forms/ListBox.h"
#include "forms/PictureBox.h"
#include "forms/ProgressBar.h"
#include "forms/Shape.h"

#include <QPixmap>

#include <type_traits>

namespace PSForLayout {

namespace {

using forms::RGB;
using winstub::COLORREF;

// Colours for the rows' foreColour, backColour and disabledColour columns; the first two are built
// with `RGB`, the hex ones below are written directly as COLORREF values.
constexpr COLORREF workAreaColour = RGB(255, 224, 192);
constexpr COLORREF tooltipColour = RGB(255, 255, 225);
constexpr COLORREF stripColour = 0xE0E0E0;
constexpr COLORREF viewportColour = 0x808080;
constexpr COLORREF captionTextColour = 0x404040;
constexpr COLORREF black = 0;
constexpr COLORREF white = 0xFFFFFF;
constexpr COLORREF handleColour = 0x00FF00;
constexpr COLORREF markColour = 0x0000FF;
constexpr COLORREF loadingColour = 0xC00000;
constexpr COLORREF blueDisabled = 0xC8B69A;
constexpr COLORREF sandDisabled = 0xBAC7C9;

// Caption of the window-level label row near the bottom band.
constexpr const char* copyrightText = "© Snipwell 照片工坊";

// The window's outer size, and the side of the hidden holder of each frame picture.
constexpr float windowWidth = 15240;
// Twips, like every position and size in the table; `build` passes both window sizes to the
// window's `Move`.
constexpr float windowHeight = 11010;
// `build` gives each frame-picture holder in `Frame1` this width and height, the same size as
// `Frame1`'s own row.
constexpr float framePictureSide = 240;
// The strip holds three pages of slots, one slot per pitch down from the first.
constexpr float stripHeight = 27405;
// Slot i's top is slotTop + (i - 1) * slotPitch, so slot 1 sits at 150, slot 2 at 1650 and slot 3
// at 3150.
constexpr float slotPitch = 1500;
// Equals the top of the `Picv` template row, so slot 1 lands where the template was designed.
constexpr float slotTop = 150;
// Equals the left of the `Picv` template row.
constexpr float slotLeft = 300;
// Equals the left of the `Lwh` template row, so each size label lines up with its slot.
constexpr float slotLabelLeft = 700;
// A slot's size label starts this far below its picture.
constexpr float slotLabelGap = 50;
// The handle template Node(0) and the seven loaded from it make the frame's eight handles.
constexpr int16_t loadedHandles = 7;

// Both names hold the same empty alternative; `none` fills the member column (the control is kept
// nowhere) and `window` fills the parent column (the window itself is the parent).
constexpr std::monostate none;
constexpr std::monostate window;

using K = Kind;
using P = PSFor;

// clang-format off
const std::vector<Row> layout = {
    // kind          name             member             parent        left   top    width  height caption                fore               back            style disabled      on
    // The white borders around the three columns and the bottom band.
    {K::rectangle,   "",              none,              window,       45,    90,    2370,  10515, "",                    white,             0,              3,    0,            true},
    {K::rectangle,   "",              none,              window,       2490,  90,    9540,  10515, "",                    white,             0,              3,    0,            true},
    {K::rectangle,   "",              none,              window,       12135, 90,    3060,  10515, "",                    white,             0,              3,    0,            true},
    {K::rectangle,   "",              none,              window,       15,    10695, 15225, 315,   "",                    white,             0,              2,    0,            true},
    {K::line,        "",              none,              window,       45,    705,   2385,  705,   "",                    white,             0,              3,    0,            true},
    {K::line,        "",              none,              window,       45,    10035, 2400,  10035, "",                    white,             0,              3,    0,            true},
    {K::line,        "",              none,              window,       12135, 675,   15180, 675,   "",                    white,             0,              3,    0,            true},

    // Thumbnail strip; Picv(0) and Lwh(0) are the hidden templates of the slots.
    {K::picture,     "Picture3",      &P::Picture3,      window,       165,   795,   2130,  9135,  "",                    0,                 viewportColour, 0,    0,            true},
    {K::picture,     "Picload",       &P::Picload,       &P::Picture3, 0,     0,     2130,  9135,  "",                    0,                 stripColour,    0,    0,            true},
    {K::picture,     "Picv",          &P::Picv,          &P::Picload,  300,   150,   1530,  1080,  "",                    0,                 tooltipColour,  0,    0,            false},
    {K::label,       "Lwh",           &P::Lwh,           &P::Picload,  700,   1280,  0,     0,     "",                    captionTextColour, 0,              0,    0,            false},
    {K::rectangle,   "Sh1",           &P::Sh1,           &P::Picload,  0,     0,     1570,  1120,  "",                    markColour,        0,              2,    0,            false},
    {K::progress,    "PB1",           &P::PB1,           &P::Picload,  105,   8865,  1935,  195,   "",                    0,                 0,              0,    0,            false},
    {K::label,       "Labco",         &P::Labco,         window,       180,   10755, 0,     0,     "",                    captionTextColour, 0,              0,    0,            true},

    // Work area: the hidden canvases, the display box with the frame and its handle template.
    {K::picture,     "Pic1",          &P::Pic1,          window,       2595,  660,   9330,  9330,  "",                    0,                 workAreaColour, 1,    0,            true},
    {K::picture,     "Picll",         &P::Picll,         &P::Pic1,     0,     0,     0,     0,     "",                    0,                 white,          0,    0,            false},
    {K::picture,     "Pic2",          &P::Pic2,          &P::Pic1,     0,     0,     0,     0,     "",                    0,                 white,          0,    0,            false},
    {K::picture,     "Pout",          &P::Pout,          &P::Pic1,     0,     0,     0,     0,     "",                    0,                 white,          0,    0,            false},
    {K::picture,     "Pic",           &P::Pic,           &P::Pic1,     0,     0,     9330,  9330,  "",                    0,                 workAreaColour, 0,    0,            false},
    {K::image,       "L",             &P::L,             &P::Pic,      0,     0,     0,     0,     "",                    0,                 0,              0,    0,            false},
    {K::boxLabel,    "Node",          &P::Node,          &P::Pic,      0,     0,     120,   120,   "",                    0,                 handleColour,   1,    0,            false},
    {K::label,       "Lop",           &P::Lop,           &P::Pic1,     3825,  4395,  0,     0,     "正在载入图像 ...",    loadingColour,     0,              0,    0,            false},
    {K::picture,     "Picture1",      &P::Picture1,      window,       7320,  6195,  315,   285,   "",                    0,                 white,          0,    0,            false},
    {K::label,       "Wz",            &P::Wz,            &P::Picture1, 0,     0,     0,     0,     "",                    black,             0,              0,    0,            true},
    {K::label,       "Hz",            &P::Hz,            &P::Picture1, 0,     120,   0,     0,     "",                    black,             0,              0,    0,            true},

    // Catalogue and photo-size panel.
    {K::list,        "List1",         &P::List1,         window,       12270, 765,   2790,  6510,  "",                    black,             tooltipColour,  0,    0,            true},
    {K::frame,       "Frame2",        &P::Frame2,        window,       12270, 7380,  2805,  3120,  " 照片规格 ",          0,                 windowColour,   1,    0,            true},
    {K::rectangle,   "",              none,              &P::Frame2,   165,   300,   2505,  2640,  "",                    black,             0,              1,    0,            true},
    {K::line,        "",              none,              &P::Frame2,   885,   300,   885,   2505,  "",                    black,             0,              1,    0,            true},
    {K::line,        "",              none,              &P::Frame2,   165,   825,   2655,  825,   "",                    black,             0,              1,    0,            true},
    {K::line,        "",              none,              &P::Frame2,   165,   1245,  2655,  1245,  "",                    black,             0,              1,    0,            true},
    {K::line,        "",              none,              &P::Frame2,   165,   1665,  2655,  1665,  "",                    black,             0,              1,    0,            true},
    {K::line,        "",              none,              &P::Frame2,   165,   2085,  2655,  2085,  "",                    black,             0,              1,    0,            true},
    {K::line,        "",              none,              &P::Frame2,   180,   2505,  2670,  2505,  "",                    black,             0,              1,    0,            true},
    {K::label,       "Label1",        PanelLabel{&P::Labels, 0}, &P::Frame2, 315, 510, 0,   0,     "名 称",               black,             0,              0,    0,            true},
    {K::label,       "L1",            PanelLabel{&P::Values, 0}, &P::Frame2, 960, 510, 0,   0,     "",                    black,             0,              0,    0,            true},
    {K::label,       "Label2",        PanelLabel{&P::Labels, 1}, &P::Frame2, 315, 960, 0,   0,     "尺 寸",               black,             0,              0,    0,            true},
    {K::label,       "L2",            PanelLabel{&P::Values, 1}, &P::Frame2, 960, 960, 0,   0,     "",                    black,             0,              0,    0,            true},
    {K::label,       "Label3",        PanelLabel{&P::Labels, 2}, &P::Frame2, 315, 1380, 0,  0,     "像 素",               black,             0,              0,    0,            true},
    {K::label,       "L3",            PanelLabel{&P::Values, 2}, &P::Frame2, 960, 1380, 0,  0,     "",                    black,             0,              0,    0,            true},
    {K::label,       "Label4",        PanelLabel{&P::Labels, 3}, &P::Frame2, 360, 1800, 0,  0,     "DPI",                 black,             0,              0,    0,            true},
    {K::label,       "L4",            PanelLabel{&P::Values, 3}, &P::Frame2, 960, 1800, 0,  0,     "",                    black,             0,              0,    0,            true},
    {K::label,       "Label5",        PanelLabel{&P::Labels, 4}, &P::Frame2, 270, 2220, 0,  0,     "头部宽",              black,             0,              0,    0,            true},
    {K::label,       "L5",            PanelLabel{&P::Values, 4}, &P::Frame2, 960, 2220, 0,  0,     "",                    black,             0,              0,    0,            true},
    // Holds the 23 frame pictures Im1..Im23.
    {K::frame,       "Frame1",        &P::Frame1,        window,       12420, 5265,  240,   240,   "",                    0,                 windowColour,   0,    0,            false},

    {K::label,       "",              none,              window,       2925,  10245, 0,     0,     copyrightText,         white,             0,              0,    0,            true},

    // The buttons come last so that they lie above every panel they sit on: "指定尺寸" lies on
    // the photo-size panel and must take its clicks.
    {K::button,      "OPENcom",       &P::OPENcom,       window,       135,   165,   2220,  480,   "导入图片",            0,                 0,              6,    disabledCaptionGrey, true},
    {K::button,      "RLcom",         &P::RLcom,         window,       2565,  165,   1470,  465,   "逆时针旋转",          0,                 0,              3,    blueDisabled, false},
    {K::button,      "RRcom",         &P::RRcom,         window,       4035,  165,   1470,  465,   "顺时针旋转",          0,                 0,              3,    blueDisabled, false},
    {K::button,      "RL1",           &P::RL1,           window,       5505,  165,   1470,  465,   "逆转1度",             0,                 0,              3,    blueDisabled, false},
    {K::button,      "RR1",           &P::RR1,           window,       6975,  165,   1470,  465,   "顺转1度",             0,                 0,              3,    blueDisabled, false},
    {K::button,      "Command1",      &P::Command1,      window,       8955,  165,   1470,  450,   "尺寸参考",            0,                 0,              7,    sandDisabled, true},
    {K::button,      "StylerButton3", &P::StylerButton3, window,       10440, 165,   1470,  450,   "裁剪示范",            0,                 0,              7,    sandDisabled, true},
    {K::button,      "StylerButton1", &P::StylerButton1, window,       12240, 165,   2820,  450,   "在下面列表选择裁剪框", 0,                0,              2,    disabledCaptionGrey, false},
    {K::button,      "Lcom",          &P::Lcom,          window,       150,   10110, 1035,  435,   "上一页",              0,                 0,              5,    disabledCaptionGrey, true},
    {K::button,      "Rcom",          &P::Rcom,          window,       1275,  10110, 1035,  435,   "下一页",              0,                 0,              5,    disabledCaptionGrey, true},
    {K::button,      "Cropcom",       &P::Cropcom,       window,       6540,  10080, 1800,  450,   "裁 剪",               0,                 0,              1,    disabledCaptionGrey, false},
    {K::button,      "saveCom",       &P::saveCom,       window,       8355,  10080, 1680,  450,   "保 存",               0,                 0,              1,    disabledCaptionGrey, false},
    {K::button,      "Printcom",      &P::Printcom,      window,       10050, 10080, 1680,  450,   "排版打印",            0,                 0,              1,    disabledCaptionGrey, false},
    {K::button,      "Selcom",        &P::Selcom,        window,       13275, 9930,  1575,  360,   "指定尺寸",            0,                 0,              1,    disabledCaptionGrey, false},
};
// clang-format on

QWidget* parentOf(PSFor& owner, const Parent& parent)
{
    // Turns a Parent into a widget. The window-level alternative yields the owner; a member
    // pointer is read from the owner as it stands at that moment, which is why a parent's row must
    // be placed before its children's rows.
    return std::visit(
        [&owner](auto member) -> QWidget* {
            // Chosen at compile time for each alternative of the variant, so a member-pointer
            // dereference is only instantiated for the member-pointer types.
            if constexpr (std::is_same_v<decltype(member), std::monostate>)
                return &owner;
            else
                return owner.*member;
        },
        parent);
}

// A control of the row's kind at the row's place and size.
template <class Control>
Control* placed(QWidget* parent, const Row& row)
{
    // The new control is given to the resolved parent, so the parent widget holds it; nothing here
    // deletes it.
    auto* control = new Control(parent);
    // Moves the control to the row's left, top, width and height.
    control->Move(row.left, row.top, row.width, row.height);
    return control;
}

// Creates the control that matches row.kind and applies the columns that kind uses; the other
// columns are ignored for that kind.
forms::Control* make(QWidget* parent, const Row& row)
{
    switch (row.kind) {
    case Kind::button:
        // A button receives its name, place, caption, theme, disabled caption colour and start
        // state all through its constructor. That is why `place` does not set Name or Visible for
        // buttons.
        return new CommandButton(parent, {row.name, row.left, row.top, row.width, row.height, row.caption, row.style,
                                          int32_t(row.disabledColour), row.on});
    // For rectangles the style column is the border width: 3 for the outer white borders, 2 for
    // the band and the thumbnail mark `Sh1`, 1 for the panel grid.
    case Kind::rectangle: {
        auto* shape = placed<forms::Shape>(parent, row);
        shape->BorderColor(row.foreColour);
        shape->BorderWidth(row.style);
        return shape;
    }
    // Not placed with `placed`, because a line's width and height columns are its second end
    // point, not a size; (45, 705)-(2385, 705) is a horizontal line.
    case Kind::line: {
        auto* line = new forms::Line(parent);
        line->BorderColor(row.foreColour);
        line->BorderWidth(row.style);
        line->setEnds(row.left, row.top, row.width, row.height);
        return line;
    }
    // For picture boxes the style column is the border style, so `Pic1` gets 1 and the others 0.
    case Kind::picture: {
        auto* picture = placed<forms::PictureBox>(parent, row);
        picture->BorderStyle(row.style);
        picture->BackColor(row.backColour);
        return picture;
    }
    case Kind::label: {
        // Sized by its caption.
        auto* label = new forms::Label(parent);
        // The row's width and height are not applied here; the label rows carry 0 for both and
        // only their left and top are used.
        label->AutoSize(true);
        label->BackStyle(forms::vbTransparent);
        label->ForeColor(row.foreColour);
        label->Font(forms::interfaceFont());
        label->Caption(row.caption);
        label->Move(row.left, row.top);
        return label;
    }
    // A label that keeps the row's size and has an opaque background and a border. The handle
    // template `Node` is made this way as a 120 by 120 square filled with the handle colour.
    case Kind::boxLabel: {
        auto* label = placed<forms::Label>(parent, row);
        label->BorderStyle(row.style);
        label->BackStyle(forms::vbOpaque);
        label->BackColor(row.backColour);
        return label;
    }
    // The list gets its colours and the interface font.
    case Kind::list: {
        auto* list = placed<forms::ListBox>(parent, row);
        list->BackColor(row.backColour);
        list->ForeColor(row.foreColour);
        list->Font(forms::interfaceFont());
        return list;
    }
    // A frame uses the style column as its border style and shows the row's caption; `Frame2`
    // shows its caption with style 1, and `Frame1`, hidden, holds the frame pictures.
    case Kind::frame: {
        auto* frame = placed<forms::Frame>(parent, row);
        frame->BorderStyle(row.style);
        frame->Caption(row.caption);
        frame->BackColor(row.backColour);
        return frame;
    }
    // Images and the progress bar take only the row's place and size.
    case Kind::image: return placed<forms::Image>(parent, row);
    case Kind::progress: return placed<forms::ProgressBar>(parent, row);
    }
    // Reached only when row.kind holds a value outside the enumerators.
    return nullptr;
}

// Keeps the control where the row says the window keeps it; a control array's row is its
// template, index 0.
void keep(PSFor& owner, const Member& member, forms::Control* control)
{
    // Stores the control according to which alternative the row's member column holds.
    std::visit(
        [&](auto slot) {
            using Slot = decltype(slot);
            if constexpr (std::is_same_v<Slot, std::monostate>) {
                return;
            } else if constexpr (std::is_same_v<Slot, PanelLabel>) {
                (owner.*slot.labels)[slot.index] = dynamic_cast<forms::Label*>(control);
            } else if constexpr (requires { (owner.*slot).push_back(nullptr); }) {
                using Element = typename std::remove_reference_t<decltype(owner.*slot)>::value_type;
                // A vector member is recognised by having `push_back`. Index is the vector's size
                // before the push, so a row for an empty array becomes Index 0, its template;
                // `loadControlArrays` later appends indices 1 and up.
                control->Index = int16_t((owner.*slot).size());
                (owner.*slot).push_back(dynamic_cast<Element>(control));
            } else {
                // A single member gets a `dynamic_cast` to its own pointer type, which yields
                // nullptr if the control made for the row is not of that type.
                owner.*slot = dynamic_cast<std::remove_reference_t<decltype(owner.*slot)>>(control);
            }
        },
        member);
}

} // namespace

// The one static table; its order is the order of creation, so it is also the stacking order.
const std::vector<Row>& rows()
{
    return layout;
}

// First the control is made in its parent, then it is named and shown, and then it is stored;
// `keep` comes last so that the member only ever points at a finished control.
void place(PSFor& owner, const Row& row)
{
    forms::Control* control = make(parentOf(owner, row.parent), row);
    if (row.kind != Kind::button) {
        // Buttons are skipped here because their constructor already received the name and the
        // enabled state.
        control->Name = row.name;
        control->Visible(row.on);
    }
    // The Qt object name is set for every kind, buttons included; rows without a name get an empty
    // one.
    control->widget()->setObjectName(QString::fromUtf8(row.name));
    keep(owner, row.member, control);
}

// Sets the window's own properties, places every row, and then adds what the table cannot express.
void build(PSFor& owner)
{
    owner.Caption("Fotorra - 证照Snipwell");
    owner.BackColor(windowColour);
    owner.Icon(QIcon(QPixmap::fromImage(ApplicationIcon::picture(32))));
    // The window is placed at 0, 0 with the twip size from the constants above.
    owner.Move(0, 0, windowWidth, windowHeight);
    owner.MinButton(true);
    owner.MaxButton(false);
    owner.BorderStyle(forms::vbSizable);
    owner.Moveable(false);

    // In table order, so parents come before children and later rows stack above earlier ones.
    for (const Row& row : rows())
        place(owner, row);

    // Changes a copy of the interface font, so only `Lop` gets the other face and size.
    forms::StdFont loadingFont = forms::interfaceFont();
    loadingFont.Name = "幼圆";
    loadingFont.Size = 14.25;
    owner.Lop->Font(loadingFont);
    owner.Lop->Caption("正在载入图像 ...");
    // `L`, the image inside `Pic`, stretches its picture to its own size.
    owner.L->Stretch(true);
    // A null at index 0, so that `Im[n]` is frame picture n for n from 1 to
    // `FramePictures::count`.
    owner.Im.push_back(nullptr);
    for (int n = 1; n <= FramePictures::count; ++n) {
        // Each holder is a child of the hidden `Frame1` and is square, framePictureSide on each
        // side.
        auto* image = new forms::Image(owner.Frame1);
        image->Stretch(true);
        image->Move(0, 0, framePictureSide, framePictureSide);
        owner.Im.push_back(image);
    }
}

// Needs `build` to have run, since it copies the templates at index 0 of `Picv`, `Lwh` and `Node`.
void loadControlArrays(PSFor& owner)
{
    // The strip is made taller than its visible viewport `Picture3` (9135), so that it can hold
    // all the pages of slots.
    owner.Picload->Height(stripHeight);
    // Slots 1 to slotCount are appended after the template, so `Picv[i]` and `Lwh[i]` are slot i.
    for (int i = 1; i <= PSFor::slotCount; ++i) {
        auto* slot = new forms::PictureBox(owner.Picload);
        // Copies the template's design; the template itself stays hidden, as its row sets it.
        slot->copyDesignFrom(*owner.Picv[0]);
        slot->Index = int16_t(i);
        // The call names `forms::Control`'s `Move`, so this position-only overload is the one used
        // on the picture box.
        slot->forms::Control::Move(slotLeft, slotTop + float(i - 1) * slotPitch);
        // Unlike the hidden template, every loaded slot and its size label are shown.
        slot->Visible(true);
        owner.Picv.push_back(slot);
        auto* label = new forms::Label(owner.Picload);
        label->copyDesignFrom(*owner.Lwh[0]);
        label->Index = int16_t(i);
        // Placed slotLabelGap below the bottom of the slot's picture, as its `Top()` and
        // `Height()` report it.
        label->Move(slotLabelLeft, slot->Top() + slot->Height() + slotLabelGap);
        label->Visible(true);
        owner.Lwh.push_back(label);
    }
    // The handles are made only while `Node` holds only its template; after the first call `Node`
    // has 8 entries, so a later call returns here.
    if (owner.Node.size() != 1)
        return;
    // Adds handles 1 to 7; with the template `Node[0]` they make eight.
    for (int16_t i = 1; i <= loadedHandles; ++i) {
        // Each handle is parented to `Pic`, like its template, and is not made visible here.
        auto* handle = new forms::Label(owner.Pic);
        handle->copyDesignFrom(*owner.Node[0]);
        handle->Index = i;
        owner.Node.push_back(handle);
    }
}

} // namespace PSForLayout
