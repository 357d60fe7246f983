/*
 * Routes every MessageBoxW call through one process-wide handler slot. When the slot is empty, the
 * box answers its default button, worked out from the style bits; otherwise the installed function
 * decides. ScriptedMessageBoxes puts its own recorder in the slot for its lifetime and puts the
 * earlier handler back when it is destroyed.
 */
#include "platform/user32_messagebox.h"

#include <iterator>
#include <utility>

namespace winstub {

namespace {

MessageBoxHandler& installedHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

constexpr UINT buttonSetMask = 0x0F;
constexpr UINT defaultButtonMask = 0xF00;

} // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

int defaultMessageBoxAnswer(UINT type)
{
    // Rows follow the button-set codes 0 to 5 and columns the default-button position; a set with
    // fewer buttons repeats an answer to fill its row.
    static constexpr int buttonSets[][3] = {
        {IDOK, IDOK, IDOK},                 // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},         // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},                // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},      // MB_RETRYCANCEL
    };
    const UINT set = type & buttonSetMask;
    if (set >= std::size(buttonSets))
        return IDOK;
    // A default button beyond the set falls back to the first, as the platform does.
    UINT position = (type & defaultButtonMask) >> 8;
    // Example: MB_YESNO | MB_DEFBUTTON3 (0x204) gives set 4, position 2 and two buttons, so the
    // position falls back to 0 and the answer is IDYES.
    const int buttonCount = set == MB_OK ? 1 : (set == MB_ABORTRETRYIGNORE || set == MB_YESNOCANCEL) ? 3 : 2;
    if (position >= UINT(buttonCount))
        position = 0;
    return buttonSets[set][position];
}

int MessageBoxW(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    const MessageBoxHandler& handler = installedHandler();
    if (!handler)
        return defaultMessageBoxAnswer(type);
    return handler(owner, text, caption, type);
}

ScriptedMessageBoxes::ScriptedMessageBoxes()
{
    // The lambda holds this, which is why copying is deleted; each question is recorded before it
    // is answered.
    m_previous = setMessageBoxHandler([this](HWND owner, const std::string& text, const std::string& caption,
                                             UINT type) {
        questions.push_back({owner, text, caption, type});
        if (answers.empty())
            return defaultMessageBoxAnswer(type);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    setMessageBoxHandler(std::move(m_previous));
}

} // namespace winstub
