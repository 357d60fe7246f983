// The PNG pass geometry against libpng's own pass macros, and the filtered-byte count against
// rows counted by hand.

#include "platform/png_geometry.h"

#include <png.h>

#include <gtest/gtest.h>

using namespace winstub;

TEST(PngGeometry, PassesMatchLibpngForSmallSides)
{
    for (int pass = 0; pass < 7; ++pass) {
        const PngPass where = pngPass(pass + 1);
        EXPECT_EQ(where.startRow, int32_t(PNG_PASS_START_ROW(pass))) << "pass " << pass + 1;
        EXPECT_EQ(where.startColumn, int32_t(PNG_PASS_START_COL(pass))) << "pass " << pass + 1;
        EXPECT_EQ(where.rowStep, 1 << PNG_PASS_ROW_SHIFT(pass)) << "pass " << pass + 1;
        EXPECT_EQ(where.columnStep, 1 << PNG_PASS_COL_SHIFT(pass)) << "pass " << pass + 1;
        for (uint32_t side = 1; side <= 19; ++side) {
            const PngPassSize size = pngPassSize(pass + 1, side, side + 3);
            EXPECT_EQ(size.columns, int64_t(PNG_PASS_COLS(side, pass))) << "pass " << pass + 1 << " width " << side;
            EXPECT_EQ(size.rows, int64_t(PNG_PASS_ROWS(side + 3, pass))) << "pass " << pass + 1 << " height " << side + 3;
        }
    }
    const PngPassSize whole = pngPassSize(pngWholeImagePass, 9, 4);
    EXPECT_EQ(whole.columns, 9);
    EXPECT_EQ(whole.rows, 4);
}

TEST(PngGeometry, FilteredBytesCountOnlyPassesWithPixels)
{
    // 2 x 3 grey at 8 bits, interlaced: passes 1, 5, 6 and 7 hold 1, 1, 2 and 1 rows of 1, 1, 1
    // and 2 pixels; six pixels and five filter bytes.
    EXPECT_EQ(pngFilteredBytes(2, 3, 8, true), 11u);
    EXPECT_EQ(pngFilteredBytes(2, 3, 8, false), 9u);
    // 1-bit rows round up to whole bytes: 9 pixels take 2 bytes.
    EXPECT_EQ(pngFilteredBytes(9, 2, 1, false), 6u);
    // A single pixel is pass 1 alone.
    EXPECT_EQ(pngFilteredBytes(1, 1, 64, true), 9u);
    // Sides past the format's saturate rather than wrap.
    EXPECT_EQ(pngFilteredBytes(UINT64_MAX, UINT64_MAX, 64, false), UINT64_MAX);
}
