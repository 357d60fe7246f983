#pragma once
// The export table of the stand-in "gdiplus.dll", for the module registry.

#include "platform/kernel_modules.h"

#include <span>

namespace winstub {

std::span<const ModuleExport> gdiplusExports();

} // namespace winstub
