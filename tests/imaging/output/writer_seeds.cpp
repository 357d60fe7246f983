// Seeds for the writers' fuzz target (written with --write-seeds, see support/fuzz_seeds.h): the
// width less one, the choice byte (bit 0 alpha, bits 1 to 3 the TGA options), then the pixels,
// bottom row first, blue, green, red, alpha. One seed for each colour form the writers choose.

#include "support/fuzz_seeds.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

enum : uint8_t { withAlpha = 1, compressTga = 2, reduceTga = 4, premultipliedTga = 8 };

std::vector<uint8_t> image(int width, int height, uint8_t choice,
                           const std::function<std::vector<uint8_t>(int x, int y)>& pixel)
{
    std::vector<uint8_t> bytes{uint8_t(width - 1), choice};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::vector<uint8_t> p = pixel(x, y);
            bytes.insert(bytes.end(), p.begin(), p.end());
        }
    return bytes;
}

const fuzzseeds::Registration writerSeeds([] {
    const char* const target = "writer_fuzz";
    return std::vector<fuzzseeds::Seed>{
        // Three opaque colours: a palette, and a colour-mapped TGA when reduced.
        {target, "palette", image(6, 3, reduceTga | compressTga, [](int x, int) {
             return std::vector<uint8_t>{uint8_t(40 * (x % 3)), 90, 200, 255};
         })},
        // Greys with fully transparent pixels: grey with a key level.
        {target, "grey_key", image(5, 4, withAlpha, [](int x, int y) {
             const uint8_t level = uint8_t(x * 50);
             return (x + y) % 3 ? std::vector<uint8_t>{level, level, level, 255} : std::vector<uint8_t>{0, 0, 0, 0};
         })},
        // Partial alpha over many colours: RGBA, and premultiplied or straight 32-bit TGA.
        {target, "partial_alpha", image(20, 16, withAlpha | premultipliedTga, [](int x, int y) {
             const uint8_t a = uint8_t(8 + x * 12);
             return std::vector<uint8_t>{uint8_t(x * 11 % (a + 1)), uint8_t(y * 13 % (a + 1)), uint8_t((x * y) % (a + 1)), a};
         })},
        // More than 256 opaque colours and a run on each row: RGB and run-length TGA.
        {target, "true_colour_runs", image(24, 12, compressTga, [](int x, int y) {
             return x < 6 ? std::vector<uint8_t>{7, 7, 7, 255}
                          : std::vector<uint8_t>{uint8_t(x * 10), uint8_t(y * 20), uint8_t(x + y), 255};
         })},
    };
});

} // namespace
