#pragma once
// Builders of small BMP, GIF and JPEG files for the reader tests (BMPs byte by byte, GIFs with
// giflib's encoder or with hand-packed LZW codes, JPEGs with libjpeg), the reference decodes they
// are compared with, and a reader of a host image's pixels.

#include "imaging/c32bppDIB.h"
#include "support/little_endian.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "support/gif_reference.h"
#include "tools/support/jpeg_reference.h"

namespace readerfixtures {

using Bytes = std::vector<uint8_t>;

using littleendian::putDword;
using littleendian::putWord;
using littleendian::setDword;

// 0xAARRGGBB of the host's pixel at column x of image row y (0 = top).
inline uint32_t hostPixel(const c32bppDIB& host, int32_t x, int32_t y)
{
    uint32_t pixel = 0;
    std::memcpy(&pixel, host.BitsPointer() + size_t(host.Height() - 1 - y) * size_t(host.scanWidth()) + size_t(x) * 4, 4);
    return pixel;
}

// ---- BMP -------------------------------------------------------------------------------------

struct BmpSpec {
    int32_t width = 0;
    int32_t height = 0;             // negative: rows stored top row first
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;       // 40, or 108/124 for the later headers
    Bytes palette;                  // B, G, R, 0 per entry
    std::vector<uint32_t> masks;    // bit fields (red, green, blue[, alpha])
    Bytes pixels;                   // the rows (or RLE data) exactly as stored
};

inline Bytes bmpFile(const BmpSpec& spec)
{
    Bytes out{'B', 'M'};
    putDword(out, 0);   // file size, patched below
    putDword(out, 0);
    putDword(out, 0);   // pixel-data offset, patched below
    putDword(out, spec.headerSize);
    putDword(out, uint32_t(spec.width));
    putDword(out, uint32_t(spec.height));
    putWord(out, 1);
    putWord(out, spec.bitCount);
    putDword(out, spec.compression);
    putDword(out, uint32_t(spec.pixels.size()));
    putDword(out, 2835);
    putDword(out, 2835);
    putDword(out, uint32_t(spec.palette.size() / 4));
    putDword(out, 0);
    if (spec.headerSize > 40) {
        for (size_t i = 0; i < 4; ++i)
            putDword(out, i < spec.masks.size() ? spec.masks[i] : 0);
        out.resize(14 + spec.headerSize, 0);
    } else {
        for (uint32_t mask : spec.masks)
            putDword(out, mask);
    }
    out.insert(out.end(), spec.palette.begin(), spec.palette.end());
    setDword(out, 10, uint32_t(out.size()));
    out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
    setDword(out, 2, uint32_t(out.size()));
    return out;
}

// Rows of a bitCount-deep image in storage order (bottom row first unless topDown), each padded
// to four bytes; pixel(x, y) gives the stored value of the pixel at image row y from the top
// (a palette index, or the B, G, R[, A] bytes packed little-endian).
inline Bytes bmpRows(int32_t width, int32_t rows, uint16_t bitCount, bool topDown,
                     const std::function<uint32_t(int32_t, int32_t)>& pixel)
{
    const size_t rowBytes = ((size_t(width) * bitCount + 31) / 32) * 4;
    Bytes out(rowBytes * size_t(rows), 0);
    for (int32_t stored = 0; stored < rows; ++stored) {
        const int32_t y = topDown ? stored : rows - 1 - stored;
        uint8_t* row = out.data() + size_t(stored) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t value = pixel(x, y);
            if (bitCount >= 8) {
                for (int i = 0; i < bitCount / 8; ++i)
                    row[size_t(x) * (bitCount / 8) + i] = uint8_t(value >> (8 * i));
            } else {
                const int perByte = 8 / bitCount;
                const int shift = 8 - bitCount * (x % perByte + 1);
                row[x / perByte] |= uint8_t(value << shift);
            }
        }
    }
    return out;
}

// Qt's decode of a BMP as 0xFFRRGGBB pixels; a null image when Qt refuses it.
inline QImage qtDecode(const Bytes& bytes, const char* format)
{
    QImage image = QImage::fromData(bytes.data(), int(bytes.size()), format);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// ---- JPEG ------------------------------------------------------------------------------------

inline Bytes jpegFile(int width, int height, int components, int quality, bool progressive,
                      const std::function<uint32_t(int, int)>& rgb)
{
    return jpegreference::encode(width, height, components, quality, progressive, [&](int y, uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            if (components == 1) {
                row[size_t(x)] = uint8_t(c);
            } else {
                row[size_t(x) * 3] = uint8_t(c >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(c);
            }
        }
    });
}

// libjpeg's own decode (accurate integer DCT) as 0x00RRGGBB, top row first.
inline std::vector<uint32_t> libjpegDecode(const Bytes& bytes, int& width, int& height)
{
    const Bytes bgrx = jpegreference::decode(bytes, JCS_EXT_BGRX, width, height);
    std::vector<uint32_t> pixels(bgrx.size() / 4);
    std::memcpy(pixels.data(), bgrx.data(), pixels.size() * 4);
    for (uint32_t& p : pixels)
        p &= 0x00FFFFFFu;
    return pixels;
}

// ---- GIF -------------------------------------------------------------------------------------

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlace = false;
    Bytes localPalette;       // R, G, B per entry; empty: none
    Bytes indexes;            // width x height, top row first (display order)
    bool control = false;     // a graphic control extension before the frame
    int transparentIndex = -1;
};

struct GifExtension {
    int code = 0;
    std::vector<Bytes> blocks;
};

struct GifSpec {
    int screenWidth = 0;
    int screenHeight = 0;
    Bytes globalPalette;                     // R, G, B per entry; empty: none
    std::vector<GifExtension> extensions;    // before the first frame's control extension
    std::vector<GifFrame> frames;
};

inline ColorMapObject* gifMap(const Bytes& palette)
{
    if (palette.empty())
        return nullptr;
    const int count = int(palette.size() / 3);
    std::vector<GifColorType> colours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        colours[size_t(i)] = GifColorType{palette[size_t(i) * 3], palette[size_t(i) * 3 + 1], palette[size_t(i) * 3 + 2]};
    return GifMakeMapObject(count, colours.data());
}

// Encoded by giflib (GIF89a), so the LZW data is what real files carry.
inline Bytes gifFile(const GifSpec& spec)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifreference::appendOutput, &error);
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = gifMap(spec.globalPalette);
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 8, 0, global);
    GifFreeMapObject(global);
    for (const GifExtension& extension : spec.extensions) {
        EGifPutExtensionLeader(gif, extension.code);
        for (const Bytes& block : extension.blocks)
            EGifPutExtensionBlock(gif, int(block.size()), block.data());
        EGifPutExtensionTrailer(gif);
    }
    for (const GifFrame& frame : spec.frames) {
        if (frame.control) {
            const uint8_t control[4] = {uint8_t(frame.transparentIndex >= 0 ? 1 : 0), 10, 0,
                                        uint8_t(frame.transparentIndex >= 0 ? frame.transparentIndex : 0)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        ColorMapObject* local = gifMap(frame.localPalette);
        EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlace, local);
        GifFreeMapObject(local);
        for (int y : gifreference::storedRowOrder(frame.height, frame.interlace)) {
            Bytes line(frame.indexes.begin() + ptrdiff_t(y) * frame.width,
                       frame.indexes.begin() + ptrdiff_t(y + 1) * frame.width);
            EGifPutLine(gif, line.data(), frame.width);
        }
    }
    EGifCloseFile(gif, &error);
    return out;
}

// giflib's decode of the first frame: its size, palette indexes in display order and the colour
// table it uses.
struct GifOracle {
    int width = 0;
    int height = 0;
    Bytes indexes;
    Bytes palette;   // R, G, B per entry
};

inline int gifRead(GifFileType* gif, GifByteType* data, int count)
{
    auto* in = static_cast<std::pair<const Bytes*, size_t>*>(gif->UserData);
    const size_t taken = std::min(size_t(count), in->first->size() - in->second);
    std::memcpy(data, in->first->data() + in->second, taken);
    in->second += taken;
    return int(taken);
}

inline GifOracle giflibDecode(const Bytes& bytes)
{
    GifOracle oracle;
    std::pair<const Bytes*, size_t> input{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, gifRead, &error);
    if (!gif)
        return oracle;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        oracle.width = image.ImageDesc.Width;
        oracle.height = image.ImageDesc.Height;
        oracle.indexes.assign(image.RasterBits, image.RasterBits + size_t(oracle.width) * size_t(oracle.height));
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int i = 0; map && i < map->ColorCount; ++i)
            oracle.palette.insert(oracle.palette.end(), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    }
    DGifCloseFile(gif, &error);
    return oracle;
}

// A GIF written block by block, for structures an encoder would not produce. Image data is LZW
// without compression: every pixel a literal code, a clear code often enough that the code size
// never grows.
class GifBytes {
public:
    GifBytes& raw(const Bytes& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    GifBytes& header(const char* signature, int width, int height, const Bytes& globalPalette)
    {
        m_Bytes.insert(m_Bytes.end(), signature, signature + 6);
        putWord(m_Bytes, uint32_t(width));
        putWord(m_Bytes, uint32_t(height));
        m_Bytes.push_back(globalPalette.empty() ? 0 : uint8_t(0x80 | tableSizeBits(globalPalette)));
        m_Bytes.push_back(0);
        m_Bytes.push_back(0);
        return raw(globalPalette);
    }
    GifBytes& control(bool transparent, int index)
    {
        return raw({0x21, 0xF9, 4, uint8_t(transparent ? 1 : 0), 0, 0, uint8_t(index), 0});
    }
    GifBytes& image(int width, int height, const Bytes& localPalette, int minimumCodeSize, const Bytes& indexes)
    {
        m_Bytes.push_back(0x2C);
        putWord(m_Bytes, 0);
        putWord(m_Bytes, 0);
        putWord(m_Bytes, uint32_t(width));
        putWord(m_Bytes, uint32_t(height));
        m_Bytes.push_back(localPalette.empty() ? 0 : uint8_t(0x80 | tableSizeBits(localPalette)));
        raw(localPalette);
        m_Bytes.push_back(uint8_t(minimumCodeSize));
        const Bytes data = literalCodes(minimumCodeSize, indexes);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t count = std::min<size_t>(255, data.size() - at);
            m_Bytes.push_back(uint8_t(count));
            m_Bytes.insert(m_Bytes.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + count));
        }
        m_Bytes.push_back(0);
        return *this;
    }
    GifBytes& trailer() { return raw({0x3B}); }
    const Bytes& bytes() const { return m_Bytes; }

private:
    static int tableSizeBits(const Bytes& palette)
    {
        int bits = 0;
        while ((size_t(2) << bits) < palette.size() / 3)
            ++bits;
        return bits;
    }
    static Bytes literalCodes(int minimumCodeSize, const Bytes& indexes)
    {
        const uint32_t clear = 1u << minimumCodeSize;
        const int codeBits = minimumCodeSize + 1;
        const size_t run = size_t(clear) - 2;
        Bytes out;
        uint32_t buffer = 0;
        int count = 0;
        auto put = [&](uint32_t code) {
            buffer |= code << count;
            count += codeBits;
            while (count >= 8) {
                out.push_back(uint8_t(buffer));
                buffer >>= 8;
                count -= 8;
            }
        };
        for (size_t i = 0; i < indexes.size(); ++i) {
            if (i % run == 0)
                put(clear);
            put(indexes[i]);
        }
        put(clear + 1);
        if (count > 0)
            out.push_back(uint8_t(buffer));
        return out;
    }

    Bytes m_Bytes;
};

} // namespace readerfixtures
