// 16-bit BMPs through both decoders the stand-in has for them, the system picture loader and GDI+:
// every field is widened by repeating its bits. The expected values are worked out by hand
// (5 bits: 31 -> 255, 16 -> 132, 1 -> 8; 6 bits: 32 -> 130, 1 -> 4; 4 bits: 8 -> 136, 7 -> 119).

#include "picture_fixtures.h"
#include "support/gdiplus_fixtures.h"

#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "platform/ole_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace winstub;

namespace {

using Bytes = std::vector<uint8_t>;
using Rgba = std::array<int, 4>;
// Three pixels of 16 bits make 6 bytes a row, which bmpOf pads to 8.
constexpr int width = 3;
constexpr int height = 2;

struct SixteenBitBmp {
    // 40 gives the basic info header, 108 a version 4 one and 124 a version 5 one.
    uint32_t headerSize = 40;
    // 0 means plain 5-5-5; 3 is the BMP bit-fields compression, which makes the decoders read the
    // masks.
    uint32_t compression = 0;
    std::vector<uint32_t> masks;   // red, green, blue (, alpha)
    bool topDown = false;
    // Indexed [y][x] with y = 0 the top row whatever order bmpOf stores the rows in.
    uint16_t words[height][width] = {};   // top row first
};

// Writes the low `bytes` bytes of value in little-endian order, the byte order of every BMP field.
void put(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Builds a complete file: a 14-byte file header, an info header of spec.headerSize bytes, then the
// padded rows.
Bytes bmpOf(const SixteenBitBmp& spec)
{
    Bytes info;
    put(info, spec.headerSize, 4);
    put(info, width, 4);
    // A negative height marks a top-down file; the cast keeps its two's-complement bits.
    put(info, uint32_t(spec.topDown ? -height : height), 4);
    put(info, 1, 2);
    put(info, 16, 2);
    put(info, spec.compression, 4);
    // Zero-fills the rest of the 40-byte header (image size, resolutions and colour counts), so
    // those fields are left at 0.
    info.resize(40, 0);
    // Masks live inside a version 4 or 5 header, after a 40-byte one.
    for (const uint32_t mask : spec.masks)
        put(info, mask, 4);
    // For a 40-byte header with three masks the info reaches 52 bytes and no padding is added; a
    // 108-byte header with four masks gets 52 zero bytes after them.
    if (info.size() < spec.headerSize)
        info.resize(spec.headerSize, 0);
    Bytes pixels;
    for (int row = 0; row < height; ++row) {
        // Bottom-up files store the bottom row first, so row 0 written is words[1] when height is
        // 2.
        const int y = spec.topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x)
            put(pixels, spec.words[y][x], 2);
        pixels.resize((pixels.size() + 3) / 4 * 4, 0);
    }
    Bytes file{'B', 'M'};
    // The rows start right after the headers: 54 for a plain 40-byte header, 66 with three masks
    // after it, 122 and 138 for the version 4 and 5 headers.
    const uint32_t offset = uint32_t(14 + info.size());
    put(file, offset + uint32_t(pixels.size()), 4);
    put(file, 0, 4);
    put(file, offset, 4);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

struct Case {
    const char* name;
    SixteenBitBmp bmp;
    Rgba expected[height][width];   // straight red, green, blue, alpha
};

// Built once and shared by all three tests. Worked widening: 0x4210 in 5-5-5 holds 16 in each
// field, and 16 << 3 | 16 >> 2 gives 132; in 4-4-4-4, 0xF8C4 gives alpha 15 -> 255, red 8 -> 136,
// green 12 -> 204, blue 4 -> 68.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"5-5-5 without compression",
         {40, 0, {}, false, {{0x7FFF, 0x4210, 0x0421}, {0x7C00, 0x83E0, 0x0001}}},
         {{{255, 255, 255, 255}, {132, 132, 132, 255}, {8, 8, 8, 255}},
          {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 8, 255}}}},
        {"5-5-5 top-down",
         {40, 0, {}, true, {{0x7FFF, 0x4210, 0x0421}, {0x7C00, 0x83E0, 0x0001}}},
         {{{255, 255, 255, 255}, {132, 132, 132, 255}, {8, 8, 8, 255}},
          {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 8, 255}}}},
        {"5-6-5 bit fields after a 40-byte header",
         {40, 3, {0xF800, 0x07E0, 0x001F}, false, {{0xFFFF, 0x8410, 0x0020}, {0xF800, 0x07E0, 0x001F}}},
         {{{255, 255, 255, 255}, {132, 130, 132, 255}, {0, 4, 0, 255}},
          {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}}},
        {"1-5-5-5 bit fields in a version 5 header",
         {124, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, false, {{0xFFFF, 0x7FFF, 0x8000}, {0xFC00, 0x0421, 0x8421}}},
         {{{255, 255, 255, 255}, {255, 255, 255, 0}, {0, 0, 0, 255}},
          {{255, 0, 0, 255}, {8, 8, 8, 0}, {8, 8, 8, 255}}}},
        {"4-4-4-4 bit fields in a version 4 header",
         {108, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, false, {{0xF8C4, 0xFFFF, 0xF000}, {0x0FFF, 0xF111, 0xF777}}},
         {{{136, 204, 68, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}},
          {{255, 255, 255, 0}, {17, 17, 17, 255}, {119, 119, 119, 255}}}},
        // Without compression a 16-bit file is 5-5-5 whatever masks its header carries.
        {"version 4 header without compression",
         {108, 0, {0x0F00, 0x00F0, 0x000F, 0xF000}, false, {{0x7FFF, 0x4210, 0x0421}, {0x7C00, 0x83E0, 0x0001}}},
         {{{255, 255, 255, 255}, {132, 132, 132, 255}, {8, 8, 8, 255}},
          {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 8, 255}}}},
    };
    return table;
}

} // namespace

TEST(SixteenBitBmp, PictureLoaderWidensEveryFieldAndDropsAlpha)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        IPicturePtr picture = fixtures::loadPicture(bmpOf(c.bmp));
        ASSERT_TRUE(picture);
        BitmapObject* bitmap = bitmapObject(picture->Handle());
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->width, width);
        ASSERT_EQ(bitmap->height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Device rows hold each pixel as blue, green, red, then the fourth byte, hence the
                // reordering below.
                const uint8_t* p = bitmap->deviceRow(y) + x * 4;
                const Rgba& e = c.expected[y][x];
                // GDI draws no alpha from a BMP: the colours stay as stored, the fourth byte 0.
                EXPECT_EQ((Rgba{p[2], p[1], p[0], p[3]}), (Rgba{e[0], e[1], e[2], 0})) << x << "," << y;
            }
    }
}

TEST(SixteenBitBmp, GdiplusWidensEveryFieldAndKeepsAlpha)
{
    gdiplusfixtures::Session gdiplus;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        gdiplusfixtures::MemoryStream stream;
        stream.data = bmpOf(c.bmp);
        GpImage image = 0;
        ASSERT_EQ(GdipLoadImageFromStream(&stream, &image), Ok);
        // Presented through the PNG encoder and read back with libpng: straight RGBA.
        gdiplusfixtures::MemoryStream png;
        UINT count = 0, size = 0;
        // The encoder list is queried twice: first for its count and byte size, then to fill the
        // array.
        GdipGetImageEncodersSize(&count, &size);
        std::vector<ImageCodecInfo> codecs(count);
        GdipGetImageEncoders(count, size, codecs.data());
        const CLSID* pngEncoder = nullptr;
        // The PNG encoder is found by its MIME type; with several matches the last one is used.
        for (const ImageCodecInfo& codec : codecs)
            if (std::u16string(codec.MimeType) == u"image/png")
                pngEncoder = &codec.Clsid;
        ASSERT_NE(pngEncoder, nullptr);
        ASSERT_EQ(GdipSaveImageToStream(image, &png, pngEncoder, nullptr), Ok);
        // The image is released as soon as it has been saved, since only the PNG bytes are checked
        // from here.
        GdipDisposeImage(image);
        gdiplusfixtures::Decoded decoded;
        ASSERT_TRUE(gdiplusfixtures::decodePng(png.data, decoded));
        ASSERT_EQ(decoded.width, width);
        ASSERT_EQ(decoded.height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = decoded.at(x, y);
                const Rgba& e = c.expected[y][x];
                // A fully transparent pixel keeps no colour once premultiplied.
                const Rgba expected = e[3] == 0 ? Rgba{0, 0, 0, 0} : e;
                EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), expected) << x << "," << y;
            }
    }
}

// Case 2 is the 5-6-5 file after a 40-byte header; its final byte is padding of the last stored
// row, yet losing only that byte is expected to make both decoders refuse the file, with the GDI+
// image left at 0.
TEST(SixteenBitBmp, RowsThatAreNotAllThereAreRefusedByBoth)
{
    gdiplusfixtures::Session gdiplus;
    const Bytes whole = bmpOf(cases()[2].bmp);
    const Bytes cut(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(fixtures::loadPicture(cut));
    gdiplusfixtures::MemoryStream stream;
    stream.data = cut;
    GpImage image = 0;
    EXPECT_NE(GdipLoadImageFromStream(&stream, &image), Ok);
    EXPECT_EQ(image, 0u);
}
