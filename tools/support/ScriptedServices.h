#pragma once
// The services seam for tests: scripted answers in order, every question recorded. Installs
// itself on construction and restores what it replaced on destruction.

#include "forms/Services.h"

#include <deque>
#include <functional>
#include <optional>

namespace forms {

class ScriptedServices : public Services {
public:
    struct MessageBoxCall {
        std::string text;
        int style = 0;
        std::string title;
    };
    struct FileDialogCall {
        bool save = false;
        FileDialogRequest request;
    };

    ScriptedServices();
    ~ScriptedServices() override;
    ScriptedServices(const ScriptedServices&) = delete;
    ScriptedServices& operator=(const ScriptedServices&) = delete;

    // Answers used in order; without one a message box answers its first button.
    std::deque<int> messageBoxAnswers;
    // std::nullopt answers as a cancel; without one the dialog is cancelled.
    std::deque<std::optional<FileDialogResult>> fileDialogAnswers;
    // Runs while the modal window is "open"; without one the window is closed at once.
    std::deque<std::function<int(QDialog&)>> modalScripts;
    bool shellSucceeds = true;

    std::vector<MessageBoxCall> messageBoxes;
    std::vector<FileDialogCall> fileDialogs;
    std::vector<std::string> modalWindows;   // object names of the windows shown modally
    std::vector<std::string> webPages;
    std::vector<std::string> shellCommands;

    int messageBox(const std::string& text, int style, const std::string& title) override;
    bool openFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
    bool saveFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
    int runModal(QDialog& window) override;
    bool openWebPage(const std::string& url) override;
    bool shell(const std::string& command, int windowStyle) override;

private:
    bool answerFileDialog(bool save, const FileDialogRequest& request, FileDialogResult& result);
    Services* m_previous = nullptr;
};

} // namespace forms
