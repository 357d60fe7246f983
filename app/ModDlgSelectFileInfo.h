#pragma once
// Turns a file dialog's result into a folder and the chosen names.

#include <string>
#include <vector>

namespace forms {
struct FileDialogResult;
}

namespace ModDlgSelectFileInfo {

struct DlgSelectFileInfo {
    int32_t Count = 0;
    std::string Path;                 // ends in "/"
    std::vector<std::string> Files;   // Files[0] is name 1
};

// text is the dialog's FileName; folder the folder the dialog reports, which stands in for the
// process's current directory so that neither the import nor the save depends on it.
DlgSelectFileInfo GetDlgSelectFileInfo(const std::string& text, const std::string& folder);
DlgSelectFileInfo GetDlgSelectFileInfo(const forms::FileDialogResult& result);

} // namespace ModDlgSelectFileInfo
