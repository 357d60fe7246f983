#pragma once
// Small run-length BMPs whose runs leave pixels unwritten: cut streams, delta escapes, an early
// end of bitmap, runs past a row's end, an OS/2 header. Each comes with the picture worked out by
// hand from its runs: one string per row, top row first, a digit for a palette index, '.' for a
// pixel no run writes.

#include "support/little_endian.h"

#include <cstdint>
#include <string>
#include <vector>

namespace damagedbmp {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r, g, b;
};

// Index 0 is no black, so a skipped pixel never passes for it.
inline const std::vector<Rgb>& palette()
{
    static const std::vector<Rgb> colours = {
        {10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {90, 90, 90}, {255, 255, 255},
    };
    return colours;
}

// headerSize 40 for the Windows header, 64 for the OS/2 2.x one; bitCount 8 (RLE8) or 4 (RLE4).
inline Bytes runLengthBmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t headerSize, const Bytes& runs)
{
    using littleendian::putDword;
    using littleendian::putWord;
    const uint32_t tableBytes = uint32_t(palette().size()) * 4;
    const uint32_t pixelOffset = 14 + headerSize + tableBytes;
    Bytes out{'B', 'M'};
    putDword(out, pixelOffset + uint32_t(runs.size()));
    putDword(out, 0);
    putDword(out, pixelOffset);
    putDword(out, headerSize);
    putDword(out, uint32_t(width));
    putDword(out, uint32_t(height));
    putWord(out, 1);
    putWord(out, bitCount);
    putDword(out, bitCount == 8 ? 1 : 2);
    putDword(out, uint32_t(runs.size()));
    putDword(out, 2835);
    putDword(out, 2835);
    putDword(out, uint32_t(palette().size()));
    putDword(out, 0);
    out.resize(14 + headerSize, 0);
    for (const Rgb& c : palette())
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

struct DamagedFile {
    const char* name;
    Bytes file;
    std::vector<std::string> rows;   // top row first
};

inline std::vector<DamagedFile> damagedRunLengthFiles()
{
    return {
        // (0,0)-(2,0) index 1; a delta of 2 right, 1 up to (5,1); one pixel of 2; end of line;
        // the top row all 3.
        {"RLE8 delta escape", runLengthBmp(6, 3, 8, 40, {3, 1, 0, 2, 2, 1, 1, 2, 0, 0, 6, 3, 0, 1}),
         {"333333", ".....2", "111..."}},
        {"RLE8 end of bitmap early", runLengthBmp(6, 3, 8, 40, {2, 1, 0, 1, 6, 2}), {"......", "......", "11...."}},
        // The second line's absolute run of 5 is cut after 2 of its pixels.
        {"RLE8 cut in an absolute run", runLengthBmp(6, 3, 8, 40, {6, 1, 0, 0, 2, 2, 0, 5, 3, 4}),
         {"......", "2234..", "111111"}},
        {"RLE8 cut after a run", runLengthBmp(6, 3, 8, 40, {4, 5}), {"......", "......", "5555.."}},
        // An absolute run of 3 padded to 4 bytes, then a run of 2.
        {"RLE8 odd absolute run", runLengthBmp(6, 2, 8, 40, {0, 3, 1, 2, 3, 0, 2, 4, 0, 1}), {"......", "12344."}},
        // A run past the row's end is clipped; a delta past the top row ends the picture.
        {"RLE8 runs past the edges", runLengthBmp(6, 3, 8, 40, {9, 1, 0, 2, 0, 5, 3, 2}),
         {"......", "......", "111111"}},
        {"RLE4 cut", runLengthBmp(6, 3, 4, 40, {5, 0x12, 0, 0, 0, 3, 0x31, 0x20}), {"......", "312...", "12121."}},
        {"RLE4 delta escape", runLengthBmp(5, 2, 4, 40, {0, 2, 3, 1, 2, 0x45, 0, 1}), {"...45", "....."}},
        {"OS/2 RLE8", runLengthBmp(6, 3, 8, 64, {0, 2, 1, 1, 2, 3}), {"......", ".33...", "......"}},
        {"OS/2 RLE4", runLengthBmp(4, 2, 4, 64, {3, 0x51, 0, 0, 1, 0x20}), {"2...", "515."}},
    };
}

} // namespace damagedbmp
