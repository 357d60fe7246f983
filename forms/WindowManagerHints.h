#pragma once
// What a window tells the X11 window manager beyond what Qt's window flags can say: exactly which
// title-bar buttons and functions it offers, and that its title is empty. Qt writes its own hints
// when a window is created or its flags or title change, so these are written again after it,
// before the window is shown. On any other platform (the offscreen one of the tests included)
// they do nothing.

class QWidget;

namespace WindowManagerHints {

// The buttons and functions a window offers the user, as its border style and button properties
// decide them (Form works them out).
struct Offer {
    bool titleBar = true;
    bool close = true;
    bool minimise = false;
    bool maximise = false;
    bool move = true;
    bool resize = false;
};

// Replaces the functions and decorations Qt asked for by the offer, and, for a window that offers
// neither minimise nor maximise, the window type by one the manager draws no such button for.
void offerOnly(QWidget& window, const Offer& offer);
// The same, written each time the window is shown, for a window whose showing is not ours to
// follow (Qt's own dialogs).
void offerOnShow(QWidget& window, const Offer& offer);
// An empty title where Qt would show the program's name for a window without one.
void showEmptyTitle(QWidget& window);

} // namespace WindowManagerHints
