#pragma once
// Drag-and-drop data: the OLE data object a drop delivers (formats offered in global memory) and
// the window runtime's wrapper a drop handler receives. The wrapper's Files list holds the
// dropped names as the runtime reads them: through the narrow code page, so a character the code
// page lacks arrives as '?'.

#include "platform/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace winstub {

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);

struct FORMATETC {
    UINT cfFormat = 0;
    void* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

struct STGMEDIUM {
    DWORD tymed = 0;
    HGLOBAL hGlobal = 0;
    void* pUnkForRelease = nullptr;
};

class IDataObject {
public:
    virtual ~IDataObject() = default;
    // Each call hands out a fresh block of global memory that the caller releases with
    // ReleaseStgMedium. Only TYMED_HGLOBAL and DVASPECT_CONTENT are offered.
    virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC* format) = 0;
};

// Frees the medium's memory and empties the record.
void ReleaseStgMedium(STGMEDIUM* medium);

// A data object offering these formats with these bytes.
std::shared_ptr<IDataObject> createDataObject(std::vector<std::pair<UINT, std::vector<uint8_t>>> formats);
// What a file manager drops: a CF_HDROP file list (UTF-8 names in, stored wide or narrow).
std::shared_ptr<IDataObject> createFileDropDataObject(const std::vector<std::string>& utf8Names,
                                                      bool wideNames = true);

// The runtime's Files collection: names 1 .. Count, UTF-8.
class DataObjectFiles {
public:
    int32_t Count() const { return static_cast<int32_t>(m_names.size()); }
    // 1-based; an empty name outside the list.
    std::string Item(int32_t index) const;
    void Clear() { m_names.clear(); }
    // Inserts before position index (1-based); 0 or past the end appends.
    void Add(const std::string& name, int32_t index = 0);

private:
    std::vector<std::string> m_names;
};

class DataObject {
public:
    // Reads the file list, if the system object offers one, into Files.
    explicit DataObject(std::shared_ptr<IDataObject> systemDataObject);

    bool GetFormat(int32_t format) const;
    DataObjectFiles& Files() { return m_Files; }
    const DataObjectFiles& Files() const { return m_Files; }
    IDataObject* systemDataObject() const { return m_system.get(); }

private:
    std::shared_ptr<IDataObject> m_system;
    DataObjectFiles m_Files;
};

} // namespace winstub
