#pragma once
// 16-bit BMP files as the platform reads them: 5-5-5 rows without compression, or the masks of a
// bit-field file, each field widened to 0..255 by repeating its bits, so a white pixel stays
// white (Qt's reader scales the fields instead and reads it as 248). The picture loader and the
// GDI+ decoder share it. Internal to platform/.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace winstub {

// None when the bytes are no 16-bit BMP of the forms read here (the caller's usual decoder takes
// them); a null image for one that cannot be read (rows missing, a size above the pixel-memory
// cap). Files with an alpha mask give ARGB32 with straight alpha, the others RGB32.
std::optional<QImage> decodeSixteenBitBmp(const uint8_t* data, size_t size);

} // namespace winstub
