#pragma once
// The fields of a BMP's headers that size its pixels, read alike from every header form the
// platform knows: the 12-byte core header (16-bit sizes, 3-byte colour entries), the OS/2 2.x
// headers of 16 to 64 bytes (fields past the header's own size read as 0), and the 40-byte header
// and its later versions. Internal to platform/.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace winstub {

struct BmpHeader {
    enum Compression : uint32_t { Rgb = 0, RunLength8 = 1, RunLength4 = 2, BitFields = 3, AlphaBitFields = 6 };

    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;   // negative: rows top-down
    uint32_t bitCount = 0;
    uint32_t compression = Rgb;
    uint32_t coloursUsed = 0;
    size_t pixelOffset = 0;       // as the file header gives it
    size_t tableStart = 0;        // the first colour-table entry, after any masks
    size_t tableEntryBytes = 4;

    // None when the bytes hold no "BM" file header and whole info header.
    static std::optional<BmpHeader> read(const uint8_t* data, size_t size);

    int64_t rows() const { return height < 0 ? -height : height; }
    // The 4-byte-aligned bytes of one uncompressed row; -1 for a width or depth no row has.
    int64_t rowBytes() const;
};

} // namespace winstub
