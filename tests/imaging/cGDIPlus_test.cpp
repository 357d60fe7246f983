/*
 * Tests cGDIPlus, a bridge that uses GDI+ to encode a c32bppDIB as PNG or JPEG, to decode bytes or
 * files into one, and to draw one onto a device context. Drawing can rotate, mirror, fade, grey or
 * lighten the image. cGDIPlusTestAccess reaches the private render, load, startup and stream
 * helpers and the cached-bitmap and orientation fields. Each test runs under a ScopedProfile, and
 * CallLog counts GDI+ startups, shutdowns and draws and records the last JPEG quality, so token
 * handling can be checked. Pixel helpers address images from the top row down although rows are
 * stored bottom-up, and channels are read as blue, green, red, alpha.
 */
#include "imaging/c32bppDIB.h"
#include "imaging/cGDIPlus.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/global_memory.h"
#include "support/gdiplus_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace winstub;
using namespace gdiplusfixtures;

// Static wrappers over private members of cGDIPlus, so the tests call them without widening its
// public interface.
class cGDIPlusTestAccess {
public:
    static bool render(cGDIPlus& bridge, c32bppDIB& source, HDC dc, float angle, int opacity, int x,
                       int y, int w, int h, bool highQuality = false, int grayScale = -1,
                       uint32_t token = 0, float light = 0)
    {
        // The source rectangle is always the whole image (0, 0, width, height); only the
        // destination varies.
        return bridge.RenderGDIplus(source, dc, angle, opacity, x, y, w, h, 0, 0, source.Width(),
                                    source.Height(), highQuality, grayScale, token, light);
    }
    static bool load(cGDIPlus& bridge, const Bytes& bytes, c32bppDIB& target, uint32_t token = 0)
    {
        // An empty name makes the loader read from the byte array.
        return bridge.LoadImageGDIplus("", bytes, target, token);
    }
    static bool loadFile(cGDIPlus& bridge, const std::string& name, c32bppDIB& target)
    {
        // Empty bytes make the loader read the named file.
        return bridge.LoadImageGDIplus(name, {}, target, 0);
    }
    static bool initialize(cGDIPlus& bridge, uint32_t& token, bool shutDown)
    {
        return bridge.InitializeGDIplus(token, shutDown);
    }
    // Zero means no cached bitmap is held.
    static uint32_t cachedBitmap(const cGDIPlus& bridge) { return bridge.m_CachedBitmap; }
    static int32_t orientation(const cGDIPlus& bridge) { return bridge.m_RotateFlip; }
    static bool streamToArray(IStream* stream, Bytes& bytes) { return cGDIPlus::StreamToArray(stream, bytes); }
    // Reads back the whole stream ArrayToStream builds from the bytes at index start; it returns
    // false only when no stream was made, which the range checks rely on.
    static bool streamFrom(const Bytes& bytes, int start, Bytes& content)
    {
        const auto stream = cGDIPlus::ArrayToStream(bytes, start);
        if (!stream)
            return false;
        uint64_t size = 0;
        stream->GetSize(&size);
        content.assign(size_t(size), 0);
        uint32_t read = 0;
        stream->Read(content.data(), uint32_t(size), &read);
        return true;
    }
};

namespace {

using Access = cGDIPlusTestAccess;

// Device pixel (x, y) of an image: rows are bottom-up.
uint8_t* pixelOf(c32bppDIB& image, int x, int y)
{
    // In a 3 x 2 image, (0, 0) lies in stored row 1, so its offset is one scanWidth; each pixel is
    // 4 bytes.
    return image.BitsPointer() + size_t(image.Height() - 1 - y) * image.scanWidth() + size_t(x) * 4;
}

Pixel readPixel(c32bppDIB& image, int x, int y)
{
    const uint8_t* p = pixelOf(image, x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A 3 x 2 image whose pixel (x, y) has blue 10 * (y * 3 + x) + 10, opaque.
void numbered(c32bppDIB& image)
{
    // A failed ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(image.InitializeDIB(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = pixelOf(image, x, y);
            p[0] = uint8_t(10 * (y * 3 + x) + 10);
            p[1] = p[2] = 0;
            p[3] = 255;
        }
}

// Same formula as numbered: (2, 1) gives 60.
int number(int x, int y) { return 10 * (y * 3 + x) + 10; }

Bytes imageBytes(c32bppDIB& image)
{
    // Copies every stored row, padding included, so a comparison catches any change to the pixel
    // memory.
    return Bytes(image.BitsPointer(), image.BitsPointer() + size_t(image.scanWidth()) * image.Height());
}

} // namespace

TEST(cGDIPlus, TokenRuleStartsAndEndsGDIplusAroundEachCallWithoutAToken)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image);
    CallLog::reset();
    Bytes out;
    // Three bridges, no token: each save starts and ends GDI+ once, three of each in all.
    for (int call = 0; call < 3; ++call) {
        cGDIPlus bridge;
        EXPECT_TRUE(bridge.SaveToPNG("", out, image));
    }
    EXPECT_EQ(CallLog::current().gdiplusStartup, 3);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 3);

    // A caller's token is used as it is and never shut down by the bridge.
    uint32_t token = 0;
    cGDIPlus owner;
    // Passing true keeps the started session and hands its token back.
    ASSERT_TRUE(owner.isGDIplusOk(token, true));
    ASSERT_NE(token, 0u);
    CallLog::reset();
    {
        cGDIPlus bridge;
        // Given a caller's token, the bridge starts nothing and ends nothing.
        EXPECT_TRUE(bridge.SaveToJPG("", out, image, 80, token));
        EXPECT_TRUE(bridge.SaveToPNG("", out, image, token));
    }
    EXPECT_EQ(CallLog::current().gdiplusStartup, 0);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 0);
    // Shutting down through initialize ends the caller's session, the only shutdown in this
    // window.
    Access::initialize(owner, token, true);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 1) << "only the explicit shut-down ends it";
}

TEST(cGDIPlus, IsGDIplusOk)
{
    ScopedProfile profile;
    CallLog::reset();
    {
        cGDIPlus bridge;
        uint32_t token = 0;
        // Without keeping the token, the check starts GDI+ and shuts it down again.
        EXPECT_TRUE(bridge.isGDIplusOk(token));
        EXPECT_EQ(CallLog::current().gdiplusStartup, 1);
        EXPECT_EQ(CallLog::current().gdiplusShutdown, 1) << "probed and shut down again";
    }
    {
        cGDIPlus bridge;
        uint32_t token = 0;
        EXPECT_TRUE(bridge.isGDIplusOk(token, true));
        EXPECT_NE(token, 0u);
        EXPECT_EQ(CallLog::current().gdiplusShutdown, 1) << "the kept token stays started";
        // Shutting down ends the kept session, bringing shutdowns to 2.
        Access::initialize(bridge, token, true);
        EXPECT_EQ(CallLog::current().gdiplusShutdown, 2);
    }
    {
        // A bridge with its own token answers at once and leaves the argument alone.
        c32bppDIB image;
        numbered(image);
        cGDIPlus bridge;
        Bytes out;
        ASSERT_TRUE(bridge.SaveToPNG("", out, image));
        CallLog::reset();
        uint32_t token = 4711;
        EXPECT_TRUE(bridge.isGDIplusOk(token));
        EXPECT_EQ(token, 4711u);
        EXPECT_EQ(CallLog::current().gdiplusStartup, 0);
    }
    // Two ways to fail, the GDI+ module hidden or its startup failing; both report false and leave
    // the token 0.
    for (bool hidden : {true, false}) {
        ScopedProfile off;
        if (hidden)
            off->gdiplusPresent = false, off->hideModule("gdiplus.dll");
        else
            off->gdiplusStartupFails = true;
        cGDIPlus bridge;
        uint32_t token = 0;
        EXPECT_FALSE(bridge.isGDIplusOk(token, true)) << hidden;
        EXPECT_EQ(token, 0u);
    }
}

TEST(cGDIPlus, SaveToPNGGivesTheUprightPictureWithStraightAlpha)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image);
    pixelOf(image, 2, 1)[0] = 50;   // premultiplied blue 50 at alpha 100
    pixelOf(image, 2, 1)[3] = 100;
    // Marks the image as having alpha, so the encoder must turn premultiplied values back into
    // straight ones.
    image.Alpha(true);
    const Bytes before = imageBytes(image);
    cGDIPlus bridge;
    // The array starts with junk; the PNG must replace it, not be appended to it.
    Bytes out{1, 2, 3};
    ASSERT_TRUE(bridge.SaveToPNG("", out, image));
    Decoded png;
    ASSERT_TRUE(decodePng(out, png)) << "the array starts with the PNG at index 0";
    ASSERT_EQ(png.width, 3);
    ASSERT_EQ(png.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(png.at(x, y)[2], number(x, y)) << x << "," << y;
    // Straight value: 50 * 255 / 100 = 127.5, so 127 or 128 passes.
    EXPECT_NEAR(png.at(2, 1)[2], 127, 1) << "50 at alpha 100 is straight 127";
    EXPECT_EQ(png.at(2, 1)[3], 100);
    // The array holds the stream's bytes and no more: it ends with the IEND chunk's CRC.
    ASSERT_GE(out.size(), 12u);
    EXPECT_EQ(Bytes(out.end() - 8, out.end()), (Bytes{'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    EXPECT_EQ(imageBytes(image), before) << "encoding leaves the pixels alone";

    QTemporaryDir folder;
    const std::string name = folder.filePath("out.png").toStdString();
    Bytes untouched{9};
    // With a file name the PNG goes to the file and the array is left as it was.
    ASSERT_TRUE(bridge.SaveToPNG(name, untouched, image));
    EXPECT_EQ(untouched, Bytes{9});
    std::ifstream file(name, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(file), {}};
    // The file holds exactly the bytes the array held.
    EXPECT_EQ(written, out);

    c32bppDIB empty;
    Bytes kept{7, 7};
    // An image without pixels fails the save and leaves the array untouched.
    EXPECT_FALSE(bridge.SaveToPNG("", kept, empty));
    EXPECT_EQ(kept, (Bytes{7, 7}));
}

TEST(cGDIPlus, SaveToJPGClampsTheQuality)
{
    ScopedProfile profile;
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(64, 48));
    std::mt19937 noise(3);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = pixelOf(image, x, y);
            // Red top half, noise below, for the encoder to spend bytes on.
            p[0] = y < 16 ? 0 : uint8_t(noise());
            p[1] = y < 16 ? 0 : uint8_t(noise());
            p[2] = y < 16 ? 255 : uint8_t(noise());
            p[3] = 255;
        }
    struct Row {
        int quality;
        int recorded;
    };
    std::vector<size_t> sizes;
    // Qualities below 30 are raised to 30 and those above 100 lowered to 100, so 10 and 30, and
    // 100 and 150, give the same size.
    for (const Row& row : {Row{10, 30}, Row{30, 30}, Row{60, 60}, Row{100, 100}, Row{150, 100}}) {
        cGDIPlus bridge;
        Bytes out;
        ASSERT_TRUE(bridge.SaveToJPG("", out, image, row.quality));
        EXPECT_EQ(CallLog::current().lastJpegQuality, row.recorded) << row.quality;
        sizes.push_back(out.size());
        Decoded jpeg;
        ASSERT_TRUE(decodeJpeg(out, jpeg));
        EXPECT_EQ(jpeg.width, 64);
        EXPECT_EQ(jpeg.height, 48);
        // Decoded channels are red first; pixel (8, 4) lies in the red top half, so a flipped
        // output would read noise here.
        EXPECT_NEAR(jpeg.at(8, 4)[0], 255, 12) << "red on top: upright";
    }
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
    EXPECT_LT(sizes[2], sizes[3]);
    EXPECT_EQ(sizes[3], sizes[4]);
    cGDIPlus bridge;
    Bytes out;
    ASSERT_TRUE(bridge.SaveToJPG("", out, image));
    // Without a quality argument, 80 is used.
    EXPECT_EQ(CallLog::current().lastJpegQuality, 80);
}

TEST(cGDIPlus, RenderOrientationFollowsTheSignsOfTheSizes)
{
    ScopedProfile profile;
    c32bppDIB source;
    numbered(source);
    const Bytes before = imageBytes(source);
    cGDIPlus bridge;   // one bridge: its cached bitmap turns from one orientation to the next
    struct Row {
        const char* name;
        int w, h;
        int32_t orientation;
        bool mirrorX, mirrorY;
    };
    // Each row gives the expected m_RotateFlip value for its signs and whether the picture ends up
    // mirrored across or down.
    for (const Row& row : {Row{"negative width", -3, 2, 2, true, false}, Row{"positive", 3, 2, 6, false, false},
                           Row{"negative height", 3, -2, 0, false, true}, Row{"both negative", -3, -2, 4, true, true},
                           Row{"positive again", 3, 2, 6, false, false}}) {
        c32bppDIB canvas;
        ASSERT_TRUE(canvas.InitializeDIB(3, 2));
        const HDC dc = canvas.LoadDIBinDC(true);
        // A negative size mirrors into the same 3 x 2 area at (0, 0) instead of drawing to the
        // left or above.
        ASSERT_TRUE(Access::render(bridge, source, dc, 0, 100, 0, 0, row.w, row.h)) << row.name;
        EXPECT_EQ(Access::orientation(bridge), row.orientation) << row.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Mirroring across maps canvas column x to source column 2 - x: with negative
                // width, canvas (0, 0) shows number(2, 0) = 30.
                const int px = row.mirrorX ? 2 - x : x;
                const int py = row.mirrorY ? 1 - y : y;
                EXPECT_EQ(readPixel(canvas, x, y), (Pixel{number(px, py), 0, 0, 255}))
                    << row.name << " at " << x << "," << y;
            }
        // Releases the canvas DC before the next row makes a new one.
        canvas.LoadDIBinDC(false);
    }
    EXPECT_EQ(imageBytes(source), before) << "orientation changes the view only";
}

TEST(cGDIPlus, RenderOpacityGreyLightAndRotation)
{
    ScopedProfile profile;
    c32bppDIB source;
    ASSERT_TRUE(source.InitializeDIB(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = pixelOf(source, x, y);
            p[0] = uint8_t(40 * x);
            p[1] = uint8_t(100 + 50 * y);
            p[2] = 200;
            p[3] = 255;
        }
    c32bppDIB canvas;
    ASSERT_TRUE(canvas.InitializeDIB(6, 6));
    const HDC dc = canvas.LoadDIBinDC(true);
    cGDIPlus bridge;

    CallLog::reset();
    // Opacity 0 returns true without drawing and without starting GDI+.
    EXPECT_TRUE(Access::render(bridge, source, dc, 0, 0, 0, 0, 4, 2));
    EXPECT_EQ(CallLog::current().gdipDrawImage, 0);
    EXPECT_EQ(CallLog::current().gdiplusStartup, 0) << "opacity 0 draws nothing and starts nothing";

    // Greyscale 0 turns each pixel into a luminance grey: canvas row 1 shows source row 1 (red
    // 200, green 150), so x = 0 gives 0.299 * 200 + 0.587 * 150 = 147.85.
    ASSERT_TRUE(Access::render(bridge, source, dc, 0, 100, 0, 0, 4, 2, false, 0));
    for (int x = 0; x < 4; ++x) {
        const Pixel p = readPixel(canvas, x, 1);
        EXPECT_EQ(p[0], p[1]) << x;
        EXPECT_EQ(p[1], p[2]) << x;
        EXPECT_NEAR(p[0], 0.299 * 200 + 0.587 * 150 + 0.114 * 40 * x, 1.5) << x;
    }

    // Half opacity into rows 2 and 3: the pixel reads alpha about 128 and premultiplied red 100,
    // half of 200.
    ASSERT_TRUE(Access::render(bridge, source, dc, 0, 50, 0, 2, 4, 2));
    EXPECT_NEAR(readPixel(canvas, 1, 2)[3], 128, 1);
    EXPECT_NEAR(readPixel(canvas, 1, 2)[2], 100, 1);

    // Light 50 into rows 4 and 5: source green 100 becomes 228, and red 200 plus 128 stops at 255.
    ASSERT_TRUE(Access::render(bridge, source, dc, 0, 100, 0, 4, 4, 2, false, -1, 0, 50));
    EXPECT_NEAR(readPixel(canvas, 0, 4)[1], 100 + 128, 1) << "light 50 adds half of full intensity";
    EXPECT_EQ(readPixel(canvas, 0, 4)[2], 255);

    // A quarter turn about the centre of (1, 1, 4, 2): the top row runs down column 3.
    c32bppDIB turned;
    ASSERT_TRUE(turned.InitializeDIB(6, 6));
    const HDC turnedDC = turned.LoadDIBinDC(true);
    ASSERT_TRUE(Access::render(bridge, source, turnedDC, 90, 100, 1, 1, 4, 2));
    for (int i = 0; i < 4; ++i) {
        // After the quarter turn, column 3 shows source row 0's blue 40 * i and column 2 shows
        // source row 1's green 150.
        EXPECT_EQ(readPixel(turned, 3, i)[0], 40 * i) << i;
        EXPECT_EQ(readPixel(turned, 2, i)[1], 150) << i;
    }
    // A pixel outside the turned area keeps alpha 0.
    EXPECT_EQ(readPixel(turned, 1, 1)[3], 0);
    turned.LoadDIBinDC(false);
    canvas.LoadDIBinDC(false);

    // Without a DC the draw fails.
    EXPECT_FALSE(Access::render(bridge, source, 0, 0, 100, 0, 0, 4, 2)) << "no DC";
}

TEST(cGDIPlus, ShutDownDropsTheCachedBitmapAndTheNextDrawMakesANewOne)
{
    ScopedProfile profile;
    c32bppDIB source;
    numbered(source);
    c32bppDIB canvas;
    ASSERT_TRUE(canvas.InitializeDIB(3, 2));
    const HDC dc = canvas.LoadDIBinDC(true);
    cGDIPlus bridge;
    uint32_t token = 0;
    ASSERT_TRUE(bridge.isGDIplusOk(token, true));
    // The first draw under the kept token leaves a cached bitmap.
    ASSERT_TRUE(Access::render(bridge, source, dc, 0, 100, 0, 0, 3, 2, false, -1, token));
    EXPECT_NE(Access::cachedBitmap(bridge), 0u);
    // Shutting down clears the cached bitmap and the orientation, since they were made under the
    // ended session.
    EXPECT_TRUE(Access::initialize(bridge, token, true));
    EXPECT_EQ(Access::cachedBitmap(bridge), 0u);
    EXPECT_EQ(Access::orientation(bridge), 0);
    // Erasing the canvas proves the next draw's pixels are newly drawn.
    canvas.EraseDIB();
    // Without a token the bridge starts its own session and caches a new bitmap.
    ASSERT_TRUE(Access::render(bridge, source, dc, 0, 100, 0, 0, 3, 2));
    EXPECT_NE(Access::cachedBitmap(bridge), 0u);
    EXPECT_EQ(readPixel(canvas, 2, 1)[0], number(2, 1));
    canvas.LoadDIBinDC(false);
}

TEST(cGDIPlus, LoadImageGDIplusTakesWhatGdiplusReads)
{
    ScopedProfile profile;
    const QImage picture = fixturePicture();
    const Bytes rgba = opaqueRgbaOf(picture);
    struct Row {
        const char* name;
        Bytes bytes;
        int tolerance;
    };
    // JPEG is lossy, so its channel values may be off by 8; the other formats must match exactly.
    const Row rows[] = {
        {"png", encodePng(48, 32, rgba), 0},   {"jpeg", withQt(picture, "jpeg"), 8},
        {"bmp", withQt(picture, "bmp"), 0},    {"gif", gifOf(picture), 0},
        {"tiff", withQt(picture, "tiff"), 0},
    };
    for (const Row& row : rows) {
        c32bppDIB image;
        cGDIPlus bridge;
        ASSERT_TRUE(Access::load(bridge, row.bytes, image)) << row.name;
        EXPECT_EQ(image.Width(), 48) << row.name;
        EXPECT_EQ(image.Height(), 32) << row.name;
        // Whatever the input format, the loaded image reports itcPng and no alpha.
        EXPECT_EQ(image.ImageType(), itcPng) << row.name;
        EXPECT_FALSE(image.Alpha()) << row.name;
        // Green near the top left, red at bottom left and blue at bottom right, all opaque, for
        // every format.
        EXPECT_NEAR(readPixel(image, 4, 4)[1], 255, row.tolerance) << row.name << ": green on top";
        EXPECT_NEAR(readPixel(image, 4, 28)[2], 255, row.tolerance) << row.name;
        EXPECT_NEAR(readPixel(image, 44, 28)[0], 255, row.tolerance) << row.name;
        EXPECT_EQ(readPixel(image, 44, 28)[3], 255) << row.name;
    }

    // TGA is not among GDI+'s decoders: refused, the target keeps its picture.
    const Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 1, 2, 3, 4, 5, 6};
    c32bppDIB kept;
    numbered(kept);
    const Bytes before = imageBytes(kept);
    cGDIPlus bridge;
    // A refused decode leaves the target's size and pixels as they were.
    EXPECT_FALSE(Access::load(bridge, tga, kept));
    EXPECT_EQ(kept.Width(), 3);
    EXPECT_EQ(imageBytes(kept), before);
    // A missing file is refused in the same way.
    EXPECT_FALSE(Access::loadFile(bridge, "/nonexistent/picture.png", kept));
    EXPECT_EQ(kept.Width(), 3);

    QTemporaryDir folder;
    const std::string name = folder.filePath("copy").toStdString();   // no extension, as in TmpPho
    {
        std::ofstream file(name, std::ios::binary);
        const Bytes png = encodePng(48, 32, rgba);
        file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    c32bppDIB fromFile;
    // The file is read by content, so the missing extension does not matter.
    EXPECT_TRUE(Access::loadFile(bridge, name, fromFile));
    EXPECT_EQ(fromFile.Width(), 48);
}

TEST(cGDIPlus, LoadedAlphaIsPremultipliedOrOpaque)
{
    ScopedProfile profile;
    // 2 x 1: straight red 200 at alpha 128, then a fully transparent pixel.
    c32bppDIB translucent;
    cGDIPlus bridge;
    // Straight red 200 at alpha 128 is stored premultiplied as 200 * 128 / 255, about 100.
    ASSERT_TRUE(Access::load(bridge, encodePng(2, 1, {200, 0, 0, 128, 0, 0, 0, 0}), translucent));
    EXPECT_TRUE(translucent.Alpha());
    EXPECT_NEAR(readPixel(translucent, 0, 0)[2], 100, 1);
    EXPECT_EQ(readPixel(translucent, 0, 0)[3], 128);
    // A fully transparent pixel is stored as all zeros.
    EXPECT_EQ(readPixel(translucent, 1, 0), (Pixel{0, 0, 0, 0}));

    // Wholly transparent: classified as without alpha, so its alpha bytes must say opaque.
    c32bppDIB transparent;
    // The second pixel carries green 9 at alpha 0; both pixels must still come out opaque.
    ASSERT_TRUE(Access::load(bridge, encodePng(2, 1, {200, 0, 0, 0, 0, 9, 0, 0}), transparent));
    EXPECT_FALSE(transparent.Alpha());
    EXPECT_EQ(readPixel(transparent, 0, 0)[3], 255);
    EXPECT_EQ(readPixel(transparent, 1, 0)[3], 255);
}

TEST(cGDIPlus, StreamsKeepTheirExactSizeAndRangesAreChecked)
{
    ScopedProfile profile;
    // A growable stream holds more block than it has written; only the written bytes come out.
    IStream* stream = nullptr;
    // A stream on a block it allocates and grows itself, freed when the stream is released.
    ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
    const Bytes written = {1, 2, 3, 4, 5};
    uint32_t count = 0;
    ASSERT_EQ(stream->Write(written.data(), 5, &count), S_OK);
    HGLOBAL memory = 0;
    GetHGlobalFromStream(stream, &memory);
    ASSERT_GT(GlobalSize(memory), written.size()) << "the fixture needs spare capacity";
    Bytes out;
    ASSERT_TRUE(Access::streamToArray(stream, out));
    EXPECT_EQ(out, written) << "block size " << GlobalSize(memory);
    stream->Release();

    const Bytes source = {10, 11, 12, 13};
    Bytes content;
    // Start 1 skips the first byte: 11, 12, 13.
    ASSERT_TRUE(Access::streamFrom(source, 1, content));
    EXPECT_EQ(content, (Bytes{11, 12, 13}));
    // Start 4 equals the size, one past the last index.
    EXPECT_FALSE(Access::streamFrom(source, 4, content)) << "start past the last index";
    EXPECT_FALSE(Access::streamFrom(source, -1, content));
    // An empty array at start 0 gives an empty stream rather than a failure.
    ASSERT_TRUE(Access::streamFrom({}, 0, content));
    EXPECT_TRUE(content.empty());
}

TEST(cGDIPlus, ACachedBitmapNeverOutlivesThePixelsItLiesOver)
{
    ScopedProfile profile;
    c32bppDIB source;
    numbered(source);
    c32bppDIB canvas;
    ASSERT_TRUE(canvas.InitializeDIB(4, 4));
    const HDC dc = canvas.LoadDIBinDC(true);
    cGDIPlus bridge;
    // The first draw caches a bitmap over the source's 3 x 2 pixels.
    ASSERT_TRUE(Access::render(bridge, source, dc, 0, 100, 0, 0, 3, 2));
    // New pixel memory of another size under the same image: the bridge lays a new bitmap over it.
    ASSERT_TRUE(source.InitializeDIB(4, 4));
    pixelOf(source, 3, 3)[1] = 77;
    pixelOf(source, 3, 3)[3] = 255;
    ASSERT_TRUE(Access::render(bridge, source, dc, 0, 100, 0, 0, 4, 4));
    // Green 77 exists only in the new 4 x 4 memory, so seeing it on the canvas shows the bitmap
    // was rebuilt over that memory.
    EXPECT_EQ(readPixel(canvas, 3, 3)[1], 77);
    canvas.LoadDIBinDC(false);
}
