/*
 * Decodes uncompressed 1, 4 and 8-bit BMP rows. indexedBmpHeader accepts only those files.
 * decodeIndexedBmp then reads the colour table through readBmpColours, which also finds where the
 * rows start. It writes each row as 32-bit colours into the buffer that rowAt returns for it.
 */
#include "platform/bmp_indexed.h"

#include <algorithm>

namespace winstub {

std::optional<BmpColours> readBmpColours(const BmpHeader& header, const uint8_t* data, size_t size, uint8_t alpha)
{
    if (header.bitCount != 1 && header.bitCount != 4 && header.bitCount != 8)
        return std::nullopt;
    const size_t full = size_t(1) << header.bitCount;
    // A colour count of zero, or one that is not below the full table for the depth, means the
    // full table.
    const size_t count = header.coloursUsed != 0 && header.coloursUsed < full ? header.coloursUsed : full;
    const size_t entry = header.tableEntryBytes;
    BmpColours colours;
    // A pixel offset pointing before the table says nothing about where the rows are, so they are
    // taken to follow the whole table.
    colours.rowsStart = header.pixelOffset >= header.tableStart ? header.pixelOffset : header.tableStart + count * entry;
    if (colours.rowsStart > size)
        return std::nullopt;
    // Only entries that fit between the table start and the rows are read. With 4-byte entries, a
    // 40-byte gap holds at most 10.
    const size_t held = std::min(count, (colours.rowsStart - std::min(header.tableStart, colours.rowsStart)) / entry);
    // Entries the file does not supply stay black, with the requested alpha.
    colours.palette.fill(uint32_t(alpha) << 24);
    for (size_t i = 0; i < held; ++i) {
        const uint8_t* at = data + header.tableStart + i * entry;
        // Stored entries are blue, green, red, turned here into one alpha, red, green, blue word.
        colours.palette[i] = uint32_t(alpha) << 24 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
    }
    return colours;
}

std::optional<BmpHeader> indexedBmpHeader(const uint8_t* data, size_t size)
{
    std::optional<BmpHeader> header = BmpHeader::read(data, size);
    if (!header || header->compression != BmpHeader::Rgb
        || (header->bitCount != 1 && header->bitCount != 4 && header->bitCount != 8))
        return std::nullopt;
    return header;
}

bool decodeIndexedBmp(const BmpHeader& header, const uint8_t* data, size_t size,
                      const std::function<uint32_t*(int32_t)>& rowAt, uint8_t writtenAlpha)
{
    const int64_t rows = header.rows();
    const int64_t rowBytes = header.rowBytes();
    const std::optional<BmpColours> colours = readBmpColours(header, data, size, writtenAlpha);
    if (!colours || header.width <= 0 || rows <= 0 || rowBytes <= 0
        || uint64_t(rowBytes) > (size - colours->rowsStart) / uint64_t(rows))
        return false;
    const unsigned bits = header.bitCount;
    const unsigned mask = (1u << bits) - 1;
    const unsigned perByte = 8 / bits;
    for (int64_t y = 0; y < rows; ++y) {
        // Rows are stored bottom row first unless the height is negative.
        const int64_t stored = header.height < 0 ? y : rows - 1 - y;
        const uint8_t* in = data + colours->rowsStart + size_t(stored) * size_t(rowBytes);
        uint32_t* out = rowAt(int32_t(y));
        for (int64_t x = 0; x < header.width; ++x) {
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 0 shifts
            // by 4 and pixel 1 by 0.
            const unsigned shift = 8 - bits * (unsigned(x % perByte) + 1);
            out[x] = colours->palette[(in[x / perByte] >> shift) & mask];
        }
    }
    return true;
}

} // namespace winstub
