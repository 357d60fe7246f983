// What a crop makes, on plain numbers worked out by hand: no window, no photo.

#include "app/CropOutput.h"

#include <gtest/gtest.h>

// Without the free ratio the entry's target size is returned as it is. With it, the longer side is
// 12000 twips, 800 pixels at 15 twips each, and the shorter is 12000 divided by the frame's
// long-to-short ratio rounded to two places. A 3000 x 1500 frame gives 2.00 and 12000 x 6000, and
// a 1500 x 4500 frame gives 4000 x 12000.
TEST(CropOutput, TheScaledCropIsTheEntrysSizeOrAnEightHundredPixelLongSide)
{
    struct Row {
        int32_t targetWidth, targetHeight;
        bool freeRatio;
        float frameWidth, frameHeight;
        float width, height;
    };
    const Row rows[] = {
        {5370, 6615, false, 1500, 1845, 5370, 6615},     // row 1: 358 x 441 pixels
        {12000, 9000, false, 3000, 1500, 12000, 9000},   // 4:3 keeps its display size
        {12000, 12000, true, 3000, 1500, 12000, 6000},   // r = 2.00: 800 x 400 pixels
        {12000, 12000, true, 1500, 4500, 4000, 12000},   // r = 3.00
        {12000, 12000, true, 2000, 2000, 12000, 12000},
        {12000, 12000, true, 1000, 700, 12000, float(12000 / double(1.43f))},   // 1.4286 rounds to 1.43
    };
    for (const Row& row : rows) {
        const CropOutput::Size size = CropOutput::scaledCropSize(row.targetWidth, row.targetHeight, row.freeRatio,
                                                                 row.frameWidth, row.frameHeight);
        EXPECT_FLOAT_EQ(size.width, row.width) << row.frameWidth << " x " << row.frameHeight;
        EXPECT_FLOAT_EQ(size.height, row.height) << row.frameWidth << " x " << row.frameHeight;
    }
}

TEST(CropOutput, TheResultBoxHasALongSideOf9000)
{
    struct Row {
        double W, H;
        float ratio, width, height;
    };
    const Row rows[] = {
        {358, 441, 1.23f, float(9000 / double(1.23f)), 9000},   // 7317.07 wide
        {800, 88, 9.09f, 9000, float(9000 / double(9.09f))},     // numeric: 800 is more than 88
        {800, 600, 1.33f, 9000, float(9000 / double(1.33f))},
        {800, 800, 0, 8500, 8500},
    };
    for (const Row& row : rows) {
        const CropOutput::ResultBox result = CropOutput::resultBox(row.W, row.H);
        EXPECT_FLOAT_EQ(result.ratio, row.ratio) << row.W << " x " << row.H;
        EXPECT_FLOAT_EQ(result.box.width, row.width) << row.W << " x " << row.H;
        EXPECT_FLOAT_EQ(result.box.height, row.height) << row.W << " x " << row.H;
    }
    EXPECT_NEAR(CropOutput::resultBox(358, 441).box.width, 7317.07, 0.01);
}

// Pixels are width or height times view scale over 15, rounded half to even: 2085 x 6.43 / 15 =
// 893.77 becomes 894. A result past the 16-bit range fails, as 60000 x 10 / 15 = 40000 does.
TEST(CropOutput, TheFramesSourcePixelsRoundHalvesToEvenAndMustFitSixteenBits)
{
    struct Row {
        float width, height, viewScale;
        bool fits;
        int16_t pixelsWide, pixelsHigh;
    };
    const Row rows[] = {
        {2085, 2564.55f, 6.43f, true, 894, 1099},   // 893.77 and 1099.33
        {22.5f, 37.5f, 1, true, 2, 2},              // 1.5 and 2.5 both go to 2
        {1500, 1125, 6.43f, true, 643, 482},
        {60000, 100, 10, false, 0, 0},               // 40000 pixels
    };
    for (const Row& row : rows) {
        // Both start at 0, so the failing row shows the outputs still read 0 after a refusal.
        int16_t wide = 0;
        int16_t high = 0;
        EXPECT_EQ(CropOutput::framePixels(row.width, row.height, row.viewScale, wide, high), row.fits) << row.width;
        EXPECT_EQ(wide, row.pixelsWide) << row.width;
        EXPECT_EQ(high, row.pixelsHigh) << row.width;
    }
}
