/*
 * Reads program resources as files under a root folder laid out as TYPE/ID in upper case, and
 * turns bitmap, icon and cursor resources into pictures through the shared picture loader.
 * readResource is the one file path for both raw data and pictures. LoadResPicture adds a BMP file
 * header to a packed DIB before loading, then keeps the picture only if its type matches the kind
 * asked for. Numeric ids go through their decimal text.
 */
#include "platform/program_resources.h"

#include "platform/environment.h"
#include "platform/picture_objects.h"

#include <QFile>
#include <QString>

#include <algorithm>

namespace winstub {

namespace {

std::string upperAscii(std::string text)
{
    // Only the bytes a to z change, so UTF-8 bytes of other letters pass unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text;
}

// Resources are small; anything above the pixel-memory cap is not one of ours.
bool readResource(const std::string& root, const std::string& type, const std::string& id,
                  std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // A slash in either name is refused so that each stays a single path component below the root.
    if (id.empty() || type.empty() || id.find('/') != std::string::npos || type.find('/') != std::string::npos)
        return false;
    QFile file(QString::fromStdString(root + "/" + upperAscii(type) + "/" + upperAscii(id)));
    // The size is checked before readAll, so a file over the cap is never read into memory.
    if (!file.open(QIODevice::ReadOnly) || !pixelMemoryAllowed(uint64_t(file.size())))
        return false;
    const QByteArray data = file.readAll();
    bytes.assign(data.begin(), data.end());
    return true;
}

// The platform keeps bitmap resources as packed DIBs without the 14-byte file header.
std::vector<uint8_t> withBitmapFileHeader(const std::vector<uint8_t>& dib)
{
    if (dib.size() >= 2 && dib[0] == 'B' && dib[1] == 'M')
        return dib;
    // Forty bytes is the smallest header holding the fields read below at offsets 14, 16 and 32.
    if (dib.size() < 40)
        return {};
    auto read32 = [&](size_t at) {
        return uint32_t(dib[at]) | uint32_t(dib[at + 1]) << 8 | uint32_t(dib[at + 2]) << 16 | uint32_t(dib[at + 3]) << 24;
    };
    const uint32_t headerSize = read32(0);
    const unsigned bitCount = unsigned(dib[14]) | unsigned(dib[15]) << 8;
    const uint32_t compression = read32(16);
    uint64_t colours = read32(32);
    // A zero colour count at 8 bits or fewer means a full table: 8 bits gives 256 entries.
    if (colours == 0 && bitCount <= 8)
        colours = uint64_t(1) << bitCount;
    // Compression 3 with the 40-byte header puts three 4-byte masks after the header.
    const uint64_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    // For a 40-byte header at 8 bits with no masks: 14 + 40 + 256 * 4 = 1078, where the pixel bits
    // begin.
    const uint64_t offset = 14 + uint64_t(headerSize) + masks + colours * 4;
    const uint64_t total = 14 + uint64_t(dib.size());
    if (headerSize < 12 || offset > total || total > UINT32_MAX)
        return {};
    std::vector<uint8_t> file = {'B', 'M'};
    // Writes the file size, the two reserved halfwords as one zero, and the pixel offset, each
    // little-endian.
    for (const uint32_t value : {uint32_t(total), 0u, uint32_t(offset)})
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(uint8_t(value >> shift));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

} // namespace

ResourceModule::ResourceModule(std::string root)
    : m_root(std::move(root))
{
}

bool ResourceModule::LoadResData(const std::string& id, const std::string& type, std::vector<uint8_t>& bytes) const
{
    return readResource(m_root, type, id, bytes);
}

bool ResourceModule::LoadResData(int32_t id, const std::string& type, std::vector<uint8_t>& bytes) const
{
    return LoadResData(std::to_string(id), type, bytes);
}

IPicturePtr ResourceModule::LoadResPicture(const std::string& id, int kind) const
{
    static constexpr const char* kindFolders[] = {"BITMAP", "ICON", "CURSOR"};
    // kindFolders is indexed by kind, so the range check must come first.
    if (kind < vbResBitmap || kind > vbResCursor)
        return {};
    std::vector<uint8_t> bytes;
    if (!readResource(m_root, kindFolders[kind], id, bytes))
        return {};
    if (kind == vbResBitmap)
        bytes = withBitmapFileHeader(bytes);
    IPicturePtr picture = IPicturePtr::adopt(loadPictureFromBytes(bytes.data(), bytes.size()));
    // Icon and cursor resources are both expected to load as PICTYPE_ICON.
    const short expected = kind == vbResBitmap ? PICTYPE_BITMAP : PICTYPE_ICON;
    if (!picture || picture->Type() != expected)
        return {};
    return picture;
}

IPicturePtr ResourceModule::LoadResPicture(int32_t id, int kind) const
{
    return LoadResPicture(std::to_string(id), kind);
}

ResourceModule programResources()
{
    return ResourceModule(Environment::current().resourceRoot);
}

} // namespace winstub
