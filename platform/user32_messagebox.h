#pragma once
// MessageBox: the image library's own questions (the overwrite confirmation) go through here.
// user32 has no person to ask on its own: the window runtime installs the handler that shows the
// box, and tests install a script. Without a handler the box answers its default button, so an
// unattended question never does what a person would have had to agree to.

#include "platform/wintypes.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace winstub {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Text and caption are UTF-8; the style bits and the answers have the platform's values, which
// are also the window runtime's message-box values.
using MessageBoxHandler =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;

// Returns the handler it replaces; an empty one restores the default-button answer.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Modal on the caller's thread; returns the button chosen (IDYES, IDNO, ...).
int MessageBoxW(HWND owner, const std::string& text, const std::string& caption, UINT type);

// The answer a box gives when nobody chooses: its default button.
int defaultMessageBoxAnswer(UINT type);

// For tests: installs itself as the handler, answers from the script in order (the default
// button once the script is used up), records every question, and restores the handler it
// replaced when it goes out of scope.
class ScriptedMessageBoxes {
public:
    struct Question {
        HWND owner = 0;
        std::string text;
        std::string caption;
        UINT type = 0;
    };

    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    std::deque<int> answers;
    std::vector<Question> questions;

private:
    MessageBoxHandler m_previous;
};

} // namespace winstub
