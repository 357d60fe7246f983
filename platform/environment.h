#pragma once
// What the system would learn from the machine it runs on, held in one process-wide profile so
// that tests can stand the library on any Windows it supports. Tests change it through
// ScopedProfile and create their objects inside the scope.

#include "platform/wintypes.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace winstub {

struct VersionProfile {
    DWORD platformId = 2;    // 1 = Windows 9x family, 2 = NT family
    DWORD major = 10;
    DWORD minor = 0;
    WORD servicePackMajor = 0;
    // The 9x family and NT 4 before SP6 refuse the extended version record.
    bool extendedRecordSupported = true;
};

// What the clipboard holds. The clipboard owns the handles (SetClipboardData semantics);
// EmptyClipboard deletes them.
struct ClipboardContents {
    std::optional<std::string> text;   // CF_TEXT / CF_UNICODETEXT, UTF-8
    std::vector<std::string> files;    // CF_HDROP, UTF-8 paths
    bool wideFileNames = true;         // how the file list stores its names (DROPFILES.fWide)
    HBITMAP bitmap = 0;                // CF_BITMAP, also offered as CF_DIB
    HENHMETAFILE enhMetafile = 0;      // CF_ENHMETAFILE
    HMETAFILE metafile = 0;            // CF_METAFILEPICT
};

// A disk that fails where the file layer's tests say. From the failingWrite-th write call on
// (counted in writesCounted while failingWrite is set) writes fail as on a full disk: that one
// stores half its bytes, later ones none. The flush, the close and the rename that finish a
// replaced file can fail as well.
struct DiskFaults {
    int failingWrite = 0;   // 0: no write fails
    int writesCounted = 0;
    bool flushFails = false;
    bool closeFails = false;
    bool renameFails = false;
};

// How wide the pixel loops that have vector forms may go. Each such loop keeps a plain form with
// the same bytes, and a loop with a 512-bit form keeps its narrower one as well; the processor
// still decides what it can run.
enum class VectorPaths { none, upTo256Bits, all };

// From SNIPWELL_VECTOR_PATHS at start-up: "none" or "256" narrow the paths, anything else or
// nothing leaves them all on; for test runs that must cover every form on one machine.
VectorPaths vectorPathsByDefault();

struct Environment {
    VersionProfile version;
    bool gdiplusPresent = true;
    bool gdiplusStartupFails = false;
    // Library names (lower case) that LoadLibrary must not find, e.g. "zlib1.dll".
    std::set<std::string> hiddenModules;
    UINT narrowCodePage = 936;
    // Windows 9x refuses regions of more than 2000 rectangles.
    bool regionRectangleLimit = false;
    // Every pixel buffer the library or the stand-in allocates is checked against this.
    uint64_t pixelMemoryCap = uint64_t(1) << 30;
    ClipboardContents clipboard;
    // Where the program's own resources live: <root>/<TYPE>/<ID>. Qt resources in the program;
    // tests may point it at a folder.
    std::string resourceRoot = ":/res";
    DiskFaults disk;
    VectorPaths vectorPaths = vectorPathsByDefault();

    static Environment& current();

    bool moduleHidden(const std::string& name) const;
    void hideModule(const std::string& name);
};

namespace presets {
VersionProfile windows95();
VersionProfile windows98();
VersionProfile windowsME();
VersionProfile nt4sp5();
VersionProfile nt4sp6();
VersionProfile windows2000();
VersionProfile windowsXP();
VersionProfile currentNT();
} // namespace presets

// Restores the profile it found when it goes out of scope.
class ScopedProfile {
public:
    ScopedProfile();
    explicit ScopedProfile(const VersionProfile& version);
    ~ScopedProfile();
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;

    Environment* operator->() { return &Environment::current(); }
    Environment& operator*() { return Environment::current(); }

private:
    Environment m_saved;
};

// Whether a pixel loop may take a vector form at all; asked once per call, row or span, never per
// pixel. The drawing loops choose their width through vectorWidthUpTo (vector_widths.h).
bool vectorPathsOn();

// True when count bytes fit under the pixel-memory cap beside what the running load already holds
// (PixelLoad) and what the rest of the process holds; every allocation of pixels asks first. In a
// load, the room is then set aside for it until it holds it or ends.
bool pixelMemoryAllowed(uint64_t count);
// The same question for memory a load takes only later, if at all (a picture decoded at its first
// use, maybe at a reduced scale, asks again then): whether it would fit beside what the process
// holds outside running loads, which do not last. Nothing is set aside.
bool pixelMemoryWouldFit(uint64_t count);

} // namespace winstub
