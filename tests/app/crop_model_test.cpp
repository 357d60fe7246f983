// The crop model's rules on plain values, worked out by hand: no window, no photo.

#include "app/CropModel.h"

#include <gtest/gtest.h>

namespace {

CropModel modelOnPhoto(const char* width, const char* height, float viewWidth = 9330)
{
    CropModel model;
    model.selectPhoto({"/tmp/1-1", width, height});
    model.fitView(model.sourceCanvas().width, viewWidth);
    return model;
}

} // namespace

TEST(CropModel, APhotoIsHeldOnASquareOfItsLongerSideAndStartsUnturned)
{
    struct Row {
        const char* width;
        const char* height;
        float canvas;
        float viewScale;
    };
    for (const Row& row : {Row{"4000", "3000", 60000, 6.43f}, Row{"400", "600", 9000, 0.96f},
                           Row{"600", "600", 9000, 0.96f}}) {
        CropModel model;
        model.rotateBy(90);
        model.selectPhoto({"/tmp/1-1", row.width, row.height});
        EXPECT_EQ(model.RotateAngle(), 0) << row.width;
        EXPECT_FLOAT_EQ(model.sourceCanvas().width, row.canvas) << row.width;
        EXPECT_FLOAT_EQ(model.sourceCanvas().height, row.canvas) << row.width;
        model.fitView(model.sourceCanvas().width, 9330);
        EXPECT_FLOAT_EQ(model.ViewScale(), row.viewScale) << row.width;
    }
    CropModel model;
    model.fitView(9000, 0);
    EXPECT_EQ(model.ViewScale(), 0);

    // A 600 x 400 photo fitted at 1:1 into its 9000-twip square lies 100 pixels down; in 601
    // pixels (9015 twips) half a pixel rounds to even: 0.5 to 0, 1.5 to 2.
    struct Fit {
        int32_t fitWidth, fitHeight;
        double canvas;
        int32_t offsetX, offsetY;
    };
    for (const Fit& fit : {Fit{600, 400, 9000, 0, 100}, Fit{600, 598, 9015, 0, 2}}) {
        const CropModel::Placement placed = CropModel::centred(fit.fitWidth, fit.fitHeight, fit.canvas, fit.canvas);
        EXPECT_EQ(placed.fitWidth, fit.fitWidth);
        EXPECT_EQ(placed.fitHeight, fit.fitHeight);
        EXPECT_EQ(placed.offsetX, fit.offsetX) << fit.canvas;
        EXPECT_EQ(placed.offsetY, fit.offsetY) << fit.canvas;
    }
}

TEST(CropModel, ACropIsAllowedOnlyOnceTheFrameOfAShownPhotoIsSelected)
{
    CropModel model = modelOnPhoto("4000", "3000");
    EXPECT_FALSE(model.PhotoShown());
    EXPECT_FALSE(model.CropAllowed());
    model.selectFrame();
    model.showPhoto();
    EXPECT_TRUE(model.PhotoShown());
    EXPECT_FALSE(model.CropAllowed());
    model.highlightRow(26);

    // Each of these changes the frame or the photo under it and waits for a new selection; the
    // photo stays shown.
    struct Step {
        const char* name;
        void (*run)(CropModel&);
    };
    const Step steps[] = {
        {"turn", [](CropModel& m) { m.rotateBy(-1); }},
        {"entry", [](CropModel& m) { m.chooseListEntry(); }},
        {"separator",
         [](CropModel& m) {
             m.highlightRow(0);
             m.chooseListEntry();
             m.highlightRow(26);
         }},
        {"typed size", [](CropModel& m) { m.applyTypedSize("200", "150"); }},
    };
    for (const Step& step : steps) {
        model.selectFrame();
        ASSERT_TRUE(model.CropAllowed()) << step.name;
        step.run(model);
        EXPECT_FALSE(model.CropAllowed()) << step.name;
        EXPECT_TRUE(model.PhotoShown()) << step.name;
    }

    // No row taken and a click beside the frame change neither.
    model.selectFrame();
    model.highlightRow(-1);
    EXPECT_FALSE(model.chooseListEntry());
    EXPECT_TRUE(model.deselectFrame());
    EXPECT_TRUE(model.CropAllowed());

    // A cut that cannot finish puts back what it hid; a new photo is not shown until drawn.
    model.selectFrame();
    const CropModel::Shown before = model.shown();
    model.hidePhoto();
    model.deselectFrame();
    EXPECT_FALSE(model.PhotoShown());
    EXPECT_FALSE(model.CropAllowed());
    model.restore(before);
    EXPECT_TRUE(model.PhotoShown());
    EXPECT_TRUE(model.CropAllowed());
    EXPECT_TRUE(model.HandlesShown());
    model.selectPhoto({"/tmp/1-2", "600", "400"});
    EXPECT_FALSE(model.PhotoShown());
}

TEST(CropModel, EntriesAreToldApartByTheirKind)
{
    struct Row {
        int row;
        bool taken;
        bool ratioMode;
        int32_t targetWidth, targetHeight;
        float frameWidth, frameHeight;
    };
    // Each row after row 1 (fixed), so a separator shows what it keeps.
    const Row rows[] = {
        {1, true, false, 5370, 6615, 1500, 1845},   {26, true, true, 12000, 9000, 2000, 1500},
        {30, true, true, 12000, 12000, 1500, 1995}, {0, false, false, 5370, 6615, 1500, 1845},
        {-1, false, false, 5370, 6615, 1500, 1845},
    };
    for (const Row& row : rows) {
        CropModel model = modelOnPhoto("4000", "3000");
        model.highlightRow(1);
        ASSERT_TRUE(model.chooseListEntry());
        model.highlightRow(row.row);
        EXPECT_EQ(model.chooseListEntry(), row.taken) << row.row;
        EXPECT_EQ(model.RatioMode(), row.ratioMode) << row.row;
        EXPECT_EQ(model.TargetWidth(), row.targetWidth) << row.row;
        EXPECT_EQ(model.TargetHeight(), row.targetHeight) << row.row;
        EXPECT_FLOAT_EQ(model.frame().Width(), row.frameWidth) << row.row;
        EXPECT_FLOAT_EQ(model.frame().Height(), row.frameHeight) << row.row;
    }
}

TEST(CropModel, TheFrameKeepsTheHighlightedRowsShapeAndShowsRatioFramesInSourcePixels)
{
    CropModel model = modelOnPhoto("4000", "3000");
    model.highlightRow(29);
    ASSERT_TRUE(model.chooseListEntry());
    model.centreFrame(9330, 9330);
    EXPECT_FLOAT_EQ(model.frame().Left(), 3665);
    EXPECT_FLOAT_EQ(model.frame().Top(), 4105);
    // 16:9 edits with 0.5623: 1124.6 twips; 2000 x 6.43 / 15 = 857.3, 1124.6 x 6.43 / 15 = 482.1.
    EXPECT_EQ(model.keepFrameRatio(), std::optional<std::string>("857 x 482"));
    EXPECT_NEAR(model.frame().Height(), 1124.6, 0.001);

    // The free ratio keeps what the user dragged.
    model.highlightRow(30);
    ASSERT_TRUE(model.chooseListEntry());
    model.frame().Height(900);
    EXPECT_EQ(model.keepFrameRatio(), std::optional<std::string>("643 x 386"));
    EXPECT_FLOAT_EQ(model.frame().Height(), 900);

    // A fixed entry keeps its own pixel text; a separator highlighted later changes no shape.
    model.highlightRow(1);
    ASSERT_TRUE(model.chooseListEntry());
    EXPECT_EQ(model.keepFrameRatio(), std::nullopt);
    EXPECT_FLOAT_EQ(model.frame().Height(), 1845);
    model.highlightRow(9);
    model.frame().Height(100);
    model.keepFrameRatio();
    EXPECT_FLOAT_EQ(model.frame().Height(), 100);
}

TEST(CropModel, TheFrameFollowsThePointerOnlyWhilePressedAndTakesAnExactSize)
{
    CropModel model = modelOnPhoto("4000", "3000");
    model.frame() = CropFrame(1000, 2000, 1500, 1845);
    EXPECT_FALSE(model.dragFrame(500, 500));
    model.pressFrame(100, 50);
    EXPECT_TRUE(model.dragFrame(160, 20));
    EXPECT_FLOAT_EQ(model.frame().Left(), 1060);
    EXPECT_FLOAT_EQ(model.frame().Top(), 1970);
    model.releaseFrame();
    EXPECT_FALSE(model.dragFrame(900, 900));

    // 400 x 300 source pixels at 6.43: 933.13 x 699.84 display twips.
    model.exactSize(400, 300);
    EXPECT_NEAR(model.frame().Width(), 933.13, 0.01);
    EXPECT_NEAR(model.frame().Height(), 699.84, 0.01);
    CropModel unscaled;
    unscaled.frame() = CropFrame(0, 0, 10, 20);
    unscaled.exactSize(400, 300);
    EXPECT_FLOAT_EQ(unscaled.frame().Width(), 10);

    // A typed size sets the frame (200 and 150 pixels at 6.43: 466.56 x 349.92 twips) and gives the
    // panel its text as typed.
    EXPECT_EQ(model.applyTypedSize("200", "150"), "200 x 150");
    EXPECT_NEAR(model.frame().Width(), 466.56, 0.01);
    EXPECT_NEAR(model.frame().Height(), 349.92, 0.01);

    EXPECT_FALSE(model.deselectFrame());
    model.selectFrame();
    EXPECT_TRUE(model.deselectFrame());
    EXPECT_FALSE(model.HandlesShown());
}

TEST(CropModel, TheCropsSizesAndItsResultFollowTheEntryChosen)
{
    CropModel model = modelOnPhoto("4000", "3000");
    model.highlightRow(1);
    ASSERT_TRUE(model.chooseListEntry());
    // 1500 x 1845 at 6.43: 9645 x 11863.35 source twips; the output is the entry's.
    EXPECT_FLOAT_EQ(model.rawCropSize().width, 9645);
    EXPECT_NEAR(model.rawCropSize().height, 11863.35, 0.01);
    EXPECT_FLOAT_EQ(model.scaledCropSize().width, 5370);
    EXPECT_FLOAT_EQ(model.scaledCropSize().height, 6615);
    // The free ratio highlighted without being taken is no free-ratio crop.
    model.highlightRow(30);
    EXPECT_FLOAT_EQ(model.scaledCropSize().width, 5370);

    const CropOutput::Size box = model.showCropResult(358, 441);
    EXPECT_NEAR(box.width, 9000 / 1.23, 0.01);
    EXPECT_FLOAT_EQ(box.height, 9000);
    EXPECT_FLOAT_EQ(model.ResultRatio(), 1.23f);
    EXPECT_FLOAT_EQ(model.ViewScale(), 0.73f);
    EXPECT_FALSE(model.cropRatioMode());

    // A free-ratio frame of 3000 x 1500 twips: r = 2.00, 12000 x 6000 twips.
    ASSERT_TRUE(model.chooseListEntry());
    model.frame() = CropFrame(0, 0, 3000, 1500);
    EXPECT_FLOAT_EQ(model.scaledCropSize().width, 12000);
    EXPECT_FLOAT_EQ(model.scaledCropSize().height, 6000);
    // A square result keeps the ratio before it.
    model.showCropResult(800, 800);
    EXPECT_FLOAT_EQ(model.ResultRatio(), 1.23f);
    EXPECT_TRUE(model.cropRatioMode());
}
