#pragma once
// The export table of the stand-in "gdiplus.dll", for the module registry.

#include "platform/kernel_modules.h"

#include <vector>

namespace winstub {

const std::vector<ModuleExport>& gdiplusExports();

} // namespace winstub
