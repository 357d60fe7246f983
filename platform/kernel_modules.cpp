/*
 * Emulates module loading with a registry keyed by normalised module name. Each entry is either a
 * shared library opened with dlopen or a table of exported function pointers. LoadLibraryW finds
 * the entry and either reuses its live handle, counting the load, or creates a ModuleObject in the
 * HandleTable. GetProcAddress goes from the handle back to the entry through the object's key, and
 * FreeLibrary counts down and removes the object once the count reaches zero. The environment can
 * hide entries, and a hidden entry loads as if it were absent.
 */
#include "platform/kernel_modules.h"

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdiplus_module.h"
#include "platform/handle_table.h"
#include "platform/kernel_version.h"

#include <dlfcn.h>
#include <link.h>

#include <map>

namespace winstub {

namespace {

struct StandInExport {
    std::string name;
    FARPROC address = nullptr;
    WORD ordinal = 0;
};

// There is one ModuleEntry per registry key. sharedLibrary selects whether findExport uses
// ordinals or exports, and handle with loadCount track the one live ModuleObject for the key.
struct ModuleEntry {
    bool sharedLibrary = false;
    std::string path;
    std::map<WORD, std::string> ordinals;   // shared libraries
    std::vector<StandInExport> exports;     // stand-in modules
    HMODULE handle = 0;
    int loadCount = 0;
};

using Registry = std::map<std::string, ModuleEntry>;

// Registering exports turns the entry into a table module even if it was a shared library.
// Nameless entries are skipped and take no position, so {a, null, b} numbers a as 1 and b as 2,
// and on a second registration the numbering continues from the current size.
void addExports(ModuleEntry& entry, std::span<const ModuleExport> exports)
{
    entry.sharedLibrary = false;
    for (const ModuleExport& given : exports) {
        if (!given.name)
            continue;
        // An ordinal left 0 means the export's position in the module's table.
        const WORD ordinal = given.ordinal != 0 ? given.ordinal : WORD(entry.exports.size() + 1);
        entry.exports.push_back({given.name, given.address, ordinal});
    }
}

// The user32 calls the cdecl bridge asks for by name when it starts.
const ModuleExport user32Exports[] = {
    {"GetDesktopWindow", reinterpret_cast<FARPROC>(&GetDesktopWindow)},
    {"IsWindowUnicode", reinterpret_cast<FARPROC>(&IsWindowUnicode)},
};

// The zlib names map to libz.so.1 with no ordinals, so only lookups by name succeed for them.
Registry makeBuiltInRegistry()
{
    Registry registry;
    for (const char* zlibName : {"zlib1.dll", "zlib.dll"}) {
        ModuleEntry& entry = registry[zlibName];
        entry.sharedLibrary = true;
        entry.path = "libz.so.1";
    }
    addExports(registry["gdiplus.dll"], gdiplusExports());
    addExports(registry["user32.dll"], user32Exports);
    return registry;
}

// Function-local, so units that register from their static initialisers find it built.
Registry& registry()
{
    static Registry modules = makeBuiltInRegistry();
    return modules;
}

// Example: "Sys\\ZLIB1" becomes "sys\\zlib1.dll", "Foo." becomes "foo", and "a.b\\c" gets ".dll"
// because its only dot belongs to a folder. The folder part stays in the key, so a name with a
// path does not match a bare registry name. Only ASCII letters are lowered.
std::string moduleKey(const std::string& name)
{
    std::string key;
    key.reserve(name.size() + 4);
    for (char c : name)
        key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    const size_t separator = key.find_last_of("\\/");
    const size_t dot = key.find_last_of('.');
    const bool hasExtension = dot != std::string::npos
        && (separator == std::string::npos || dot > separator);
    // A trailing dot is the platform's way of saying "no extension".
    if (!hasExtension)
        key += ".dll";
    else if (dot + 1 == key.size())
        key.pop_back();
    return key;
}

// gdiplus.dll is also hidden when the profile marks that library as absent, in addition to the
// profile's own list.
bool moduleHidden(const std::string& key)
{
    const Environment& environment = Environment::current();
    if (key == "gdiplus.dll" && !environment.gdiplusPresent)
        return true;
    return environment.moduleHidden(key);
}

// The key links a handle back to its registry entry, and destroying the object closes its shared
// library, if there is one.
class ModuleObject : public StandInObject {
public:
    ModuleObject(std::string key, void* library) : key(std::move(key)), library(library) {}
    ~ModuleObject() override
    {
        if (library)
            ::dlclose(library);
    }

    const std::string key;
    void* const library;   // null for stand-in modules
};

// dlsym also searches the libraries a library depends on; GetProcAddress only finds what the
// module itself exports.
FARPROC ownSymbol(void* library, const std::string& name)
{
    if (name.empty())
        return nullptr;
    void* symbol = ::dlsym(library, name.c_str());
    if (!symbol)
        return nullptr;
    link_map* map = nullptr;
    Dl_info info;
    if (::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || ::dladdr(symbol, &info) == 0)
        return nullptr;
    // A symbol counts as the module's own only when the object file that dladdr places it in has
    // the load address recorded in the library's link map; a symbol from a dependency has a
    // different base.
    if (reinterpret_cast<ElfW(Addr)>(info.dli_fbase) != map->l_addr)
        return nullptr;
    return reinterpret_cast<FARPROC>(symbol);
}

// "#5" is ordinal 5; anything else after "#" names no export.
bool parseOrdinal(const std::string& name, WORD& ordinal)
{
    // Lengths 2 to 6 allow "#1" up to "#99999", so the value cannot overflow before the range
    // check. "#0" and "#65536" fail.
    if (name.size() < 2 || name.size() > 6)
        return false;
    uint32_t value = 0;
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
        value = value * 10 + uint32_t(name[i] - '0');
    }
    if (value == 0 || value > 0xFFFF)
        return false;
    ordinal = WORD(value);
    return true;
}

// A malformed "#" name fails before either branch, so it never reaches dlsym as a symbol name.
// Table lookups take the first match in table order, so a name registered twice resolves to its
// first address.
FARPROC findExport(const ModuleEntry& entry, void* library, const std::string& name)
{
    WORD ordinal = 0;
    const bool byOrdinal = !name.empty() && name[0] == '#';
    if (byOrdinal && !parseOrdinal(name, ordinal))
        return nullptr;

    if (entry.sharedLibrary) {
        if (!byOrdinal)
            return ownSymbol(library, name);
        auto it = entry.ordinals.find(ordinal);
        return it == entry.ordinals.end() ? nullptr : ownSymbol(library, it->second);
    }
    for (const StandInExport& candidate : entry.exports) {
        if (byOrdinal ? candidate.ordinal == ordinal : candidate.name == name)
            return candidate.address;
    }
    return nullptr;
}

} // namespace

HMODULE LoadLibraryW(const std::string& utf8Name)
{
    const std::string key = moduleKey(utf8Name);
    auto it = registry().find(key);
    if (it == registry().end() || moduleHidden(key)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    ModuleEntry& entry = it->second;
    // The stored handle must still be in the table, not merely nonzero; otherwise the module is
    // loaded afresh.
    if (entry.handle != 0 && HandleTable::instance().find(entry.handle, ObjectKind::Module)) {
        ++entry.loadCount;
        return entry.handle;
    }

    void* library = nullptr;
    if (entry.sharedLibrary) {
        // RTLD_NOW makes unresolved symbols fail here rather than at the first call, and
        // RTLD_LOCAL keeps the library's symbols out of other libraries' lookups.
        library = ::dlopen(entry.path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
    }
    const HMODULE handle = HandleTable::instance().add(
        ObjectKind::Module, std::make_unique<ModuleObject>(key, library));
    if (handle == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    entry.handle = handle;
    entry.loadCount = 1;
    return handle;
}

HMODULE LoadLibraryA(const std::string& narrowName)
{
    std::string utf8Name;
    if (!narrowToUtf8(narrowName, utf8Name)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return LoadLibraryW(utf8Name);
}

FARPROC GetProcAddress(HMODULE module, const std::string& name)
{
    auto* object = HandleTable::instance().get<ModuleObject>(module, ObjectKind::Module);
    if (!object) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto it = registry().find(object->key);
    FARPROC address = it == registry().end() ? nullptr : findExport(it->second, object->library, name);
    if (!address)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return address;
}

BOOL FreeLibrary(HMODULE module)
{
    auto* object = HandleTable::instance().get<ModuleObject>(module, ObjectKind::Module);
    if (!object) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    auto it = registry().find(object->key);
    // Example: after three loads the first two frees only count down, to 2 and then 1, and the
    // third reaches 0, clears the entry and removes the object. A handle that is not the entry's
    // current one is removed at once.
    if (it != registry().end() && it->second.handle == module && --it->second.loadCount > 0)
        return TRUE;
    if (it != registry().end() && it->second.handle == module) {
        it->second.handle = 0;
        it->second.loadCount = 0;
    }
    HandleTable::instance().remove(module, ObjectKind::Module);
    return TRUE;
}

// Names go through moduleKey, so "GDIPLUS" adds to the "gdiplus.dll" table.
void registerStandInModule(const std::string& name, std::span<const ModuleExport> exports)
{
    addExports(registry()[moduleKey(name)], exports);
}

// The ordinal map is replaced rather than merged, and the entry becomes a shared library even if
// it held an export table.
void registerSharedLibrary(const std::string& name, const std::string& path,
                           std::vector<std::pair<WORD, std::string>> ordinals)
{
    ModuleEntry& entry = registry()[moduleKey(name)];
    entry.sharedLibrary = true;
    entry.path = path;
    entry.ordinals.clear();
    for (auto& [ordinal, symbol] : ordinals)
        entry.ordinals[ordinal] = std::move(symbol);
}

// An unknown name, like an unloaded one, gives 0.
int moduleLoadCount(const std::string& name)
{
    auto it = registry().find(moduleKey(name));
    return it == registry().end() ? 0 : it->second.loadCount;
}

} // namespace winstub
