#pragma once
// Qt input in the system's codes: mouse buttons 1 left, 2 right, 4 middle; shift mask 1 Shift,
// 2 Ctrl, 4 Alt; virtual-key codes; the character code a key types.

#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdint>

namespace forms {

constexpr int16_t vbLeftButton = 1;
constexpr int16_t vbRightButton = 2;
constexpr int16_t vbMiddleButton = 4;
constexpr int16_t vbShiftMask = 1;
constexpr int16_t vbCtrlMask = 2;
constexpr int16_t vbAltMask = 4;

int16_t buttonCode(Qt::MouseButton button);
int16_t buttonsCode(Qt::MouseButtons buttons);
int16_t shiftCode(Qt::KeyboardModifiers modifiers);
// 0 for keys the system has no code for.
int16_t virtualKeyCode(const QKeyEvent& event);
// The character the key types (Enter 13, Backspace 8, Esc 27, Ctrl+letter 1..26), or 0 when it
// types none (arrows, Delete, function keys).
int16_t keyAsciiOf(const QKeyEvent& event);

} // namespace forms
