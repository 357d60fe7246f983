/*
 * Checks picture loading end to end. The fixtures build image bytes, OleLoadPicture loads them
 * into an IPicture, and the picture is rendered into a SurfaceDC whose pixels are compared with
 * the source data and with libjpeg, giflib and Qt. Sizes travel in HIMETRIC, so the helpers turn
 * them back into pixels the way the system's readers do before sizing a surface. Other tests cover
 * refused formats, the pixel-memory cap set through ScopedProfile, stream positions, and who owns
 * the bitmap handle and the global-memory block a picture came from.
 */
#include "picture_fixtures.h"

#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_objects.h"
#include "platform/ole_picture.h"
#include "platform/picture_objects.h"

#include <QImage>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace winstub;
using namespace fixtures;

namespace {

// How the system's readers turn HIMETRIC back into pixels: twips, then 15 twips per pixel.
int himetricToPixels(LONG value)
{
    // Example: 979 HIMETRIC gives 979 x 1440 / 2540 = 555.02 twips, and 555.02 / 15 rounds to 37
    // pixels.
    return int(std::nearbyint(double(value * 1440) / 2540.0 / 15.0));
}

// Renders the whole picture upright at its pixel size into a fresh 32-bpp surface.
std::unique_ptr<SurfaceDC> renderUpright(IPicture* picture, uint8_t fill = 0)
{
    // Width and Height come back in HIMETRIC, so the surface gets exactly the picture's pixel
    // size.
    const int width = himetricToPixels(picture->Width());
    const int height = himetricToPixels(picture->Height());
    auto surface = std::make_unique<SurfaceDC>(width, height);
    surface->fill(fill);
    // A source y of Height with a negative source height draws the picture upright; a positive
    // source height flips it, as the flip test shows.
    EXPECT_EQ(picture->Render(surface->dc(), 0, 0, width, height, 0, picture->Height(), picture->Width(),
                              -picture->Height(), nullptr),
              S_OK);
    return surface;
}

// Builds a deterministic top-down, interleaved test image. Example: at x=1, y=1, component 2 the
// value is (7 + 13 + 160) & 255 = 180.
Bytes gradient(int width, int height, int components)
{
    Bytes pixels(size_t(width) * size_t(height) * size_t(components));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(components) + size_t(c)] =
                    uint8_t((x * 7 + y * 13 + c * 80) & 255);
    return pixels;
}

} // namespace

TEST(OlePicture, JpegMatchesLibjpegAndRendersUprightWithFourthByteZero)
{
    // Covers colour (3 components) and greyscale (1 component) JPEGs.
    for (const int components : {3, 1}) {
        SCOPED_TRACE(components);
        const Bytes jpeg = encodeJpeg(37, 23, components, gradient(37, 23, components));
        int width = 0, height = 0;
        // The reference is decoded to RGB in both cases, which is why each reference pixel is
        // three bytes wide below.
        const Bytes reference = decodeJpegReference(jpeg, width, height);
        IPicturePtr picture = loadPicture(jpeg);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
        // 37 x 2540 / 96 = 978.96, rounded to 979; the height is 23 x 2540 / 96 = 608.54, rounded
        // to 609.
        EXPECT_EQ(picture->Width(), 979);    // 37 px at 96 dpi
        EXPECT_EQ(picture->Height(), 609);
        // Pre-filled with 0xAB, so a zero fourth byte proves that Render wrote it.
        auto surface = renderUpright(picture.get(), 0xAB);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = surface->pixel(x, y);
                const uint8_t* r = &reference[(size_t(y) * size_t(width) + size_t(x)) * 3];
                // The surface stores blue, green, red in that order, so surface byte 2 is compared
                // with reference red.
                ASSERT_EQ(p[2], r[0]) << x << "," << y;
                ASSERT_EQ(p[1], r[1]) << x << "," << y;
                ASSERT_EQ(p[0], r[2]) << x << "," << y;
                ASSERT_EQ(p[3], 0) << x << "," << y;
            }
    }
}

TEST(OlePicture, HimetricSizesSurviveTheRoundTrip)
{
    EXPECT_EQ(pixelsToHimetric(358), 9472);   // 358 x 2540 / 96 = 9472.08
    for (int pixels = 1; pixels <= 20000; ++pixels)
        ASSERT_EQ(himetricToPixels(pixelsToHimetric(pixels)), pixels) << pixels;
    // A run-length file can declare a row too wide for any HIMETRIC size: 81,164,736 pixels
    // (2,147,483,640 HIMETRIC) is the widest that has one.
    EXPECT_EQ(pixelsToHimetric(81164736), 2147483640);
    // 81,164,737 x 2540 / 96 is just above INT32_MAX, so the conversion saturates instead of
    // wrapping.
    EXPECT_EQ(pixelsToHimetric(81164737), INT32_MAX);
    EXPECT_EQ(pixelsToHimetric(90000000), INT32_MAX);
}

TEST(OlePicture, RenderFlipsWithPositiveSourceHeightAndStretches)
{
    // 2 x 2 picture: top row red, green; bottom row blue, white.
    const Bytes pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    // buildBmp takes rows top-down, each pixel as blue, green, red, so the 2 x 2 picture is red
    // and green above blue and white.
    IPicturePtr picture = loadPicture(buildBmp(2, 2, 24, {}, pixels));
    ASSERT_TRUE(picture);
    const LONG w = picture->Width(), h = picture->Height();

    SurfaceDC flipped(2, 2);
    // A positive source height reads the rows bottom-up, so the picture lands upside down.
    ASSERT_EQ(picture->Render(flipped.dc(), 0, 0, 2, 2, 0, 0, w, h, nullptr), S_OK);
    EXPECT_EQ(flipped.pixel(0, 0)[0], 255);   // blue now on top
    EXPECT_EQ(flipped.pixel(1, 1)[1], 255);   // green at the bottom right
    EXPECT_EQ(flipped.pixel(1, 1)[2], 0);

    SurfaceDC stretched(4, 4);
    // Each source pixel becomes a 2 x 2 block; for example (3, 3) falls in the bottom-right block
    // and is white.
    ASSERT_EQ(picture->Render(stretched.dc(), 0, 0, 4, 4, 0, h, w, -h, nullptr), S_OK);
    struct Expect { int x, y; uint8_t b, g, r; } cases[] = {
        {0, 0, 0, 0, 255}, {1, 1, 0, 0, 255}, {2, 0, 0, 255, 0}, {3, 1, 0, 255, 0},
        {0, 3, 255, 0, 0}, {3, 3, 255, 255, 255}, {2, 2, 255, 255, 255},
    };
    for (const Expect& e : cases) {
        const uint8_t* p = stretched.pixel(e.x, e.y);
        EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{e.b, e.g, e.r, 0}))
            << e.x << "," << e.y;
    }

    // Offset and clipped at the surface edge, into a 24-bpp surface.
    SurfaceDC narrow(3, 3, 24);
    // A 2 x 2 destination at x=2 on a 3-pixel-wide surface keeps only column 2, which gets the
    // left source column (red over blue).
    ASSERT_EQ(picture->Render(narrow.dc(), 2, 1, 2, 2, 0, h, w, -h, nullptr), S_OK);
    EXPECT_EQ(narrow.pixel(2, 1)[2], 255);
    EXPECT_EQ(narrow.pixel(2, 2)[0], 255);
    // Column 1 lies outside the destination and keeps the zeroed starting bits.
    EXPECT_EQ(narrow.pixel(1, 1)[2], 0);
}

TEST(OlePicture, BmpOfEveryDepthMatchesItsPixelsAndQt)
{
    const std::vector<Rgb> palette16 = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30},
                                        {40, 50, 60}, {70, 80, 90}, {100, 110, 120}, {130, 140, 150},
                                        {160, 170, 180}, {190, 200, 210}, {220, 230, 240}, {1, 2, 3},
                                        {4, 5, 6}, {7, 8, 9}, {250, 251, 252}};
    const int width = 13, height = 5;
    // Example: i=0 gives index 3, i=1 gives 8, so neighbouring pixels use far-apart palette
    // entries.
    Bytes indexes(size_t(width * height));
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = uint8_t((i * 5 + 3) % 16);
    Bytes bits1(indexes.size());
    // The 1 bpp case reuses the low bit of each index, so it can use only the first two palette
    // entries.
    for (size_t i = 0; i < bits1.size(); ++i)
        bits1[i] = indexes[i] & 1;
    Bytes bgr(size_t(width * height * 3)), bgra(size_t(width * height * 4));
    for (size_t i = 0; i < indexes.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            // uint8_t wraps the value, so every channel of every pixel varies across the image.
            const uint8_t value = uint8_t(i * 11 + size_t(c) * 70);
            if (c < 3)
                bgr[i * 3 + size_t(c)] = value;
            bgra[i * 4 + size_t(c)] = value;
        }
    struct Case {
        const char* name;
        Bytes file;
        std::function<Rgb(size_t)> expected;
    };
    const std::vector<Rgb> palette2(palette16.begin(), palette16.begin() + 2);
    const std::vector<Case> cases = {
        {"1 bpp", buildBmp(width, height, 1, palette2, bits1), [&](size_t i) { return palette2[bits1[i]]; }},
        {"4 bpp", buildBmp(width, height, 4, palette16, indexes), [&](size_t i) { return palette16[indexes[i]]; }},
        {"8 bpp", buildBmp(width, height, 8, palette16, indexes), [&](size_t i) { return palette16[indexes[i]]; }},
        {"8 bpp top-down", buildBmp(width, height, 8, palette16, indexes, true),
         [&](size_t i) { return palette16[indexes[i]]; }},
        {"24 bpp", buildBmp(width, height, 24, {}, bgr),
         [&](size_t i) { return Rgb{bgr[i * 3 + 2], bgr[i * 3 + 1], bgr[i * 3]}; }},
        {"32 bpp", buildBmp(width, height, 32, {}, bgra),
         [&](size_t i) { return Rgb{bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4]}; }},
        // Runs per row, bottom row first: rows 0..4 from the bottom are (3 x idx y+1, 10 x idx 15).
        {"RLE8", buildRle8Bmp(width, height, palette16, {{{3, 1}, {10, 15}}, {{3, 2}, {10, 15}}, {{3, 3}, {10, 15}},
                                                         {{3, 4}, {10, 15}}, {{3, 5}, {10, 15}}}),
         [&](size_t i) {
             const size_t x = i % width, y = i / width;
             // Runs are listed bottom row first, so row y from the top is run list height - y - 1,
             // whose first three pixels use index height - y. The top row (y=0) is the fifth list
             // and uses index 5.
             return x < 3 ? palette16[height - y] : palette16[15];
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt decodes the same bytes independently, so a mistake shared by the expected colours and
        // the loader would still be caught.
        const QImage qt = QImage::fromData(c.file.data(), int(c.file.size()), "BMP").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(qt.isNull());
        IPicturePtr picture = loadPicture(c.file);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
        auto surface = renderUpright(picture.get());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgb e = c.expected(size_t(y) * width + size_t(x));
                const QRgb q = qt.pixel(x, y);
                const uint8_t* p = surface->pixel(x, y);
                // The fourth byte must be zero for every depth, including 32 bpp files whose
                // fourth source byte is nonzero.
                ASSERT_EQ((std::array<int, 4>{p[2], p[1], p[0], p[3]}), (std::array<int, 4>{e.r, e.g, e.b, 0}))
                    << x << "," << y;
                ASSERT_EQ(qRgb(p[2], p[1], p[0]), q) << x << "," << y;
            }
    }
}

TEST(OlePicture, UncompressedBmpShorterThanItsRowsIsRefused)
{
    // A header may declare rows the file does not hold; refused before an image of that size is
    // made. Run-length data has no such bound and still decodes however short its runs are.
    const Bytes whole = buildBmp(5, 3, 24, {}, Bytes(45, 0x40));
    EXPECT_TRUE(loadPicture(whole));
    EXPECT_FALSE(loadPicture(Bytes(whole.begin(), whole.end() - 1)));
    Bytes huge = whole;
    huge[18] = huge[19] = 0xFF;   // 65535 pixels wide
    huge[22] = 0xFD;              // 253 rows
    // The declared rows would need far more bytes than the file holds, so the load must fail on
    // the header check before allocating.
    EXPECT_FALSE(loadPicture(huge));
    const std::vector<Rgb> palette = {{0, 0, 0}, {255, 0, 0}};
    // Both runs cover a full 4-pixel row; run-length data is decoded without the length check
    // applied to uncompressed rows.
    EXPECT_TRUE(loadPicture(buildRle8Bmp(4, 2, palette, {{{4, 1}}, {{4, 0}}})));
}

TEST(OlePicture, GifFirstFrameIsAPalettisedDibOfIndexes)
{
    const std::vector<Rgb> global = {{1, 1, 1}, {2, 2, 2}};
    GifFrame first;
    first.width = 9;
    first.height = 11;
    first.interlace = true;
    // The second frame fills everything with index 1, so any pixel taken from it would show up as
    // a wrong index below.
    first.transparentIndex = 2;
    first.localColours = {{200, 10, 10}, {10, 200, 10}, {200, 10, 10}, {9, 9, 250}};
    for (int i = 0; i < 99; ++i)
        first.indexes.push_back(uint8_t((i * 7 / 3) % 4));
    GifFrame second = first;
    second.indexes.assign(99, 1);
    const Bytes gif = encodeGif(9, 11, global, {first, second});

    IPicturePtr picture = loadPicture(gif);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
    const BitmapObject* bitmap = bitmapObject(picture->Handle());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_LE(bitmap->bitCount, 8);
    EXPECT_EQ(bitmap->width, 9);
    EXPECT_EQ(bitmap->height, 11);
    EXPECT_FALSE(bitmap->topDown);
    // The colour table comes from the frame's four local colours, not from the two global ones.
    ASSERT_EQ(bitmap->colorTable.size(), 4u);
    EXPECT_EQ(bitmap->colorTable[3].rgbBlue, 250);

    // The reference: giflib's own raster of the first frame.
    int error = 0;
    struct Input { const Bytes* bytes; size_t at; } input{&gif, 0};
    // giflib reads through this callback, which copies at most what remains of the buffer and
    // returns the count copied.
    GifFileType* reference = DGifOpen(&input, [](GifFileType* g, GifByteType* out, int n) {
        auto* in = static_cast<Input*>(g->UserData);
        const int taken = int(std::min<size_t>(size_t(n), in->bytes->size() - in->at));
        std::memcpy(out, in->bytes->data() + in->at, size_t(taken));
        in->at += size_t(taken);
        return taken;
    }, &error);
    ASSERT_EQ(DGifSlurp(reference), GIF_OK);
    const SavedImage& frame = reference->SavedImages[0];
    ASSERT_EQ(bitmap->bitCount, 8);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(const_cast<BitmapObject*>(bitmap)->deviceRow(y)[x], frame.RasterBits[y * 9 + x]) << x << "," << y;
    DGifCloseFile(reference, &error);

    // Render leaves the transparent index alone and draws the others in their colours.
    auto surface = renderUpright(picture.get(), 0x77);
    for (int i = 0; i < 99; ++i) {
        const uint8_t* p = surface->pixel(i % 9, i / 9);
        // Transparent pixels keep the 0x77 fill; every other pixel's red byte must equal its local
        // colour's red.
        if (first.indexes[size_t(i)] == 2)
            ASSERT_EQ(p[0], 0x77) << i;
        else
            ASSERT_EQ(p[2], first.localColours[first.indexes[size_t(i)]].r) << i;
    }
}

TEST(OlePicture, GifFramePlacedInsideALargerScreen)
{
    GifFrame frame;
    frame.left = 3;
    frame.top = 2;
    frame.width = 2;
    frame.height = 2;
    frame.indexes = {1, 1, 1, 1};
    IPicturePtr picture = loadPicture(encodeGif(6, 5, {{0, 0, 0}, {255, 255, 255}}, {frame}));
    ASSERT_TRUE(picture);
    BitmapObject* bitmap = bitmapObject(picture->Handle());
    // The bitmap spans the logical screen, not only the 2 x 2 frame.
    EXPECT_EQ(bitmap->width, 6);
    EXPECT_EQ(bitmap->height, 5);
    EXPECT_EQ(bitmap->deviceRow(2)[3], 1);
    // Pixels outside the frame hold index 0.
    EXPECT_EQ(bitmap->deviceRow(0)[0], 0);
}

TEST(OlePicture, IconBytesGiveAnIconPicture)
{
    Bytes pixels(16 * 16), mask(16 * 16);
    for (int i = 0; i < 256; ++i) {
        pixels[size_t(i)] = uint8_t(i % 3);
        // The first four columns of each row are masked, so the destination shows through there.
        mask[size_t(i)] = (i % 16) < 4 ? 1 : 0;
    }
    const Bytes icon = buildIcon(16, 16, 4, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}, pixels, mask);
    IPicturePtr picture = loadPicture(icon);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Type(), PICTYPE_ICON);
    EXPECT_EQ(GetObjectType(picture->Handle()), 0u);   // icons are not GDI objects
    EXPECT_EQ(himetricToPixels(picture->Width()), 16);
    auto surface = renderUpright(picture.get(), 0x40);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* p = surface->pixel(i % 16, i / 16);
        if (mask[size_t(i)])
            ASSERT_EQ(p[0], 0x40) << i;   // the destination shows through (fourth byte cleared)
        else
            ASSERT_EQ(p[2], pixels[size_t(i)] == 1 ? 255 : 0) << i;
    }
}

TEST(OlePicture, DeclinesWhatThePlatformLoaderDoesNotDecode)
{
    Bytes tga(18 + 4 * 4, 0);
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 32;
    const Bytes placeableWmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes emf(88, 0);
    emf[0] = 1;
    emf[40] = ' ';
    emf[41] = 'E';
    emf[42] = 'M';
    emf[43] = 'F';
    Bytes noise(300);
    std::mt19937 random(7);
    // A fixed seed keeps the noise the same on every run.
    for (auto& b : noise)
        b = uint8_t(random());
    // Each case must come back null with a failing HRESULT, including formats that Qt itself can
    // write.
    const struct { const char* name; Bytes bytes; } cases[] = {
        {"png", encodeWithQt("png", 4, 4)},   {"tiff", encodeWithQt("tiff", 4, 4)},
        {"tga", tga},                          {"wmf", placeableWmf},
        {"emf", emf},                          {"noise", noise},
        {"empty", {}},                         {"cut jpeg", {0xFF, 0xD8, 0xFF}},
    };
    for (const auto& c : cases) {
        HRESULT hr = S_OK;
        EXPECT_FALSE(loadPicture(c.bytes, &hr)) << c.name;
        EXPECT_NE(hr, S_OK) << c.name;
    }
}

TEST(OlePicture, RefusesPicturesAboveThePixelMemoryCap)
{
    ScopedProfile profile;
    // 64 KiB = 65,536 bytes; a 200 x 200 picture at 4 bytes per pixel needs 160,000 and is
    // refused, while 100 x 100 needs 40,000 and loads.
    profile->pixelMemoryCap = 64 * 1024;
    const size_t bitmapsBefore = HandleTable::instance().liveCount(ObjectKind::Bitmap);
    // 200 x 200 x 4 bytes is above the cap; the headers alone must be enough to refuse.
    EXPECT_FALSE(loadPicture(encodeJpeg(200, 200, 3, gradient(200, 200, 3))));
    EXPECT_FALSE(loadPicture(buildBmp(200, 200, 24, {}, gradient(200, 200, 3))));
    GifFrame huge;
    huge.width = 65535;
    huge.height = 65535;
    Bytes gif = encodeGif(1, 1, {{0, 0, 0}, {1, 1, 1}}, {});
    gif.pop_back();   // the trailer: a descriptor of 65535 x 65535 follows with no data
    const Bytes descriptor = {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0, 0x3B};
    gif.insert(gif.end(), descriptor.begin(), descriptor.end());
    EXPECT_FALSE(loadPicture(gif));
    // The accepted picture's smart pointer is a temporary released at the end of this statement,
    // so the bitmap count must match again below.
    EXPECT_TRUE(loadPicture(encodeJpeg(100, 100, 3, gradient(100, 100, 3))));
    EXPECT_EQ(HandleTable::instance().liveCount(ObjectKind::Bitmap), bitmapsBefore);
}

TEST(OlePicture, LoadsFromTheStreamPositionAndChecksTheInterface)
{
    const Bytes jpeg = encodeJpeg(8, 8, 3, gradient(8, 8, 3));
    Bytes padded(50, 0xEE);
    padded.insert(padded.end(), jpeg.begin(), jpeg.end());
    auto* stream = new ByteStream(padded);
    // Loading starts at the current stream position, so the 50 padding bytes are skipped.
    stream->Seek(50, STREAM_SEEK_SET, nullptr);
    void* out = nullptr;
    ASSERT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IPicture, &out), S_OK);
    IPicturePtr picture = IPicturePtr::adopt(static_cast<IPicture*>(out));
    EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
    stream->Seek(50, STREAM_SEEK_SET, nullptr);
    // An unknown interface is refused, and the out pointer is cleared.
    EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, IID{}, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    stream->Release();
    CLSID parsed;
    ASSERT_EQ(CLSIDFromString("{7BF80980-BF32-101A-8BBB-00AA00300CAB}", &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, IID_IPicture));
    // A non-hexadecimal character makes the string unparsable.
    EXPECT_EQ(CLSIDFromString("{7BF80980-BF32-101A-8BBB-00AA00300CAX}", &parsed), CO_E_CLASSSTRING);
}

TEST(OlePicture, DecodesAGlobalMemoryStreamInPlaceAndReadsPastThePicture)
{
    const Bytes jpeg = encodeJpeg(8, 8, 3, gradient(8, 8, 3));
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, jpeg.size() + 80);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(memory));
    std::memset(bytes, 0xEE, jpeg.size() + 80);
    std::memcpy(bytes + 50, jpeg.data(), jpeg.size());
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, so releasing the stream frees it.
    ASSERT_EQ(CreateStreamOnHGlobal(memory, TRUE, &stream), S_OK);
    stream->Seek(50, STREAM_SEEK_SET, nullptr);
    void* out = nullptr;
    ASSERT_EQ(OleLoadPicture(stream, LONG(jpeg.size()), FALSE, IID_IPicture, &out), S_OK);
    IPicturePtr picture = IPicturePtr::adopt(static_cast<IPicture*>(out));
    EXPECT_EQ(picture->Width(), pixelsToHimetric(8));
    uint64_t position = 0;
    stream->Seek(0, STREAM_SEEK_CUR, &position);
    // With the size given, loading consumes exactly the picture's bytes and leaves the stream
    // right after them.
    EXPECT_EQ(position, 50 + jpeg.size());
    stream->Release();
}

// A JPEG picture decodes from the global memory it was loaded from when its pixels are first
// used: the block lives as long as the picture, and a block freed behind its back gives no
// pixels rather than freed memory.
TEST(OlePicture, JpegPixelsComeFromTheLoadedBlockWhenFirstUsed)
{
    const Bytes jpeg = encodeJpeg(8, 8, 3, gradient(8, 8, 3));
    const auto loadFromBlock = [&](BOOL deleteOnRelease, HGLOBAL& memory) {
        memory = GlobalAlloc(GMEM_MOVEABLE, jpeg.size());
        std::memcpy(GlobalLock(memory), jpeg.data(), jpeg.size());
        GlobalUnlock(memory);
        IStream* stream = nullptr;
        EXPECT_EQ(CreateStreamOnHGlobal(memory, deleteOnRelease, &stream), S_OK);
        void* out = nullptr;
        EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IPicture, &out), S_OK);
        stream->Release();
        return IPicturePtr::adopt(static_cast<IPicture*>(out));
    };
    HGLOBAL kept = 0;
    // TRUE ties the block's lifetime to the stream and, through it, to the picture.
    IPicturePtr picture = loadFromBlock(TRUE, kept);
    ASSERT_TRUE(picture);
    BITMAP record{};
    // Asking for the bitmap record is the first use, so this is when the pixels are decoded from
    // the block.
    ASSERT_EQ(GetObjectA(picture->Handle(), int(sizeof record), &record), int(sizeof record));
    EXPECT_EQ(record.bmWidth, 8);
    picture.reset();
    // A freed block reports size zero, which shows it went away with the picture.
    EXPECT_EQ(GlobalSize(kept), 0u) << "the block goes with the picture";

    HGLOBAL freed = 0;
    IPicturePtr orphan = loadFromBlock(FALSE, freed);
    ASSERT_TRUE(orphan);
    GlobalFree(freed);
    // The block was freed before the first use, so the picture yields no handle instead of reading
    // freed memory.
    EXPECT_EQ(orphan->Handle(), 0u);
}

TEST(OlePicture, LoadedPictureOwnsItsHandle)
{
    IPicturePtr picture = loadPicture(encodeJpeg(8, 8, 3, gradient(8, 8, 3)));
    // The handle is owned by the picture, so it stops being a bitmap once the picture is released.
    const HBITMAP handle = picture->Handle();
    EXPECT_EQ(GetObjectType(handle), OBJ_BITMAP);
    picture.reset();
    EXPECT_EQ(GetObjectType(handle), 0u);
}

TEST(OlePicture, IndirectPicturesLeaveTheHandleWithItsOwner)
{
    IPicturePtr source = loadPicture(encodeJpeg(8, 4, 3, gradient(8, 4, 3)));
    const HBITMAP handle = source->Handle();
    // FALSE for ownership below means the wrapper must not delete the handle that source still
    // owns.
    PICTDESC description{16, UINT(PICTYPE_BITMAP), handle, 0};
    void* out = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, FALSE, &out), S_OK);
    IPicturePtr wrapped = IPicturePtr::adopt(static_cast<IPicture*>(out));
    EXPECT_EQ(wrapped->Type(), PICTYPE_BITMAP);
    EXPECT_EQ(wrapped->Handle(), handle);
    // The HIMETRIC size is derived from the bitmap behind the handle.
    EXPECT_EQ(himetricToPixels(wrapped->Width()), 8);
    EXPECT_EQ(himetricToPixels(wrapped->Height()), 4);
    wrapped.reset();
    EXPECT_EQ(GetObjectType(handle), OBJ_BITMAP);

    PICTDESC empty{16, UINT(PICTYPE_NONE), 0, 0};
    ASSERT_EQ(OleCreatePictureIndirect(&empty, IID_IPicture, FALSE, &out), S_OK);
    IPicturePtr none = IPicturePtr::adopt(static_cast<IPicture*>(out));
    EXPECT_EQ(none->Type(), PICTYPE_NONE);
    EXPECT_EQ(none->Width(), 0);

    PICTDESC wrongKind{16, UINT(PICTYPE_ICON), handle, 0};
    // A bitmap handle described as an icon is refused, and the out pointer is cleared.
    EXPECT_EQ(OleCreatePictureIndirect(&wrongKind, IID_IPicture, FALSE, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
}
