// Writer -> reader round trips: each colour form the PNG, TGA and BMP writers choose, saved into a
// byte array by the library's own writer and loaded again by its own reader through the central
// loader (GDI+ off, zlib present). Exact forms give the pixels back; straight-alpha forms lose at
// most what the two truncating divisions lose, worked out by hand below.

#include "OutputFixtures.h"

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace outputfixture;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Writer { bmp, png, tga, tgaCompressed, tgaReduced, tgaPremultiplied };

struct Saved {
    bool ok = false;
    Bytes bytes;
};

Saved save(c32bppDIB& image, Writer writer)
{
    Saved saved;
    switch (writer) {
    case Writer::bmp: saved.ok = image.SaveToStream(saved.bytes); break;
    case Writer::png: saved.ok = image.SaveToStream_PNG(saved.bytes); break;
    case Writer::tga: saved.ok = image.SaveToStream_TGA(saved.bytes); break;
    case Writer::tgaCompressed: saved.ok = image.SaveToStream_TGA(saved.bytes, true); break;
    case Writer::tgaReduced: saved.ok = image.SaveToStream_TGA(saved.bytes, true, true); break;
    case Writer::tgaPremultiplied: saved.ok = image.SaveToStream_TGA(saved.bytes, false, false, true); break;
    }
    return saved;
}

// The byte that names the form the writer chose: BMP bits per pixel, PNG colour type, TGA image type.
uint8_t formOf(const Bytes& file, Writer writer)
{
    constexpr size_t bmpBitCount = 28, pngColourType = 25, tgaImageType = 2;
    const size_t at = writer == Writer::bmp ? bmpBitCount : writer == Writer::png ? pngColourType : tgaImageType;
    return at < file.size() ? file[at] : 0xFF;
}

// Pixels as 0xAARRGGBB, top row first, premultiplied as the image holds them.
std::vector<uint32_t> pixelsOf(const c32bppDIB& image)
{
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* row = image.BitsPointer() + size_t(image.Height() - 1 - y) * size_t(image.scanWidth());
        for (int32_t x = 0; x < image.Width(); ++x)
            pixels.push_back(uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16
                             | uint32_t(row[4 * x + 3]) << 24);
    }
    return pixels;
}

std::vector<uint32_t> repeated(size_t count, const std::function<uint32_t(size_t)>& pixel)
{
    std::vector<uint32_t> pixels;
    for (size_t k = 0; k < count; ++k)
        pixels.push_back(pixel(k));
    return pixels;
}

} // namespace

TEST(WriterReaderRoundTrip, EveryColourFormComesBackAsItsFormatKeepsIt)
{
    winstub::ScopedProfile profile;
    profile->gdiplusPresent = false;

    const uint32_t a = 0xFF102030, b = 0xFF405060;
    // 300 opaque colours, none grey.
    const auto many = repeated(300, [](size_t k) { return 0xFF000000u | uint32_t((k * 7919u) & 0xFFFF) << 8 | 0x80u; });
    // All 256 blue values and green 0..11 opaque, then transparent pixels: RGB with a key colour.
    auto keyed = repeated(256 * 12, [](size_t k) { return 0xFF000000u | uint32_t(k / 256) << 8 | uint32_t(k % 256); });
    keyed.insert(keyed.end(), 64, 0u);
    // Straight colour of 0x80 / 0x40 / 0x20 at alpha 0x80 is 255 * c / 128: 63, 127, 255 for the
    // premultiplied 0x20, 0x40, 0x80 -> loaded back as c * 128 / 255: 31, 63, 128. The writer's
    // 0x10 at alpha 0x80 is 31 straight, 15 again.
    auto partial = many;
    partial.back() = 0x80804020;
    auto partialBack = many;
    partialBack.back() = 0x80803f1f;
    const std::vector<uint32_t> partialPair = {0x80402010, 0xFF00FF00};
    const std::vector<uint32_t> partialPairBack = {0x803f1f0f, 0xFF00FF00};
    // A TGA reader knows straight alpha only by a colour above its alpha: red 0x70 at 0x80 is 223
    // straight, back 111. Without such a colour the straight bytes read as premultiplied ones.
    const std::vector<uint32_t> brightPair = {0x80702010, 0xFF00FF00};
    const std::vector<uint32_t> brightPairBack = {0x806f1f0f, 0xFF00FF00};
    const std::vector<uint32_t> partialPairAsStored = {0x807f3f1f, 0xFF00FF00};
    // Three greys with runs: grey TGA, and run packets when compressed.
    const auto greys = repeated(12, [](size_t k) { return 0xFF000000u | 0x010101u * uint32_t(k < 6 ? 0x20 : 0x90); });

    struct Row {
        const char* name;
        Writer writer;
        int32_t width, height;
        std::vector<uint32_t> pixels;
        bool alpha;
        uint8_t form;
        std::vector<uint32_t> back;   // empty: the pixels themselves
    };
    const std::vector<Row> rows = {
        {"BMP 24 bits", Writer::bmp, 3, 2, {a, b, a, b, b, a}, false, 24, {}},
        {"BMP 32 bits", Writer::bmp, 2, 2, {a, 0x80402010, 0, b}, true, 32, {}},
        {"PNG palette", Writer::png, 2, 2, {a, b, b, a}, false, 3, {}},
        {"PNG palette with a transparent entry", Writer::png, 2, 2, {a, b, a, 0}, true, 3, {}},
        {"PNG palette with a partly transparent entry", Writer::png, 2, 1, partialPair, true, 3, partialPairBack},
        {"PNG grey", Writer::png, 3, 1, {0xFF202020, 0xFF909090, 0xFFFFFFFF}, false, 0, {}},
        {"PNG grey with a key level", Writer::png, 3, 1, {0xFF000000, 0xFF010101, 0}, true, 0, {}},
        {"PNG RGB", Writer::png, 20, 15, many, false, 2, {}},
        {"PNG RGB with a key colour", Writer::png, 64, 49, keyed, true, 2, {}},
        {"PNG RGBA", Writer::png, 20, 15, partial, true, 6, partialBack},
        {"TGA true colour", Writer::tga, 20, 15, many, false, 2, {}},
        {"TGA true colour, run-length", Writer::tgaCompressed, 4, 3, greys, false, 10, {}},
        {"TGA grey, run-length", Writer::tgaReduced, 4, 3, greys, false, 11, {}},
        {"TGA colour-mapped", Writer::tgaReduced, 3, 1, {a, b, 0xFF0000FF}, false, 1, {}},
        {"TGA straight alpha", Writer::tga, 2, 1, brightPair, true, 2, brightPairBack},
        {"TGA straight alpha read as premultiplied", Writer::tga, 2, 1, partialPair, true, 2, partialPairAsStored},
        {"TGA premultiplied alpha", Writer::tgaPremultiplied, 2, 1, partialPair, true, 2, {}},
    };
    for (const Row& row : rows) {
        auto image = makeImage(row.width, row.height, row.pixels, row.alpha);
        ASSERT_TRUE(image) << row.name;
        const Saved saved = save(*image, row.writer);
        ASSERT_TRUE(saved.ok) << row.name;
        EXPECT_EQ(int(formOf(saved.bytes, row.writer)), int(row.form)) << row.name;
        ByteArray bytes(saved.bytes);
        c32bppDIB again;
        ASSERT_TRUE(again.LoadPicture_Stream(bytes)) << row.name;
        ASSERT_EQ(again.Width(), row.width) << row.name;
        ASSERT_EQ(again.Height(), row.height) << row.name;
        const std::vector<uint32_t>& expected = row.back.empty() ? row.pixels : row.back;
        const std::vector<uint32_t> got = pixelsOf(again);
        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(got[k], expected[k]) << row.name << " pixel " << k;
    }
}
