#pragma once
// The program's own folder, beside which TmpPho lives. Tests point it at a folder of their own.

#include <string>

namespace ProgramFolder {

// The executable's folder unless set; without a trailing separator.
std::string path();
void setPath(const std::string& folder);

} // namespace ProgramFolder
