// The clipboard's memory formats: what GetClipboardData hands out in global memory, and
// DragQueryFileA over a file list.

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/global_memory.h"
#include "platform/picture_objects.h"
#include "platform/user32_clipboard.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace winstub {

namespace {

using Bytes = std::vector<uint8_t>;

// Blocks handed out during one open session; freed once the clipboard is opened again.
struct HandedOut {
    // Which open session the blocks belong to; compared with clipboardSession to tell when they
    // are stale.
    DWORD session = 0;
    std::vector<HGLOBAL> blocks;
};

HandedOut& handedOut()
{
    static HandedOut memory;
    return memory;
}

// Copies bytes into a new movable global block and keeps it for later release. The blocks of
// earlier sessions are freed only here, at the first block asked for in a later session, so a
// caller's block stays valid at least until then.
HGLOBAL toGlobal(const Bytes& bytes)
{
    HandedOut& memory = handedOut();
    if (memory.session != clipboardSession()) {
        for (const HGLOBAL block : memory.blocks)
            GlobalFree(block);
        memory.blocks.clear();
        memory.session = clipboardSession();
    }
    // On failure the stale blocks are already freed and the new one is not recorded.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return 0;
    // A block that cannot be locked is freed at once rather than handed out unfilled.
    if (void* target = GlobalLock(block)) {
        if (!bytes.empty())
            std::memcpy(target, bytes.data(), bytes.size());
        GlobalUnlock(block);
    } else {
        GlobalFree(block);
        return 0;
    }
    memory.blocks.push_back(block);
    return block;
}

template <class T>
void append(Bytes& out, const T& value)
{
    // Grown, then copied into: an insert of the bytes makes -O3 warn of an overflow it cannot see
    // is none.
    const size_t at = out.size();
    // Appends the raw bytes of value, so the layout is the in-memory layout of T, padding
    // included.
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void appendUtf16(Bytes& out, const std::string& utf8)
{
    // UTF-8 goes to UTF-16 through QString; each code unit is stored as a little or big endian
    // uint16_t, as the host stores it, and one zero unit ends the string.
    const std::u16string wide = QString::fromStdString(utf8).toStdU16String();
    for (const char16_t unit : wide)
        append(out, uint16_t(unit));
    append(out, uint16_t(0));
}

// A packed DIB: the header, the colour table, the rows bottom-up.
Bytes packedDib(const BitmapObject& bitmap)
{
    Bytes out;
    BITMAPINFOHEADER header;
    header.biWidth = bitmap.width;
    header.biHeight = bitmap.height;
    header.biBitCount = bitmap.bitCount;
    header.biSizeImage = DWORD(bitmap.byteCount());
    // Header fields not set here keep the values BITMAPINFOHEADER gives them by default.
    header.biClrUsed = DWORD(bitmap.colorTable.size());
    append(out, header);
    for (const RGBQUAD& colour : bitmap.colorTable)
        append(out, colour);
    // deviceRow is called only to read; the cast exists because it is not declared const.
    auto& source = const_cast<BitmapObject&>(bitmap);
    // Rows are written from y = height − 1 down to 0, each a whole stride of bytes, padding
    // included.
    for (int32_t y = bitmap.height - 1; y >= 0; --y) {
        const uint8_t* row = source.deviceRow(y);
        out.insert(out.end(), row, row + bitmap.stride);
    }
    return out;
}

} // namespace

// For example, narrow names {"a", "bc"} give the 20-byte header, then "a\0bc\0" and the final NUL,
// 26 bytes; wide they give 20 + 4 + 6 + 2 = 32 bytes.
std::vector<uint8_t> dropFilesBytes(const std::vector<std::string>& utf8Names, bool wide)
{
    Bytes out;
    DROPFILES header;
    header.fWide = wide ? TRUE : FALSE;
    append(out, header);
    for (const std::string& name : utf8Names) {
        if (wide) {
            appendUtf16(out, name);
        } else {
            const std::string narrow = utf8ToNarrowLossy(name);
            // Characters the narrow code page lacks are lost in the conversion, so a narrow list
            // may name files that differ from the originals.
            out.insert(out.end(), narrow.begin(), narrow.end());
            out.push_back(0);
        }
    }
    // The extra terminator is a unit of the names' width: two bytes when wide, one otherwise.
    if (wide)
        append(out, uint16_t(0));
    else
        out.push_back(0);
    return out;
}

HANDLE32 GetClipboardData(UINT format)
{
    const ClipboardContents& contents = Environment::current().clipboard;
    // Checked before the switch, so the handles that follow are known to exist and be of the right
    // kind.
    if (!clipboardIsOpen() || !IsClipboardFormatAvailable(format))
        return 0;
    try {
        switch (format) {
        case CF_BITMAP: return contents.bitmap;
        case CF_ENHMETAFILE: return contents.enhMetafile;
        // A fresh list is built on each call, and each one is a separate block.
        case CF_HDROP: return toGlobal(dropFilesBytes(contents.files, contents.wideFileNames));
        // The bitmap was checked to be a live bitmap by IsClipboardFormatAvailable above.
        case CF_DIB: return toGlobal(packedDib(*bitmapObject(contents.bitmap)));
        case CF_TEXT: {
            const std::string narrow = utf8ToNarrowLossy(*contents.text);
            Bytes bytes(narrow.begin(), narrow.end());
            bytes.push_back(0);
            return toGlobal(bytes);
        }
        case CF_UNICODETEXT: {
            Bytes bytes;
            appendUtf16(bytes, *contents.text);
            return toGlobal(bytes);
        }
        case CF_METAFILEPICT: {
            const MetafileObject* metafile = metafileObject(contents.metafile, ObjectKind::Metafile);
            METAFILEPICT picture;
            // The extent is given in HIMETRIC, as METAFILEPICT's fields take it, converted from
            // the metafile's pixel size; the handle is the clipboard's own, not a copy.
            picture.xExt = pixelsToHimetric(metafile->width);
            picture.yExt = pixelsToHimetric(metafile->height);
            picture.hMF = contents.metafile;
            Bytes bytes;
            append(bytes, picture);
            return toGlobal(bytes);
        }
        default: return 0;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

UINT DragQueryFileA(HGLOBAL drop, UINT index, char* buffer, UINT size)
{
    // The size is read before locking so that every read below can be bounded by it.
    const size_t total = GlobalSize(drop);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(drop));
    if (!data)
        return 0;
    std::vector<std::string> names;
    DROPFILES header;
    // A block shorter than the header yields no names, so the count is 0 and every index gives 0.
    if (total >= sizeof(DROPFILES)) {
        std::memcpy(&header, data, sizeof(DROPFILES));
        // The offset of the names comes from the block itself; one at or past the end yields no
        // names.
        size_t at = header.pFiles;
        // Every name is checked against the block's end; a list without its closing NUL ends there.
        while (at < total) {
            std::string utf8;
            if (header.fWide) {
                std::u16string wide;
                // Units are read low byte first; a unit cut off by the block's end is dropped.
                while (at + 2 <= total && (data[at] | data[at + 1] << 8) != 0) {
                    wide.push_back(char16_t(data[at] | data[at + 1] << 8));
                    at += 2;
                }
                // Steps over the terminator even at the end of the block, which leaves at past
                // total and ends the outer loop.
                at += 2;
                // An empty name is the list's closing NUL, so the scan stops there.
                if (wide.empty())
                    break;
                names.push_back(utf8ToNarrowLossy(QString::fromStdU16String(wide).toStdString()));
            } else {
                std::string narrow;
                while (at < total && data[at] != 0)
                    narrow.push_back(char(data[at++]));
                // Same rule for narrow names: skip the terminator, then stop at an empty name.
                ++at;
                if (narrow.empty())
                    break;
                names.push_back(narrow);
            }
        }
    }
    GlobalUnlock(drop);
    // The count is taken after the whole list is parsed, so an index past the names and a count
    // both reflect the same scan.
    if (index == 0xFFFFFFFFu)
        return UINT(names.size());
    if (index >= names.size())
        return 0;
    const std::string& name = names[index];
    if (!buffer)
        return UINT(name.size());
    // There is no room for even the NUL, so nothing is written.
    if (size == 0)
        return 0;
    // For example, "abc" with size 3 copies "ab", writes the NUL and returns 2.
    const size_t copied = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = 0;
    return UINT(copied);
}

} // namespace winstub
