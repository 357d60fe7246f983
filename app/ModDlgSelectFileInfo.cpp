/*
 * Splits a file dialog's FileName into the chosen names and a folder path that ends in '/'.
 */
#include "app/ModDlgSelectFileInfo.h"

#include "forms/Services.h"

namespace ModDlgSelectFileInfo {

DlgSelectFileInfo GetDlgSelectFileInfo(const std::string& text, const std::string& folder)
{
    DlgSelectFileInfo info;
    try {
        // The text behind the folder: one name after a separator, or NUL-led names.
        std::string tail = text.size() >= folder.size() ? text.substr(folder.size()) : std::string();
        // A tail that is empty or does not start with NUL is one name: "/pics/a.jpg" after folder
        // "/pics" gives Count 1 and "a.jpg", and an empty tail still counts one empty name.
        if (tail.empty() || tail.front() != '\0') {
            if (!tail.empty() && tail.front() == '/')
                tail.erase(0, 1);
            info.Count = 1;
            info.Files.push_back(tail);
        } else {
            // Each NUL opens a new name, so "\0a.jpg\0b.jpg" gives Count 2 and the names "a.jpg"
            // and "b.jpg".
            for (const char c : tail) {
                if (c == '\0') {
                    ++info.Count;
                    info.Files.emplace_back();
                } else {
                    info.Files.back() += c;
                }
            }
        }
        info.Path = folder;
        if (info.Path.empty() || info.Path.back() != '/')
            info.Path += '/';
    } catch (...) {
        forms::MsgBox("GetDlgSelectFileInfo函数执行错误！", forms::vbCritical, "自定义函数错误");
    }
    return info;
}

DlgSelectFileInfo GetDlgSelectFileInfo(const forms::FileDialogResult& result)
{
    return GetDlgSelectFileInfo(result.FileName, result.folder);
}

} // namespace ModDlgSelectFileInfo
