/*
 * Checks the modParsers helpers against hand-worked tables and small scenarios: row-size and
 * byte-order arithmetic, grayscale weight selection, classifying and repairing an alpha channel,
 * bounds-checked array views, library export lookup, the file open, replace and delete helpers,
 * and picture objects built from bytes or handles. Tests that reach the platform run inside a
 * ScopedProfile, whose settings, such as hidden modules, decide what the stubbed system calls
 * return. Inputs are prepared with plain standard-library code, so each helper is judged on its
 * own and not through the others.
 */
#include "imaging/modParsers.h"
#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/handle_table.h"
#include "platform/kernel_files.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace winstub;
using namespace modParsers;

TEST(modParsers, ScanlineBytes)
{
    struct Row {
        int bitsPerPixel;
        int32_t width;
        int32_t bytes;
    };
    // Each row is bits per pixel, width and expected row size, which is the bit count rounded up
    // to whole 32-bit words. For example, 24 bpp at width 5 is 120 bits, 15 bytes, padded to 16.
    // At 1 bpp, width 33 is 33 bits, 5 bytes, padded to 8. Width 0 gives 0, and the last three
    // rows expect -1.
    const Row rows[] = {
        {32, 5, 20}, {24, 5, 16}, {1, 1, 4}, {8, 3, 4}, {1, 33, 8}, {24, 1, 4}, {4, 9, 8},
        {32, 0, 0}, {32, 1000, 4000},
        // The row size is 32-bit arithmetic: a sum beyond it is the caller's overflow failure.
        {32, 0x7FFFFFFF, -1}, {32, 0x07FFFFFF, -1}, {24, 0x7FFFFFFF, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ScanlineBytes(static_cast<uint8_t>(row.bitsPerPixel), row.width), row.bytes)
            << row.bitsPerPixel << " bpp, width " << row.width;
}

TEST(modParsers, SwapLongBytes)
{
    // The four bytes are reversed and the result stays signed. So 255 (0x000000FF) becomes
    // 0xFF000000, which is -16777216 as int32_t, and INT32_MIN (0x80000000) becomes 0x80.
    EXPECT_EQ(SwapLongBytes(0x04030201), 0x01020304);
    EXPECT_EQ(SwapLongBytes(255), -16777216);
    EXPECT_EQ(SwapLongBytes(-1), -1);
    EXPECT_EQ(SwapLongBytes(INT32_MIN), 0x80);
    EXPECT_EQ(SwapLongBytes(0x80), INT32_MIN);
    EXPECT_EQ(SwapLongBytes(SwapLongBytes(0x12345678)), 0x12345678);
}

TEST(modParsers, GrayscaleWeightsAre32BitFloats)
{
    struct Row {
        int32_t formula;
        float red;
        float green;
        float blue;
    };
    // Rows give a formula and its expected red, green and blue weights. Formulas 8, -2 and
    // INT32_MIN are outside the named set, and each expects the BT601 weights, so an out-of-range
    // formula falls back instead of failing.
    const Row rows[] = {
        {gsfNone, 1, 1, 1},
        {gsfBT601, 0.299f, 0.587f, 0.114f},
        {gsfBT709, 0.213f, 0.715f, 0.072f},
        {gsfEqual, 0.333f, 0.334f, 0.333f},
        {gsfRedHeavy, 0.8f, 0.1f, 0.1f},
        {gsfGreenHeavy, 0.1f, 0.8f, 0.1f},
        {gsfBlueHeavy, 0.1f, 0.1f, 0.8f},
        {gsfRedGreen, 0.45f, 0.45f, 0.1f},
        {gsfGreenBlue, 0.1f, 0.45f, 0.45f},
        {8, 0.299f, 0.587f, 0.114f},
        {-2, 0.299f, 0.587f, 0.114f},
        {INT32_MIN, 0.299f, 0.587f, 0.114f},
    };
    for (const Row& row : rows) {
        // Seeded with -1 so that a channel the call never writes cannot match any expected weight.
        float red = -1, green = -1, blue = -1;
        GetGrayscaleWeights(row.formula, red, green, blue);
        EXPECT_EQ(red, row.red) << "formula " << row.formula;
        EXPECT_EQ(green, row.green) << "formula " << row.formula;
        EXPECT_EQ(blue, row.blue) << "formula " << row.formula;
    }
    float red = 0, green = 0, blue = 0;
    GetGrayscaleWeights(gsfBT601, red, green, blue);
    // Widening to double shows the stored precision. The float nearest 0.299 widens to
    // 0.29899999499320984, so this passes only if the weight was held as a 32-bit float.
    EXPECT_EQ(static_cast<double>(red), 0.29899999499320984);
}

namespace {

using Pixel = std::array<uint8_t, 4>;   // blue, green, red, alpha

// One ValidateAlphaChannel scenario: BGRA pixels, row length in pixels, the kind passed in, and
// the kind and hasAlpha expected back. The case names pair kind 1 with alpha that is not used, 7
// with premultiplied and 6 with straight alpha.
struct AlphaCase {
    const char* name;
    std::vector<Pixel> pixels;
    size_t pixelsPerRow;
    int32_t kindIn;
    int32_t kind;
    bool hasAlpha;
    std::vector<Pixel> fixed;   // the pixels after a call with Fix
};

// Joins each pixel's four bytes in order, giving the row-major buffer the view overlays and the
// bytes the results are compared with.
std::vector<uint8_t> flatten(const std::vector<Pixel>& pixels)
{
    std::vector<uint8_t> bytes;
    for (const Pixel& pixel : pixels)
        bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return bytes;
}

} // namespace

TEST(modParsers, ValidateAlphaChannel)
{
    // For straight alpha (kind 6), the fixed values are colour x alpha / 255, truncated. So 200 at
    // alpha 128 gives 100, 254 at alpha 254 gives 253, and 1 at alpha 254 gives 0. Coloured pixels
    // with alpha 0 are zeroed once other pixels show the channel is in use. With kind 1, Fix only
    // forces alpha to 255.
    const std::vector<AlphaCase> cases = {
        {"kind -1 skips the scan", {{10, 20, 30, 128}, {0, 0, 0, 0}}, 2, -1, 1, false,
         {{10, 20, 30, 255}, {0, 0, 0, 255}}},
        {"all transparent but coloured: never used its alpha", {{10, 20, 30, 0}, {1, 2, 3, 0}}, 1, 0, 1, false,
         {{10, 20, 30, 255}, {1, 2, 3, 255}}},
        {"all opaque", {{10, 20, 30, 255}, {40, 50, 60, 255}}, 2, 0, 1, false,
         {{10, 20, 30, 255}, {40, 50, 60, 255}}},
        {"opaque and black transparent: premultiplied", {{10, 20, 30, 255}, {0, 0, 0, 0}}, 2, 0, 7, true,
         {{10, 20, 30, 255}, {0, 0, 0, 0}}},
        {"semi-transparent within alpha: premultiplied", {{100, 50, 128, 128}, {0, 0, 0, 0}}, 2, 0, 7, true,
         {{100, 50, 128, 128}, {0, 0, 0, 0}}},
        {"colour above alpha: straight", {{0, 0, 200, 128}, {0, 0, 0, 255}}, 2, 0, 6, true,
         {{0, 0, 100, 128}, {0, 0, 0, 255}}},
        {"truncating premultiplication", {{255, 1, 200, 1}, {1, 254, 200, 254}, {200, 0, 0, 128}}, 3, 0, 6,
         true, {{1, 0, 0, 1}, {0, 253, 199, 254}, {100, 0, 0, 128}}},
        {"coloured transparent, opaque in a later row", {{5, 5, 5, 0}, {0, 0, 0, 0}, {9, 9, 9, 255}, {0, 0, 0, 0}},
         2, 0, 6, true, {{0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 255}, {0, 0, 0, 0}}},
        {"coloured transparent, then opaque in the same row", {{5, 5, 5, 0}, {7, 7, 7, 0}, {9, 9, 9, 255}}, 3, 0,
         6, true, {{0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 255}}},
        {"coloured transparent, then semi-transparent", {{5, 5, 5, 0}, {10, 10, 10, 200}}, 2, 0, 6, true,
         {{0, 0, 0, 0}, {7, 7, 7, 200}}},
        {"coloured transparent pixel last", {{9, 9, 9, 255}, {5, 5, 5, 0}}, 2, 0, 6, true,
         {{9, 9, 9, 255}, {0, 0, 0, 0}}},
        {"empty view", {}, 1, 0, 1, false, {}},
    };
    for (const AlphaCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case runs twice. Without Fix the bytes must come back untouched, and with Fix they
        // must equal the fixed pixels, while kind and hasAlpha must come out the same both times.
        for (bool fix : {false, true}) {
            std::vector<uint8_t> bytes = flatten(testCase.pixels);
            const size_t rowBytes = testCase.pixelsPerRow * 4;
            ByteView view;
            // The row count is the buffer size over the row length, so the empty case overlays 0
            // rows of 4 bytes.
            OverlayByteArray(view, bytes.data(), rowBytes, bytes.size() / rowBytes);
            // Starts as the opposite of the expected answer, so the check fails unless the call
            // writes hasAlpha.
            bool hasAlpha = !testCase.hasAlpha;
            int32_t kind = testCase.kindIn;
            ValidateAlphaChannel(view, fix, hasAlpha, kind);
            EXPECT_EQ(kind, testCase.kind) << "Fix " << fix;
            EXPECT_EQ(hasAlpha, testCase.hasAlpha) << "Fix " << fix;
            EXPECT_EQ(bytes, flatten(fix ? testCase.fixed : testCase.pixels)) << "Fix " << fix;
        }
    }
}

TEST(modParsers, ArrayViewsStayInsideTheirMemory)
{
    std::vector<uint8_t> bytes(24);
    ByteView view;
    // 8 bytes a row and 3 rows over the 24-byte vector. at takes the column, then the row, so (7,
    // 2) is offset 2 x 8 + 7 = 23, the last byte. One step past either bound returns nullptr.
    OverlayByteArray(view, bytes.data(), 8, 3);
    EXPECT_EQ(view.rank(), 2);
    EXPECT_EQ(view.size(), 24u);
    EXPECT_EQ(view.at(7, 2), bytes.data() + 23);
    EXPECT_EQ(view.at(8, 0), nullptr);
    EXPECT_EQ(view.at(0, 3), nullptr);
    EXPECT_TRUE(view.row(3).empty());
    // Overlaying a null pointer of length 0 gives an empty view whose lookups return nullptr.
    OverlayByteArray(view, nullptr, 0);
    EXPECT_TRUE(view.empty());
    EXPECT_EQ(view.at(0), nullptr);

    LongView pixels;
    // The same memory seen as 2 x 3 uint32_t. Element (1, 2) starts at byte (2 x 2 + 1) x 4 = 20,
    // so on a little-endian host the stored 0x04030201 puts 1 in byte 20 and 4 in byte 23.
    OverlayLongArray(pixels, reinterpret_cast<uint32_t*>(bytes.data()), 2, 3);
    ASSERT_NE(pixels.at(1, 2), nullptr);
    *pixels.at(1, 2) = 0x04030201;
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes[23], 4);
    EXPECT_EQ(pixels.at(2, 0), nullptr);

    ByteArray array;
    int32_t rank = -1;
    // rank is preset to -1 so the call must write it. An unassigned array reports 0 elements and
    // rank 0, and ReadLongAt refuses it. After assign2d(12, 2) it reports 24 elements and rank 2.
    EXPECT_EQ(GetArrayInfo(array, &rank), 0);
    EXPECT_EQ(rank, 0);
    EXPECT_FALSE(ReadLongAt(array));
    array.assign2d(12, 2);
    EXPECT_EQ(GetArrayInfo(array, &rank), 24);
    EXPECT_EQ(rank, 2);
    EXPECT_TRUE(ReadLongAt(array));
}

TEST(modParsers, IsDllExportAvailable)
{
    // The profile supplies the stubbed module table. A lookup succeeds only for a known library
    // that has the named export, and hideModule makes a present library unavailable for the rest
    // of the profile.
    ScopedProfile profile;
    EXPECT_TRUE(IsDllExportAvailable("zlib1.dll", "crc32"));
    EXPECT_TRUE(IsDllExportAvailable("ZLIB.DLL", "uncompress"));
    EXPECT_FALSE(IsDllExportAvailable("zlib1.dll", "NoSuchExport"));
    EXPECT_FALSE(IsDllExportAvailable("nosuchlibrary.dll", "crc32"));
    profile->hideModule("zlib1.dll");
    EXPECT_FALSE(IsDllExportAvailable("zlib1.dll", "crc32"));
}

namespace {

std::string readAll(const std::string& path)
{
    // Reads the whole file as bytes. A missing file gives an empty string, because the stream
    // starts failed.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::string& content)
{
    // Creates or truncates the file. The temporary stream writes and closes at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

TEST(modParsers, FileHelpers)
{
    // The folder and everything in it is removed when directory goes out of scope.
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const std::string folder = directory.path().toStdString();
    const std::string missing = folder + "/missing.bin";
    const std::string existing = folder + "/existing.bin";
    // Both choices of calls: explicit wide, and the routine's own choice.
    for (bool unicode : {true, false}) {
        SCOPED_TRACE(unicode ? "wide" : "chosen by the routine");
        // existing.bin is rewritten at the start of each pass, because the pass ends by deleting
        // it. missing.bin is deleted mid-pass, so both passes start from the same folder.
        writeAll(existing, "old contents");

        // As used here, true opens an existing file for reading and false opens a file for
        // writing, creating it if needed.
        EXPECT_EQ(OpenFileHandle(missing, true, unicode), INVALID_HANDLE_VALUE);
        FileHandle file = OpenFileHandle(existing, true, unicode);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char buffer[3] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(file, buffer, 3, &read, nullptr));
        EXPECT_EQ(std::string(buffer, read), "old");
        CloseHandle(file);

        file = OpenFileHandle(missing, false, unicode);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Committing with true leaves the new file present and not read-only.
        EXPECT_TRUE(FinishWrittenFile(file, true));
        EXPECT_TRUE(FileExists(missing, unicode));
        EXPECT_EQ(GetFileAttributesW(missing) & FILE_ATTRIBUTE_READONLY, 0u);

        file = OpenFileHandle(existing, false, unicode);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
        EXPECT_TRUE(FinishWrittenFile(file, true));
        EXPECT_EQ(readAll(existing), "new");   // replaced, not overwritten in place
        // An incomplete file never takes the old one's place.
        file = OpenFileHandle(existing, false, unicode);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(WriteFile(file, "partial", 7, &written, nullptr));
        // Passing false abandons the write: the call returns false and the target keeps "new".
        EXPECT_FALSE(FinishWrittenFile(file, false));
        EXPECT_EQ(readAll(existing), "new");
        // Only existing.bin and missing.bin are in the folder, so the abandoned write left no
        // other file behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);

        EXPECT_FALSE(FileExists("", unicode));
        EXPECT_TRUE(FileExists(folder, unicode));   // directories count as existing
        EXPECT_TRUE(DeleteFileForced(missing, unicode));
        EXPECT_FALSE(FileExists(missing, unicode));
        EXPECT_FALSE(DeleteFileForced(missing, unicode));

        // Once the file is read-only, opening it for writing must fail, yet DeleteFileForced still
        // removes it.
        ASSERT_TRUE(SetFileAttributesW(existing, FILE_ATTRIBUTE_READONLY));
        if (geteuid() != 0) {   // permissions do not hold the superuser back
            EXPECT_EQ(OpenFileHandle(existing, false, unicode), INVALID_HANDLE_VALUE);
        }
        EXPECT_TRUE(DeleteFileForced(existing, unicode));
        EXPECT_FALSE(std::filesystem::exists(existing));
    }
}

TEST(modParsers, FileHelpersTakeChineseNames)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The path is UTF-8 text. Checking it with std::filesystem::u8path confirms the file exists
    // under that name read as UTF-8, in both calling modes.
    const std::string name = directory.path().toStdString() + "/证件照.bin";
    for (bool unicode : {true, false}) {
        const FileHandle file = OpenFileHandle(name, false, unicode);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(FinishWrittenFile(file, true));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(name)));
        EXPECT_TRUE(FileExists(name, unicode));
        EXPECT_TRUE(DeleteFileForced(name, unicode));
    }
}

namespace {

// A 2 x 1 24-bit BMP: file header, info header, one padded row (blue pixel, red pixel).
std::vector<uint8_t> tinyBitmapFile()
{
    // A 14-byte file header, a 40-byte info header and one 8-byte pixel row make 62 bytes. Header
    // fields not set below stay 0.
    std::vector<uint8_t> file(62, 0);
    auto put32 = [&file](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    // Little-endian fields: total size 62, pixel data at offset 54, info header size 40, width 2,
    // height 1 (positive, so bottom-up), 1 plane, 24 bits per pixel and 8 bytes of image data.
    put32(2, 62);
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 1);
    file[26] = 1;
    file[28] = 24;
    put32(34, 8);
    // Two pixels of three bytes each, in blue, green, red order, then 2 padding bytes to reach the
    // 4-byte row multiple.
    const uint8_t row[8] = {255, 0, 0, 0, 0, 255, 0, 0};
    std::memcpy(file.data() + 54, row, sizeof(row));
    return file;
}

} // namespace

TEST(modParsers, ArrayToStdPictureReadsOnlyInsideTheArray)
{
    ScopedProfile profile;
    const std::vector<uint8_t> bitmap = tinyBitmapFile();
    // The 0xEE filler around the bitmap at offset 100 means a read outside the requested range
    // would meet bytes that are not part of the image.
    std::vector<uint8_t> bytes(1000, 0xEE);
    std::copy(bitmap.begin(), bitmap.end(), bytes.begin() + 100);

    IPicturePtr picture = ArrayToStdPicture(bytes, 100, int32_t(bitmap.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
    EXPECT_EQ(GetObjectType(picture->Handle()), OBJ_BITMAP);
    BITMAP info{};
    ASSERT_NE(GetObjectA(picture->Handle(), sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 1);

    // The picture at the very end of the array still loads; one byte more leaves the array.
    std::vector<uint8_t> atEnd(1000, 0xEE);
    // 938 + 62 = 1000, the exact end of the vector.
    std::copy(bitmap.begin(), bitmap.end(), atEnd.begin() + 938);
    EXPECT_TRUE(ArrayToStdPicture(atEnd, 938, 62));

    struct Row {
        int32_t start;
        int32_t length;
    };
    // Refused ranges: 939 + 62 = 1001 runs one byte past the end, start 1000 leaves no bytes, a
    // negative start, a zero or negative length, and sums too large for 32 bits, such as
    // 0x7FFFFFFF + 0x7FFFFFFF.
    const Row refused[] = {{939, 62}, {1000, 1}, {-1, 62}, {100, 0}, {100, -5}, {0x7FFFFFFF, 0x7FFFFFFF},
                           {100, 0x7FFFFFFF}};
    for (const Row& row : refused)
        EXPECT_FALSE(ArrayToStdPicture(atEnd, row.start, row.length)) << row.start << ", " << row.length;

    // Bytes the system picture loader does not decode.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    EXPECT_FALSE(ArrayToStdPicture(png, 0, int32_t(png.size())));
}

TEST(modParsers, HandleToStdPictureLeavesTheHandleWithItsOwner)
{
    ScopedProfile profile;
    void* bits = nullptr;
    // A 3 x 2 32-bit DIB section that the test creates and owns.
    const HBITMAP bitmap = picturebytes::dibSection32(3, 2, &bits);
    ASSERT_NE(bitmap, 0u);
    {
        // The picture is released at the closing brace. The handle is then checked to still be a
        // bitmap, which shows that releasing the picture did not delete it.
        IPicturePtr picture = HandleToStdPicture(bitmap, PICTYPE_BITMAP);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
        EXPECT_EQ(picture->Handle(), bitmap);
    }
    EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
    // A bitmap handle is refused when an icon picture is asked for.
    EXPECT_FALSE(HandleToStdPicture(bitmap, PICTYPE_ICON));   // not an icon handle
    // Deleting succeeds only if the handle is still alive, so ownership stayed with the test.
    EXPECT_TRUE(DeleteObject(bitmap));
}
