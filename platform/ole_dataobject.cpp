/*
 * Serves fixed formats from memory through the IDataObject interface and turns a dropped file list
 * into the runtime's Files collection. MemoryDataObject keeps the bytes of each format. GetData
 * checks the request with QueryGetData, then copies those bytes into a fresh movable global block
 * that the caller frees with ReleaseStgMedium. DataObject asks its system object for CF_HDROP
 * once, at construction. It reads each name through DragQueryFileA and converts it from the narrow
 * code page to UTF-8.
 */
#include "platform/ole_dataobject.h"

#include "platform/codepage.h"
#include "platform/global_memory.h"
#include "platform/user32_clipboard.h"

#include <cstring>
#include <new>

namespace winstub {

namespace {

class MemoryDataObject final : public IDataObject {
public:
    explicit MemoryDataObject(std::vector<std::pair<UINT, std::vector<uint8_t>>> formats)
        : m_formats(std::move(formats))
    {
    }

    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!medium)
            return E_POINTER;
        *medium = STGMEDIUM();
        const HRESULT offered = QueryGetData(format);
        if (offered != S_OK)
            return offered;
        const std::vector<uint8_t>& bytes = *find(format->cfFormat);
        // A format with no bytes asks for a zero-size block, and the copy below is then skipped.
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (!block)
            return E_OUTOFMEMORY;
        if (void* target = GlobalLock(block)) {
            if (!bytes.empty())
                std::memcpy(target, bytes.data(), bytes.size());
            GlobalUnlock(block);
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        return S_OK;
    }

    HRESULT QueryGetData(const FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        // A format is offered only for the content aspect. Any request whose medium mask includes
        // the global-memory bit is accepted.
        if (!find(format->cfFormat) || format->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        if ((format->tymed & TYMED_HGLOBAL) == 0)
            return DV_E_TYMED;
        return S_OK;
    }

private:
    const std::vector<uint8_t>* find(UINT format) const
    {
        // When the list repeats a format, the first entry for it is the one served.
        for (const auto& [offered, bytes] : m_formats)
            if (offered == format)
                return &bytes;
        return nullptr;
    }

    std::vector<std::pair<UINT, std::vector<uint8_t>>> m_formats;
};

} // namespace

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
        GlobalFree(medium->hGlobal);
    *medium = STGMEDIUM();
}

std::shared_ptr<IDataObject> createDataObject(std::vector<std::pair<UINT, std::vector<uint8_t>>> formats)
{
    return std::make_shared<MemoryDataObject>(std::move(formats));
}

std::shared_ptr<IDataObject> createFileDropDataObject(const std::vector<std::string>& utf8Names, bool wideNames)
{
    return createDataObject({{CF_HDROP, dropFilesBytes(utf8Names, wideNames)}});
}

std::string DataObjectFiles::Item(int32_t index) const
{
    if (index < 1 || index > Count())
        return std::string();
    return m_names[size_t(index) - 1];
}

void DataObjectFiles::Add(const std::string& name, int32_t index)
{
    // Index 0, a negative index or one past the end appends. With two names, Add(n, 2) puts n
    // second and Add(n, 3) appends it.
    if (index < 1 || index > Count())
        m_names.push_back(name);
    else
        m_names.insert(m_names.begin() + (index - 1), name);
}

DataObject::DataObject(std::shared_ptr<IDataObject> systemDataObject) : m_system(std::move(systemDataObject))
{
    if (!m_system)
        return;
    // The default FORMATETC already asks for the content aspect in global memory, so only the
    // format is set.
    FORMATETC format;
    format.cfFormat = CF_HDROP;
    STGMEDIUM medium;
    if (m_system->GetData(&format, &medium) != S_OK)
        return;
    try {
        // The index 0xFFFFFFFF asks for the number of files rather than for a name.
        const UINT count = DragQueryFileA(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The first call, with no buffer, gives the name's length. One byte more leaves room
            // for the terminator, and the count the second call returns trims the string back to
            // the name.
            std::string narrow(DragQueryFileA(medium.hGlobal, i, nullptr, 0) + size_t(1), '\0');
            narrow.resize(DragQueryFileA(medium.hGlobal, i, narrow.data(), UINT(narrow.size())));
            std::string utf8;
            narrowToUtf8(narrow, utf8);
            m_Files.Add(utf8);
        }
    } catch (const std::bad_alloc&) {
        // If memory runs out part way, the list is dropped whole; the medium is still released
        // below.
        m_Files.Clear();
    }
    ReleaseStgMedium(&medium);
}

bool DataObject::GetFormat(int32_t format) const
{
    // A negative number is refused without asking the system object.
    if (!m_system || format < 0)
        return false;
    FORMATETC query;
    query.cfFormat = UINT(format);
    return m_system->QueryGetData(&query) == S_OK;
}

} // namespace winstub
