#include "imaging/c32bppDIB.h"
#include "imaging/modParsers.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_qt.h"
#include "platform/gdi_region.h"
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace winstub;

namespace {

// Alpha of each pixel, top row first; visible pixels get an opaque grey, the others nothing.
void fillAlpha(c32bppDIB& image, const std::vector<std::string>& rows)
{
    const int width = int(rows[0].size());
    const int height = int(rows.size());
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = image.BitsPointer() + size_t(height - 1 - y) * size_t(width) * 4 + size_t(x) * 4;
            if (rows[size_t(y)][size_t(x)] == '#')
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 200;
        }
    image.Alpha(true);
}

// The pixel set of the visible pixels, one square each: the reference for opaque runs.
QRegion visiblePixels(const std::vector<std::string>& rows)
{
    QRegion pixels;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                pixels += QRect(int(x), int(y), 1, 1);
    return pixels;
}

QRegion unionOf(const std::vector<QRect>& rects)
{
    QRegion region;
    for (const QRect& rect : rects)
        region += rect;
    return region;
}

// The region's pixels, then the handle is deleted; empty for no region.
QRegion takeRegion(HRGN region)
{
    if (!region)
        return QRegion();
    const QRegion* pixels = regionOf(region);
    QRegion copy = pixels ? *pixels : QRegion();
    DeleteObject(region);
    return copy;
}

} // namespace

TEST(Regions, StylesFollowTheVisiblePixels)
{
    ScopedProfile profile;
    const std::vector<std::string> rows = {
        ".....",
        ".##.#",
        ".....",
        "..#..",
    };
    c32bppDIB image;
    fillAlpha(image, rows);
    struct Row {
        int style;
        std::vector<QRect> rects;   // QRect(x, y, width, height)
    };
    const Row styles[] = {
        {0, {QRect(1, 1, 4, 3)}},
        {1, {QRect(1, 1, 4, 1), QRect(2, 3, 1, 1)}},
        {2, {QRect(1, 1, 2, 1), QRect(4, 1, 1, 1), QRect(2, 3, 1, 1)}},
    };
    for (const Row& row : styles) {
        HRGN region = image.CreateRegion(row.style);
        ASSERT_NE(region, 0u) << row.style;
        EXPECT_EQ(takeRegion(region), unionOf(row.rects)) << "style " << row.style;
    }
    EXPECT_EQ(takeRegion(image.CreateRegion(2)), visiblePixels(rows));
    EXPECT_EQ(takeRegion(image.CreateRegion(1, 10, -1)), unionOf({QRect(11, 0, 4, 1), QRect(12, 2, 1, 1)}))
        << "moved by the offsets";
    for (int style : {3, -1})
        EXPECT_EQ(image.CreateRegion(style), 0u) << style;

    // Four pixels (visible, visible, transparent, visible): runs x 0 .. 2 and 3 .. 4.
    fillAlpha(image, {"##.#"});
    EXPECT_EQ(takeRegion(image.CreateRegion(2)), unionOf({QRect(0, 0, 2, 1), QRect(3, 0, 1, 1)}));
    // Visible pixels in one column only: a box one pixel wide.
    fillAlpha(image, {"..#.", "....", "..#."});
    EXPECT_EQ(takeRegion(image.CreateRegion(0)), QRegion(2, 0, 1, 3));
}

TEST(Regions, WithoutAlphaOrVisiblePixels)
{
    ScopedProfile profile;
    c32bppDIB image;
    EXPECT_EQ(image.CreateRegion(0), 0u) << "no image";
    fillAlpha(image, {"#..", "..."});
    image.Alpha(false);
    for (int style = 0; style <= 2; ++style)
        EXPECT_EQ(takeRegion(image.CreateRegion(style)), QRegion(0, 0, 3, 2)) << "style " << style;

    image.Alpha(true);
    fillAlpha(image, {"...", "..."});
    for (int style = 0; style <= 2; ++style)
        EXPECT_EQ(image.CreateRegion(style), 0u) << "style " << style;
}

// A system that refuses more than 2000 rectangles at once gets them in chunks of at most 2000;
// a chunk of 2001 would be refused by the same limit. The joined region equals the one made in
// one call where there is no limit.
TEST(Regions, LongRectangleListsGoInChunksUnderTheLimit)
{
    ScopedProfile profile;
    const size_t regionsBefore = HandleTable::instance().liveCount(ObjectKind::Region);
    for (int runs : {2001, 4001, 6000}) {
        // Three runs a row (#.#.#), the last row two runs short when runs is not a multiple of 3.
        std::vector<std::string> rows(size_t((runs + 2) / 3), "#.#.#");
        if (runs % 3 == 1)
            rows.back() = "#....";
        else if (runs % 3 == 2)
            rows.back() = "#.#..";
        c32bppDIB image;
        fillAlpha(image, rows);
        const QRegion reference = visiblePixels(rows);

        profile->regionRectangleLimit = false;
        const QRegion atOnce = takeRegion(image.CreateRegion(2));
        EXPECT_EQ(atOnce, reference) << runs;

        profile->regionRectangleLimit = true;
        const HRGN chunked = image.CreateRegion(2);
        ASSERT_NE(chunked, 0u) << runs << " runs";
        EXPECT_EQ(takeRegion(chunked), reference) << runs;
    }

    // One span a row, 2001 rows.
    c32bppDIB column;
    fillAlpha(column, std::vector<std::string>(2001, ".#"));
    EXPECT_EQ(takeRegion(column.CreateRegion(1)), QRegion(1, 0, 1, 2001));
    EXPECT_EQ(HandleTable::instance().liveCount(ObjectKind::Region), regionsBefore) << "chunks are deleted";
}

TEST(Regions, ChunkBuilderRefusesBadRanges)
{
    ScopedProfile profile;
    std::vector<RECT> rects(2);
    rects.push_back(RECT{0, 0, 1, 1});
    EXPECT_EQ(modParsers::BuildRegionFromRects(rects, 1, 2, 0, 1), 0u) << "no room for the header";
    EXPECT_EQ(modParsers::BuildRegionFromRects(rects, 2, 3, 0, 1), 0u) << "last beyond the list";
    EXPECT_EQ(modParsers::BuildRegionFromRects(rects, 2, 1, 0, 1), 0u) << "last before first";
    EXPECT_EQ(modParsers::BuildRegionInChunks(rects, 3, 0, 1), 0u);
    EXPECT_EQ(takeRegion(modParsers::BuildRegionFromRects(rects, 2, 2, 0, 1)), QRegion(0, 0, 1, 1));
    EXPECT_EQ(takeRegion(modParsers::BuildRegionInChunks(rects, 2, 0, 1)), QRegion(0, 0, 1, 1));
}
