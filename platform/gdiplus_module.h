#pragma once
// The export table of the stand-in "gdiplus.dll", for the module registry.

#include "platform/kernel_modules.h"

#include <span>

namespace winstub {

struct ModuleExport {
    const char* name;
    FARPROC address;
};

std::span<const ModuleExport> gdiplusExports();

} // namespace winstub
