/*
 * Keeps one process-wide Environment, made on first use, that tests adjust and restore through
 * ScopedProfile. Module names are stored and looked up in lower case, and the vector-path default
 * is read from the process environment when that Environment is built.
 */
#include "platform/environment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace winstub {

Environment& Environment::current()
{
    static Environment environment;
    return environment;
}

// Each byte passes through unsigned char so that std::tolower never receives a negative value.
static std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Environment::moduleHidden(const std::string& name) const
{
    // Both lookup and insertion lower the name, so "ZLIB1.DLL" matches a hidden "zlib1.dll".
    return hiddenModules.count(lowerAscii(name)) != 0;
}

void Environment::hideModule(const std::string& name)
{
    hiddenModules.insert(lowerAscii(name));
}

namespace presets {
// Fields run platformId, major, minor, servicePackMajor, extendedRecordSupported; windows98 is 9x
// family 4.10.
VersionProfile windows95() { return {1, 4, 0, 0, false}; }
VersionProfile windows98() { return {1, 4, 10, 0, false}; }
VersionProfile windowsME() { return {1, 4, 90, 0, false}; }
// The extended record arrived with NT 4 SP6, so SP5 answers through the short one (SP 0).
VersionProfile nt4sp5() { return {2, 4, 0, 5, false}; }
VersionProfile nt4sp6() { return {2, 4, 0, 6, true}; }
VersionProfile windows2000() { return {2, 5, 0, 4, true}; }
VersionProfile windowsXP() { return {2, 5, 1, 3, true}; }
VersionProfile currentNT() { return {2, 10, 0, 0, true}; }
} // namespace presets

ScopedProfile::ScopedProfile()
    : m_saved(Environment::current())
{
}

ScopedProfile::ScopedProfile(const VersionProfile& version)
    : ScopedProfile()
{
    Environment::current().version = version;
}

ScopedProfile::~ScopedProfile()
{
    // The saved copy is the whole Environment, so hidden modules, clipboard and disk faults
    // changed inside the scope are undone too.
    Environment::current() = m_saved;
}

VectorPaths vectorPathsByDefault()
{
    const char* chosen = std::getenv("SNIPWELL_VECTOR_PATHS");
    // Only exact matches narrow the paths; "NONE" or "512" leave them all on.
    if (chosen && std::strcmp(chosen, "none") == 0)
        return VectorPaths::none;
    if (chosen && std::strcmp(chosen, "256") == 0)
        return VectorPaths::upTo256Bits;
    return VectorPaths::all;
}

bool vectorPathsOn()
{
    // upTo256Bits still counts as on; the width limit is applied elsewhere.
    return Environment::current().vectorPaths != VectorPaths::none;
}

} // namespace winstub
