#pragma once
// What a window tells the X11 window manager beyond what Qt's window flags can say: that the user
// may not move it, and that its title is empty. Qt writes its own hints when a window is created
// or its flags or title change, so these are written again after it, before the window is shown.
// On any other platform (the offscreen one of the tests included) they do nothing.

class QWidget;

namespace WindowManagerHints {

// Takes moving out of the functions the window manager offers for this top-level window, keeping
// the others Qt asked for.
void forbidMove(QWidget& window);
// An empty title where Qt would show the program's name for a window without one.
void showEmptyTitle(QWidget& window);

} // namespace WindowManagerHints
