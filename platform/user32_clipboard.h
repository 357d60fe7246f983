#pragma once
// The clipboard, in-process: its contents live in the environment profile (tests set them there;
// the application mirrors them to the desktop's clipboard). Pictures come out as bitmaps,
// enhanced metafiles and metafile pictures; text and file lists as global memory, the file list
// in the platform's DROPFILES layout for DragQueryFileA.

#include "platform/ole_picture.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace winstub {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;

constexpr LONG MM_ANISOTROPIC = 8;

// 20 bytes at the start of a file list; the names follow at pFiles, each ended by a NUL, the list
// by one more.
struct DROPFILES {
    DWORD pFiles = 20;
    POINT pt;
    BOOL fNC = FALSE;
    BOOL fWide = FALSE;
};
static_assert(sizeof(DROPFILES) == 20);

struct METAFILEPICT {
    LONG mm = MM_ANISOTROPIC;
    LONG xExt = 0;   // HIMETRIC
    LONG yExt = 0;
    HMETAFILE hMF = 0;
};

// One opener at a time, as on the platform.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Needs the clipboard open; deletes the handles the clipboard owned.
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// Needs the clipboard open. CF_BITMAP and CF_ENHMETAFILE give the clipboard's own handles; the
// memory formats give global memory that stays valid until the clipboard is opened again.
HANDLE32 GetClipboardData(UINT format);
// Needs the clipboard open; takes over a bitmap (CF_BITMAP) or an enhanced metafile
// (CF_ENHMETAFILE). 0 for other formats.
HANDLE32 SetClipboardData(UINT format, HANDLE32 data);
// Changes with every change of the contents made through these calls.
DWORD GetClipboardSequenceNumber();

// The window runtime's Clipboard.GetData(): a picture of its own (a copy of the bitmap or the
// metafile) from the first picture format offered: bitmap, enhanced metafile, metafile.
IPicturePtr clipboardPicture();

// shell32: index 0xFFFFFFFF gives the number of names; a null buffer the length of name index
// (without the NUL); otherwise the name in the narrow code page, cut to size - 1 bytes and
// ended by a NUL, and the bytes copied.
UINT DragQueryFileA(HGLOBAL drop, UINT index, char* buffer, UINT size);

// A file list in the DROPFILES layout: the names in UTF-16 when wide, else in the narrow code page.
std::vector<uint8_t> dropFilesBytes(const std::vector<std::string>& utf8Names, bool wide);

// Where the application meets the desktop's clipboard: the open handler runs as the clipboard
// opens, before the opener reads anything, with the clipboard open to it (so the contents can be
// refreshed from the desktop through these calls); the close
// handler runs as it closes after the contents changed through these calls. Each returns the
// handler it replaces.
using ClipboardHandler = std::function<void()>;
ClipboardHandler setClipboardOpenHandler(ClipboardHandler handler);
ClipboardHandler setClipboardCloseHandler(ClipboardHandler handler);

// The open session's number, for the memory the clipboard hands out, and whether it is open.
// Internal to platform/.
DWORD clipboardSession();
bool clipboardIsOpen();

} // namespace winstub
