#pragma once
// The main window's controls as its designer placed them: one row per control, in the order the
// window makes them, which is also their stacking order (a later row lies above an earlier one of
// the same parent; labels, shapes and lines always lie below the other controls).

#include "app/PSFor.h"

#include <array>
#include <variant>
#include <vector>

namespace PSForLayout {

// The window's own background, which the photo-size panel shares.
inline constexpr winstub::COLORREF windowColour = forms::RGB(255, 192, 255);

enum class Kind { button, rectangle, line, picture, label, boxLabel, list, frame, image, progress };

// One of the panel's five caption or value labels.
struct PanelLabel {
    std::array<forms::Label*, 5> PSFor::*labels;
    size_t index;
};

// Where the window keeps the control: a member, the template (index 0) of a control array, a
// panel label, or nowhere for the borders, the grid and the copyright line.
using Member = std::variant<std::monostate, CommandButton* PSFor::*, forms::PictureBox* PSFor::*,
                            forms::Label* PSFor::*, forms::Shape* PSFor::*, forms::ListBox* PSFor::*,
                            forms::Frame* PSFor::*, forms::Image* PSFor::*, forms::ProgressBar* PSFor::*,
                            std::vector<forms::PictureBox*> PSFor::*, std::vector<forms::Label*> PSFor::*,
                            PanelLabel>;
// The control a row is placed in: the window itself, or one of its picture boxes or frames.
using Parent = std::variant<std::monostate, forms::PictureBox* PSFor::*, forms::Frame* PSFor::*>;

struct Row {
    Kind kind;
    const char* name;
    Member member;
    Parent parent;
    // Twips in the parent; a line runs from (left, top) to (width, height).
    float left;
    float top;
    float width;
    float height;
    const char* caption;
    winstub::COLORREF foreColour;   // text, border or line colour
    winstub::COLORREF backColour;
    // A button's theme, a rectangle's or line's border width, a picture box's or frame's border.
    int32_t style;
    winstub::COLORREF disabledColour;   // a button's caption while disabled
    // A button: enabled at start; any other control: visible at start.
    bool on;
};

const std::vector<Row>& rows();
// Makes the row's control in the window, where the window keeps it; a control array's row is
// the array's template, index 0.
void place(PSFor& window, const Row& row);
// The window as its designer made it: its own properties, every row placed, and what no row
// says (the loading label's own font, the frame's stretching, the frame pictures' holders).
void build(PSFor& window);
// The control arrays the window loads at start from their templates: the strip grown to its
// three pages with the slots Picv(1..n) and their size labels Lwh(1..n), and the handles
// Node(1..7), made once. The window wires them.
void loadControlArrays(PSFor& window);

} // namespace PSForLayout
