/*
 * Exercises the bitmap side of the GDI layer against exact bytes. It covers DIB section creation
 * (zeroing, row stride, refused headers, the pixel-memory cap), SetDIBitsToDevice and BitBlt
 * between 24- and 32-bpp surfaces with clipping, nearest-column StretchBlt, GetDIBits in both row
 * orders, CreateDIBitmap and compatible bitmaps. makeSection wraps CreateDIBSection with a header
 * followed by room for a full colour table. packed24 builds a bottom-up 24-bit buffer whose pixels
 * encode their own coordinates, so a shifted, flipped or padded row shows up as a wrong value.
 * Tests that count calls reset CallLog just before the calls they count.
 */
#include "gdi_test_support.h"

#include "platform/call_log.h"
#include "platform/environment.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace winstub;
using gditest::Bgra;
using gditest::Surface;

namespace {

// Returns whatever CreateDIBSection returns, 0 on refusal. The value-initialised colour table
// stays all zero. The cast works because the header is followed directly by the RGBQUAD array, as
// in BITMAPINFO.
HBITMAP makeSection(int width, int height, int bitCount, void** bits, DWORD compression = BI_RGB)
{
    // Room for a whole colour table, as callers of paletted sections provide it.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    info.header = gditest::dibHeader(width, height, bitCount);
    info.header.biCompression = compression;
    return CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, 0, 0);
}

// A packed 24-bit bottom-up DIB of width x height whose pixel (x, y from the top) is (x, y, 7).
std::vector<uint8_t> packed24(int width, int height)
{
    // Rows pad up to a multiple of four bytes: width 3 gives 9 bytes, and (9 + 3) & ~3 = 12; width
    // 4 gives 12 exactly.
    const int stride = (width * 3 + 3) & ~3;
    // The 0xEE fill is left only in the padding bytes, so a reader that takes padding for pixels
    // shows a value no pixel holds.
    std::vector<uint8_t> bits(size_t(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bottom-up order puts the top row (y = 0) in the last stride of memory; for height 2
            // it starts at offset stride.
            uint8_t* p = bits.data() + (height - 1 - y) * stride + x * 3;
            // Memory order is blue, green, red: blue carries x, green carries y, red the constant
            // 7.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 7;
        }
    return bits;
}

} // namespace

TEST(GdiBitmap, CreateDibSectionDepthsAreZeroedAndDwordAligned)
{
    struct Row {
        int bitCount;
        int width;
        int stride;
    };
    // Strides worked out: 1 bpp x 33 = 5 bytes, padded to 8; 4 bpp x 3 = 2 bytes, padded to 4; 8
    // bpp x 5 = 5, padded to 8; 24 bpp x 5 = 15, padded to 16; 32 bpp x 5 = 20.
    for (const Row row : {Row{1, 33, 8}, Row{4, 3, 4}, Row{8, 5, 8}, Row{24, 5, 16}, Row{32, 5, 20}}) {
        // A negative height asks for top-down rows; the stride and the zeroed bytes must not
        // depend on the row order.
        for (int height : {3, -3}) {
            void* bits = nullptr;
            const HBITMAP bitmap = makeSection(row.width, height, row.bitCount, &bits);
            ASSERT_NE(bitmap, 0u) << row.bitCount;
            ASSERT_NE(bits, nullptr);
            DIBSECTION section;
            GetObjectA(bitmap, sizeof(section), &section);
            EXPECT_EQ(section.dsBm.bmWidthBytes, row.stride) << row.bitCount;
            // Three rows are checked for either sign of height, since the byte count uses the
            // height's magnitude.
            const std::vector<uint8_t> zeros(size_t(row.stride) * 3, 0);
            EXPECT_TRUE(pixelcompare::sameBytes(zeros, {static_cast<const uint8_t*>(bits), zeros.size()})) << row.bitCount;
            DeleteObject(bitmap);
        }
    }
}

TEST(GdiBitmap, PhotoSizedSectionsAreZeroedEveryTime)
{
    // Large sections take their memory from the system directly; a new one must still be all
    // zeros, also where a freed one of the same size was just written over.
    for (int round = 0; round < 2; ++round) {
        void* bits = nullptr;
        // 1500 x 1001 x 4 = 6,006,000 bytes per section.
        const HBITMAP bitmap = makeSection(1500, 1001, 32, &bits);
        ASSERT_NE(bitmap, 0u);
        auto* bytes = static_cast<uint8_t*>(bits);
        const size_t count = size_t(1500) * 1001 * 4;
        EXPECT_TRUE(std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; })) << round;
        // Writing 0xAB before the delete means round 1 would see those bytes if freed memory came
        // back without being zeroed.
        std::memset(bytes, 0xAB, count);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST(GdiBitmap, CreateDibSectionRefusesBadHeadersAndOversizedMemory)
{
    struct Row {
        const char* name;
        int width, height, bitCount;
        DWORD compression;
    };
    // "beyond 32 bits" asks for 100000 x 100000 x 4 = 4e10 bytes, which cannot be counted in 32
    // bits. INT_MIN has no positive counterpart in int, so its magnitude cannot be taken.
    const Row rows[] = {
        {"depth 7", 4, 4, 7, BI_RGB},          {"width 0", 0, 4, 32, BI_RGB},
        {"height 0", 4, 0, 32, BI_RGB},        {"most negative height", 4, INT_MIN, 32, BI_RGB},
        {"negative width", -4, 4, 32, BI_RGB}, {"run-length", 4, 4, 8, BI_RLE8},
        {"beyond 32 bits", 100000, 100000, 32, BI_RGB},
    };
    for (const Row& row : rows) {
        // Setting the out-pointer to a non-null value first proves that a refusal sets it to null,
        // rather than leaving it as it was.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(makeSection(row.width, row.height, row.bitCount, &bits, row.compression), 0u) << row.name;
        EXPECT_EQ(bits, nullptr) << row.name;
    }
    ScopedProfile profile;
    // 16 x 16 x 4 = 1024 bytes exceeds the cap of 1000; 10 x 10 x 4 = 400 fits.
    profile->pixelMemoryCap = 1000;
    void* bits = nullptr;
    EXPECT_EQ(makeSection(16, 16, 32, &bits), 0u) << "1024 bytes exceed the cap";
    const HBITMAP small = makeSection(10, 10, 32, &bits);
    EXPECT_NE(small, 0u);
    DeleteObject(small);
}

TEST(GdiBitmap, SetDIBitsToDeviceFlipsBottomUpRowsAndZeroesTheFourthByte)
{
    const std::vector<uint8_t> source = packed24(3, 2);
    BITMAPINFO info{};
    info.bmiHeader = gditest::dibHeader(3, 2, 24);
    CallLog::reset();
    // Both target row orders must give the same picture. The 3x2 source lands at (1, 1), so target
    // (x, y) shows source (x - 1, y - 1, 7).
    for (int height : {4, -4}) {
        Surface target(4, height);
        target.fill(Bgra{9, 9, 9, 255});
        EXPECT_EQ(SetDIBitsToDevice(target.dc, 1, 1, 3, 2, 0, 0, 0, 2, source.data(), &info, DIB_RGB_COLORS), 2);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool inside = x >= 1 && y >= 1 && y <= 2;
                // Written pixels get a fourth byte of 0, even though the target held 255 there.
                const Bgra expected = inside ? Bgra{uint8_t(x - 1), uint8_t(y - 1), 7, 0} : Bgra{9, 9, 9, 255};
                EXPECT_EQ(target.pixel(x, y), expected) << "x " << x << " y " << y << " height " << height;
            }
    }
    // The counter was reset before the loop, so two calls give 2.
    EXPECT_EQ(CallLog::current().setDIBitsToDevice, 2);
}

TEST(GdiBitmap, SetDIBitsToDeviceClipsAtEveryEdge)
{
    const std::vector<uint8_t> source = packed24(4, 4);
    BITMAPINFO info{};
    info.bmiHeader = gditest::dibHeader(4, 4, 24);
    struct Row {
        int x, y;
    };
    // Offsets push the 4x4 source off each edge. (-2, -1) shows source (2, 1) at target (0, 0).
    // (-10, 0), (0, -10) and (3, 3) fall wholly outside the 3x3 target, so every pixel there must
    // keep its fill.
    for (const Row row : {Row{-2, -1}, Row{1, 2}, Row{-10, 0}, Row{3, 3}, Row{0, -10}}) {
        Surface target(3, 3);
        target.fill(Bgra{200, 200, 200, 255});
        // The return value is not checked here; only the pixels are.
        SetDIBitsToDevice(target.dc, row.x, row.y, 4, 4, 0, 0, 0, 4, source.data(), &info, DIB_RGB_COLORS);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                const int sx = x - row.x, sy = y - row.y;
                const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                const Bgra expected = inside ? Bgra{uint8_t(sx), uint8_t(sy), 7, 0} : Bgra{200, 200, 200, 255};
                EXPECT_EQ(target.pixel(x, y), expected) << "at " << row.x << "," << row.y << " pixel " << x << "," << y;
            }
    }
}

TEST(GdiBitmap, SetDIBitsToDeviceFromThirtyTwoBitsStillWritesFourthByteZero)
{
    // Two 32-bit pixels whose fourth bytes (200, 255) must not reach the target.
    const uint8_t source[8] = {1, 2, 3, 200, 4, 5, 6, 255};
    BITMAPINFO info{};
    info.bmiHeader = gditest::dibHeader(2, 1, 32);
    Surface target(2, 1);
    target.fill(Bgra{0, 0, 0, 99});
    EXPECT_EQ(SetDIBitsToDevice(target.dc, 0, 0, 2, 1, 0, 0, 0, 1, source, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(target.pixel(0, 0), (Bgra{1, 2, 3, 0}));
    EXPECT_EQ(target.pixel(1, 0), (Bgra{4, 5, 6, 0}));
    // A null DC and, on the next line, null bits both give 0 scan lines.
    EXPECT_EQ(SetDIBitsToDevice(0, 0, 0, 2, 1, 0, 0, 0, 1, source, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(SetDIBitsToDevice(target.dc, 0, 0, 2, 1, 0, 0, 0, 1, nullptr, &info, DIB_RGB_COLORS), 0);
}

// The software blend's round trip: the DC's pixels into a 24-bit temporary, back out again.
TEST(GdiBitmap, BitBltBetweenThirtyTwoAndTwentyFourBits)
{
    Surface canvas(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            canvas.set(x, y, Bgra{uint8_t(10 * x), uint8_t(10 * y), 5, 255});
    Surface temporary(3, 3, 24);
    CallLog::reset();
    // The rectangle runs one column and one row past the canvas: those pixels stay zero.
    ASSERT_EQ(BitBlt(temporary.dc, 0, 0, 3, 3, canvas.dc, 2, 1, SRCCOPY), TRUE);
    EXPECT_EQ(CallLog::current().bitBlt, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // The source rectangle starts at canvas (2, 1), so temporary column 2 reads canvas
            // column 4 and row 2 reads canvas row 3. Both lie past the canvas, so those pixels
            // stay zero.
            const bool inside = x + 2 < 4 && y + 1 < 3;
            const Bgra expected = inside ? Bgra{uint8_t(10 * (x + 2)), uint8_t(10 * (y + 1)), 5, 0} : Bgra{};
            EXPECT_EQ(temporary.pixel(x, y), expected) << x << "," << y;
        }

    Surface back(3, 3);
    back.fill(Bgra{1, 1, 1, 255});
    ASSERT_EQ(BitBlt(back.dc, 0, 0, 3, 3, temporary.dc, 0, 0, SRCCOPY), TRUE);
    // Temporary (0, 0) holds canvas (2, 1) = (20, 10, 5).
    EXPECT_EQ(back.pixel(0, 0), (Bgra{20, 10, 5, 0})) << "a blit from 24 bits leaves the fourth byte 0";

    Surface copy(2, 2);
    ASSERT_EQ(BitBlt(copy.dc, 0, 0, 2, 2, canvas.dc, 0, 0, SRCCOPY), TRUE);
    // Canvas (1, 1) is (10, 10, 5, 255); all four bytes arrive.
    EXPECT_EQ(copy.pixel(1, 1), (Bgra{10, 10, 5, 255})) << "32 to 32 bits copies all four bytes";

    // The raster code here is anything other than SRCCOPY, and it is refused.
    EXPECT_EQ(BitBlt(copy.dc, 0, 0, 2, 2, canvas.dc, 0, 0, 0x00EE0086), FALSE) << "only SRCCOPY";
    EXPECT_EQ(BitBlt(copy.dc, 0, 0, 2, 2, 0, 0, 0, SRCCOPY), FALSE);
    const HDC empty = CreateCompatibleDC(0);
    // A fresh memory DC has had no section selected into it, and the blit from it fails.
    EXPECT_EQ(BitBlt(copy.dc, 0, 0, 2, 2, empty, 0, 0, SRCCOPY), FALSE) << "nothing to read from";
    DeleteDC(empty);
}

TEST(GdiBitmap, StretchBltSamplesNearestWithFloorMapping)
{
    Surface source(4, 1);
    for (int x = 0; x < 4; ++x)
        source.set(x, 0, Bgra{uint8_t(x), 0, 0, 255});
    struct Row {
        const char* name;
        int width;
        std::vector<int> columns;
    };
    // The expected columns fit floor(i * 4 / width): down to 2, i = 1 gives 2; up to 8, i = 3
    // gives 1.
    const Row rows[] = {
        {"down to 2", 2, {0, 2}},
        {"up to 8", 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {"mirrored to 4", -4, {3, 2, 1, 0}},
    };
    for (const Row& row : rows) {
        const int width = row.width < 0 ? -row.width : row.width;
        Surface target(width, 1);
        // With a negative width the destination x is the right edge, so x = width places the
        // mirrored span on columns 0..width-1.
        const int x = row.width < 0 ? width : 0;
        ASSERT_EQ(StretchBlt(target.dc, x, 0, row.width, 1, source.dc, 0, 0, 4, 1, SRCCOPY), TRUE);
        for (int i = 0; i < width; ++i)
            EXPECT_EQ(target.pixel(i, 0).b, row.columns[i]) << row.name << " column " << i;
    }
}

TEST(GdiBitmap, GetDIBitsQueriesAndReadsBothRowOrders)
{
    Surface source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.set(x, y, Bgra{uint8_t(x), uint8_t(y), 9, uint8_t(100 + x)});

    BITMAPINFO query{};
    // A bit count of 0 with null bits asks only for the format, which fills in width, height and
    // depth.
    query.bmiHeader.biBitCount = 0;
    ASSERT_NE(GetDIBits(source.dc, source.bitmap, 0, 0, nullptr, &query, DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.bmiHeader.biWidth, 3);
    EXPECT_EQ(query.bmiHeader.biHeight, 2);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);

    for (int height : {2, -2}) {
        BITMAPINFO info{};
        info.bmiHeader = gditest::dibHeader(3, height, 32);
        // 24 bytes = two rows of 3 x 4 bytes; 32-bit rows need no padding.
        std::vector<uint8_t> bits(24, 0xAB);
        ASSERT_EQ(GetDIBits(source.dc, source.bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
        for (int y = 0; y < 2; ++y) {
            // A positive height means bottom-up rows, so the top row y = 0 sits in memory row 1.
            const int memoryRow = height < 0 ? y : 1 - y;
            for (int x = 0; x < 3; ++x) {
                const uint8_t* p = bits.data() + memoryRow * 12 + x * 4;
                EXPECT_EQ((Bgra{p[0], p[1], p[2], p[3]}), (Bgra{uint8_t(x), uint8_t(y), 9, uint8_t(100 + x)}))
                    << "height " << height << " at " << x << "," << y;
            }
        }
    }

    BITMAPINFO info{};
    info.bmiHeader = gditest::dibHeader(3, 2, 24);
    // The 24-bit rows are 9 bytes padded to 12, so two rows fill the same 24 bytes.
    std::vector<uint8_t> rows(24, 0xAB);
    ASSERT_EQ(GetDIBits(source.dc, source.bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    // Twelve-byte rows, bottom row first; the padding is not the pixels' business.
    const std::vector<uint8_t> bottom = {0, 1, 9, 1, 1, 9, 2, 1, 9};
    const std::vector<uint8_t> top = {0, 0, 9, 1, 0, 9, 2, 0, 9};
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 9), bottom);
    EXPECT_EQ(std::vector<uint8_t>(rows.begin() + 12, rows.begin() + 21), top);
    // A null bitmap handle gives 0 lines.
    EXPECT_EQ(GetDIBits(source.dc, 0, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 0);
}

// The icon reader's path: a 32-bit DIB with alpha into a screen-compatible bitmap and back.
TEST(GdiBitmap, CreateDIBitmapKeepsThirtyTwoBitPixelsWhole)
{
    // The fourth bytes 40 and 80 must survive the round trip unchanged.
    const uint8_t source[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    BITMAPINFO info{};
    info.bmiHeader = gditest::dibHeader(1, 2, 32);
    const HDC screen = GetDC(0);
    const HBITMAP bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, source, &info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, 0u);
    BITMAP record;
    GetObjectA(bitmap, sizeof(record), &record);
    // A device bitmap exposes no bits pointer, so GetDIBits is the only way to read it back.
    EXPECT_EQ(record.bmBits, nullptr);
    uint8_t back[8] = {};
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 2, back, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(std::memcmp(back, source, 8), 0);
    DeleteObject(bitmap);

    // Eight-bit source through its colour table.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } paletted{gditest::dibHeader(2, 1, 8), {{1, 2, 3, 0}, {4, 5, 6, 0}}};
    paletted.header.biClrUsed = 2;
    const uint8_t indexes[4] = {1, 0, 0, 0};
    const HBITMAP converted = CreateDIBitmap(screen, &paletted.header, CBM_INIT, indexes,
                                             reinterpret_cast<BITMAPINFO*>(&paletted), DIB_RGB_COLORS);
    ASSERT_NE(converted, 0u);
    info.bmiHeader = gditest::dibHeader(2, 1, 32);
    EXPECT_EQ(GetDIBits(screen, converted, 0, 1, back, &info, DIB_RGB_COLORS), 1);
    // Index 1 then index 0 give 4, 5, 6 and 1, 2, 3, each with a fourth byte of 0.
    EXPECT_EQ(std::vector<uint8_t>(back, back + 8), (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
    DeleteObject(converted);
    ReleaseDC(0, screen);
}

TEST(GdiBitmap, CompatibleBitmapsTakeTheDepthOfTheirDc)
{
    const HDC screen = GetDC(0);
    const HDC fresh = CreateCompatibleDC(screen);
    BITMAP record;
    const HBITMAP colour = CreateCompatibleBitmap(screen, 2, 2);
    // A fresh memory DC holds a 1-bpp bitmap, so a bitmap compatible with it is monochrome.
    const HBITMAP mono = CreateCompatibleBitmap(fresh, 2, 2);
    GetObjectA(colour, sizeof(record), &record);
    EXPECT_EQ(record.bmBitsPixel, 32);
    GetObjectA(mono, sizeof(record), &record);
    EXPECT_EQ(record.bmBitsPixel, 1) << "a fresh memory DC holds a monochrome bitmap";
    // A zero width is refused with 0.
    EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 2), 0u);
    DeleteObject(colour);
    DeleteObject(mono);
    DeleteDC(fresh);
    ReleaseDC(0, screen);
}
