// File lists from a drop or the clipboard, and the exchange of pixel storage between images.

#include "imaging/c32bppDIB.h"

#include "platform/codepage.h"
#include "platform/global_memory.h"
#include "platform/ole_dataobject.h"
#include "platform/user32_clipboard.h"

#include <cstring>
#include <new>
#include <optional>
#include <utility>

using namespace winstub;

namespace {

// A locked file list, read only inside its block: the block comes from another program.
class DropFilesView {
public:
    // The header is copied only when the locked block is large enough to hold it; otherwise the
    // view stays invalid and no name is read.
    explicit DropFilesView(HGLOBAL block)
        : m_block(block), m_data(static_cast<const uint8_t*>(GlobalLock(block))), m_size(m_data ? GlobalSize(block) : 0)
    {
        if (m_size >= sizeof(DROPFILES)) {
            std::memcpy(&m_header, m_data, sizeof(DROPFILES));
            m_valid = true;
        }
    }
    // The block is unlocked only when the lock succeeded; copying is disabled so the unlock
    // happens once.
    ~DropFilesView()
    {
        if (m_data)
            GlobalUnlock(m_block);
    }
    DropFilesView(const DropFilesView&) = delete;
    DropFilesView& operator=(const DropFilesView&) = delete;

    bool valid() const { return m_valid; }
    bool wide() const { return m_header.fWide != 0; }

    // The names one after another from pFiles; none once a name would run past the block.
    std::optional<std::string> nextWideName()
    {
        // The first call starts at the header's offset; later calls go on just past the previous
        // name's terminator.
        if (m_next == 0)
            m_next = m_header.pFiles;
        std::u16string name;
        for (;;) {
            // Checking m_next against m_size first keeps m_size - m_next from wrapping below zero.
            if (m_next > m_size || m_size - m_next < 2)
                return std::nullopt;
            // Each UTF-16 unit is read from two bytes, low byte first.
            const char16_t unit = char16_t(m_data[m_next] | (m_data[m_next + 1] << 8));
            m_next += 2;
            if (unit == 0)
                break;
            name.push_back(unit);
        }
        std::string utf8;
        // A name that does not convert to UTF-8 ends the list, just as a truncated one does.
        if (!utf16ToUtf8(name, utf8))
            return std::nullopt;
        return utf8;
    }

private:
    HGLOBAL m_block;
    const uint8_t* m_data;
    size_t m_size;
    DROPFILES m_header;
    bool m_valid = false;
    size_t m_next = 0;
};

} // namespace

// Requires CF_HDROP data and a system data object. Narrow lists are left as the runtime gave them
// and still return true; wide lists replace the runtime's Files with UTF-8 names. Returns false
// when the list cannot be read in full.
bool c32bppDIB::GetDroppedFileNames(DataObject& OLEDragDrop_DataObject)
{
    try {
        if (!OLEDragDrop_DataObject.GetFormat(CF_HDROP) || !OLEDragDrop_DataObject.systemDataObject())
            return false;
        FORMATETC format;
        format.cfFormat = CF_HDROP;
        format.ptd = nullptr;
        format.dwAspect = DVASPECT_CONTENT;
        format.lindex = -1;
        format.tymed = TYMED_HGLOBAL;
        STGMEDIUM medium;
        if (OLEDragDrop_DataObject.systemDataObject()->GetData(&format, &medium) != S_OK)
            return false;
        // A medium without a block is released before returning.
        if (!medium.hGlobal) {
            ReleaseStgMedium(&medium);
            return false;
        }
        bool readable = false;
        bool wide = false;
        std::vector<std::string> names;
        {
            DropFilesView list(medium.hGlobal);
            readable = list.valid();
            wide = readable && list.wide();
            // Narrow names are already in the runtime's list; only wide ones lose characters there.
            const int32_t count = OLEDragDrop_DataObject.Files().Count();
            // Reads as many names as the runtime's list holds; a name missing from the block makes
            // the whole list unreadable.
            for (int32_t i = 0; wide && i < count; ++i) {
                std::optional<std::string> name = list.nextWideName();
                if (!name) {
                    readable = false;
                    break;
                }
                names.push_back(std::move(*name));
            }
        }
        ReleaseStgMedium(&medium);
        if (!readable)
            return false;
        if (wide) {
            // The list is replaced only after every name was read, keys numbered from 1.
            DataObjectFiles& files = OLEDragDrop_DataObject.Files();
            files.Clear();
            for (size_t i = 0; i < names.size(); ++i)
                files.Add(names[i], int32_t(i + 1));
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Returns the number of files on the clipboard and fills ListOfFiles from index 1, with index 0
// left empty; on any failure returns 0 and leaves ListOfFiles unchanged.
int32_t c32bppDIB::GetPastedFileNames(std::vector<std::string>& ListOfFiles)
{
    if (!OpenClipboard(0))
        return 0;
    // Every path after OpenClipboard succeeds reaches CloseClipboard, including running out of
    // memory.
    int32_t result = 0;
    try {
        const HGLOBAL list = GetClipboardData(CF_HDROP);
        // Asking DragQueryFileA for index 0xFFFFFFFF returns the number of files in the list.
        const UINT count = list ? DragQueryFileA(list, 0xFFFFFFFFu, nullptr, 0) : 0;
        if (count > 0) {
            std::vector<std::string> names(size_t(count) + 1);
            DropFilesView view(list);
            // Narrow names are read through DragQueryFileA but still require the header to be
            // readable.
            bool readable = view.valid();
            for (UINT i = 1; readable && i <= count; ++i) {
                if (view.wide()) {
                    std::optional<std::string> name = view.nextWideName();
                    readable = name.has_value();
                    if (readable)
                        names[i] = std::move(*name);
                } else {
                    // With no buffer DragQueryFileA returns the name's length without its
                    // terminator; one more byte gives it room, and the returned copy length then
                    // trims the string.
                    std::string narrow(size_t(DragQueryFileA(list, i - 1, nullptr, 0)) + 1, '\0');
                    narrow.resize(DragQueryFileA(list, i - 1, narrow.data(), UINT(narrow.size())));
                    readable = narrowToUtf8(narrow, names[i]);
                }
            }
            if (readable) {
                ListOfFiles = std::move(names);
                result = int32_t(count);
            }
        }
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    CloseClipboard();
    return result;
}

// Swaps pixel storage, size, type, alpha state and original bytes with another image; device
// contexts and other settings stay with each object. Swapping with itself does nothing.
void c32bppDIB::SwapDIBs(c32bppDIB& SwapFromDIB)
{
    if (&SwapFromDIB == this)
        return;
    // A kept bridge's cached bitmap lies over the pixels that are about to move.
    releaseKeptGDIplus();
    SwapFromDIB.releaseKeptGDIplus();
    const bool thisHasDC = m_OwnDC != 0;
    const bool otherHasDC = SwapFromDIB.m_OwnDC != 0;
    // Each bitmap is taken out of its owner's device context before the swap, and the bitmap each
    // object now holds is selected back afterwards, only when it has one.
    if (thisHasDC)
        LoadDIBinDC(false);
    if (otherHasDC)
        SwapFromDIB.LoadDIBinDC(false);

    std::swap(m_Handle, SwapFromDIB.m_Handle);
    std::swap(m_BitsPointer, SwapFromDIB.m_BitsPointer);
    std::swap(m_Width, SwapFromDIB.m_Width);
    std::swap(m_Height, SwapFromDIB.m_Height);
    std::swap(m_ImageType, SwapFromDIB.m_ImageType);
    std::swap(m_Alpha, SwapFromDIB.m_Alpha);
    std::swap(m_OriginalFormat, SwapFromDIB.m_OriginalFormat);

    if (thisHasDC && m_Handle)
        LoadDIBinDC(true);
    if (otherHasDC && SwapFromDIB.m_Handle)
        SwapFromDIB.LoadDIBinDC(true);
}

// Keeps the whole buffer as the image's source, starting at 0 and running its full length.
void c32bppDIB::SetOriginalFormat(const Bytes& bytes)
{
    m_OriginalFormat.bytes = bytes;
    m_OriginalFormat.start = 0;
    m_OriginalFormat.length = static_cast<int32_t>(bytes.size());
}
