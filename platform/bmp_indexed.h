#pragma once
// Uncompressed 1-, 4- and 8-bit BMP files as the platform reads them, decoded here rather than by
// Qt's reader for both the picture loader and GDI+, and the colour table that these and the
// run-length files share. The rows begin at the data offset the file header gives; the table has
// the entries the header gives (biClrUsed, else all that the bit depth allows; a core header always
// the latter). Qt's reader takes the rows from where a whole table would end instead, so a file
// whose short table the rows follow right away came out shifted, its last rows never read. Internal
// to platform/.

#include "platform/bmp_header.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace winstub {

struct BmpColours {
    std::array<uint32_t, 256> palette{};   // 0xAARRGGBB
    size_t rowsStart = 0;
};

// The colour table of a 1-, 4- or 8-bit file, each entry with the alpha asked for, and where its
// rows begin. Entries the file does not hold before its rows, and indexes past the table, read as
// black. An offset that points into the headers names no pixel data: the rows then follow the
// whole table. None when the rows would begin past the end of the bytes.
std::optional<BmpColours> readBmpColours(const BmpHeader& header, const uint8_t* data, size_t size, uint8_t alpha);

// The header of an uncompressed 1-, 4- or 8-bit BMP; none for any other bytes.
std::optional<BmpHeader> indexedBmpHeader(const uint8_t* data, size_t size);

// Decodes every pixel into width x |height| pixels: rowAt(y) gives image row y (0 the top row) as
// 0xAARRGGBB words, each written with writtenAlpha in its top byte. False, with nothing written,
// when the rows do not all lie in the bytes.
bool decodeIndexedBmp(const BmpHeader& header, const uint8_t* data, size_t size,
                      const std::function<uint32_t*(int32_t)>& rowAt, uint8_t writtenAlpha);

} // namespace winstub
