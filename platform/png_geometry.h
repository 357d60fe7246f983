#pragma once
// The layout of a PNG's filtered rows: where each Adam7 pass lies in the image and how many
// bytes the rows of every pass take. One home for the PNG reader, the stand-in's PNG decoder and
// the bound that refuses image data too short for their rows.

#include <cstdint>

namespace winstub {

// Passes 1 to 7 are Adam7's; pass 8 covers the whole image, for data that are not interlaced.
constexpr int32_t pngFirstPass = 1;
constexpr int32_t pngLastAdam7Pass = 7;
constexpr int32_t pngWholeImagePass = 8;

struct PngPass {
    int32_t startRow;
    int32_t startColumn;
    int32_t rowStep;
    int32_t columnStep;
};

// The pass of that number (1 to 8).
PngPass pngPass(int32_t pass);

// How many columns and rows of an image of width x height a pass holds; either may be 0.
struct PngPassSize {
    int64_t columns;
    int64_t rows;
};
PngPassSize pngPassSize(int32_t pass, int64_t width, int64_t height);

// The samples a pixel of that colour type holds (grey, RGB, palette index, grey and alpha, RGBA);
// 0 for a type the format does not have.
constexpr uint64_t pngChannels(uint8_t colorType)
{
    switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

// The packed samples of a row of that many pixels, without its filter byte.
constexpr uint64_t pngRowBytes(uint64_t pixels, uint64_t bitsPerPixel)
{
    return (pixels * bitsPerPixel + 7) / 8;
}

// The filtered rows of a whole image, each a filter byte and its packed samples; a pass without
// columns or rows has none. Saturates rather than wrap for sides the format cannot have.
uint64_t pngFilteredBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel, bool interlaced);

} // namespace winstub
