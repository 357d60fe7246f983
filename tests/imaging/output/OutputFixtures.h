/*
 * Builds c32bppDIB images from premultiplied 0xAARRGGBB lists and turns a writer's PNG bytes back
 * into plain data the tests can compare. makeImage fills the image's bottom-up rows, and
 * straightRGBA gives the value a correct PNG must decode to for each source pixel. listChunks
 * splits the stream into chunk records and feeds chunkTypes, findChunk and inflateImageData.
 * decodePng runs a full libpng read into a DecodedPng. A test compares decodePng's rgba with
 * straightRGBA of its input, and uses the chunk helpers for order and raw bytes.
 */
#pragma once
// Images for the writer tests, and independent readers of what the writers produce: libpng for
// PNG (colour form, chunks, straight RGBA pixels), a plain chunk lister for order and exact bytes,
// and zlib for the filter bytes inside IDAT.

#include "imaging/c32bppDIB.h"
#include "support/png_reference.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <setjmp.h>
#include <string>
#include <vector>

namespace outputfixture {

// Pixels as premultiplied 0xAARRGGBB, top row first.
inline std::unique_ptr<c32bppDIB> makeImage(int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                                            bool alpha)
{
    auto image = std::make_unique<c32bppDIB>();
    // A failed allocation gives nullptr, so callers must check the result before using it.
    if (!image->InitializeDIB(width, height))
        return nullptr;
    for (int32_t y = 0; y < height; ++y) {
        // Top-down row y lives at memory row height - 1 - y, because the DIB is stored bottom-up.
        uint8_t* row = image->BitsPointer() + size_t(height - 1 - y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            // 0xAARRGGBB splits into memory bytes blue, green, red, alpha.
            row[x * 4 + 0] = uint8_t(p);
            row[x * 4 + 1] = uint8_t(p >> 8);
            row[x * 4 + 2] = uint8_t(p >> 16);
            row[x * 4 + 3] = uint8_t(p >> 24);
        }
    }
    image->Alpha(alpha);
    return image;
}

// The straight RGBA a correct PNG must hold for a premultiplied pixel (0 alpha: all zero).
inline uint32_t straightRGBA(uint32_t premultiplied, bool alpha)
{
    // Without alpha every pixel counts as opaque, so the colour bytes pass through unchanged.
    const uint32_t a = alpha ? premultiplied >> 24 : 255;
    auto channel = [&](int shift) -> uint32_t {
        const uint32_t c = (premultiplied >> shift) & 0xFF;
        // Undoes the premultiplication with truncation: channel 64 at alpha 128 gives 64 x 255 /
        // 128 = 127.
        return a == 255 ? c : a == 0 ? 0 : c * 255 / a;
    };
    if (a == 0)
        return 0;
    // Red goes in the lowest byte, so on a little-endian host the value matches decodePng's R, G,
    // B, A byte rows read back as uint32_t.
    return channel(16) | channel(8) << 8 | channel(0) << 16 | a << 24;   // bytes R, G, B, A
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

inline uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunks after the signature; empty when the stream is not laid out as chunks.
inline std::vector<Chunk> listChunks(const std::vector<uint8_t>& png)
{
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<Chunk> chunks;
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0)
        return chunks;
    size_t position = 8;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, so it
    // needs 12 + length bytes. The CRC is not checked here.
    while (position + 12 <= png.size()) {
        const uint32_t length = bigEndian32(png.data() + position);
        // A length that runs past the end empties the whole listing instead of returning part of
        // it.
        if (position + 12 + length > png.size())
            return {};
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(png.data() + position + 4), 4);
        chunk.data.assign(png.data() + position + 8, png.data() + position + 8 + length);
        chunks.push_back(std::move(chunk));
        position += 12 + length;
    }
    // Leftover bytes too short to form a chunk also give an empty listing.
    return position == png.size() ? chunks : std::vector<Chunk>{};
}

inline std::vector<std::string> chunkTypes(const std::vector<uint8_t>& png)
{
    std::vector<std::string> types;
    for (const Chunk& chunk : listChunks(png))
        types.push_back(chunk.type);
    return types;
}

inline const Chunk* findChunk(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (const Chunk& chunk : chunks)
        if (chunk.type == type)
            return &chunk;
    return nullptr;
}

// The filtered block: IDAT inflated by zlib.
inline std::vector<uint8_t> inflateImageData(const std::vector<uint8_t>& png, size_t expectedBytes)
{
    std::vector<uint8_t> compressed;
    // The IDAT payloads are joined first, because a single zlib stream may span several IDAT
    // chunks.
    for (const Chunk& chunk : listChunks(png))
        if (chunk.type == "IDAT")
            compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
    // 16 bytes of slack let a stream slightly longer than expected come back whole, so its wrong
    // size shows. A stream that still does not fit, or is corrupt, gives an empty result.
    std::vector<uint8_t> out(expectedBytes + 16);
    uLongf length = uLongf(out.size());
    if (uncompress(out.data(), &length, compressed.data(), uLong(compressed.size())) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

struct DecodedPng {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int colorType = -1, bitDepth = 0, interlace = -1;
    std::vector<uint8_t> palette;         // 3 bytes an entry
    std::vector<uint8_t> trnsAlphas;      // palette tRNS
    bool hasTrnsKey = false;
    png_color_16 trnsKey{};
    bool hasBackground = false;
    png_color_16 background{};
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<int> textCompression;
    bool hasTime = false;
    png_time time{};
    std::vector<uint32_t> rgba;           // straight, top row first, bytes R, G, B, A
};

// libpng checks every CRC and the stream's structure; any complaint gives ok false.
inline DecodedPng decodePng(const std::vector<uint8_t>& bytes)
{
    DecodedPng result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    pngreference::ReadSource source{&bytes, 0};
    std::vector<png_bytep> rows;
    // libpng jumps back here on any error raised after this point. The structures are freed and a
    // default result, with ok false, is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return DecodedPng();
    }
    png_set_read_fn(png, &source, pngreference::readFromVector);
    png_read_info(png, info);
    png_get_IHDR(png, info, &result.width, &result.height, &result.bitDepth, &result.colorType, &result.interlace,
                 nullptr, nullptr);
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (png_get_PLTE(png, info, &palette, &paletteCount)) {
        for (int k = 0; k < paletteCount; ++k)
            result.palette.insert(result.palette.end(), {palette[k].red, palette[k].green, palette[k].blue});
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, &key)) {
        // For a palette image, tRNS holds one alpha per palette entry. For other colour types it
        // holds a single colour key.
        if (result.colorType == PNG_COLOR_TYPE_PALETTE) {
            result.trnsAlphas.assign(alphas, alphas + alphaCount);
        } else {
            result.hasTrnsKey = true;
            result.trnsKey = *key;
        }
    }
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background)) {
        result.hasBackground = true;
        result.background = *background;
    }

    // Palette and low-depth data are expanded, tRNS becomes an alpha channel, gray becomes RGB,
    // and a missing alpha is filled with 255 after the colour. Each decoded pixel is then 4 bytes,
    // one uint32_t.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // The row pointers point straight into pixels, so libpng writes the decoded image in place,
    // top row first.
    std::vector<uint32_t> pixels(size_t(result.width) * result.height);
    for (uint32_t y = 0; y < result.height; ++y)
        rows.push_back(reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * result.width));
    png_read_image(png, rows.data());
    // Reading the end fills endInfo with the chunks that follow the image data.
    png_read_end(png, endInfo);

    // Text and time may come before or after the image data, so both info structures are read. A
    // tIME in both leaves the later one.
    for (png_infop where : {info, endInfo}) {
        png_textp texts = nullptr;
        int count = 0;
        png_get_text(png, where, &texts, &count);
        for (int k = 0; k < count; ++k) {
            result.texts.emplace_back(texts[k].key, std::string(texts[k].text, texts[k].text_length));
            result.textCompression.push_back(texts[k].compression);
        }
        png_timep time = nullptr;
        if (png_get_tIME(png, where, &time)) {
            result.hasTime = true;
            result.time = *time;
        }
    }
    // Straight RGBA with transparent pixels zeroed, to compare with straightRGBA.
    for (uint32_t& p : pixels)
        if ((p >> 24) == 0)
            p = 0;
    result.rgba = std::move(pixels);
    result.ok = true;
    png_destroy_read_struct(&png, &info, &endInfo);
    return result;
}

} // namespace outputfixture
