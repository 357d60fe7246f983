#pragma once
// TGA files built byte by byte from a picture given top row first: any type, origin and
// encoding, with an optional image ID, colour map, and TGA 2.0 extension area and footer.

#include "support/little_endian.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tgafixture {

using littleendian::putDword;
using littleendian::putWord;

struct TgaSpec {
    int imageType = 2;
    int depth = 24;
    int width = 1;
    int height = 1;
    uint8_t descriptor = 0;   // 0x20 top row first, 0x10 right to left, low bits attribute bits
    std::string id;
    int mapType = 0;
    int firstIndex = 0;
    int entrySize = 0;
    std::vector<uint8_t> map;   // stored entries
    // Stored pixels (depth / 8 bytes each, 15 bits take 2) of the picture, top row first, left
    // to right; the builder puts them in the file's order.
    std::vector<uint8_t> pixels;
    bool footer = false;
    bool lowerCaseSignature = false;
    int extensionAttributes = -1;   // the extension area's attributes type; -1 none
};

inline int bytesPerPixel(int depth) { return depth == 15 ? 2 : depth / 8; }

// Runs of two or more equal pixels become run packets, the rest raw packets; no packet crosses
// a row or holds more than 128 pixels.
inline void encodeRow(std::vector<uint8_t>& out, const uint8_t* row, int width, int p)
{
    const auto same = [&](int a, int b) { return std::memcmp(row + a * p, row + b * p, size_t(p)) == 0; };
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 128 && same(x, x + run))
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), row + x * p, row + (x + 1) * p);
            x += run;
            continue;
        }
        int raw = 1;
        while (x + raw < width && raw < 128 && !(x + raw + 1 < width && same(x + raw, x + raw + 1)))
            ++raw;
        out.push_back(uint8_t(raw - 1));
        out.insert(out.end(), row + x * p, row + (x + raw) * p);
        x += raw;
    }
}

inline std::vector<uint8_t> tgaFile(const TgaSpec& spec)
{
    std::vector<uint8_t> out;
    out.push_back(uint8_t(spec.id.size()));
    out.push_back(uint8_t(spec.mapType));
    out.push_back(uint8_t(spec.imageType));
    putWord(out, uint32_t(spec.firstIndex));
    const int entryBytes = spec.entrySize == 15 ? 2 : spec.entrySize / 8;
    putWord(out, entryBytes ? uint32_t(spec.map.size() / size_t(entryBytes)) : 0);
    out.push_back(uint8_t(spec.entrySize));
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, uint32_t(spec.width));
    putWord(out, uint32_t(spec.height));
    out.push_back(uint8_t(spec.depth));
    out.push_back(spec.descriptor);
    out.insert(out.end(), spec.id.begin(), spec.id.end());
    out.insert(out.end(), spec.map.begin(), spec.map.end());

    const int p = bytesPerPixel(spec.depth);
    const bool topFirst = spec.descriptor & 0x20;
    const bool rightToLeft = spec.descriptor & 0x10;
    std::vector<uint8_t> row(size_t(spec.width) * size_t(p));
    for (int r = 0; r < spec.height; ++r) {
        const int y = topFirst ? r : spec.height - 1 - r;
        for (int i = 0; i < spec.width; ++i) {
            const int x = rightToLeft ? spec.width - 1 - i : i;
            std::memcpy(row.data() + size_t(i) * size_t(p),
                        spec.pixels.data() + (size_t(y) * size_t(spec.width) + size_t(x)) * size_t(p), size_t(p));
        }
        if (spec.imageType >= 9)
            encodeRow(out, row.data(), spec.width, p);
        else
            out.insert(out.end(), row.begin(), row.end());
    }

    uint32_t extensionOffset = 0;
    if (spec.extensionAttributes >= 0) {
        extensionOffset = uint32_t(out.size());
        std::vector<uint8_t> area(495, 0);
        area[0] = 495 & 0xFF;
        area[1] = 495 >> 8;
        area[494] = uint8_t(spec.extensionAttributes);
        out.insert(out.end(), area.begin(), area.end());
    }
    if (spec.footer) {
        putDword(out, extensionOffset);
        putDword(out, 0);
        const std::string signature = spec.lowerCaseSignature ? "truevision-xfile." : "TRUEVISION-XFILE.";
        out.insert(out.end(), signature.begin(), signature.end());
        out.push_back(0);
    }
    return out;
}

} // namespace tgafixture
