#pragma once
// Everything that needs a person or the desktop goes through this one seam: message boxes, the
// open and save dialogs, modal windows and the shell. Production uses Qt's own (non-native)
// dialogs so every desktop behaves alike; tests install ScriptedServices.

#include <cstdint>
#include <string>
#include <vector>

class QDialog;

namespace forms {

// Message box styles and answers, in the system's values.
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;

constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

// Common dialog flags the windows set.
constexpr int32_t cdlOFNReadOnly = 0x1;
constexpr int32_t cdlOFNOverwritePrompt = 0x2;
constexpr int32_t cdlOFNHideReadOnly = 0x4;
constexpr int32_t cdlOFNAllowMultiselect = 0x200;
constexpr int32_t cdlOFNPathMustExist = 0x800;
constexpr int32_t cdlOFNFileMustExist = 0x1000;
constexpr int32_t cdlOFNExplorer = 0x80000;

struct FileDialogRequest {
    std::string DialogTitle;
    // The system's form: "description|patterns|description|patterns", patterns split by ';'.
    std::string Filter;
    int FilterIndex = 1;
    std::string FileName;     // initial name
    std::string InitDir;
    int32_t Flags = 0;
    int32_t MaxFileSize = 260;
};

struct FileDialogResult {
    // One file: its full path. Several (multi-select): the folder, then each name, NUL-separated.
    std::string FileName;
    // The folder the chosen files are in, as the dialog reports it.
    std::string folder;
};

class Services {
public:
    virtual ~Services() = default;

    // The process-wide seam; set() takes no ownership and nullptr restores production.
    static Services& current();
    static Services* set(Services* services);

    // text, style bits and an already resolved title; returns vbOK, vbCancel, vbYes...
    virtual int messageBox(const std::string& text, int style, const std::string& title) = 0;
    // False when the user cancelled.
    virtual bool openFileDialog(const FileDialogRequest& request, FileDialogResult& result) = 0;
    virtual bool saveFileDialog(const FileDialogRequest& request, FileDialogResult& result) = 0;
    // Shows the window modally and returns when it closes, with its result code.
    virtual int runModal(QDialog& window) = 0;
    virtual bool openWebPage(const std::string& url) = 0;
    // A shell command line ("explorer.exe <address> " opens the address); False on failure.
    virtual bool shell(const std::string& command, int windowStyle) = 0;
};

// The application's title, shown where a message box is given none.
constexpr const char* applicationTitle = "Snipwell";

int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = std::string());

// Qt's dialogs, QMessageBox and QDesktopServices.
class DesktopServices : public Services {
public:
    int messageBox(const std::string& text, int style, const std::string& title) override;
    bool openFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
    bool saveFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
    int runModal(QDialog& window) override;
    bool openWebPage(const std::string& url) override;
    bool shell(const std::string& command, int windowStyle) override;
};

// The filter in Qt's form, one entry per description: "description (p1 p2)" with every pattern
// matching without regard to case, as the system's file system does.
std::vector<std::string> qtNameFilters(const std::string& filter);

} // namespace forms
