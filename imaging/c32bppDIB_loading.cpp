// Loading an image from a file, a byte array, a program resource, a picture object, a handle, the
// clipboard or its own kept file bytes; files and byte arrays go through the central reader chain.

#include "imaging/c32bppDIB.h"

#include "imaging/ReaderChain.h"
#include "imaging/cGDIPlus.h"
#include "imaging/modParsers.h"
#include "imaging/readers/cBMPparser.h"
#include "imaging/readers/cGIFparser.h"
#include "imaging/readers/cICOparser.h"
#include "imaging/readers/cPNGparser.h"
#include "imaging/readers/cTGAparser.h"
#include "platform/gdi_dc.h"
#include "platform/handle_table.h"
#include "platform/image_memory.h"
#include "platform/kernel_files.h"
#include "platform/ole_picture.h"
#include "platform/program_resources.h"
#include "platform/user32_clipboard.h"
#include "platform/user32_icon.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace winstub;

namespace {

// Files this small hold no picture any reader takes; they are refused before the image changes.
constexpr DWORD largestRefusedFile = 56;
// Byte ranges shorter than this are refused the same way.
constexpr int64_t shortestStream = 20;
constexpr int32_t defaultIconBitDepth = 32;

// Closes the load's file on every path.
class OpenFile {
public:
    explicit OpenFile(FileHandle handle) : m_handle(handle) {}
    ~OpenFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    FileHandle handle() const { return m_handle; }

private:
    FileHandle m_handle;
};

// The whole file from its start; a short read leaves the rest zero, and the readers judge the
// bytes as they are.
void readWholeFile(FileHandle file, int32_t size, std::vector<uint8_t>& bytes)
{
    bytes.assign(size_t(std::max(size, 0)), 0);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    DWORD read = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
}

// The bytes of a range, or none when the range does not lie inside the array (a reader may have
// moved it).
std::vector<uint8_t> rangeBytes(const std::vector<uint8_t>& bytes, int32_t offset, int32_t length)
{
    if (offset < 0 || length < 0 || int64_t(offset) + length > int64_t(bytes.size()))
        return {};
    return {bytes.begin() + offset, bytes.begin() + offset + length};
}

// A picture kind as the window runtime converts it: a 16-bit integer, else a run-time failure.
bool pictureKind(const ResKind& section, int16_t& kind)
{
    const int32_t value = std::get<int32_t>(section);
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return false;
    kind = int16_t(value);
    return true;
}

} // namespace

const ReaderChain& c32bppDIB::readerChain()
{
    if (const ReaderChain* replaced = ReaderChain::replacement())
        return *replaced;
    // Made inside a member of the image class, which the GDI+ bridge lets decode for it.
    static const ReaderChain standard = [] {
        ReaderChain chain;
        chain.pngFile = [](FileHandle file, const std::string& fileName, c32bppDIB& image,
                           uint32_t* token) {
            cPNGparser reader;
            return reader.LoadFile(file, fileName, image, token);
        };
        chain.pngStream = [](std::span<const uint8_t> bytes, c32bppDIB& image, int32_t offset,
                             int32_t length, uint32_t* token) {
            cPNGparser reader;
            return reader.LoadStream(bytes, image, offset, length, token);
        };
        chain.gif = [](std::span<const uint8_t> bytes, c32bppDIB& image, int32_t offset,
                       int32_t length) {
            cGIFparser reader;
            return reader.LoadStream(bytes, image, offset, length);
        };
        chain.ico = [](std::vector<uint8_t>& bytes, int32_t iconCx, int32_t iconCy, c32bppDIB& image,
                       int32_t& offset, int32_t& length, int32_t& iconBitDepth, uint32_t* token) {
            cICOparser reader;
            return reader.LoadStream(bytes, iconCx, iconCy, &image, offset, length, iconBitDepth,
                                     token);
        };
        chain.bmp = [](std::span<const uint8_t> bytes, c32bppDIB& image, int32_t offset,
                       int32_t length) {
            cBMPparser reader;
            return reader.LoadStream(bytes, image, offset, length);
        };
        chain.gdiplus = [](const std::string& fileName, const std::vector<uint8_t>& bytes,
                           c32bppDIB& image, uint32_t token, std::vector<uint8_t>* keptPng) {
            cGDIPlus bridge;
            if (!bridge.LoadImageGDIplus(fileName, bytes, image, token))
                return false;
            if (keptPng && !bridge.SaveToPNG(std::string(), *keptPng, image, token))
                keptPng->clear();
            return true;
        };
        chain.tga = [](std::span<const uint8_t> bytes, c32bppDIB& image, int32_t offset,
                       int32_t length) {
            cTGAparser reader;
            return reader.LoadStream(bytes, image, offset, length);
        };
        chain.bmpPicture = [](IPicture* picture, HANDLE32 bitmap, c32bppDIB& image) {
            cBMPparser reader;
            return reader.ConvertstdPicTo32bpp(picture, bitmap, image, 0);
        };
        chain.icoHandle = [](HICON icon, c32bppDIB& image) {
            cICOparser reader;
            return reader.ConvertstdPicTo32bpp(icon, image);
        };
        return chain;
    }();
    return standard;
}

bool c32bppDIB::LoadPicture_File(const std::string& filename, int32_t iconCx, int32_t iconCy,
                                 bool SaveFormat, int32_t iconBitDepth)
{
    try {
        const OpenFile file(modParsers::OpenFileHandle(filename, true, (m_Capabilities & capNTPlatform) != 0));
        if (file.handle() == INVALID_HANDLE_VALUE)
            return false;
        // Files of 2 GiB and more do not fit the 32-bit ranges the readers work with; a failed
        // size query reads as such a size.
        DWORD high = 0;
        const DWORD size = GetFileSize(file.handle(), &high);
        if (high != 0 || size > DWORD(std::numeric_limits<int32_t>::max()) || size <= largestRefusedFile)
            return false;
        Bytes bytes;
        int32_t start = 0;
        int32_t length = 0;
        return LoadPicture_Common(file.handle(), filename, bytes, iconCx, iconCy, start, length,
                                  SaveFormat, iconBitDepth);
    } catch (...) {
        return false;
    }
}

bool c32bppDIB::LoadPicture_Stream(ByteArray& inStream, int32_t iconCx, int32_t iconCy,
                                   int32_t streamStart, int32_t streamLength, bool SaveFormat,
                                   int32_t iconBitDepth)
{
    if (inStream.rank() != 1 || inStream.empty())
        return false;
    // The range must lie inside the array: a start past the last byte is refused, a length
    // running past the end is cut there, both before the shortest-stream rule.
    const int64_t size = int64_t(inStream.size());
    const int64_t start = std::max<int64_t>(streamStart, 0);
    if (start >= size)
        return false;
    int64_t length = streamLength == 0 ? size - start : int64_t(streamLength);
    length = std::min(length, size - start);
    if (length < shortestStream)
        return false;
    int32_t offset = int32_t(start);
    int32_t count = int32_t(length);
    return LoadPicture_Common(0, std::string(), inStream.bytes(), iconCx, iconCy, offset, count,
                              SaveFormat, iconBitDepth);
}

bool c32bppDIB::LoadPicture_Common(FileHandle fileHandle, const std::string& fileName, Bytes& bytes,
                                   int32_t& iconCx, int32_t& iconCy, int32_t& streamOffset,
                                   int32_t& streamLength, bool SaveFormat, int32_t& iconBitDepth)
{
    try {
        DestroyDIB();
        m_OriginalFormat = OriginalFormat();
        // The cap bounds what the whole load holds at once: a decoder's image and ours together.
        const PixelLoad load;
        iconCx = std::max(iconCx, 0);
        iconCy = std::max(iconCy, 0);
        if (iconBitDepth < 0 || iconBitDepth > 32)
            iconBitDepth = defaultIconBitDepth;

        const ReaderChain& chain = readerChain();
        uint32_t token = m_gdiToken;
        bool hasFile = fileHandle != 0;

        bool taken = hasFile ? chain.pngFile(fileHandle, fileName, *this, &token)
                             : chain.pngStream(bytes, *this, streamOffset, streamLength, &token);
        if (!taken) {
            if (hasFile) {
                streamOffset = 0;
                streamLength = int32_t(GetFileSize(fileHandle, nullptr));
                readWholeFile(fileHandle, streamLength, bytes);
            }
            taken = chain.gif(bytes, *this, streamOffset, streamLength);
            if (!taken)
                taken = chain.ico(bytes, iconCx, iconCy, *this, streamOffset, streamLength,
                                  iconBitDepth, &token);
            if (!taken)
                taken = chain.bmp(bytes, *this, streamOffset, streamLength);
        }

        bool decodedByGdiplus = false;
        Bytes keptPng;
        if (m_Handle == 0) {
            // A kept bridge went with the DestroyDIB above; this step makes its own.
            if (isGDIplusEnabled()) {
                const Bytes range = hasFile ? Bytes() : rangeBytes(bytes, streamOffset, streamLength);
                if (chain.gdiplus(hasFile ? fileName : std::string(), range, *this, token,
                                  SaveFormat ? &keptPng : nullptr)) {
                    decodedByGdiplus = true;
                    hasFile = false;
                    ImageType(itcPng);
                    taken = true;
                }
            }
            // A reader that took the data without producing pixels keeps the TGA reader out.
            if (!taken)
                chain.tga(bytes, *this, streamOffset, streamLength);
        }

        if (m_Handle == 0)
            return false;
        if (!SaveFormat)
            return true;

        if (decodedByGdiplus) {
            // A picture only GDI+ reads is kept as its PNG encoding; a failed encoding keeps
            // nothing rather than bytes that would not reload.
            const int32_t keptLength = int32_t(keptPng.size());
            m_OriginalFormat = {std::move(keptPng), 0, keptLength};
        } else if (!bytes.empty() || !hasFile) {
            // The whole array, and the range the picture came from, so that a reload and the
            // icon sizes read that range again.
            m_OriginalFormat = {bytes, streamOffset, streamLength};
        } else {
            const int32_t size = int32_t(GetFileSize(fileHandle, nullptr));
            Bytes fileBytes;
            readWholeFile(fileHandle, size, fileBytes);
            m_OriginalFormat = {std::move(fileBytes), 0, size};
        }
        return true;
    } catch (...) {
        DestroyDIB();
        m_OriginalFormat = OriginalFormat();
        return false;
    }
}

bool c32bppDIB::LoadPicture_Resource(const ResRef& ResIndex, const ResKind& ResSection,
                                     const ResourceModule* resourceModule, int32_t iconCx,
                                     int32_t iconCy, int32_t streamStart, int32_t streamLength,
                                     int32_t iconBitDepth)
{
    try {
        const ResourceModule module = resourceModule ? *resourceModule : programResources();
        if (const auto* type = std::get_if<std::string>(&ResSection)) {
            std::vector<uint8_t> data;
            const bool found = std::visit(
                [&](const auto& id) { return module.LoadResData(id, *type, data); }, ResIndex);
            if (!found)
                return false;
            ByteArray bytes(std::move(data));
            LoadPicture_Stream(bytes, iconCx, iconCy, streamStart, streamLength, false, iconBitDepth);
            return m_Handle != 0;
        }
        int16_t kind = 0;
        if (!pictureKind(ResSection, kind))
            return false;
        const IPicturePtr picture =
            std::visit([&](const auto& id) { return module.LoadResPicture(id, kind); }, ResIndex);
        if (!picture)
            return false;
        LoadPicture_StdPicture(picture.get());
        return m_Handle != 0;
    } catch (...) {
        return false;
    }
}

bool c32bppDIB::LoadPicture_StdPicture(IPicture* Picture)
{
    try {
        DestroyDIB();
        if (!Picture)
            return false;
        const ReaderChain& chain = readerChain();
        const short type = Picture->Type();
        if (type == PICTYPE_ICON)
            chain.icoHandle(Picture->Handle(), *this);
        else if (type == PICTYPE_BITMAP)
            chain.bmpPicture(nullptr, Picture->Handle(), *this);
        else if (type != PICTYPE_NONE)
            chain.bmpPicture(Picture, 0, *this);   // metafiles are drawn
        return m_Handle != 0;
    } catch (...) {
        DestroyDIB();
        return false;
    }
}

bool c32bppDIB::LoadPicture_ByHandle(uint32_t Handle)
{
    try {
        DestroyDIB();
        if (Handle == 0)
            return false;
        const ReaderChain& chain = readerChain();
        // The handle stays the caller's: pictures are made over it without taking it over.
        const DWORD objectType = GetObjectType(Handle);
        switch (objectType) {
        case OBJ_BITMAP:
            return chain.bmpPicture(nullptr, Handle, *this);
        case OBJ_METAFILE:
        case OBJ_ENHMETAFILE: {
            const int32_t type = objectType == OBJ_METAFILE ? PICTYPE_METAFILE : PICTYPE_ENHMETAFILE;
            const IPicturePtr picture = modParsers::HandleToStdPicture(Handle, type);
            if (!picture)
                return false;
            return LoadPicture_StdPicture(picture.get());
        }
        default: {
            ICONINFO info;
            if (!GetIconInfo(Handle, &info))
                return false;
            if (info.hbmMask)
                DeleteObject(info.hbmMask);
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
            return chain.icoHandle(Handle, *this);
        }
        }
    } catch (...) {
        DestroyDIB();
        return false;
    }
}

bool c32bppDIB::LoadPicture_ClipBoard()
{
    try {
        if (!IsClipboardFormatAvailable(CF_BITMAP) && !IsClipboardFormatAvailable(CF_DIB)
            && !IsClipboardFormatAvailable(CF_ENHMETAFILE) && !IsClipboardFormatAvailable(CF_METAFILEPICT))
            return false;
        const IPicturePtr picture = clipboardPicture();
        return LoadPicture_StdPicture(picture.get());
    } catch (...) {
        return false;
    }
}

bool c32bppDIB::LoadPicture_FromOrignalFormat(int32_t iconCx, int32_t iconCy, int32_t iconBitDepth)
{
    try {
        // A copy, since the load empties the kept bytes before it reads them again.
        ByteArray copy(m_OriginalFormat.bytes);
        const int32_t start = m_OriginalFormat.start;
        const int32_t length = m_OriginalFormat.length;
        return LoadPicture_Stream(copy, iconCx, iconCy, start, length, true, iconBitDepth);
    } catch (...) {
        return false;
    }
}
