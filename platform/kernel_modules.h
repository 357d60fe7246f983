#pragma once
// Dynamic libraries through a registry: "zlib1.dll" and "zlib.dll" open the system zlib, the
// stand-in's own modules ("gdiplus.dll", "user32.dll") answer from export tables; the environment
// profile can hide any of them. Module names compare without regard to ASCII case, and a name
// without an extension gets ".dll", as on the platform.

#include "platform/wintypes.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace winstub {

using FARPROC = void (*)();

HMODULE LoadLibraryA(const std::string& narrowName);
HMODULE LoadLibraryW(const std::string& utf8Name);
// By name, or by ordinal for "#n".
FARPROC GetProcAddress(HMODULE module, const std::string& name);
// Loading a module again returns the same handle and counts; the last FreeLibrary unloads it.
BOOL FreeLibrary(HMODULE module);

// One entry of a stand-in module's export table, usually a static table of the unit that
// implements the calls.
struct ModuleExport {
    const char* name = nullptr;
    FARPROC address = nullptr;
    WORD ordinal = 0;   // 0: its position in the module's table, counted from 1
};

// Publishes exports of a stand-in module (the registry copies them); registering a name again
// adds to its table. Safe to call from a static initialiser of any unit. "gdiplus.dll" and
// "user32.dll" are filled from their units' tables when the registry is first used.
void registerStandInModule(const std::string& name, std::span<const ModuleExport> exports);

// Lets LoadLibrary open the shared library at path under the given module name (tests load
// their own libraries this way). Shared libraries have no ordinals of their own, so the ones
// GetProcAddress("#n") should find are given here as (ordinal, symbol).
void registerSharedLibrary(const std::string& name, const std::string& path,
                           std::vector<std::pair<WORD, std::string>> ordinals = {});

// How many loads of the module are outstanding (0 = not loaded).
int moduleLoadCount(const std::string& name);

} // namespace winstub
