/*
 * Exercises the region calls through their handles: rectangle regions with their box, point tests
 * and offsets, regions built from RGNDATA byte records, the per-call rectangle limit under the
 * Windows 98 profile, the combine modes, and rounded-rectangle regions. Two helpers lay out the
 * RGNDATA bytes and pass them to ExtCreateRegion, so the refusal cases can edit single header
 * bytes before the call. Expected shapes are checked against the QRegion that regionOf returns for
 * a handle.
 */
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_qt.h"
#include "platform/gdi_region.h"
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace winstub;

namespace {

// An RGNDATA record as the library builds it: 32-byte header, then the rectangles.
std::vector<uint8_t> regionData(const std::vector<RECT>& rects)
{
    // Header and rectangles share one buffer: with three 16-byte rectangles the record is 32 + 48
    // = 80 bytes.
    std::vector<uint8_t> bytes(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER header;
    // Only the count and the byte size of the rectangle list are set here; the refusal cases below
    // edit the other header bytes directly.
    header.nCount = DWORD(rects.size());
    header.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    std::memcpy(static_cast<void*>(bytes.data()), &header, sizeof(header));
    // An empty vector may hand out a null data pointer, which memcpy must not be given even with a
    // length of 0.
    if (!rects.empty())
        std::memcpy(bytes.data() + sizeof(header), rects.data(), rects.size() * sizeof(RECT));
    return bytes;
}

HRGN fromRects(const std::vector<RECT>& rects)
{
    const std::vector<uint8_t> bytes = regionData(rects);
    // No transform and the record's full length; a result of 0 means the record was refused.
    return ExtCreateRegion(nullptr, DWORD(bytes.size()), reinterpret_cast<const RGNDATA*>(bytes.data()));
}

} // namespace

TEST(GdiRegion, RectanglesExcludeRightAndBottom)
{
    // Covers columns 2 to 5 and rows 3 to 4, because the right and bottom edges given here lie
    // outside the region.
    const HRGN region = CreateRectRgn(2, 3, 6, 5);
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 5);
    EXPECT_TRUE(PtInRegion(region, 2, 3));
    EXPECT_TRUE(PtInRegion(region, 5, 4));
    EXPECT_FALSE(PtInRegion(region, 6, 4));
    EXPECT_FALSE(PtInRegion(region, 5, 5));
    // Moving by (-2, -3) puts the top-left at the origin; QRegion takes (x, y, width, height), so
    // the result is 4 wide and 2 tall.
    EXPECT_EQ(OffsetRgn(region, -2, -3), SIMPLEREGION);
    EXPECT_EQ(*regionOf(region), QRegion(0, 0, 4, 2));
    EXPECT_EQ(GetObjectType(region), OBJ_REGION);
    EXPECT_EQ(DeleteObject(region), TRUE);
    // Once deleted, the handle no longer resolves and the box query reports an error.
    EXPECT_EQ(GetRgnBox(region, &box), REGION_ERROR);
}

TEST(GdiRegion, ExtCreateRegionFromRectangleRuns)
{
    // Two runs in one row and one in the next, as the alpha-region builder makes them.
    const HRGN region = fromRects({{0, 0, 2, 1}, {3, 0, 5, 1}, {1, 1, 4, 2}});
    ASSERT_NE(region, 0u);
    QRegion expected;
    expected += QRect(0, 0, 2, 1);
    expected += QRect(3, 0, 2, 1);
    expected += QRect(1, 1, 3, 1);
    // Each RECT becomes a QRect of width right - left and height bottom - top, so {3, 0, 5, 1} is
    // 2 wide at x 3.
    EXPECT_EQ(*regionOf(region), expected);
    RECT box;
    // The bounding box spans all three rectangles: it reaches x 5 from the first row and y 2 from
    // the second.
    EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 2);
    DeleteObject(region);

    const std::vector<uint8_t> bytes = regionData({{0, 0, 1, 1}});
    const auto* data = reinterpret_cast<const RGNDATA*>(bytes.data());
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(bytes.size() - 1), data), 0u) << "count shorter than the list";
    // 31 bytes are fewer than the 32-byte header alone.
    EXPECT_EQ(ExtCreateRegion(nullptr, 31, data), 0u);
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(bytes.size()), nullptr), 0u);
    const float transform[6] = {1, 0, 0, 1, 0, 0};
    EXPECT_EQ(ExtCreateRegion(transform, DWORD(bytes.size()), data), 0u) << "transforms are not taken";
    // Byte 0 holds the header size and byte 4 the type; raising either by 1 must make the record
    // unacceptable.
    for (size_t field : {size_t(0), size_t(4)}) {
        std::vector<uint8_t> wrong = bytes;
        wrong[field] += 1;
        EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(wrong.size()), reinterpret_cast<const RGNDATA*>(wrong.data())), 0u)
            << (field == 0 ? "header size other than 32" : "type other than rectangles");
    }
    std::vector<uint8_t> huge = bytes;
    const DWORD claimed = 0x10000000;
    // Offset 8 holds the rectangle count; claiming 0x10000000 rectangles asks for far more than
    // the 48-byte record holds.
    std::memcpy(huge.data() + 8, &claimed, 4);
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(huge.size()), reinterpret_cast<const RGNDATA*>(huge.data())), 0u)
        << "a count beyond the data";
}

// The fallback of the alpha-region builder: refused at once on 9x, the same pixels when chunks
// within the limit are joined with RGN_OR.
TEST(GdiRegion, RectangleLimitAndChunkedUnion)
{
    std::vector<RECT> runs;
    // Three runs per row at x 0, 4 and 8, each 2 wide: runs 0 to 3998 fill rows 0 to 1332, and
    // runs 3999 and 4000 put two runs in row 1333.
    for (int i = 0; i < 4001; ++i)
        runs.push_back(RECT{(i % 3) * 4, i / 3, (i % 3) * 4 + 2, i / 3 + 1});
    // Built before the profile is set, so no limit applies and all 4001 runs are accepted.
    const HRGN whole = fromRects(runs);
    ASSERT_NE(whole, 0u);

    ScopedProfile profile(presets::windows98());
    profile->regionRectangleLimit = true;
    // Under the limit, the same 4001-rectangle record is refused whole.
    EXPECT_EQ(fromRects(runs), 0u);
    // Starts empty, so the first RGN_OR yields exactly the first chunk.
    const HRGN joined = CreateRectRgn(0, 0, 0, 0);
    const HRGN atLimit = fromRects(std::vector<RECT>(runs.begin(), runs.begin() + 2000));
    EXPECT_NE(atLimit, 0u) << "2000 pass";
    DeleteObject(atLimit);
    EXPECT_EQ(fromRects(std::vector<RECT>(runs.begin(), runs.begin() + 2001)), 0u) << "2001 do not";
    // The chunks are runs 0 to 1999, 2000 to 3999 and finally run 4000 alone; last is inclusive,
    // hence the + 1 in the end iterator.
    for (size_t first = 0; first < runs.size(); first += 2000) {
        const size_t last = std::min(runs.size() - 1, first + 1999);
        const HRGN chunk = fromRects(std::vector<RECT>(runs.begin() + first, runs.begin() + last + 1));
        ASSERT_NE(chunk, 0u) << first;
        EXPECT_NE(CombineRgn(joined, joined, chunk, RGN_OR), REGION_ERROR);
        DeleteObject(chunk);
    }
    // The union of the chunks must equal the region built in one call without the limit.
    EXPECT_EQ(EqualRgn(joined, whole), TRUE);
    DeleteObject(joined);
    DeleteObject(whole);
}

TEST(GdiRegion, CombineModes)
{
    const HRGN a = CreateRectRgn(0, 0, 4, 4);
    const HRGN b = CreateRectRgn(2, 2, 6, 6);
    // Shared destination that every mode below overwrites.
    const HRGN result = CreateRectRgn(0, 0, 0, 0);
    struct Row {
        int mode;
        QRegion expected;
        int complexity;
    };
    // a covers 0 to 3 on both axes and b covers 2 to 5, so they overlap in a 2 x 2 square at (2,
    // 2); only AND and COPY leave a single rectangle.
    const Row rows[] = {
        {RGN_AND, QRegion(2, 2, 2, 2), SIMPLEREGION},
        {RGN_OR, QRegion(0, 0, 4, 4).united(QRegion(2, 2, 4, 4)), COMPLEXREGION},
        {RGN_DIFF, QRegion(0, 0, 4, 4).subtracted(QRegion(2, 2, 4, 4)), COMPLEXREGION},
        {RGN_XOR, QRegion(0, 0, 4, 4).xored(QRegion(2, 2, 4, 4)), COMPLEXREGION},
        {RGN_COPY, QRegion(0, 0, 4, 4), SIMPLEREGION},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CombineRgn(result, a, b, row.mode), row.complexity) << row.mode;
        EXPECT_EQ(*regionOf(result), row.expected) << row.mode;
    }
    // A null source handle fails even though a is valid.
    EXPECT_EQ(CombineRgn(result, a, 0, RGN_OR), REGION_ERROR);
    EXPECT_EQ(CombineRgn(result, a, b, 9), REGION_ERROR);
    const HRGN apart = CreateRectRgn(10, 10, 11, 11);
    // Disjoint squares intersect to nothing, which is reported as NULLREGION rather than as an
    // error.
    EXPECT_EQ(CombineRgn(result, a, apart, RGN_AND), NULLREGION);
    for (HRGN region : {a, b, result, apart})
        DeleteObject(region);
}

TEST(GdiRegion, RoundRectRegionCorners)
{
    const int width = 20, height = 10;
    // Ellipse sizes of 0, 1 and 2 round nothing off, so each region is the full 20 x 10 rectangle.
    for (int ellipse : {0, 1, 2}) {
        const HRGN square = CreateRoundRectRgn(0, 0, width, height, ellipse, ellipse);
        EXPECT_EQ(*regionOf(square), QRegion(0, 0, width, height)) << "ellipse " << ellipse;
        DeleteObject(square);
    }
    const HRGN rounded = CreateRoundRectRgn(0, 0, width, height, 4, 4);
    // With a 4 x 4 ellipse the corner pixels fall outside, while the middle of each edge stays
    // inside.
    EXPECT_FALSE(PtInRegion(rounded, 0, 0));
    EXPECT_FALSE(PtInRegion(rounded, width - 1, height - 1));
    EXPECT_TRUE(PtInRegion(rounded, width / 2, 0));
    EXPECT_TRUE(PtInRegion(rounded, 0, height / 2));
    // x 20 is the excluded right edge, so it is outside even at mid-height.
    EXPECT_FALSE(PtInRegion(rounded, width, height / 2));
    const QRegion pixels = *regionOf(rounded);
    // Every pixel must match its mirror across both axes, so all four corners are cut alike.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool here = pixels.contains(QPoint(x, y));
            EXPECT_EQ(here, pixels.contains(QPoint(width - 1 - x, y))) << x << "," << y;
            EXPECT_EQ(here, pixels.contains(QPoint(x, height - 1 - y))) << x << "," << y;
        }
    DeleteObject(rounded);
}
