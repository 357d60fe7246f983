/*
 * Stands in for the Services seam in tests: each call is first recorded in a public vector, then
 * answered from the front of its matching deque, or with a fixed default once that deque is empty.
 * The constructor installs this object through Services::set and keeps whatever it replaced, which
 * the destructor reinstates.
 */
#include "tools/support/ScriptedServices.h"

#include <QDialog>

namespace forms {

ScriptedServices::ScriptedServices() : m_previous(Services::set(this)) {}

ScriptedServices::~ScriptedServices()
{
    Services::set(m_previous);
}

int ScriptedServices::messageBox(const std::string& text, int style, const std::string& title)
{
    messageBoxes.push_back({text, style, title});
    if (messageBoxAnswers.empty()) {
        // The low four style bits choose the button set; with no scripted answer the first button
        // of that set is returned.
        switch (style & 0x0F) {
        case vbAbortRetryIgnore: return vbAbort;
        case vbYesNoCancel:
        case vbYesNo: return vbYes;
        case vbRetryCancel: return vbRetry;
        default: return vbOK;
        }
    }
    const int answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

bool ScriptedServices::answerFileDialog(bool save, const FileDialogRequest& request, FileDialogResult& result)
{
    fileDialogs.push_back({save, request});
    if (fileDialogAnswers.empty())
        return false;
    std::optional<FileDialogResult> answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    // A queued std::nullopt is consumed like any answer but reports a cancel, leaving result
    // untouched.
    if (!answer)
        return false;
    result = *answer;
    return true;
}

bool ScriptedServices::openFileDialog(const FileDialogRequest& request, FileDialogResult& result)
{
    return answerFileDialog(false, request, result);
}

bool ScriptedServices::saveFileDialog(const FileDialogRequest& request, FileDialogResult& result)
{
    return answerFileDialog(true, request, result);
}

int ScriptedServices::runModal(QDialog& window)
{
    modalWindows.push_back(window.objectName().toStdString());
    // Shown before the script runs, so the script acts on a visible window; without a script the
    // answer is Rejected.
    window.show();
    int result = QDialog::Rejected;
    if (!modalScripts.empty()) {
        std::function<int(QDialog&)> script = std::move(modalScripts.front());
        modalScripts.pop_front();
        result = script(window);
    }
    window.hide();
    return result;
}

bool ScriptedServices::openWebPage(const std::string& url)
{
    webPages.push_back(url);
    return true;
}

bool ScriptedServices::shell(const std::string& command, int)
{
    shellCommands.push_back(command);
    return shellSucceeds;
}

} // namespace forms
