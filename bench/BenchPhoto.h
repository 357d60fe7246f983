#pragma once
// Pictures made in the benchmark itself, and their files. `cameraPhoto` looks like what a camera
// hands over: one scene at every size (sky, a ridge, a building, foliage, a soft round object),
// shading at several scales, texture of a few pixels, and sensor grain in brightness and colour,
// so that a file costs about what a photograph of that size costs. `rgbPhoto` is the older, far
// more compressible picture, kept so earlier figures can still be compared.

// The platform's TRUE and FALSE constants come before libjpeg's macros of those names, which would
// otherwise turn their declarations into numbers in any header read after this one.
#include "platform/wintypes.h"
#include "tools/support/jpeg_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <png.h>

namespace benchphoto {

namespace detail {

inline uint32_t hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// In [-1, 1].
inline float lattice(int64_t x, int64_t y, uint32_t seed)
{
    return float(hash(uint32_t(x), uint32_t(y), seed) >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

// Smooth noise in [-1, 1] with features about one unit apart.
inline float valueNoise(float x, float y, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int64_t ix = int64_t(fx), iy = int64_t(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float top = lattice(ix, iy, seed) + (lattice(ix + 1, iy, seed) - lattice(ix, iy, seed)) * tx;
    const float bottom =
        lattice(ix, iy + 1, seed) + (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

// Roughly normal grain of unit spread, different for every pixel and channel.
inline float grain(uint32_t x, uint32_t y, uint32_t channel)
{
    const uint32_t h = hash(x, y, 0x51ED270Bu + channel);
    return (float(h & 0x3FF) + float((h >> 10) & 0x3FF) + float((h >> 20) & 0x3FF) - 1534.5f) / 512.0f;
}

inline uint8_t toByte(float value)
{
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// Where a scene differs from the first one: its noise, its light, where its building and its round
// object stand. Scene 0 is the picture earlier figures were measured on.
struct Scene {
    uint32_t seed = 0;
    float buildingShift = 0;
    float objectShift = 0;
    float ridgeShift = 0;

    explicit Scene(int variant)
        : seed(uint32_t(variant) * 101u)
        , buildingShift(0.05f * float(variant % 5))
        , objectShift(-0.04f * float(variant % 4))
        , ridgeShift(0.02f * float(variant % 3) - 0.02f * float(variant % 2))
    {
    }
};

// One row of the scene; u, v in [0, 1) place it, x, y count pixels.
inline void cameraRow(uint8_t* row, int width, int height, int y, const Scene& scene)
{
    const uint32_t s = scene.seed;
    const float v = (float(y) + 0.5f) / float(height);
    const float aspect = float(width) / float(height);
    for (int x = 0; x < width; ++x) {
        const float u = (float(x) + 0.5f) / float(width);
        const float aspectU = u * aspect;
        // Light over the whole frame, at three scales of the scene.
        const float light = 0.55f * valueNoise(aspectU * 2.0f, v * 2.0f, 1 + s) +
                            0.3f * valueNoise(aspectU * 7.0f, v * 7.0f, 2 + s) +
                            0.15f * valueNoise(aspectU * 23.0f, v * 23.0f, 3 + s);
        const float ridge = 0.52f + scene.ridgeShift + 0.06f * std::sin(u * 7.3f) +
                            0.03f * valueNoise(aspectU * 12.0f, 0.5f, 4 + s);
        float r, g, b;
        if (v < ridge) {
            // Sky: brighter towards the top, a little haze.
            const float height01 = v / ridge;
            r = 95 + 70 * height01 + 12 * light;
            g = 140 + 55 * height01 + 12 * light;
            b = 215 + 25 * height01 + 8 * light;
        } else {
            // Foliage: fine texture of a few pixels over the scene's shading.
            const float fine = valueNoise(float(x) * 0.31f, float(y) * 0.29f, 5 + s) * 0.6f +
                               valueNoise(float(x) * 0.09f, float(y) * 0.11f, 6 + s) * 0.4f;
            const float shade = 1.0f + 0.35f * light;
            r = (60 + 28 * fine) * shade;
            g = (95 + 40 * fine) * shade;
            b = (45 + 18 * fine) * shade;
        }
        // A building with hard edges and window rows.
        const float buildingU = u - scene.buildingShift;
        if (buildingU > 0.12f && buildingU < 0.34f && v > 0.3f && v < 0.8f) {
            const bool window = std::fmod(buildingU * 90.0f, 1.0f) < 0.45f && std::fmod(v * 60.0f, 1.0f) < 0.5f;
            const float wall = 150 + 20 * light;
            r = window ? 40 + 10 * light : wall;
            g = window ? 55 + 10 * light : wall * 0.92f;
            b = window ? 70 + 15 * light : wall * 0.8f;
        }
        // A soft round object lit from the upper left.
        const float dx = (u - 0.66f - scene.objectShift) * aspect, dy = v - 0.5f;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < 0.16f) {
            const float lit = 0.6f + 0.4f * (-dx - dy) / 0.16f;
            // About two pixels of soft edge at any size.
            const float edge = std::clamp((0.16f - distance) * float(height) / 2.0f, 0.0f, 1.0f);
            r += (205 * lit - r) * edge;
            g += (80 * lit - g) * edge;
            b += (50 * lit - b) * edge;
        }
        // Sensor grain: mostly in brightness, some in colour.
        const float luma = 2.2f * grain(uint32_t(x), uint32_t(y), s);
        row[3 * size_t(x)] = toByte(r + luma + 1.2f * grain(uint32_t(x), uint32_t(y), 1 + s));
        row[3 * size_t(x) + 1] = toByte(g + luma + 0.9f * grain(uint32_t(x), uint32_t(y), 2 + s));
        row[3 * size_t(x) + 2] = toByte(b + luma + 1.4f * grain(uint32_t(x), uint32_t(y), 3 + s));
    }
}

} // namespace detail

// Tightly packed rows of red, green, blue, top row first; the same scene at every size, another
// scene for every variant (a folder of distinct photos). Made on a few threads: every row depends
// on its place alone.
inline std::vector<uint8_t> cameraPhoto(int width, int height, int variant = 0)
{
    const detail::Scene scene(variant);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> makers;
    for (int part = 0; part < threads; ++part)
        makers.emplace_back([&, part] {
            for (int y = part; y < height; y += threads)
                detail::cameraRow(pixels.data() + size_t(y) * size_t(width) * 3, width, height, y, scene);
        });
    for (auto& maker : makers)
        maker.join();
    return pixels;
}

// A JPEG file of rows of red, green, blue, as libjpeg writes it by default (4:2:0) at a quality.
inline std::vector<uint8_t> jpegFile(const std::vector<uint8_t>& rgb, int width, int height, int quality)
{
    const size_t rowBytes = size_t(width) * 3;
    return jpegreference::encode(width, height, 3, quality, false, [&](int y, uint8_t* row) {
        std::memcpy(row, rgb.data() + size_t(y) * rowBytes, rowBytes);
    });
}

// The older test picture: tightly packed rows of red, green, blue.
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

// A PNG file of packed rows of any colour type and depth as libpng writes it (adaptive filters
// where libpng uses them) at a zlib level, Adam7-interlaced when asked; 16-bit samples high byte
// first.
inline std::vector<uint8_t> pngFileOf(const std::vector<uint8_t>& samples, int width, int height, int colorType,
                                      int depth, bool interlaced, const std::vector<png_color>& palette, int level)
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
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(samples.data() + size_t(y) * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// A PNG file of rows of red, green, blue as libpng writes it (adaptive filters) at a zlib level.
inline std::vector<uint8_t> pngFile(const std::vector<uint8_t>& rgb, int width, int height,
                                    int level)
{
    return pngFileOf(rgb, width, height, PNG_COLOR_TYPE_RGB, 8, false, {}, level);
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
