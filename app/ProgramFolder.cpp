/*
 * Answers the folder set by setPath, which is held in a function-local static, or else the
 * executable's folder.
 */
#include "app/ProgramFolder.h"

#include <QCoreApplication>

namespace ProgramFolder {

namespace {
std::string& injectedFolder()
{
    static std::string folder;
    return folder;
}
} // namespace

std::string path()
{
    if (!injectedFolder().empty())
        return injectedFolder();
    return QCoreApplication::applicationDirPath().toStdString();
}

void setPath(const std::string& folder)
{
    std::string trimmed = folder;
    // Trailing slashes are dropped one by one, but a lone "/" stays: "/data//" becomes "/data".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    injectedFolder() = trimmed;
}

} // namespace ProgramFolder
