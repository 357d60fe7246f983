#pragma once
// Program resources, kept as Qt resources under :/res/<TYPE>/<ID> (upper-case, as resource names
// are case-insensitive on the platform). Raw resources of a custom type are read as bytes;
// picture resources live under BITMAP (a BMP file, or a packed DIB as the platform stores it),
// ICON (an icon file) and CURSOR (a cursor file). Another module's resources are reached through
// its own ResourceModule holder.

#include "platform/ole_picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace winstub {

// The window runtime's picture kinds of LoadResPicture.
constexpr int vbResBitmap = 0;
constexpr int vbResIcon = 1;
constexpr int vbResCursor = 2;

class ResourceModule {
public:
    explicit ResourceModule(std::string root);

    // False (and no bytes) when the resource does not exist.
    bool LoadResData(const std::string& id, const std::string& type, std::vector<uint8_t>& bytes) const;
    bool LoadResData(int32_t id, const std::string& type, std::vector<uint8_t>& bytes) const;
    // An empty pointer for a missing resource, an unknown kind or bytes that are not that kind.
    IPicturePtr LoadResPicture(const std::string& id, int kind) const;
    IPicturePtr LoadResPicture(int32_t id, int kind) const;

    const std::string& root() const { return m_root; }

private:
    std::string m_root;
};

// The program's own resources (the profile's resource root).
ResourceModule programResources();

} // namespace winstub
