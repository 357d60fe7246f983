// The fuzz targets' seed files for the BMP and GIF readers, from the reader tests' own builders
// (written with --write-seeds, see support/fuzz_seeds.h).

#include "imaging/readers/ReaderFixtures.h"
#include "support/fuzz_seeds.h"

#include <string>
#include <vector>

using namespace readerfixtures;

namespace {

// Builds the rows for a BMP of the given depth, passing the absolute height and whether the height
// was negative. Each pixel is a fixed mix of x and y reduced by modulo, which keeps values inside
// the depth's range: modulo 16 keeps palette indexes below the 16 entries of the 8-bit seed.
Bytes rowsOf(int32_t width, int32_t height, uint16_t bits, uint32_t modulo)
{
    return bmpRows(width, height < 0 ? -height : height, bits, height < 0,
                   [=](int32_t x, int32_t y) { return uint32_t(x * 0x3D1F27 + y * 0x1B0C55) % modulo; });
}

// The lambda runs when the registration object is built and returns every seed it added, each
// tagged with its fuzz target and name.
const fuzzseeds::Registration bmpAndGifSeeds([] {
    std::vector<fuzzseeds::Seed> seeds;
    const auto add = [&seeds](const char* target, const std::string& name, const Bytes& bytes) {
        seeds.push_back({target, name, bytes});
    };
    const char* const bmpTarget = "bmp_fuzz";
    const char* const gifTarget = "gif_fuzz";

    Bytes palette16;
    for (int i = 0; i < 16; ++i)
        palette16.insert(palette16.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7), 0});
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.bitCount = 32;
    spec.pixels = rowsOf(3, 2, 32, 0xFFFFFFFFu);
    add(bmpTarget, "rgba32", bmpFile(spec));
    // The spec is changed step by step, so each seed keeps every field the previous one set unless
    // it is changed again; the order of these blocks matters.
    spec.height = -2;
    spec.pixels = rowsOf(3, -2, 32, 0xFFFFFFFFu);
    add(bmpTarget, "rgba32_topdown", bmpFile(spec));
    // Bitfield compression and the 124-byte header are added to the top-down 32-bit spec, so this
    // seed is also top-down.
    spec.compression = 3;
    spec.headerSize = 124;
    spec.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    add(bmpTarget, "bitfields32_v5", bmpFile(spec));
    spec = BmpSpec{};
    spec.width = 5;
    spec.height = 3;
    spec.bitCount = 24;
    spec.pixels = rowsOf(5, 3, 24, 0xFFFFFFu);
    add(bmpTarget, "rgb24", bmpFile(spec));
    spec.bitCount = 16;
    spec.pixels = rowsOf(5, 3, 16, 0x10000u);
    add(bmpTarget, "rgb16", bmpFile(spec));
    spec.compression = 3;
    spec.headerSize = 124;
    spec.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
    add(bmpTarget, "bitfields16_v5", bmpFile(spec));
    // Compression, header size and masks go back to plain values so the palette seed carries no
    // bitfield masks from the seed before it.
    spec.compression = 0;
    spec.headerSize = 40;
    spec.masks.clear();
    spec.bitCount = 8;
    spec.palette = palette16;
    spec.pixels = rowsOf(5, 3, 8, 16);
    add(bmpTarget, "pal8", bmpFile(spec));
    // A table shorter than the depth allows, the rows right after it, biClrUsed left 0.
    Bytes shortTable = bmpFile(spec);
    setDword(shortTable, 46, 0);
    add(bmpTarget, "pal8_short_table", shortTable);
    spec.bitCount = 4;
    spec.compression = 2;
    // The 16-entry palette from the pal8 seed stays in place; only the depth, the compression and
    // the hand-written encoded rows change.
    spec.pixels = {5, 0x12, 0, 0, 3, 0x34, 0, 2, 1, 1, 0, 0, 0, 3, 0x56, 0x70, 0, 0, 0, 1};
    add(bmpTarget, "rle4", bmpFile(spec));
    add(bmpTarget, "jpeg", jpegFile(9, 7, 3, 75, false, [](int x, int y) { return uint32_t(x * 0x1C0000 + y * 0x2400 + 0x40); }));
    add(bmpTarget, "jpeg_grey_progressive", jpegFile(8, 8, 1, 60, true, [](int x, int y) { return uint32_t(x * 31 + y); }));

    Bytes table;
    for (int i = 0; i < 16; ++i)
        table.insert(table.end(), {uint8_t(i * 16), uint8_t(i * 9), uint8_t(255 - i * 16)});
    // Index of pixel i is (i * 7 + i / width) % colours, always below colours; for width 6 and 16
    // colours, pixel 7 gives (49 + 1) % 16 = 2.
    auto frame = [](int width, int height, int colours) {
        GifFrame f;
        f.width = width;
        f.height = height;
        for (int i = 0; i < width * height; ++i)
            f.indexes.push_back(uint8_t((i * 7 + i / width) % colours));
        return f;
    };
    GifSpec gif;
    gif.screenWidth = 6;
    gif.screenHeight = 4;
    gif.globalPalette = table;
    gif.frames = {frame(6, 4, 16)};
    add(gifTarget, "global", gifFile(gif));
    gif.frames[0].control = true;
    gif.frames[0].transparentIndex = 3;
    // The local palette is the global table's bytes in reverse order, so it differs from the
    // global one both in entry order and within each entry.
    gif.frames[0].localPalette = Bytes(table.rbegin(), table.rend());
    add(gifTarget, "transparent_local", gifFile(gif));
    // The larger screen leaves room for the first frame moved to (3, 5) and for a second 2 x 2
    // frame with four colours.
    gif.screenWidth = 20;
    gif.screenHeight = 20;
    gif.frames[0].left = 3;
    gif.frames[0].top = 5;
    gif.frames[0].interlace = true;
    gif.frames.push_back(frame(2, 2, 4));
    gif.extensions = {{APPLICATION_EXT_FUNC_CODE, {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, 0, 0}}},
                      {COMMENT_EXT_FUNC_CODE, {Bytes(5, 'c')}}};
    add(gifTarget, "interlaced_animated", gifFile(gif));
    // The global table holds six bytes, two RGB entries, while the pixel indexes go up to 3.
    add(gifTarget, "indexes_past_table",
        GifBytes().header("GIF87a", 3, 2, {10, 20, 30, 40, 50, 60}).control(true, 0).control(false, 1)
            .image(3, 2, {}, 2, {0, 1, 2, 3, 3, 2}).trailer().bytes());
    return seeds;
});

} // namespace
