/*
 * Tests the GDI+ image codec calls: the encoder list, PNG and JPEG saving with alpha handling and
 * a quality parameter, and decoding the accepted formats from plain streams, global-memory streams
 * and files. It also checks refusal of unreadable bytes and of pictures over the pixel-memory cap,
 * and the deferred decoding of JPEG and PNG pixels. Pictures are loaded into a Loaded, which
 * disposes of the image when it goes out of scope. Pixels are checked by saving the picture back
 * as PNG and decoding that with the fixtures' decodePng. Each test opens a Session first.
 */
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_graphics.h"
#include "platform/gdiplus_image.h"
#include "platform/global_memory.h"
#include "support/gdiplus_fixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace winstub;
using namespace gdiplusfixtures;

namespace {

CLSID encoderClsid(const std::u16string& mime)
{
    UINT count = 0;
    UINT size = 0;
    // The first call gets the count and byte size and the second fills the records; a missing MIME
    // type fails the test and returns a value-initialized CLSID.
    GdipGetImageEncodersSize(&count, &size);
    std::vector<ImageCodecInfo> codecs(count);
    GdipGetImageEncoders(count, size, codecs.data());
    for (const ImageCodecInfo& codec : codecs) {
        if (codec.MimeType == mime)
            return codec.Clsid;
    }
    ADD_FAILURE() << "no encoder";
    return {};
}

Bytes saved(GpImage image, const std::u16string& mime, const EncoderParameters* parameters = nullptr)
{
    MemoryStream stream;
    const CLSID clsid = encoderClsid(mime);
    EXPECT_EQ(GdipSaveImageToStream(image, &stream, &clsid, parameters), Ok);
    // The encoded bytes are returned even if the save failed; the EXPECT above reports that case.
    return stream.data;
}

struct Loaded {
    GpImage image = 0;
    // Starts as GenericError, so a helper that stops on a failed ASSERT leaves a status that is
    // not Ok.
    GpStatus status = GenericError;
    ~Loaded() { GdipDisposeImage(image); }
};

void loadBytes(const Bytes& bytes, Loaded& loaded)
{
    MemoryStream stream;
    stream.data = bytes;
    loaded.status = GdipLoadImageFromStream(&stream, &loaded.image);
}

// Through a stream over global memory from position on, as the bridge hands GDI+ its bytes; the
// stream and its block are gone before the picture is used.
void loadFromGlobalMemory(const Bytes& bytes, Loaded& loaded, int64_t position = 0)
{
    // Passing TRUE to CreateStreamOnHGlobal makes releasing the stream free this block, so after
    // the Release below the picture cannot be reading from it.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    ASSERT_NE(memory, 0u);
    // Empty input has nothing to copy, so the block is never locked.
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
        GlobalUnlock(memory);
    }
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(memory, TRUE, &stream), S_OK);
    // Seeking first makes the load start at position, as with the five leading bytes in the file
    // test.
    ASSERT_EQ(stream->Seek(position, STREAM_SEEK_SET, nullptr), S_OK);
    loaded.status = GdipLoadImageFromStream(stream, &loaded.image);
    stream->Release();
}

// Pixel (x, y) of a decoded picture as GDI+ presents it, via PNG and libpng.
Decoded presentedPixels(GpImage image)
{
    Decoded decoded;
    EXPECT_TRUE(decodePng(saved(image, u"image/png"), decoded));
    return decoded;
}


// The JPEG without its quantization tables: the header still reads, the pixels cannot be decoded.
Bytes withoutQuantizationTables(const Bytes& jpeg)
{
    // Keeps the two-byte start marker, then walks the marker segments up to the start of scan.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        // The length is big-endian and counts its own two bytes but not the marker: 0x00 0x43 is
        // 67, so the next marker lies 69 bytes on.
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // Every segment except DQT (0xDB), which holds the quantization tables, is copied.
        if (jpeg[at + 1] != 0xDB)
            out.insert(out.end(), jpeg.begin() + long(at), jpeg.begin() + long(at + 2 + length));
        at += 2 + length;
    }
    // The scan marker and everything after it are copied unchanged.
    out.insert(out.end(), jpeg.begin() + long(at), jpeg.end());
    return out;
}

size_t startOfScan(const Bytes& jpeg)
{
    // Returns the offset of the first start-of-scan marker after the start marker, or 0 if there
    // is none.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i;
    return 0;
}

} // namespace

TEST(GdiplusCodec, EncoderRecordsCarryTheirMimeTypes)
{
    Session gdiplus;
    UINT count = 0;
    UINT size = 0;
    ASSERT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    ASSERT_GE(count, 2u);
    // Each record counts at its own size alone, so a buffer one byte short is refused.
    EXPECT_EQ(size, count * sizeof(ImageCodecInfo));
    std::vector<ImageCodecInfo> codecs(count);
    EXPECT_NE(GdipGetImageEncoders(count, size - 1, codecs.data()), Ok);
    ASSERT_EQ(GdipGetImageEncoders(count, size, codecs.data()), Ok);
    std::vector<std::u16string> mimes;
    for (const ImageCodecInfo& codec : codecs)
        mimes.emplace_back(codec.MimeType);
    EXPECT_NE(std::find(mimes.begin(), mimes.end(), u"image/png"), mimes.end());
    EXPECT_NE(std::find(mimes.begin(), mimes.end(), u"image/jpeg"), mimes.end());
    // The first two records must name different encoders.
    EXPECT_FALSE(IsEqualGUID(codecs[0].Clsid, codecs[1].Clsid));
}

TEST(GdiplusCodec, PngWritesStraightAlphaAsPresented)
{
    Session gdiplus;
    // Bottom-up 1 x 2: memory row 0 (the bottom image row) premultiplied red 100 at alpha 128,
    // row 1 (the top) opaque blue.
    uint8_t memory[8] = {0, 0, 100, 128, 255, 0, 0, 255};
    GpBitmap bitmap = 0;
    // Stride 4 for a one-pixel-wide 32-bit row; bytes are B, G, R, A.
    ASSERT_EQ(GdipCreateBitmapFromScan0(1, 2, 4, PixelFormat32bppPARGB, memory, &bitmap), Ok);
    // Rotate180FlipX is a vertical flip, which turns the memory rows over.
    ASSERT_EQ(GdipImageRotateFlip(bitmap, Rotate180FlipX), Ok);
    Decoded png;
    ASSERT_TRUE(decodePng(saved(bitmap, u"image/png"), png));
    ASSERT_EQ(png.width, 1);
    ASSERT_EQ(png.height, 2);
    EXPECT_EQ(png.at(0, 0)[2], 255) << "upright: the top row is blue";
    // Straightening divides by alpha: 100 * 255 / 128 is 199.2, so 199 within 1; the PNG's
    // channels are R, G, B, A.
    EXPECT_NEAR(png.at(0, 1)[0], 199, 1) << "100 at alpha 128 is straight 199";
    EXPECT_EQ(png.at(0, 1)[3], 128);
    GdipDisposeImage(bitmap);
}

TEST(GdiplusCodec, JpegIsTheColoursOverBlackAtTheGivenQuality)
{
    Session gdiplus;
    constexpr int side = 64;
    std::vector<uint8_t> memory(side * side * 4);
    std::mt19937 noise(7);
    // Random colours at full alpha compress poorly, so the file size follows the quality.
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = i % 4 == 3 ? 255 : uint8_t(noise());
    GpBitmap bitmap = 0;
    ASSERT_EQ(GdipCreateBitmapFromScan0(side, side, side * 4, PixelFormat32bppPARGB, memory.data(),
                                        &bitmap), Ok);

    // quality is the lambda's own copy, and its address stays valid for the save inside the call.
    auto atQuality = [&](DWORD quality) {
        EncoderParameters parameters;
        parameters.Count = 1;
        parameters.Parameter[0] = {EncoderQuality, 1, EncoderParameterValueTypeLong, &quality};
        return saved(bitmap, u"image/jpeg", &parameters);
    };
    const Bytes low = atQuality(30);
    // CallLog keeps the quality the JPEG encoder was last given.
    EXPECT_EQ(CallLog::current().lastJpegQuality, 30);
    const Bytes high = atQuality(95);
    EXPECT_EQ(CallLog::current().lastJpegQuality, 95);
    EXPECT_GT(high.size(), low.size());
    saved(bitmap, u"image/jpeg");
    EXPECT_EQ(CallLog::current().lastJpegQuality, 75) << "the encoder's own default";

    // Memory rows 0..31 premultiplied red 100 at alpha 128, rows 32..63 opaque blue 120.
    for (size_t i = 0; i < memory.size(); i += 4) {
        const bool first = i < memory.size() / 2;
        memory[i + 0] = first ? 0 : 120;
        memory[i + 1] = 0;
        memory[i + 2] = first ? 100 : 0;
        memory[i + 3] = first ? 128 : 255;
    }
    Decoded jpeg;
    // The bitmap is not recreated; this save must already see the colours just written into its
    // memory.
    ASSERT_TRUE(decodeJpeg(atQuality(100), jpeg));
    EXPECT_EQ(jpeg.width, side);
    // Premultiplied red 100 over black stays 100; image row 10 lies in the first half of memory,
    // which sits on top.
    EXPECT_NEAR(jpeg.at(10, 10)[0], 100, 3) << "red over black, memory row 0 on top";
    EXPECT_NEAR(jpeg.at(10, 54)[2], 120, 3);
    EXPECT_NEAR(jpeg.at(10, 54)[0], 0, 3);

    DWORD tooHigh = 101;
    EncoderParameters parameters;
    parameters.Count = 1;
    parameters.Parameter[0] = {EncoderQuality, 1, EncoderParameterValueTypeLong, &tooHigh};
    MemoryStream stream;
    const CLSID jpegClsid = encoderClsid(u"image/jpeg");
    // Quality is accepted only up to 100.
    EXPECT_EQ(GdipSaveImageToStream(bitmap, &stream, &jpegClsid, &parameters), InvalidParameter);
    const CLSID unknown{};
    // A CLSID that names no listed encoder is refused.
    EXPECT_NE(GdipSaveImageToStream(bitmap, &stream, &unknown, nullptr), Ok);
    GdipDisposeImage(bitmap);
}

TEST(GdiplusCodec, DecodesTheWhitelistFromTheBytes)
{
    Session gdiplus;
    const QImage picture = fixturePicture();
    Bytes rgba;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // Packed as R, G, B, A per pixel, row by row from the top, all opaque.
            rgba.insert(rgba.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)), 255});
        }
    struct Row {
        const char* name;
        Bytes bytes;
        int tolerance;
    };
    // Only the lossy JPEG gets a tolerance, of 8 levels per channel.
    Row rows[] = {
        {"png", encodePng(48, 32, rgba), 0},
        {"bmp", withQt(picture, "bmp"), 0},
        {"gif", Bytes(), 0},
        {"jpeg", withQt(picture, "jpeg"), 8},
        {"tiff", withQt(picture, "tiff"), 0},
        {"ico", withQt(picture, "ico"), 0},
    };
    rows[2].bytes = gifOf(picture);
    for (const Row& row : rows) {
        // Each format is loaded once from a plain memory stream and once from a global-memory
        // stream that is already released when the load returns.
        for (const bool globalMemory : {false, true}) {
            const std::string name = std::string(row.name) + (globalMemory ? " from global memory" : "");
            Loaded loaded;
            if (globalMemory)
                loadFromGlobalMemory(row.bytes, loaded);
            else
                loadBytes(row.bytes, loaded);
            ASSERT_EQ(loaded.status, Ok) << name;
            RectF bounds;
            int32_t unit = 0;
            ASSERT_EQ(GdipGetImageBounds(loaded.image, &bounds, &unit), Ok);
            EXPECT_EQ(bounds.Width, 48.0f) << name;
            EXPECT_EQ(bounds.Height, 32.0f) << name;
            // A JPEG decodes only now, after the stream's memory has gone.
            const Decoded seen = presentedPixels(loaded.image);
            // Index 1 is green, 0 red and 2 blue; the picture must come out upright with its bands
            // in place.
            EXPECT_NEAR(seen.at(4, 4)[1], 255, row.tolerance) << name << ": green top band, upright";
            EXPECT_NEAR(seen.at(4, 28)[0], 255, row.tolerance) << name;
            EXPECT_NEAR(seen.at(44, 28)[2], 255, row.tolerance) << name;
        }
    }
}

TEST(GdiplusCodec, RefusesWhatGdiplusCannotRead)
{
    Session gdiplus;
    // An 18-byte TGA header for a 2 x 1 true-colour image and its pixels.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 1, 2, 3, 4, 5, 6};
    Bytes truncatedPng = encodePng(2, 2, Bytes(16, 255));
    // 40 bytes hold the 8-byte signature and the 25-byte header chunk, then stop 7 bytes into the
    // next chunk.
    truncatedPng.resize(40);
    // Noise compresses badly, so half the file ends inside its image data.
    std::mt19937 random(5);
    Bytes noise(64 * 64 * 4);
    for (uint8_t& byte : noise)
        byte = uint8_t(random());
    Bytes cutPng = encodePng(64, 64, noise);
    cutPng.resize(cutPng.size() / 2);
    // A bit of the last IDAT's CRC, just before the 12-byte IEND chunk.
    Bytes badCrcPng = encodePng(64, 64, noise);
    badCrcPng.at(badCrcPng.size() - 13) ^= 0x01;
    for (const Bytes& bytes : {tga, withQt(fixturePicture(), "webp"), truncatedPng, cutPng, badCrcPng,
                               Bytes{}, Bytes{'B'}}) {
        Loaded loaded;
        loadBytes(bytes, loaded);
        // Every case must fail and leave the image handle at 0; the size in the message tells the
        // cases apart.
        EXPECT_NE(loaded.status, Ok) << bytes.size();
        EXPECT_EQ(loaded.image, 0u);
    }
}

TEST(GdiplusCodec, FilesAreToldByContentAndStreamsReadFromTheirPosition)
{
    Session gdiplus;
    QTemporaryDir folder;
    const std::string name = folder.filePath("photo.bmp").toStdString();   // holds a PNG
    uint8_t memory[8] = {0, 0, 255, 255, 255, 0, 0, 255};
    GpBitmap bitmap = 0;
    // Two pixels: the first has R at 255 and the second has B at 255.
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 1, 8, PixelFormat32bppPARGB, memory, &bitmap), Ok);
    const CLSID png = encoderClsid(u"image/png");
    ASSERT_EQ(GdipSaveImageToFile(bitmap, name, &png, nullptr), Ok);
    Loaded fromFile;
    // The .bmp name is ignored, and the picture is recognized from its PNG content.
    fromFile.status = GdipLoadImageFromFile(name, &fromFile.image);
    ASSERT_EQ(fromFile.status, Ok);
    const Decoded seen = presentedPixels(fromFile.image);
    // In the decoded R, G, B, A channels, pixel 0 is red and pixel 1 is blue.
    EXPECT_EQ(seen.at(0, 0)[0], 255);
    EXPECT_EQ(seen.at(1, 0)[0], 0);
    EXPECT_EQ(seen.at(1, 0)[2], 255);

    Loaded missing;
    EXPECT_NE(GdipLoadImageFromFile(folder.filePath("none").toStdString(), &missing.image), Ok);

    MemoryStream stream;
    // Five filler bytes come before the PNG; with the position at 5, the load must skip them
    // rather than rewind to the start.
    stream.data = Bytes(5, 0xAB);
    const Bytes encoded = saved(bitmap, u"image/png");
    stream.data.insert(stream.data.end(), encoded.begin(), encoded.end());
    stream.position = 5;
    Loaded fromStream;
    EXPECT_EQ(GdipLoadImageFromStream(&stream, &fromStream.image), Ok);
    Loaded fromGlobalMemory;
    loadFromGlobalMemory(stream.data, fromGlobalMemory, 5);
    ASSERT_EQ(fromGlobalMemory.status, Ok);
    EXPECT_EQ(presentedPixels(fromGlobalMemory.image).at(1, 0)[2], 255);
    GdipDisposeImage(bitmap);
}

TEST(GdiplusCodec, ExifOrientationIsNotApplied)
{
    Session gdiplus;
    Bytes jpeg = withQt(fixturePicture(), "jpeg");
    // APP1 "Exif" with one IFD entry: Orientation (0x0112), SHORT, 1 value: 6 (turn 90 degrees).
    const Bytes exif = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
                        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
                        0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00};
    // Placed right after the two-byte start marker, before Qt's own segments.
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    QImageReader rotating;
    QByteArray rotatingBytes(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
    QBuffer rotatingBuffer(&rotatingBytes);
    rotating.setDevice(&rotatingBuffer);
    // autoTransform makes this reader apply the orientation, giving an image 32 pixels wide.
    rotating.setAutoTransform(true);
    const QImage withRotation = rotating.read();
    Loaded loaded;
    loadBytes(jpeg, loaded);
    ASSERT_EQ(loaded.status, Ok);
    RectF bounds;
    int32_t unit = 0;
    GdipGetImageBounds(loaded.image, &bounds, &unit);
    EXPECT_EQ(bounds.Width, 48.0f);
    EXPECT_EQ(bounds.Height, 32.0f);
    // Confirms that the marker is valid, so the 48 x 32 bounds above show that the load ignored
    // it.
    EXPECT_EQ(withRotation.width(), 32) << "the marker is one that rotating readers obey";
}

TEST(GdiplusCodec, OnlyThePixelMemoryCapLimitsSize)
{
    Session gdiplus;
    // 6000 x 6000 RGBA needs 144 MB, above Qt's own reader limit but below the default cap.
    constexpr int side = 6000;
    Bytes png;
    {
        // libpng writes into png through the callback below; the lambda captures nothing, so it
        // converts to the plain function pointer libpng takes.
        png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(writer);
        png_set_write_fn(writer, &png, [](png_structp p, png_bytep data, size_t length) {
            auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + length);
        }, nullptr);
        // Level 1 and identical rows keep writing 36 million pixels quick and the file small.
        png_set_compression_level(writer, 1);
        png_set_IHDR(writer, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(writer, info);
        // Each row is 24000 bytes of 0x80.
        Bytes row(side * 4, 0x80);
        for (int y = 0; y < side; ++y)
            png_write_row(writer, row.data());
        png_write_end(writer, info);
        png_destroy_write_struct(&writer, &info);
    }
    {
        // Scoped so that this picture is disposed of before the profile changes.
        Loaded loaded;
        loadBytes(png, loaded);
        EXPECT_EQ(loaded.status, Ok);
    }
    ScopedProfile profile;
    // One byte less than the 6000 * 6000 * 4 the pixels need, which must refuse the load.
    profile->pixelMemoryCap = uint64_t(side) * side * 4 - 1;
    Loaded refused;
    loadBytes(png, refused);
    EXPECT_NE(refused.status, Ok);
    EXPECT_EQ(refused.image, 0u);
}

TEST(GdiplusCodec, JpegHeaderIsReadAtLoadAndItsPixelsAtFirstUse)
{
    Session gdiplus;
    const Bytes jpeg = withQt(fixturePicture(), "jpeg");
    // Cut inside the header: refused at the load, as any unreadable picture.
    for (const size_t length : {size_t(20), size_t(100), startOfScan(jpeg)}) {
        Loaded loaded;
        // Cuts at 20 and 100 bytes and right before the scan marker all lose part of the headers,
        // and each is refused with OutOfMemory.
        loadBytes(Bytes(jpeg.begin(), jpeg.begin() + long(length)), loaded);
        EXPECT_EQ(loaded.status, OutOfMemory) << length;
        EXPECT_EQ(loaded.image, 0u);
    }
    // Cut inside the scan: the decoder fills the rest, as it always has.
    {
        Loaded loaded;
        // Forty bytes into the scan the headers are whole, and the decoder fills in the missing
        // data.
        loadBytes(Bytes(jpeg.begin(), jpeg.begin() + long(startOfScan(jpeg) + 40)), loaded);
        ASSERT_EQ(loaded.status, Ok);
        EXPECT_EQ(presentedPixels(loaded.image).width, 48);
    }
    // A header that reads over pixels that do not decode: the size is known without them, and
    // every use of the pixels fails as the load used to.
    Loaded broken;
    // Without the tables, the header still reads but the scan cannot be decoded.
    loadBytes(withoutQuantizationTables(jpeg), broken);
    ASSERT_EQ(broken.status, Ok);
    RectF bounds;
    int32_t unit = 0;
    ASSERT_EQ(GdipGetImageBounds(broken.image, &bounds, &unit), Ok);
    EXPECT_EQ(bounds.Width, 48.0f);
    EXPECT_EQ(bounds.Height, 32.0f);
    Surface surface(4, 4);
    GpGraphics graphics = 0;
    ASSERT_EQ(GdipCreateFromHDC(surface.dc, &graphics), Ok);
    // Both a small and a full-size destination need the pixels, and both fail.
    for (const int side : {2, 48}) {
        EXPECT_EQ(GdipDrawImageRectRectI(graphics, broken.image, 0, 0, side, side, 0, 0, 48, 32, UnitPixel, 0,
                                         nullptr, nullptr), OutOfMemory) << side;
    }
    GdipDeleteGraphics(graphics);
    MemoryStream stream;
    const CLSID png = encoderClsid(u"image/png");
    // Saving needs the pixels too and fails with the same status.
    EXPECT_EQ(GdipSaveImageToStream(broken.image, &stream, &png, nullptr), OutOfMemory);
}

// A PNG file stays in the file until its pixels are used: what its chunk headers show (a chunk
// running past the end, no IEND) fails the load, damaged image data fail the first use.
TEST(GdiplusCodec, PngFilesAreReadFromTheFileAtFirstUse)
{
    Session gdiplus;
    QTemporaryDir folder;
    std::mt19937 random(7);
    Bytes noise(32 * 32 * 4);
    for (uint8_t& byte : noise)
        byte = uint8_t(random());
    const Bytes good = encodePng(32, 32, noise);
    Bytes cut = good;
    // Half of the noise file ends inside its image data.
    cut.resize(cut.size() / 2);
    Bytes noEnd = good;
    // Drops the 12-byte IEND chunk.
    noEnd.resize(noEnd.size() - 12);
    Bytes badCrc = good;
    // Flips a bit of the last IDAT CRC, just before IEND, while the chunk headers still look
    // whole.
    badCrc.at(badCrc.size() - 13) ^= 0x01;
    struct Row {
        const char* name;
        Bytes bytes;
        bool loads;
        bool decodes;
    };
    const Row rows[] = {
        {"sound", good, true, true},
        {"cut inside its image data", cut, false, false},
        {"without IEND", noEnd, false, false},
        {"a bad CRC in its image data", badCrc, true, false},
    };
    for (const Row& row : rows) {
        // The same path is rewritten for each row; opening WriteOnly truncates the earlier
        // contents.
        const std::string name = folder.filePath("picture.png").toStdString();
        QFile file(QString::fromStdString(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(row.bytes.data()), qint64(row.bytes.size()));
        file.close();
        // Declared inside the loop, so each picture is disposed of before the next row overwrites
        // its file.
        Loaded loaded;
        loaded.status = GdipLoadImageFromFile(name, &loaded.image);
        EXPECT_EQ(loaded.status == Ok, row.loads) << row.name;
        // A refused load has no picture to save.
        if (!row.loads)
            continue;
        MemoryStream stream;
        const CLSID png = encoderClsid(u"image/png");
        // Saving is the first use of the pixels, so damaged image data show up here rather than at
        // the load.
        EXPECT_EQ(GdipSaveImageToStream(loaded.image, &stream, &png, nullptr) == Ok, row.decodes) << row.name;
        if (row.decodes) {
            Decoded seen;
            ASSERT_TRUE(decodePng(stream.data, seen));
            EXPECT_EQ(seen.width, 32);
        }
    }
}
