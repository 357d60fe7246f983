#pragma once
// Photo-like pixels made in the benchmark itself: smooth light and colour fields, edges and a few
// levels of sensor noise, so that encoders and decoders work about as hard as on a photograph.

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace benchphoto {

// Tightly packed rows of red, green, blue.
inline std::vector<uint8_t> rgbPhoto(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    uint32_t noise = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        const double v = double(y) / height;
        uint8_t* row = pixels.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            // A bright sky above a darker, textured ground, with a soft round object.
            const double dx = u - 0.6, dy = v - 0.45;
            const double disc = std::exp(-(dx * dx + dy * dy) * 40.0);
            const double ground = v > 0.55 + 0.05 * std::sin(u * 9.0) ? 1.0 : 0.0;
            const double texture = ground * 18.0 * std::sin(x * 0.37 + std::sin(y * 0.11) * 3.0);
            noise = noise * 1664525u + 1013904223u;
            const int grain = int((noise >> 24) % 7) - 3;
            const double r = 90 + 120 * (1 - v) * (1 - ground) + 60 * ground + 90 * disc + texture;
            const double g = 120 + 90 * (1 - v) * (1 - ground) + 40 * ground + 50 * disc + texture;
            const double b = 200 * (1 - v) * (1 - ground) + 30 * ground + 20 * disc + 0.5 * texture;
            auto clamp = [grain](double c) {
                const int value = int(c) + grain;
                return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
            };
            row[3 * x] = clamp(r);
            row[3 * x + 1] = clamp(g);
            row[3 * x + 2] = clamp(b);
        }
    }
    return pixels;
}

// A PNG file of those pixels as libpng writes it (its own filter choice) at a zlib level.
inline std::vector<uint8_t> pngFile(const std::vector<uint8_t>& rgb, int width, int height,
                                    int level)
{
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + size_t(y) * size_t(width) * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// The zlib stream of a PNG file: its IDAT chunks' data joined.
inline std::vector<uint8_t> idatStream(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> stream;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 |
                                uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0)
            stream.insert(stream.end(), file.begin() + long(at + 8),
                          file.begin() + long(at + 8 + length));
        at += 12 + size_t(length);
    }
    return stream;
}

} // namespace benchphoto
