/*
 * Translates Qt's mouse buttons, modifiers and key events into the runtime's integer codes: a
 * single-button code, button and shift masks, virtual key codes and KeyAscii character codes. Each
 * function is a plain mapping with no state and returns 0 for input it does not map.
 */
#include "forms/InputCodes.h"

namespace forms {

int16_t buttonCode(Qt::MouseButton button)
{
    // Any button other than left, right or middle yields 0.
    switch (button) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
    }
}

// Every held button adds its bit, so left and right together give vbLeftButton | vbRightButton,
// and none gives 0.
int16_t buttonsCode(Qt::MouseButtons buttons)
{
    int16_t code = 0;
    if (buttons & Qt::LeftButton)
        code |= vbLeftButton;
    if (buttons & Qt::RightButton)
        code |= vbRightButton;
    if (buttons & Qt::MiddleButton)
        code |= vbMiddleButton;
    return code;
}

int16_t shiftCode(Qt::KeyboardModifiers modifiers)
{
    int16_t code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= vbShiftMask;
    if (modifiers & Qt::ControlModifier)
        code |= vbCtrlMask;
    if (modifiers & Qt::AltModifier)
        code |= vbAltMask;
    return code;
}

int16_t virtualKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    // Letters and digits share their codes with the virtual keys (letters upper case).
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return int16_t(key);
    // F1 to F24 map in order onto 112 to 135; F5 is 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return int16_t(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Space: return 32;
    // Return and the keypad's Enter both give 13.
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    // Backtab, which is Tab pressed with Shift, reports as Tab.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Comma: return 188;
    default: return 0;
    }
}

int16_t keyAsciiOf(const QKeyEvent& event)
{
    const int key = event.key();
    // Ctrl with a letter gives its control code whatever the event's text; Ctrl+C is Key_C - Key_A
    // + 1 = 3.
    if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return int16_t(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    // Otherwise the first code point of the typed text decides, and a key with no text, such as a
    // lone modifier, gives 0.
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    const char32_t c = text.toUcs4().value(0);
    // Among code points below 32, only 0 and 28 to 31 are refused here; 127 is refused just after.
    if (c < 32 && c != 8 && c != 13 && c != 27 && c != 9 && !(c >= 1 && c <= 26))
        return 0;
    if (c == 127)
        return 0;
    // The system's narrow characters: anything past one byte is not a KeyAscii code here.
    return c <= 0x7FFF ? int16_t(c) : 0;
}

} // namespace forms
