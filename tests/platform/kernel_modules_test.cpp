#include "platform/environment.h"
#include "platform/kernel_modules.h"
#include "platform/kernel_version.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace winstub;

namespace {

// No call sets this value: preset before a call whose error is checked, it makes a call that
// leaves the last error alone fail the check instead of passing on an earlier call's error.
constexpr DWORD untouchedError = 0xE000CAFE;

// Each returns a different number, so callInt shows which export an address resolved to.
int exportOne() { return 1; }
int exportTwo() { return 2; }
int exportSeven() { return 7; }

int callInt(FARPROC address)
{
    return reinterpret_cast<int (*)()>(address)();
}

} // namespace

TEST(Modules, ZlibNamesOpenTheSystemZlib)
{
    // Letter case and the ".dll" suffix do not matter to the lookup.
    for (const char* name : {"zlib1.dll", "ZLIB.DLL", "zlib1"}) {
        SCOPED_TRACE(name);
        const HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, 0u);
        FARPROC address = GetProcAddress(module, "crc32");
        ASSERT_NE(address, nullptr);
        const auto* text = reinterpret_cast<const Bytef*>("123456789");
        // The resolved address is called as crc32 and checked against a fixed result for these
        // nine bytes, so it must be the working function.
        EXPECT_EQ(reinterpret_cast<decltype(&::crc32)>(address)(0, text, 9), 0xCBF43926u);
        EXPECT_NE(GetProcAddress(module, "uncompress"), nullptr);
        EXPECT_NE(GetProcAddress(module, "compress2"), nullptr);
        // Only the library's own exports, not those of the libraries it needs.
        SetLastError(untouchedError);
        EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        // Export names are matched exactly.
        SetLastError(untouchedError);
        EXPECT_EQ(GetProcAddress(module, "Crc32"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        EXPECT_EQ(FreeLibrary(module), TRUE);
    }
    // Only the names the registry knows load, not the system's own file names.
    for (const char* name : {"libz.so.1", "nowhere.dll"}) {
        SetLastError(untouchedError);
        EXPECT_EQ(LoadLibraryA(name), 0u) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    }
}

TEST(Modules, TheProfileHidesModules)
{
    ScopedProfile profile;
    // Hidden by a name in other letter case; zlib.dll still loads below, so only the hidden name
    // is refused.
    profile->hideModule("Zlib1.dll");
    SetLastError(untouchedError);
    EXPECT_EQ(LoadLibraryA("zlib1.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    const HMODULE other = LoadLibraryA("zlib.dll");
    EXPECT_NE(other, 0u);
    FreeLibrary(other);

    profile->gdiplusPresent = false;
    EXPECT_EQ(LoadLibraryA("gdiplus.dll"), 0u);
    profile->hideModule("user32.dll");
    EXPECT_EQ(LoadLibraryA("user32"), 0u);
}

TEST(Modules, StandInModulesAnswerByNameAndOrdinal)
{
    const ModuleExport first[] = {{"One", reinterpret_cast<FARPROC>(&exportOne)},
                                  {"Two", reinterpret_cast<FARPROC>(&exportTwo)}};
    const ModuleExport second[] = {{"Seven", reinterpret_cast<FARPROC>(&exportSeven), 7}};
    // Two registrations whose names differ only in case merge into one module: "Two" comes from
    // the first and "#7" from the second.
    registerStandInModule("ModuleTest.dll", first);
    registerStandInModule("moduletest.dll", second);

    const HMODULE module = LoadLibraryW("moduletest");
    ASSERT_NE(module, 0u);
    EXPECT_EQ(callInt(GetProcAddress(module, "Two")), 2);
    // Exports without an explicit ordinal are numbered in order from 1, while "Seven" carries 7.
    EXPECT_EQ(callInt(GetProcAddress(module, "#1")), 1);
    EXPECT_EQ(callInt(GetProcAddress(module, "#2")), 2);
    EXPECT_EQ(callInt(GetProcAddress(module, "#7")), 7);
    // Refused: wrong case, an unused ordinal, 0, no digits, a non-digit, and 65543, which would
    // read as 7 if cut to 16 bits.
    for (const char* missing : {"two", "#3", "#0", "#", "#x1", "#65543", ""})
        EXPECT_EQ(GetProcAddress(module, missing), nullptr) << missing;
    FreeLibrary(module);
}

TEST(Modules, LoadsAreCountedAndTheLastFreeUnloads)
{
    const HMODULE first = LoadLibraryA("zlib.dll");
    const HMODULE second = LoadLibraryA("Zlib.DLL");
    ASSERT_NE(first, 0u);
    // Both spellings return one handle and count as two loads.
    EXPECT_EQ(second, first);
    EXPECT_EQ(moduleLoadCount("zlib.dll"), 2);
    EXPECT_EQ(FreeLibrary(first), TRUE);
    // After one of two frees, the module is still loaded.
    EXPECT_NE(GetProcAddress(first, "crc32"), nullptr);
    EXPECT_EQ(FreeLibrary(first), TRUE);
    EXPECT_EQ(moduleLoadCount("zlib.dll"), 0);
    EXPECT_EQ(GetProcAddress(first, "crc32"), nullptr);
    // Once the module is unloaded, another free fails, as does freeing 0.
    EXPECT_EQ(FreeLibrary(first), FALSE);
    EXPECT_EQ(FreeLibrary(0), FALSE);
}

TEST(Modules, SharedLibrariesFromAPathMayCarryOrdinals)
{
    registerSharedLibrary("pathzlib.dll", "libz.so.1", {{3, "crc32"}});
    const HMODULE module = LoadLibraryA("PathZlib");
    ASSERT_NE(module, 0u);
    // The ordinal map makes "#3" an alias for crc32.
    EXPECT_EQ(GetProcAddress(module, "#3"), GetProcAddress(module, "crc32"));
    SetLastError(untouchedError);
    EXPECT_EQ(GetProcAddress(module, "#4"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);

    // Registering a path that does not exist succeeds; the failure shows only at load time.
    registerSharedLibrary("broken.dll", "/nonexistent/libbroken.so");
    SetLastError(untouchedError);
    EXPECT_EQ(LoadLibraryA("broken.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// The image library probes these by name before it uses GDI+ or wide names.
TEST(Modules, TheBuiltInStandInModulesExportTheirCalls)
{
    for (auto [module, entry] : {std::pair{"gdiplus.dll", "GdiplusStartup"},
                                 std::pair{"GDIPLUS", "GdipDrawImageRectRectI"},
                                 std::pair{"user32", "IsWindowUnicode"},
                                 std::pair{"user32.dll", "GetDesktopWindow"}}) {
        SCOPED_TRACE(entry);
        const HMODULE handle = LoadLibraryA(module);
        ASSERT_NE(handle, 0u);
        EXPECT_NE(GetProcAddress(handle, entry), nullptr);
        FreeLibrary(handle);
    }
}
