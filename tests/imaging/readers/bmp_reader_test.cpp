// The BMP reader: its own 32-bpp path, the system picture loader behind everything else (other
// BMPs compared with Qt, JPEG photos with libjpeg) and the conversion of pictures and bitmap
// handles.

#include "imaging/readers/ReaderFixtures.h"

#include "imaging/c32bppDIB.h"
#include "imaging/readers/cBMPparser.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/metafile_recording.h"
#include "platform/ole_picture.h"

#include <QBuffer>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <climits>

using namespace readerfixtures;

namespace {

// Distinct B, G, R bytes for every pixel of a small image.
uint32_t colourAt(int32_t x, int32_t y) { return uint32_t(10 + 40 * x) | uint32_t(20 + 30 * y) << 8 | uint32_t(200 - 7 * x - 11 * y) << 16; }

// A 32-bpp uncompressed BMP whose alpha bytes come from alphaAt.
Bytes bmp32(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& pixel,
            uint32_t headerSize = 40)
{
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 32;
    spec.headerSize = headerSize;
    spec.pixels = bmpRows(width, height < 0 ? -height : height, 32, height < 0, pixel);
    return bmpFile(spec);
}

bool load(const Bytes& bytes, c32bppDIB& host, int32_t offset = 0, int32_t length = -1)
{
    cBMPparser parser;
    return parser.LoadStream(bytes, host, offset, length < 0 ? int32_t(bytes.size()) - offset : length);
}

// The host's pixels against Qt's decode of the same bytes, every pixel opaque.
void expectEqualToQt(const c32bppDIB& host, const Bytes& bytes, const char* name)
{
    const QImage qt = qtDecode(bytes, "BMP");
    ASSERT_FALSE(qt.isNull()) << name;
    ASSERT_EQ(host.Width(), qt.width()) << name;
    ASSERT_EQ(host.Height(), qt.height()) << name;
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            ASSERT_EQ(hostPixel(host, x, y), qt.pixel(x, y) | 0xFF000000u) << name << " at " << x << "," << y;
}

TEST(BmpReader, ThirtyTwoBitFilesTakeTheOwnPathAndClassifyTheirAlpha)
{
    struct Case {
        const char* name;
        std::function<uint32_t(int32_t, int32_t)> pixel;   // as stored
        int32_t height;
        uint32_t headerSize;
        int32_t type;
        bool alpha;
        std::function<uint32_t(int32_t, int32_t)> expected;
    };
    const auto unusedAlpha = [](int32_t x, int32_t y) { return colourAt(x, y); };
    const auto straight = [](int32_t x, int32_t) { return x == 0 ? 0x80C80000u : 0xFF000000u | colourAt(x, 0); };
    const auto premultiplied = [](int32_t x, int32_t y) { return x == 1 ? 0x80403020u : 0xFF000000u | colourAt(x, y); };
    const Case cases[] = {
        {"alpha all 0", unusedAlpha, 2, 40, itcBitmap, false,
         [](int32_t x, int32_t y) { return 0xFF000000u | colourAt(x, y); }},
        // Red 200 at alpha 128 becomes 200 * 128 \ 255 = 100.
        {"straight alpha", straight, 2, 40, itcBitmapStraightAlpha, true,
         [](int32_t x, int32_t) { return x == 0 ? 0x80640000u : 0xFF000000u | colourAt(x, 0); }},
        {"premultiplied alpha", premultiplied, 2, 40, itcBitmapPremultiplied, true, premultiplied},
        {"top-down rows", straight, -2, 40, itcBitmapStraightAlpha, true,
         [](int32_t x, int32_t) { return x == 0 ? 0x80640000u : 0xFF000000u | colourAt(x, 0); }},
        {"version 5 header", premultiplied, 2, 124, itcBitmapPremultiplied, true, premultiplied},
    };
    for (const Case& c : cases) {
        // Stored behind 100 unrelated bytes, so every read must count from the offset.
        Bytes bytes(100, 0xEE);
        const Bytes file = bmp32(3, c.height, c.pixel, c.headerSize);
        bytes.insert(bytes.end(), file.begin(), file.end());
        bytes.insert(bytes.end(), 7, 0xEE);
        c32bppDIB host;
        ASSERT_TRUE(load(bytes, host, 100, int32_t(file.size()))) << c.name;
        ASSERT_EQ(host.Width(), 3) << c.name;
        ASSERT_EQ(host.Height(), 2) << c.name;
        EXPECT_EQ(host.ImageType(), c.type) << c.name;
        EXPECT_EQ(host.Alpha(), c.alpha) << c.name;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(hostPixel(host, x, y), c.expected(x, y)) << c.name << " at " << x << "," << y;
    }
}

TEST(BmpReader, OtherBitmapsComeThroughTheSystemLoaderOpaqueAsQtDecodesThem)
{
    const Bytes grey16 = [] {
        Bytes palette;
        for (int i = 0; i < 16; ++i)
            palette.insert(palette.end(), {uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t(i * 5), 0});
        return palette;
    }();
    auto spec = [](int32_t width, int32_t height, uint16_t bits, Bytes palette, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
        BmpSpec s;
        s.width = width;
        s.height = height;
        s.bitCount = bits;
        s.palette = std::move(palette);
        s.pixels = bmpRows(width, height < 0 ? -height : height, bits, height < 0, pixel);
        return s;
    };
    const auto index = [](int32_t x, int32_t y) { return uint32_t(x + 3 * y) % 16; };
    BmpSpec rle = spec(5, 3, 4, grey16, index);
    // Each row: a run of 5 pixels alternating 1 and 2, then end of line; end of bitmap.
    rle.compression = 2;
    rle.pixels = {5, 0x12, 0, 0, 5, 0x34, 0, 0, 5, 0x56, 0, 1};
    BmpSpec fields = spec(3, 2, 32, {}, [](int32_t x, int32_t y) { return colourAt(x, y) | 0x80000000u; });
    fields.compression = 3;
    fields.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    BmpSpec fieldsWithAlpha = fields;
    fieldsWithAlpha.headerSize = 124;
    fieldsWithAlpha.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

    const struct {
        const char* name;
        BmpSpec spec;
    } cases[] = {
        {"24 bpp", spec(5, 3, 24, {}, colourAt)},
        {"24 bpp top-down", spec(5, -3, 24, {}, colourAt)},
        {"8 bpp", spec(5, 3, 8, grey16, index)},
        {"4 bpp", spec(7, 3, 4, grey16, index)},
        {"1 bpp", spec(9, 2, 1, {0, 0, 0, 0, 255, 255, 255, 0}, [](int32_t x, int32_t y) { return uint32_t(x + y) & 1; })},
        {"4 bpp RLE", rle},
        {"32 bpp bit fields", fields},
        {"32 bpp bit fields with alpha", fieldsWithAlpha},
    };
    for (const auto& c : cases) {
        const Bytes bytes = bmpFile(c.spec);
        c32bppDIB host;
        ASSERT_TRUE(load(bytes, host)) << c.name;
        EXPECT_EQ(host.ImageType(), itcBitmap) << c.name;
        EXPECT_FALSE(host.Alpha()) << c.name;
        expectEqualToQt(host, bytes, c.name);
    }
    // Alpha in a bit-field BMP is not drawn: the colours stay as stored, not darkened by it.
    for (const BmpSpec& s : {fields, fieldsWithAlpha}) {
        c32bppDIB host;
        ASSERT_TRUE(load(bmpFile(s), host));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(hostPixel(host, x, y), 0xFF000000u | colourAt(x, y)) << x << "," << y;
    }
}

TEST(BmpReader, SixteenBitBitmapsReachTheFullRange)
{
    // Qt's reader scales the fields (white reads 248); the platform repeats their bits: white stays
    // white, level 16 of 5 bits is 132 and level 32 of 6 bits is 130.
    BmpSpec plain;
    plain.width = 2;
    plain.height = 1;
    plain.bitCount = 16;
    plain.pixels = bmpRows(2, 1, 16, false, [](int32_t x, int32_t) { return x == 0 ? 0x7FFFu : 0x4210u; });
    BmpSpec fields = plain;
    fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    fields.pixels = bmpRows(2, 1, 16, false, [](int32_t x, int32_t) { return x == 0 ? 0xFFFFu : 0x8410u; });
    const struct {
        const char* name;
        BmpSpec spec;
        uint32_t expected[2];
    } cases[] = {
        {"5-5-5", plain, {0xFFFFFFFF, 0xFF848484}},
        {"5-6-5 bit fields", fields, {0xFFFFFFFF, 0xFF848284}},
    };
    for (const auto& c : cases) {
        c32bppDIB host;
        ASSERT_TRUE(load(bmpFile(c.spec), host)) << c.name;
        EXPECT_EQ(host.ImageType(), itcBitmap) << c.name;
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(hostPixel(host, x, 0), c.expected[x]) << c.name << " at " << x;
    }
}

TEST(BmpReader, ThirtyTwoBitFileOneByteShortIsNotReadByTheOwnPath)
{
    // Half-transparent pixels: the own path would keep them, the system loader makes them opaque.
    const Bytes whole = bmp32(3, 2, [](int32_t x, int32_t y) { return 0x80000000u | (colourAt(x, y) & 0x7F7F7F); });
    c32bppDIB host;
    ASSERT_TRUE(load(whole, host));
    EXPECT_EQ(host.ImageType(), itcBitmapPremultiplied);

    // The system loader refuses uncompressed rows that are not all there either.
    const Bytes cut(whole.begin(), whole.end() - 1);
    c32bppDIB fallback;
    EXPECT_FALSE(load(cut, fallback));
    EXPECT_EQ(fallback.Handle(), 0u);
}

TEST(BmpReader, JpegPhotosDecodeThroughTheSystemLoaderExactlyAsLibjpeg)
{
    const auto photo = [](int x, int y) {
        return uint32_t((x * 7 + y * 3) & 255) << 16 | uint32_t((x * y) & 255) << 8 | uint32_t((255 - x * 2 + y) & 255);
    };
    const struct {
        const char* name;
        int width, height, components;
        bool progressive;
    } cases[] = {
        {"baseline colour", 61, 37, 3, false},
        {"progressive colour", 64, 48, 3, true},
        {"greyscale", 33, 17, 1, false},
    };
    for (const auto& c : cases) {
        const Bytes jpeg = jpegFile(c.width, c.height, c.components, 85, c.progressive, photo);
        int width = 0, height = 0;
        const std::vector<uint32_t> expected = libjpegDecode(jpeg, width, height);
        // Inside a larger array, as the loader hands over a range of the file's bytes.
        Bytes bytes(11, 0x42);
        bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
        c32bppDIB host;
        ASSERT_TRUE(load(bytes, host, 11, int32_t(jpeg.size()))) << c.name;
        ASSERT_EQ(host.Width(), width) << c.name;
        ASSERT_EQ(host.Height(), height) << c.name;
        EXPECT_EQ(host.ImageType(), itcBitmap) << c.name;
        EXPECT_FALSE(host.Alpha()) << c.name;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(hostPixel(host, x, y), 0xFF000000u | expected[size_t(y) * size_t(width) + size_t(x)])
                    << c.name << " at " << x << "," << y;
    }
}

// The system loader reads a JPEG's header when it loads and its pixels when they are drawn: a
// stream whose pixels cannot be decoded after a sound header (no quantisation tables) is still no
// picture.
TEST(BmpReader, JpegWhosePixelsDoNotDecodeIsRefused)
{
    const Bytes jpeg = jpegFile(16, 16, 3, 85, false, [](int x, int y) { return uint32_t(x * 16 + y); });
    Bytes withoutTables(jpeg.begin(), jpeg.begin() + 2);
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        const bool quantisation = jpeg[at] == 0xFF && jpeg[at + 1] == 0xDB;
        if (!quantisation)
            withoutTables.insert(withoutTables.end(), jpeg.begin() + long(at), jpeg.begin() + long(at + 2 + length));
        if (jpeg[at + 1] == 0xDA) {   // the scan runs to the end of the file
            withoutTables.insert(withoutTables.end(), jpeg.begin() + long(at + 2 + length), jpeg.end());
            break;
        }
        at += 2 + length;
    }
    ASSERT_LT(withoutTables.size(), jpeg.size());
    c32bppDIB host;
    EXPECT_FALSE(load(withoutTables, host));
    EXPECT_EQ(host.Handle(), 0u);
    c32bppDIB sound;
    EXPECT_TRUE(load(jpeg, sound));
}

TEST(BmpReader, RefusesHeadersAndRangesItCannotUse)
{
    const Bytes good = bmp32(2, 2, colourAt);
    auto withField = [&](size_t at, uint32_t value) {
        Bytes bytes = good;
        setDword(bytes, at, value);
        return bytes;
    };
    const struct {
        const char* name;
        Bytes bytes;
        int32_t offset;
        int32_t length;
    } cases[] = {
        {"width 0", withField(18, 0), 0, -1},
        {"width -1", withField(18, uint32_t(-1)), 0, -1},
        {"height 0", withField(22, 0), 0, -1},
        {"BM in 33 bytes", Bytes(good.begin(), good.begin() + 33), 0, -1},
        {"one byte", Bytes{'B'}, 0, -1},
        {"not a picture", Bytes(64, 0x5A), 0, -1},
        {"range past the array", good, 10, int32_t(good.size())},
        {"negative offset", good, -1, 10},
        {"no bytes", good, 0, 0},
        // The room check in 64 bits: the most negative height must not wrap into rows that
        // seem to fit.
        {"height -2^31", withField(22, 0x80000000u), 0, -1},
    };
    for (const auto& c : cases) {
        c32bppDIB host;
        EXPECT_FALSE(load(c.bytes, host, c.offset, c.length)) << c.name;
        EXPECT_EQ(host.Handle(), 0u) << c.name;
    }
}

TEST(BmpReader, PixelOffsetsBeyondTheStreamNeverReachTheOwnPath)
{
    // Read signed, these offsets would make the room look large and the rows start before the
    // stream. Premultiplied alpha shows which path ran: the own path keeps it (type 7), the system
    // loader, free to make of the file what it can, gives an opaque bitmap.
    const Bytes good = bmp32(2, 2, [](int32_t x, int32_t y) { return 0x80000000u | (colourAt(x, y) & 0x7F7F7F); });
    for (uint32_t offset : {0xFFFFFF00u, 0x80000000u, uint32_t(good.size() - 15)}) {
        Bytes bytes = good;
        setDword(bytes, 10, offset);
        c32bppDIB host;
        if (load(bytes, host)) {
            EXPECT_EQ(host.ImageType(), itcBitmap) << offset;
            EXPECT_FALSE(host.Alpha()) << offset;
        } else {
            EXPECT_EQ(host.Handle(), 0u) << offset;
        }
    }
}

TEST(BmpReader, HugeDeclaredSizesFailBeforeAllocating)
{
    winstub::ScopedProfile profile;
    profile->pixelMemoryCap = uint64_t(64) << 20;
    // 65535 x 65535 at 24 bpp in a 54-byte file, and a 32-bpp one whose rows would all be there
    // only if the file were 16 GiB: refused by the cap, not by running out of memory.
    BmpSpec spec;
    spec.width = 65535;
    spec.height = 65535;
    spec.bitCount = 24;
    spec.pixels = Bytes(16, 0);
    BmpSpec deep = spec;
    deep.bitCount = 32;
    for (const Bytes& bytes : {bmpFile(spec), bmpFile(deep)}) {
        c32bppDIB host;
        EXPECT_FALSE(load(bytes, host));
        EXPECT_EQ(host.Handle(), 0u);
    }
    // A whole 32-bpp file whose image the surface refuses: no image, and no second attempt.
    profile->pixelMemoryCap = 1024;
    c32bppDIB host;
    EXPECT_FALSE(load(bmp32(32, 32, colourAt), host));
    EXPECT_EQ(host.Handle(), 0u);
}

TEST(BmpReader, SystemLoaderRunsOnlyForAHostWithoutImage)
{
    BmpSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.pixels = bmpRows(4, 2, 24, false, colourAt);
    const Bytes bytes = bmpFile(spec);
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(7, 7));
    EXPECT_FALSE(load(bytes, host));
    EXPECT_EQ(host.Width(), 7);
}

TEST(BmpReader, IconBytesBecomeAnOpaqueIconPicture)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(QColor(200, 30, 40));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(icon.save(&buffer, "ICO"));
    const Bytes bytes(encoded.begin(), encoded.end());
    c32bppDIB host;
    ASSERT_TRUE(load(bytes, host));
    EXPECT_EQ(host.ImageType(), itcIcon);
    EXPECT_FALSE(host.Alpha());
    EXPECT_EQ(host.Width(), 16);
    EXPECT_EQ(hostPixel(host, 5, 9), 0xFFC81E28u);
}

TEST(BmpReader, EveryTruncationOfAFileFailsCleanly)
{
    // A cut 32-bpp BMP is refused at every length, by the own path and the system loader alike.
    const Bytes bmp = bmp32(3, 2, colourAt);
    for (size_t size = 0; size < bmp.size(); ++size) {
        c32bppDIB host;
        EXPECT_FALSE(load(bmp, host, 0, int32_t(size))) << size;
        EXPECT_EQ(host.Handle(), 0u) << size;
    }
    // A cut JPEG may still decode (the decoder pads it); whatever comes must be whole.
    const Bytes jpeg = jpegFile(16, 16, 3, 80, false, [](int x, int y) { return uint32_t(x * 16) << 8 | uint32_t(y * 16); });
    for (size_t size = 0; size < jpeg.size(); ++size) {
        c32bppDIB host;
        if (load(jpeg, host, 0, int32_t(size))) {
            EXPECT_NE(host.Handle(), 0u) << size;
            EXPECT_EQ(host.Width(), 16) << size;
        }
    }
}

// ---- pictures and handles --------------------------------------------------------------------

struct Dib {
    winstub::HBITMAP handle = 0;
    uint8_t* bits = nullptr;
    Dib(int32_t width, int32_t height, uint16_t bitCount)
    {
        winstub::BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = bitCount;
        void* memory = nullptr;
        handle = winstub::CreateDIBSection(0, &info, 0, &memory, 0, 0);
        bits = static_cast<uint8_t*>(memory);
    }
    ~Dib() { winstub::DeleteObject(handle); }
};

TEST(BmpReaderPictures, BitmapHandlesByDepth)
{
    // 32 bpp: the rows as stored, alpha classified (red 200 at alpha 128 is straight alpha).
    Dib deep(2, 2, 32);
    const uint32_t stored[4] = {0x80C80000u, 0xFF102030u, 0xFF405060u, 0xFF708090u};
    std::memcpy(deep.bits, stored, sizeof stored);
    cBMPparser parser;
    c32bppDIB host;
    ASSERT_TRUE(parser.ConvertstdPicTo32bpp(nullptr, deep.handle, host, 0));
    EXPECT_EQ(host.ImageType(), itcBitmapStraightAlpha);
    EXPECT_TRUE(host.Alpha());
    EXPECT_EQ(0, std::memcmp(host.BitsPointer() + 4, stored + 1, 12));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(host.BitsPointer())[0], 0x80640000u);

    // 24 bpp: blitted, alpha 255, whatever bit count the caller claims.
    Dib shallow(3, 2, 24);
    for (int i = 0; i < 18; ++i)
        shallow.bits[i + (i >= 9 ? 3 : 0)] = uint8_t(10 * i + 1);
    winstub::CallLog::reset();
    c32bppDIB opaque;
    ASSERT_TRUE(parser.ConvertstdPicTo32bpp(nullptr, shallow.handle, opaque, 32));
    EXPECT_EQ(winstub::CallLog::current().bitBlt, 1);
    EXPECT_EQ(opaque.ImageType(), itcBitmap);
    EXPECT_FALSE(opaque.Alpha());
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* in = shallow.bits + row * 12 + x * 3;
            const uint32_t expected = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
            EXPECT_EQ(hostPixel(opaque, x, 1 - row), expected) << x << "," << row;
        }

    // A device bitmap hands out no bits: read back through GetDIBits, whose fourth byte is 0.
    const winstub::HDC screen = winstub::GetDC(0);
    const winstub::HBITMAP device = winstub::CreateCompatibleBitmap(screen, 4, 3);
    winstub::ReleaseDC(0, screen);
    c32bppDIB read;
    ASSERT_TRUE(parser.ConvertstdPicTo32bpp(nullptr, device, read, 0));
    EXPECT_EQ(read.Width(), 4);
    EXPECT_EQ(read.Height(), 3);
    EXPECT_EQ(read.ImageType(), itcBitmap);
    EXPECT_EQ(hostPixel(read, 3, 2), 0xFF000000u);
    winstub::DeleteObject(device);
}

TEST(BmpReaderPictures, NoSourceOrNoRoomGivesNoImage)
{
    cBMPparser parser;
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(2, 2));
    EXPECT_FALSE(parser.ConvertstdPicTo32bpp(nullptr, 0, host, 0));
    EXPECT_NE(host.Handle(), 0u);   // nothing was created, so nothing was replaced

    // The image surface refuses the size: no image, and nothing is drawn.
    Dib source(100, 100, 24);
    winstub::ScopedProfile profile;
    profile->pixelMemoryCap = 1024;
    winstub::CallLog::reset();
    c32bppDIB refused;
    EXPECT_FALSE(parser.ConvertstdPicTo32bpp(nullptr, source.handle, refused, 24));
    EXPECT_EQ(refused.Handle(), 0u);
    EXPECT_EQ(winstub::CallLog::current().bitBlt, 0);
}

winstub::IPicturePtr pictureOver(short type, winstub::HANDLE32 handle)
{
    winstub::PICTDESC description;
    description.picType = winstub::UINT(type);
    description.handle = handle;
    void* picture = nullptr;
    winstub::OleCreatePictureIndirect(&description, winstub::IID_IPicture, FALSE, &picture);
    return winstub::IPicturePtr::adopt(static_cast<winstub::IPicture*>(picture));
}

TEST(BmpReaderPictures, PictureSizesComeBackFromHimetricToTheLastPixel)
{
    cBMPparser parser;
    // 56364 px is the widest picture whose HIMETRIC width still fits the 32-bit twips.
    for (int32_t width : {1, 357, 358, 359, 4000, 20000, 56364}) {
        Dib source(width, 1, 24);
        const winstub::IPicturePtr picture = pictureOver(winstub::PICTYPE_BITMAP, source.handle);
        c32bppDIB host;
        ASSERT_TRUE(parser.ConvertstdPicTo32bpp(picture.get(), 0, host, 0)) << width;
        EXPECT_EQ(host.Width(), width);
        EXPECT_EQ(host.Height(), 1);
        EXPECT_EQ(host.ImageType(), itcBitmap);
    }
    Dib tooWide(56365, 1, 24);
    const winstub::IPicturePtr picture = pictureOver(winstub::PICTYPE_BITMAP, tooWide.handle);
    c32bppDIB host;
    EXPECT_FALSE(parser.ConvertstdPicTo32bpp(picture.get(), 0, host, 0));
    EXPECT_EQ(host.Handle(), 0u);

    const winstub::IPicturePtr empty = pictureOver(winstub::PICTYPE_NONE, 0);
    EXPECT_FALSE(parser.ConvertstdPicTo32bpp(empty.get(), 0, host, 0));
}

TEST(BmpReaderPictures, MetafilePixelsNeverDrawnBecomeTransparent)
{
    QPicture drawing;
    {
        QPainter painter(&drawing);
        painter.fillRect(QRect(0, 0, 4, 2), QColor(200, 100, 50));
    }
    for (const bool enhanced : {false, true}) {
        const winstub::HANDLE32 handle = enhanced ? winstub::HANDLE32(winstub::recordEnhMetafile(drawing, 8, 4))
                                                  : winstub::HANDLE32(winstub::recordMetafile(drawing, 8, 4));
        const short type = enhanced ? winstub::PICTYPE_ENHMETAFILE : winstub::PICTYPE_METAFILE;
        const winstub::IPicturePtr picture = pictureOver(type, handle);
        cBMPparser parser;
        c32bppDIB host;
        ASSERT_TRUE(parser.ConvertstdPicTo32bpp(picture.get(), 0, host, 0));
        ASSERT_EQ(host.Width(), 8);
        ASSERT_EQ(host.Height(), 4);
        EXPECT_EQ(host.ImageType(), type);
        EXPECT_TRUE(host.Alpha());
        EXPECT_EQ(hostPixel(host, 0, 0), 0xFFC86432u);
        EXPECT_EQ(hostPixel(host, 3, 1), 0xFFC86432u);
        EXPECT_EQ(hostPixel(host, 4, 0), 0u);
        EXPECT_EQ(hostPixel(host, 0, 2), 0u);
        if (enhanced)
            winstub::DeleteEnhMetaFile(winstub::HENHMETAFILE(handle));
        else
            winstub::DeleteMetaFile(winstub::HMETAFILE(handle));
    }
}

} // namespace
