/*
 * Holds the in-process clipboard's open flag, session and sequence counters in one static state,
 * while the contents live in the current environment. OpenClipboard bumps the session and runs the
 * open handler before recording the sequence, so whatever the handler loads is not counted as the
 * opener's change. CloseClipboard runs the close handler only when the sequence moved since then.
 * EmptyClipboard and SetClipboardData drop the bitmap and metafile handles they replace from the
 * handle table, and clipboardPicture hands out copies so its picture does not share the
 * clipboard's handles.
 */
#include "platform/user32_clipboard.h"

#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/picture_objects.h"

#include <cstring>
#include <new>
#include <utility>

namespace winstub {

namespace {

struct ClipboardState {
    bool open = false;
    DWORD session = 0;
    // Starts at 1 and rises with every EmptyClipboard and successful SetClipboardData;
    // GetClipboardSequenceNumber reports it.
    DWORD sequence = 1;
    DWORD sequenceAtOpen = 1;
    ClipboardHandler onOpen;
    ClipboardHandler onClose;
};

ClipboardState& state()
{
    static ClipboardState clipboard;
    return clipboard;
}

// A null handle, or one the table holds under another kind, counts as absent, so a stale handle is
// never reported or deleted as a clipboard format.
bool handleIs(HANDLE32 handle, ObjectKind kind)
{
    return handle && HandleTable::instance().kindOf(handle) == kind;
}

void deleteOwned(HANDLE32 handle, ObjectKind kind)
{
    if (!handleIs(handle, kind))
        return;
    // The contents are reset or overwritten afterwards anyway, so such a bitmap stays in the
    // handle table but the clipboard no longer refers to it.
    if (kind == ObjectKind::Bitmap && bitmapObject(handle)->selectedInto)
        return;   // DeleteObject refuses a selected bitmap
    HandleTable::instance().remove(handle, kind);
}

// Uninitialized memory is enough because memcpy fills every byte. A failed allocation gives 0, and
// a bad_alloc from make_unique reaches clipboardPicture's catch.
HBITMAP copyBitmap(const BitmapObject& source)
{
    auto copy = std::make_unique<BitmapObject>();
    if (!copy->allocate(source.width, source.height, source.bitCount, source.topDown, ImageMemory::Uninitialized))
        return 0;
    std::memcpy(copy->bits(), source.bits(), source.byteCount());
    copy->colorTable = source.colorTable;
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(copy));
}

// The copy is added under the same kind, so an enhanced metafile stays one and a metafile
// picture's metafile stays the other.
HANDLE32 copyMetafile(HANDLE32 handle, ObjectKind kind)
{
    const MetafileObject* source = metafileObject(handle, kind);
    if (!source)
        return 0;
    auto copy = std::make_unique<MetafileObject>();
    copy->drawing = source->drawing;
    copy->width = source->width;
    copy->height = source->height;
    return HandleTable::instance().add(kind, std::move(copy));
}

// A failed copy (0) gives an empty pointer, not a picture over no handle.
IPicturePtr ownedPicture(short type, HANDLE32 handle)
{
    if (!handle)
        return {};
    return IPicturePtr::adopt(createPicture(type, handle, true));
}

} // namespace

DWORD clipboardSession()
{
    return state().session;
}

bool clipboardIsOpen()
{
    return state().open;
}

ClipboardHandler setClipboardOpenHandler(ClipboardHandler handler)
{
    return std::exchange(state().onOpen, std::move(handler));
}

ClipboardHandler setClipboardCloseHandler(ClipboardHandler handler)
{
    return std::exchange(state().onClose, std::move(handler));
}

// The window argument is ignored; a second open while one is in progress fails, so only one
// session is open at a time.
BOOL OpenClipboard(HWND)
{
    if (state().open)
        return FALSE;
    state().open = true;
    // Each open gets a new session number, which the memory formats use to free the blocks they
    // handed out in earlier sessions.
    ++state().session;
    // What the handler puts in is the desktop's, not a change to send back when closing.
    if (state().onOpen)
        state().onOpen();
    // For example, if the handler loads the desktop's text, Set and Empty calls take sequence from
    // 1 to 2, sequenceAtOpen becomes 2, and a close with no further change skips onClose.
    state().sequenceAtOpen = state().sequence;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!state().open)
        return FALSE;
    state().open = false;
    // open is cleared first, so the close handler sees the clipboard closed.
    if (state().sequence != state().sequenceAtOpen && state().onClose)
        state().onClose();
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!state().open)
        return FALSE;
    ClipboardContents& contents = Environment::current().clipboard;
    deleteOwned(contents.bitmap, ObjectKind::Bitmap);
    deleteOwned(contents.enhMetafile, ObjectKind::EnhMetafile);
    deleteOwned(contents.metafile, ObjectKind::Metafile);
    // This also clears the text and the file list, which own no handles.
    contents = ClipboardContents{};
    // Counted even when the clipboard was already empty, as every successful call changes the
    // sequence.
    ++state().sequence;
    return TRUE;
}

// Needs no open clipboard. CF_DIB is answered from the bitmap handle, since the packed DIB is
// built from it on demand.
BOOL IsClipboardFormatAvailable(UINT format)
{
    const ClipboardContents& contents = Environment::current().clipboard;
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return contents.text.has_value();
    case CF_HDROP: return !contents.files.empty();
    case CF_BITMAP:
    case CF_DIB: return handleIs(contents.bitmap, ObjectKind::Bitmap);
    case CF_ENHMETAFILE: return handleIs(contents.enhMetafile, ObjectKind::EnhMetafile);
    case CF_METAFILEPICT: return handleIs(contents.metafile, ObjectKind::Metafile);
    default: return FALSE;
    }
}

HANDLE32 SetClipboardData(UINT format, HANDLE32 data)
{
    if (!state().open)
        return 0;
    ClipboardContents& contents = Environment::current().clipboard;
    // Only a live handle of the right kind is taken; setting the handle already held deletes
    // nothing but still advances the sequence.
    if (format == CF_BITMAP && handleIs(data, ObjectKind::Bitmap)) {
        if (contents.bitmap != data)
            deleteOwned(contents.bitmap, ObjectKind::Bitmap);
        contents.bitmap = data;
    } else if (format == CF_ENHMETAFILE && handleIs(data, ObjectKind::EnhMetafile)) {
        if (contents.enhMetafile != data)
            deleteOwned(contents.enhMetafile, ObjectKind::EnhMetafile);
        contents.enhMetafile = data;
    } else {
        // Any other format or handle leaves the contents and the sequence unchanged.
        return 0;
    }
    ++state().sequence;
    return data;
}

DWORD GetClipboardSequenceNumber()
{
    return state().sequence;
}

IPicturePtr clipboardPicture()
{
    const ClipboardContents& contents = Environment::current().clipboard;
    try {
        // A bitmap with no bits falls through to the metafile formats, in the order bitmap,
        // enhanced metafile, metafile.
        if (const BitmapObject* bitmap = bitmapObject(contents.bitmap); bitmap && bitmap->bits())
            return ownedPicture(PICTYPE_BITMAP, copyBitmap(*bitmap));
        if (handleIs(contents.enhMetafile, ObjectKind::EnhMetafile))
            return ownedPicture(PICTYPE_ENHMETAFILE, copyMetafile(contents.enhMetafile, ObjectKind::EnhMetafile));
        if (handleIs(contents.metafile, ObjectKind::Metafile))
            return ownedPicture(PICTYPE_METAFILE, copyMetafile(contents.metafile, ObjectKind::Metafile));
    } catch (const std::bad_alloc&) {
    }
    return {};
}

} // namespace winstub
