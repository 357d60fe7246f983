#pragma once
// PNG fixtures written by libpng from random samples, and libpng's own decoding of them turned
// into the host's form (premultiplied with truncation, blue, green, red, alpha, bottom row first).

#include "support/png_reference.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = 6;
    int depth = 8;
    int interlace = 0;
    bool transparency = false;
    uint32_t seed = 1;
};

struct PngFixture {
    std::vector<uint8_t> file;
    std::vector<uint8_t> palette;        // PLTE bytes (colour type 3)
    std::vector<uint8_t> transparency;   // tRNS bytes as stored
    std::vector<uint8_t> expected;       // host pixels
};

namespace pngfixture {

inline int channels(int colorType)
{
    switch (colorType) {
    case 6: return 4;
    case 4: return 2;
    case 2: return 3;
    default: return 1;
    }
}

inline std::string describe(const PngSpec& s)
{
    return "type " + std::to_string(s.colorType) + " depth " + std::to_string(s.depth) + " " +
           std::to_string(s.width) + "x" + std::to_string(s.height) +
           (s.interlace ? " interlaced" : "") + (s.transparency ? " tRNS" : "");
}

using pngreference::ReadSource;
using pngreference::readFromVector;
using pngreference::writeToVector;

inline std::vector<uint8_t> readRows(png_structp png, int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = rgba.data() + size_t(y) * size_t(width) * 4;
    png_read_image(png, rows.data());
    return rgba;
}

// How libpng brings 16-bit samples to 8 bits: their high byte, or the nearest 8-bit level.
enum class SixteenBits { highByte, nearest };

// libpng's decoding to straight 8-bit RGBA, top row first.
inline std::vector<uint8_t> decodeWithLibpng(const std::vector<uint8_t>& file, int& width,
                                             int& height,
                                             SixteenBits sixteenBits = SixteenBits::highByte)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ReadSource source{&file, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &source, readFromVector);
    png_read_info(png, info);
    png_set_expand(png);
    if (sixteenBits == SixteenBits::highByte)
        png_set_strip_16(png);
    else
        png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    std::vector<uint8_t> rgba = readRows(png, width, height);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return rgba;
}

// The reader's own premultiplication truncates; the platform's decoders round.
enum class Premultiply { truncate, round };

inline std::vector<uint8_t> toHostPixels(const std::vector<uint8_t>& rgba, int width, int height,
                                         Premultiply premultiply = Premultiply::truncate)
{
    const int half = premultiply == Premultiply::round ? 127 : 0;
    std::vector<uint8_t> host(rgba.size(), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            uint8_t* d = host.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
            const int a = s[3];
            if (a == 0)
                continue;
            d[0] = uint8_t((s[2] * a + half) / 255);
            d[1] = uint8_t((s[1] * a + half) / 255);
            d[2] = uint8_t((s[0] * a + half) / 255);
            d[3] = uint8_t(a);
        }
    }
    return host;
}

// Locals live outside the function that calls setjmp, so that a libpng error cannot clobber them.
inline void writeWithLibpng(std::vector<uint8_t>& file, const PngSpec& spec,
                            std::vector<uint8_t>& raw, size_t rowBytes,
                            std::vector<uint8_t>& palette, std::vector<png_byte>& alphas,
                            png_color_16& key)
{
    std::vector<png_bytep> rows(static_cast<size_t>(spec.height));
    for (int y = 0; y < spec.height; ++y)
        rows[size_t(y)] = raw.data() + size_t(y) * rowBytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file.clear();
        return;
    }
    png_set_write_fn(png, &file, writeToVector, nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.depth,
                 spec.colorType, spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (spec.colorType == 3)
        png_set_PLTE(png, info, reinterpret_cast<png_colorp>(palette.data()),
                     int(palette.size() / 3));
    if (spec.transparency) {
        if (spec.colorType == 3)
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        else if (spec.colorType == 0 || spec.colorType == 2)
            png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_set_compression_level(png, int(spec.seed % 10));
    png_write_info(png, info);
    if (spec.interlace)
        png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

// Random samples in the layout the description asks for, written by libpng with its adaptive
// filter choice so that every filter type occurs.
inline PngFixture make(const PngSpec& spec)
{
    std::mt19937 random(spec.seed);
    const int n = channels(spec.colorType);
    const int maxSample = (1 << spec.depth) - 1;
    std::vector<uint32_t> samples(size_t(spec.width) * size_t(spec.height) * size_t(n));
    // Smooth ramps with noise, so that the filters have something to predict.
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            for (int c = 0; c < n; ++c) {
                const uint32_t noise = random();
                uint32_t v = (noise & 3) ? uint32_t((x * 37 + y * 11 + c * 60) * (maxSample / 255 + 1) + noise % 9)
                                         : noise;
                samples[(size_t(y) * size_t(spec.width) + size_t(x)) * size_t(n) + size_t(c)] =
                    v & uint32_t(maxSample);
            }

    PngFixture fixture;
    png_color_16 key{};
    std::vector<png_byte> alphas;
    if (spec.colorType == 3) {
        for (int i = 0; i <= maxSample; ++i)
            for (int c = 0; c < 3; ++c)
                fixture.palette.push_back(uint8_t(random()));
        if (spec.transparency) {
            alphas.resize(size_t(maxSample / 2 + 1));
            for (auto& a : alphas)
                a = png_byte(random() % 3 == 0 ? 0 : random() % 3 == 0 ? 255 : random());
        }
    }
    if (spec.transparency && (spec.colorType == 0 || spec.colorType == 2)) {
        // Take the key from a pixel so that it occurs, then put it on a few more pixels.
        const size_t keyPixel = random() % (samples.size() / size_t(n));
        const uint32_t* k = samples.data() + keyPixel * size_t(n);
        if (spec.colorType == 0) {
            key.gray = png_uint_16(k[0]);
        } else {
            key.red = png_uint_16(k[0]);
            key.green = png_uint_16(k[1]);
            key.blue = png_uint_16(k[2]);
        }
        for (int i = 0; i < 3; ++i) {
            const size_t p = random() % (samples.size() / size_t(n));
            for (int c = 0; c < n; ++c)
                samples[p * size_t(n) + size_t(c)] = k[c];
        }
    }

    // Pack the rows as the file holds them.
    const size_t bitsPerPixel = size_t(spec.depth) * size_t(n);
    const size_t rowBytes = (bitsPerPixel * size_t(spec.width) + 7) / 8;
    std::vector<uint8_t> raw(rowBytes * size_t(spec.height), 0);
    for (int y = 0; y < spec.height; ++y) {
        uint8_t* row = raw.data() + size_t(y) * rowBytes;
        size_t bit = 0;
        for (int x = 0; x < spec.width; ++x)
            for (int c = 0; c < n; ++c) {
                const uint32_t v =
                    samples[(size_t(y) * size_t(spec.width) + size_t(x)) * size_t(n) + size_t(c)];
                if (spec.depth == 16) {
                    row[bit / 8] = uint8_t(v >> 8);
                    row[bit / 8 + 1] = uint8_t(v);
                } else {
                    row[bit / 8] |= uint8_t(v << (8 - spec.depth - int(bit % 8)));
                }
                bit += size_t(spec.depth);
            }
    }

    writeWithLibpng(fixture.file, spec, raw, rowBytes, fixture.palette, alphas, key);

    if (spec.colorType == 3)
        fixture.transparency.assign(alphas.begin(), alphas.end());
    else if (spec.transparency && spec.colorType == 0)
        fixture.transparency = {uint8_t(key.gray >> 8), uint8_t(key.gray)};
    else if (spec.transparency && spec.colorType == 2)
        fixture.transparency = {uint8_t(key.red >> 8),   uint8_t(key.red),
                                uint8_t(key.green >> 8), uint8_t(key.green),
                                uint8_t(key.blue >> 8),  uint8_t(key.blue)};

    int width = 0, height = 0;
    std::vector<uint8_t> rgba = decodeWithLibpng(fixture.file, width, height);
    // The reader compares 16-bit keys on their high bytes only: a sample whose high bytes match
    // the key's counts as the key.
    if (spec.transparency && spec.depth == 16 && (spec.colorType == 0 || spec.colorType == 2)) {
        for (size_t p = 0; p < samples.size() / size_t(n); ++p) {
            const uint32_t* s = samples.data() + p * size_t(n);
            const bool match = spec.colorType == 0
                                   ? (s[0] >> 8) == (key.gray >> 8u)
                                   : (s[0] >> 8) == (key.red >> 8u) &&
                                         (s[1] >> 8) == (key.green >> 8u) &&
                                         (s[2] >> 8) == (key.blue >> 8u);
            if (match)
                rgba[p * 4 + 3] = 0;
        }
    }
    fixture.expected = toHostPixels(rgba, width, height);
    return fixture;
}

// The concatenated IDAT data of a file and its inflated size.
inline std::vector<uint8_t> inflatedImageData(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> gathered;
    for (size_t p = 8; p + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[p]) << 24 | uint32_t(file[p + 1]) << 16 |
                                uint32_t(file[p + 2]) << 8 | file[p + 3];
        if (std::memcmp(file.data() + p + 4, "IDAT", 4) == 0)
            gathered.insert(gathered.end(), file.begin() + long(p + 8),
                            file.begin() + long(p + 8 + length));
        p += length + 12;
    }
    std::vector<uint8_t> out(1 << 20);
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, gathered.data(), uLong(gathered.size())) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Every colour type and bit depth the format allows.
inline std::vector<std::pair<int, int>> allowedTypeDepths()
{
    return {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
            {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
}

// One form of PNG rows: a colour type, a bit depth and an interlace method.
struct PngForm {
    int colorType;
    int depth;
    int interlace;
};

// Every form the format allows: the parameters of the tests that compare a decoding road with
// libpng, one case each.
inline std::vector<PngForm> everyForm()
{
    std::vector<PngForm> forms;
    for (const auto& [colorType, depth] : allowedTypeDepths())
        for (int interlace : {0, 1})
            forms.push_back({colorType, depth, interlace});
    return forms;
}

// The form's case name, e.g. "paletted_4bit_interlaced".
inline std::string formName(const ::testing::TestParamInfo<PngForm>& info)
{
    static const char* const types[] = {"grey", "", "rgb", "paletted", "grey_alpha", "", "rgba"};
    const PngForm& form = info.param;
    return std::string(types[form.colorType]) + "_" + std::to_string(form.depth) + "bit" +
           (form.interlace ? "_interlaced" : "");
}

// The seed of one case of a matrix over every form (in everyForm's order), sizeCount sizes and
// transparency off and on (on only for the forms without an alpha channel): base and counting up
// case by case, so that every case keeps one fixture of its own from run to run.
inline uint32_t seedFor(const PngForm& form, int sizeIndex, bool transparency, int sizeCount, uint32_t base)
{
    const auto casesPerSize = [](const PngForm& f) { return f.colorType >= 4 ? 1 : 2; };
    uint32_t seed = base;
    for (const PngForm& earlier : everyForm()) {
        if (earlier.colorType == form.colorType && earlier.depth == form.depth && earlier.interlace == form.interlace)
            break;
        seed += uint32_t(sizeCount * casesPerSize(earlier));
    }
    return seed + uint32_t(sizeIndex * casesPerSize(form) + (transparency ? 1 : 0));
}

// The cases of one form in such a matrix, in the matrix's order, each with the seed seedFor gives it.
template <size_t sizeCount>
inline std::vector<PngSpec> casesOf(const PngForm& form, const std::pair<int, int> (&sizes)[sizeCount], uint32_t base)
{
    std::vector<PngSpec> cases;
    for (int size = 0; size < int(sizeCount); ++size)
        for (bool transparency : {false, true}) {
            if (transparency && form.colorType >= 4)
                continue;
            const auto [width, height] = sizes[size];
            cases.push_back({width, height, form.colorType, form.depth, form.interlace, transparency,
                             seedFor(form, size, transparency, int(sizeCount), base)});
        }
    return cases;
}

inline void PrintTo(const PngForm& form, std::ostream* out)
{
    *out << "colour type " << form.colorType << ", depth " << form.depth << (form.interlace ? ", interlaced" : "");
}

} // namespace pngfixture
