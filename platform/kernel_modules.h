#pragma once
// Dynamic libraries through a registry: "zlib1.dll" and "zlib.dll" open the system zlib, the
// stand-in's own modules ("gdiplus.dll", "user32.dll") answer from export tables; the environment
// profile can hide any of them.

#include "platform/wintypes.h"

#include <string>

namespace winstub {

using FARPROC = void (*)();

HMODULE LoadLibraryA(const std::string& narrowName);
HMODULE LoadLibraryW(const std::string& utf8Name);
// By name, or by ordinal for "#n".
FARPROC GetProcAddress(HMODULE module, const std::string& name);
BOOL FreeLibrary(HMODULE module);

} // namespace winstub
