/*
 * Exercises the save members of c32bppDIB against a scratch folder: what they refuse, the exact
 * BMP header bytes, the overwrite prompt, read-only targets, which PNG writer runs under which
 * conditions, JPEG quality, and the TGA options. Each SaveFolder test gets a folder named by
 * process id, emptied in SetUp and removed in TearDown. fileMembers() puts the four file members
 * behind one signature, so the refusal, prompt and read-only tests loop over all of them. Written
 * bytes are checked by separate readers: Qt, libjpeg through jpegreference, and the fixture's
 * decodePng.
 */
#include "OutputFixtures.h"

#include "imaging/c32bppDIB.h"
#include "imaging/output/cPNGwriter.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/user32_messagebox.h"
#include "tools/support/jpeg_reference.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace outputfixture;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep the first argument from being parsed as a function declaration.
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    // trunc drops earlier content, so a shorter write leaves no stale tail from a previous file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint32_t littleEndian32(const Bytes& b, size_t at)
{
    // Reads four bytes starting at at, lowest first, as the BMP header stores its fields; at + 3
    // must lie within b.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class SaveFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is removed before it is created, so bytes left by an earlier run with the
        // same process id cannot pass as a fresh save.
        folder = fs::temp_directory_path() / ("snipwell_save_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // Entries made read-only by a test get owner rights back before the folder is removed.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    std::string path(const char* name) const { return (folder / name).string(); }

    fs::path folder;
};

struct FileMember {
    const char* name;
    std::function<bool(c32bppDIB&, const std::string&, bool prompt)> save;
    // True where the member is expected to succeed on a read-only target by replacing the file;
    // only the BMP member is false.
    bool replacesReadOnly;
};

const std::vector<FileMember>& fileMembers()
{
    // Built once on first call; the JPEG member always passes quality 60, and the TGA member
    // passes false for its three options before the prompt flag.
    static const std::vector<FileMember> members = {
        {"SaveToFile", [](c32bppDIB& i, const std::string& f, bool p) { return i.SaveToFile(f, p); }, false},
        {"SaveToFile_PNG", [](c32bppDIB& i, const std::string& f, bool p) { return i.SaveToFile_PNG(f, p); }, true},
        {"SaveToFile_JPG", [](c32bppDIB& i, const std::string& f, bool p) { return i.SaveToFile_JPG(f, 60, p); }, true},
        {"SaveToFile_TGA",
         [](c32bppDIB& i, const std::string& f, bool p) { return i.SaveToFile_TGA(f, false, false, false, p); }, true},
    };
    return members;
}

// libjpeg's own reading of a JPEG stream: its size, or 0 x 0 when it is not JPEG.
std::pair<int, int> jpegSize(const Bytes& bytes)
{
    int width = 0;
    int height = 0;
    Bytes pixels;
    // Any decoding failure maps to 0 x 0, which no size check in this file accepts.
    if (!jpegreference::decode(bytes.data(), bytes.size(), JCS_UNKNOWN, width, height, pixels))
        return {0, 0};
    return {width, height};
}

std::unique_ptr<c32bppDIB> gradient(int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels;
    // Red rises with x and green with y, each staying below 255 because x < width; for width 4,
    // red runs 0, 63, 127, 191. Blue stays 0x40 and alpha 255.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(0xFF000000u | uint32_t(x * 255 / width) << 16 | uint32_t(y * 255 / height) << 8 | 0x40);
    return makeImage(width, height, pixels, false);
}

} // namespace

TEST_F(SaveFolder, NoNameOrNoImageTouchesNothing)
{
    winstub::ScriptedMessageBoxes boxes;
    const std::string existing = path("existing.bin");
    writeFile(existing, {1, 2, 3});
    c32bppDIB empty;
    auto image = gradient(2, 2);
    for (const FileMember& member : fileMembers()) {
        // With the prompt on, an empty name and an empty image must both fail before any question
        // is asked, so the existing file keeps its three bytes.
        EXPECT_FALSE(member.save(*image, std::string(), true)) << member.name;
        EXPECT_FALSE(member.save(empty, existing, true)) << member.name;
    }
    EXPECT_TRUE(boxes.questions.empty());
    EXPECT_EQ(readFile(existing), (Bytes{1, 2, 3}));

    const Bytes before = {7, 7};
    // On failure the stream members must leave the caller's vector exactly as it was, not cleared.
    Bytes out = before;
    EXPECT_FALSE(empty.SaveToStream(out));
    EXPECT_FALSE(empty.SaveToStream_PNG(out));
    EXPECT_FALSE(empty.SaveToStream_JPG(out));
    EXPECT_FALSE(empty.SaveToStream_TGA(out));
    EXPECT_EQ(out, before);
}

TEST_F(SaveFolder, BmpStreamsAndFiles)
{
    const std::vector<uint32_t> pixels = {0xFF102030, 0xFF405060, 0xFF708090, 0x80402010, 0x00000000, 0xFFFFFFFF};
    for (const bool alpha : {false, true}) {
        auto image = makeImage(3, 2, pixels, alpha);
        Bytes bmp;
        ASSERT_TRUE(image->SaveToStream(bmp));
        // 54 header bytes plus 24 pixel bytes. At 24 bits that is two rows of 9 bytes padded to
        // 12; at 32 bits it is 3 x 4 x 2 = 24 as well.
        ASSERT_EQ(bmp.size(), 78u);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(littleEndian32(bmp, 2), 78u);
        EXPECT_EQ(littleEndian32(bmp, 6), 0u);
        // Pixel data starts at 54: a 14-byte file header plus a 40-byte info header, with no
        // palette.
        EXPECT_EQ(littleEndian32(bmp, 10), 54u);
        EXPECT_EQ(littleEndian32(bmp, 14), 40u);
        EXPECT_EQ(littleEndian32(bmp, 18), 3u);
        EXPECT_EQ(littleEndian32(bmp, 22), 2u);
        // One plane, and a bit count that follows the alpha flag.
        EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
        EXPECT_EQ(bmp[28] | bmp[29] << 8, alpha ? 32 : 24);
        EXPECT_EQ(littleEndian32(bmp, 30), 0u);
        EXPECT_EQ(littleEndian32(bmp, 34), 24u);
        for (size_t k = 38; k < 54; ++k)
            EXPECT_EQ(bmp[k], 0) << k;
        if (alpha) {
            // The stored premultiplied bytes, unchanged.
            EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.end(), image->BitsPointer()));
        } else {
            // Rows of 9 bytes padded to 12, bottom row first.
            const Bytes bottom = {0x10, 0x20, 0x40, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0};
            // The first 12 stored bytes are the bottom row, pixels 3 to 5 of the top-first list.
            EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.begin() + 66), bottom);
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(bmp.data(), int(bmp.size()), "BMP"));
            ASSERT_EQ(decoded.size(), QSize(3, 2));
            // Only RGB is compared, since the 24-bit file has no alpha; pixel (k % 3, k / 3) is
            // the k-th pixel counted from the top row.
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(decoded.pixel(k % 3, k / 3) & 0xFFFFFF, pixels[size_t(k)] & 0xFFFFFF) << k;
        }
        const std::string file = path(alpha ? "alpha.bmp" : "opaque.bmp");
        ASSERT_TRUE(image->SaveToFile(file, false));
        // The file member must write exactly the stream member's bytes.
        EXPECT_EQ(readFile(file), bmp);
    }
}

TEST_F(SaveFolder, OverwritePromptAnswers)
{
    auto image = gradient(4, 4);
    for (const FileMember& member : fileMembers()) {
        const std::string file = path("target");
        writeFile(file, {1, 2, 3});
        winstub::ScriptedMessageBoxes boxes;
        // The scripted answers are used in order: No for the first save, then Yes for the second.
        boxes.answers = {winstub::IDNO, winstub::IDYES};
        EXPECT_FALSE(member.save(*image, file, true)) << member.name;
        EXPECT_EQ(readFile(file), (Bytes{1, 2, 3})) << member.name;
        EXPECT_TRUE(member.save(*image, file, true)) << member.name;
        EXPECT_GT(readFile(file).size(), 3u) << member.name;
        ASSERT_EQ(boxes.questions.size(), 2u) << member.name;
        EXPECT_EQ(boxes.questions[0].text, "Overwrite existing file?");
        EXPECT_EQ(boxes.questions[0].caption, "Overwrite Confirmation");
        // MB_DEFBUTTON2 makes No the default button.
        EXPECT_EQ(boxes.questions[0].type, winstub::MB_YESNO | winstub::MB_ICONQUESTION | winstub::MB_DEFBUTTON2);

        // Without the prompt nothing is asked; a new file is not asked about either.
        EXPECT_TRUE(member.save(*image, file, false)) << member.name;
        fs::remove(file);
        EXPECT_TRUE(member.save(*image, file, true)) << member.name;
        // Still two, because neither the unprompted save nor the save to a missing file asked
        // anything.
        EXPECT_EQ(boxes.questions.size(), 2u) << member.name;
        fs::remove(file);
    }
}

TEST_F(SaveFolder, ReadOnlyFiles)
{
    auto image = gradient(4, 4);
    winstub::ScriptedMessageBoxes boxes;
    for (const FileMember& member : fileMembers()) {
        const std::string file = path("readonly");
        writeFile(file, {1, 2, 3});
        // Clears every write bit, so the file is read-only for its owner too.
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The BMP writer cannot open it for replacement; the others clear the attribute and
        // replace it with a new file.
        EXPECT_EQ(member.save(*image, file, false), member.replacesReadOnly) << member.name;
        // A member that fails must leave the three old bytes in place.
        EXPECT_EQ(readFile(file).size() > 3, member.replacesReadOnly) << member.name;
        // Write permission comes back so that remove, and the next member's writeFile, can
        // succeed.
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
        fs::remove(file);
    }
    EXPECT_TRUE(boxes.questions.empty());
}

TEST_F(SaveFolder, PngWriterOrder)
{
    auto image = makeImage(2, 1, {0xFF102030, 0xFF405060}, false);
    // No properties: GDI+ writes (it does not choose a palette).
    Bytes png;
    ASSERT_TRUE(image->SaveToStream_PNG(png));
    DecodedPng decoded = decodePng(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_NE(decoded.colorType, 3);
    // The type is not palette type 3, which the own writer picks for this two-colour image, as the
    // next step shows.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(decoded.rgba[size_t(k)], straightRGBA(k ? 0xFF405060 : 0xFF102030, false));

    // Properties: the own writer first, with them.
    ASSERT_TRUE(image->PngPropertySet(pngTitle, std::string("kept")));
    ASSERT_TRUE(image->SaveToStream_PNG(png));
    decoded = decodePng(png);
    EXPECT_EQ(decoded.colorType, 3);
    ASSERT_EQ(decoded.texts.size(), 1u);
    const std::string file = path("props.png");
    ASSERT_TRUE(image->SaveToFile_PNG(file, false));
    EXPECT_EQ(readFile(file), png);

    // Without zlib the own writer fails and GDI+ writes the file, without the properties.
    winstub::ScopedProfile profile;
    // Both module names are hidden, so zlib cannot be found under either one.
    profile->hideModule("zlib1.dll");
    profile->hideModule("zlib.dll");
    ASSERT_TRUE(image->SaveToFile_PNG(file, false));
    decoded = decodePng(readFile(file));
    ASSERT_TRUE(decoded.ok);
    // No text chunk: the fallback writer did not carry the title.
    EXPECT_TRUE(decoded.texts.empty());
    EXPECT_EQ(decoded.rgba[0], straightRGBA(0xFF102030, false));

    // Neither GDI+ nor zlib: no writer, and the image's own writer cleans up.
    profile->gdiplusPresent = false;
    fs::remove(file);
    Bytes out = {5};
    auto plain = makeImage(2, 1, {0xFF102030, 0xFF405060}, false);
    EXPECT_FALSE(plain->SaveToFile_PNG(file, false));
    // A failed file save must leave no file behind at the target.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(plain->SaveToStream_PNG(out));
    EXPECT_EQ(out, Bytes{5});
}

// A fresh 6 x 4 image given a 3 x 2 rectangle at (1, 1) whose colour bytes carry alpha 0: the
// image is still one without alpha, and both writers save it opaque with the stored colours.
TEST_F(SaveFolder, BothPngWritersSaveAnImageWithoutAlphaOpaque)
{
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(6, 4));
    // Rows of the rectangle's width, as many as the image has.
    Bytes rectangle;
    for (int i = 0; i < 3 * 4; ++i)
        rectangle.insert(rectangle.end(), {200, 100, 50, 0});   // blue, green, red, alpha
    // Places a 3 x 2 block at (1, 1); its alpha bytes of 0 must not turn the image into one with
    // alpha, as the next check shows.
    ASSERT_TRUE(image.SetDIBbits(ByteArray(rectangle), true, true, true, true, 1, 1, 3, 2));
    ASSERT_FALSE(image.Alpha());

    Bytes throughGdiplus, throughOwnWriter;
    ASSERT_TRUE(image.SaveToStream_PNG(throughGdiplus));
    {
        winstub::ScopedProfile noGdiplus;
        noGdiplus->gdiplusPresent = false;
        ASSERT_TRUE(image.SaveToStream_PNG(throughOwnWriter));
    }
    ASSERT_NE(throughGdiplus, throughOwnWriter) << "the two writers wrote the same bytes: one was not reached";
    for (const Bytes* png : {&throughGdiplus, &throughOwnWriter}) {
        const DecodedPng decoded = decodePng(*png);
        ASSERT_TRUE(decoded.ok);
        // 6 x 4 = 24 pixels, top row first.
        ASSERT_EQ(decoded.rgba.size(), 24u);
        const char* writer = png == &throughGdiplus ? "GDI+" : "own writer";
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // Inside means x from 1 to 3 and y from 1 to 2: the rectangle at (1, 1), 3 wide
                // and 2 high.
                const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                // Bytes R, G, B, A: the rectangle's colour or the black around it, opaque.
                const uint32_t expected = inside ? 0xFFC86432u : 0xFF000000u;
                EXPECT_EQ(decoded.rgba[size_t(y * 6 + x)], expected) << writer << " at " << x << "," << y;
            }
    }
}

TEST_F(SaveFolder, JpegThroughGdiplusWithQuality)
{
    auto image = gradient(64, 48);
    Bytes low, high;
    ASSERT_TRUE(image->SaveToStream_JPG(low, 10));
    ASSERT_TRUE(image->SaveToStream_JPG(high, 95));
    EXPECT_EQ(jpegSize(low), std::make_pair(64, 48));
    EXPECT_EQ(jpegSize(high), std::make_pair(64, 48));
    // Lower quality must give a smaller stream for the same 64 x 48 gradient.
    EXPECT_LT(low.size(), high.size());

    const std::string file = path("photo.jpg");
    ASSERT_TRUE(image->SaveToFile_JPG(file, 95, false));
    EXPECT_EQ(jpegSize(readFile(file)), std::make_pair(64, 48));
    QImage decoded(QString::fromStdString(file));
    ASSERT_EQ(decoded.size(), QSize(64, 48));
    // Top-left pixel: red 0, green 0, blue 0x40, within the coder's error at quality 95.
    const QRgb corner = decoded.pixel(0, 0);
    // A tolerance of 6 per channel allows for the lossy coding.
    EXPECT_NEAR(qRed(corner), 0, 6);
    EXPECT_NEAR(qGreen(corner), 0, 6);
    EXPECT_NEAR(qBlue(corner), 0x40, 6);
}

TEST_F(SaveFolder, JpegQualityReachesTheEncoder)
{
    using winstub::CallLog;
    auto image = gradient(8, 8);
    Bytes out;
    CallLog::reset();
    ASSERT_TRUE(image->SaveToStream_JPG(out));
    // 60 is the quality that reaches the encoder when SaveToStream_JPG is given none.
    EXPECT_EQ(CallLog::current().lastJpegQuality, 60);
    ASSERT_TRUE(image->SaveToFile_JPG(path("q.jpg"), 33, false));
    EXPECT_EQ(CallLog::current().lastJpegQuality, 33);
    // A bridge for each call starts and stops GDI+ each time.
    EXPECT_EQ(CallLog::current().gdiplusStartup, 2);
    EXPECT_EQ(CallLog::current().gdiplusShutdown, 2);
}

TEST_F(SaveFolder, TgaMembersPassTheirOptions)
{
    // One half-transparent, one opaque and one fully transparent pixel.
    auto image = makeImage(3, 1, {0x80402010, 0xFF102030, 0x00000000}, true);
    Bytes straight, premultiplied, prompted;
    ASSERT_TRUE(image->SaveToStream_TGA(straight, false, false, false, false));
    ASSERT_TRUE(image->SaveToStream_TGA(prompted, false, false, false, true));
    // The trailing prompt flag must not change what a stream member writes.
    EXPECT_EQ(straight, prompted);
    // An 18-byte header, 3 pixels of 4 bytes, and the 26-byte TGA footer.
    EXPECT_EQ(straight.size(), 18u + 12 + 26);
    // Byte 18 is the first pixel's blue: premultiplied 0x10 at alpha 0x80 gives 16 x 255 / 128 =
    // 31, truncated.
    EXPECT_EQ(straight[18], 31);   // un-premultiplied
    ASSERT_TRUE(image->SaveToStream_TGA(premultiplied, false, false, true));
    // The premultiplied form adds the 495-byte TGA extension area between the pixels and the
    // footer.
    EXPECT_EQ(premultiplied.size(), 18u + 12 + 495 + 26);

    const std::string file = path("image.tga");
    ASSERT_TRUE(image->SaveToFile_TGA(file, false, false, false, false));
    EXPECT_EQ(readFile(file), straight);
}
