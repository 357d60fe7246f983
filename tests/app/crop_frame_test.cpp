// The crop frame's rules on plain numbers, worked out by hand: no window, no photo.

#include "app/CropFrame.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// The four values of a frame as one plain struct, so a whole frame can be checked in one call.
struct Rect {
    float left, top, width, height;
};

Rect rectOf(const CropFrame& frame)
{
    return {frame.Left(), frame.Top(), frame.Width(), frame.Height()};
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so results worked out by hand, such as
// 2564.55f, match what the frame holds; the row text labels each failure.
void expectRect(const Rect& got, const Rect& expected, const std::string& row)
{
    EXPECT_FLOAT_EQ(got.left, expected.left) << row;
    EXPECT_FLOAT_EQ(got.top, expected.top) << row;
    EXPECT_FLOAT_EQ(got.width, expected.width) << row;
    EXPECT_FLOAT_EQ(got.height, expected.height) << row;
}

struct HandleRow {
    int16_t handle;
    float x, y;
    Rect after;
};

std::string name(const HandleRow& row)
{
    return "handle " + std::to_string(row.handle) + " at " + std::to_string(row.x) + "," + std::to_string(row.y);
}

// Left 1000, top 1000, 2000 x 1500: the right edge at 3000, the bottom at 2500.
constexpr Rect before{1000, 1000, 2000, 1500};

} // namespace

// Handles are numbered 0 to 2 down the left column, 3 and 4 for the top and bottom middles, and 5
// to 7 down the right column. A left or top handle moves that edge to the pointer and keeps the
// opposite edge, while a right or bottom handle keeps the left or top and moves its own edge. The
// coordinate a handle does not use is ignored. Handle 0 at (500, 800) gives width 3000 - 500 =
// 2500 and height 2500 - 800 = 1700.
TEST(CropFrame, AHandleDraggedOverTheBoxTakesItsEdgesToThePointer)
{
    // Handle 4 at y 500 would give height 500 - 1000, which is refused, so the frame stays as
    // before; handles 8 and -1 are out of range and change nothing.
    const HandleRow rows[] = {
        {0, 500, 800, {500, 800, 2500, 1700}},
        {1, 500, 9999, {500, 1000, 2500, 1500}},
        {2, 500, 3000, {500, 1000, 2500, 2000}},
        {3, 9999, 800, {1000, 800, 2000, 1700}},
        {4, 0, 3000, {1000, 1000, 2000, 2000}},
        {5, 3500, 800, {1000, 800, 2500, 1700}},
        {6, 3500, 0, {1000, 1000, 2500, 1500}},
        {7, 3500, 3000, {1000, 1000, 2500, 2000}},
        // A step that would make a size negative is refused and the next step still runs:
        // handle 1 across the right edge keeps the width and moves the frame right.
        {1, 4000, 0, {4000, 1000, 2000, 1500}},
        {0, 3500, 3000, {3500, 3000, 2000, 1500}},
        {4, 0, 500, before},
        // The bottom handle on the top edge leaves a frame of no height.
        {4, 0, 1000, {1000, 1000, 2000, 0}},
        {8, 0, 0, before},
        {-1, 0, 0, before},
    };
    for (const HandleRow& row : rows) {
        // A fresh frame for each row, so no row builds on the one before.
        CropFrame frame(before.left, before.top, before.width, before.height);
        frame.resizeByHandle(row.handle, row.x, row.y);
        expectRect(rectOf(frame), row.after, name(row));
    }
}

// Here the pointer is measured from the frame's own left and top. A left or top handle shifts that
// edge by x or y and shrinks the size by as much, while a right or bottom handle sets the width to
// x or the height to y. Handle 0 at (200, 100) gives left 1200, width 1800, top 1100 and height
// 1400, and handle 7 at (1800, 1200) gives 1800 x 1200.
TEST(CropFrame, AHandleDraggedOverTheFrameMovesItsEdgesByThePointer)
{
    const HandleRow rows[] = {
        {0, 200, 100, {1200, 1100, 1800, 1400}},
        {1, 200, 50, {1200, 1000, 1800, 1500}},
        {2, 200, 1200, {1200, 1000, 1800, 1200}},
        {3, 50, 100, {1000, 1100, 2000, 1400}},
        {4, 50, 1200, {1000, 1000, 2000, 1200}},
        {5, 1800, 100, {1000, 1100, 1800, 1400}},
        {6, 1800, 50, {1000, 1000, 1800, 1500}},
        {7, 1800, 1200, {1000, 1000, 1800, 1200}},
        {9, 10, 10, before},
    };
    for (const HandleRow& row : rows) {
        CropFrame frame(before.left, before.top, before.width, before.height);
        frame.resizeRelative(row.handle, row.x, row.y);
        expectRect(rectOf(frame), row.after, name(row));
    }
}

// Factor sets height to width times factor, as 1500 x 1.23 = 1845 and 2000 x 0.5623 = 1124.6.
// Square copies the width. Free and None leave the height, None even with a factor of 1.5. The
// width never changes.
TEST(CropFrame, TheEntrysShapeSetsTheHeightFromTheWidth)
{
    using FrameCatalogue::Shape;
    struct Row {
        Shape shape;
        double factor;
        float width, height, expectedHeight;
    };
    const Row rows[] = {
        {Shape::Factor, 1.23, 1500, 1000, 1845},
        // Handle 7 dragged to (6000, 7000) over a frame at 3915, 3742.5: 2085 wide.
        {Shape::Factor, 1.23, 2085, 3257.5, 2564.55f},
        {Shape::Factor, 0.5623, 2000, 1120, 1124.6f},
        {Shape::Square, 0, 2000, 700, 2000},
        {Shape::Free, 0, 2000, 700, 700},
        {Shape::None, 1.5, 2000, 700, 700},
    };
    for (const Row& row : rows) {
        CropFrame frame(10, 20, row.width, row.height);
        frame.keepShape(row.shape, row.factor);
        EXPECT_FLOAT_EQ(frame.Height(), row.expectedHeight) << row.width << " x " << row.factor;
        EXPECT_FLOAT_EQ(frame.Width(), row.width);
    }
}

// In a 9330 box, a left past 9330 - 500 is set to 9330 - 1000 = 8330, and a right edge short of
// 300 moves the frame 1000 right. A top past 9330 - 300 is set to 8330, and a bottom short of 500
// moves it 1000 down. The limits are strict and each axis is adjusted at most once per call; the
// result says whether anything moved. The frame at 9200, -600 goes to left 8330, and its bottom of
// -500 sends top to 400.
TEST(CropFrame, AFrameThatHasAlmostLeftTheBoxIsPulledBackOnce)
{
    struct Row {
        Rect frame;
        bool moved;
        float left, top;
    };
    // A 9330 x 9330 box.
    const Row rows[] = {
        {{9130, 1000, 2000, 1500}, true, 8330, 1000},    // left past width - 500
        {{150, 1000, 100, 1500}, true, 1150, 1000},      // right edge before 300
        {{-2000, 1000, 100, 1500}, true, -1000, 1000},   // pulled 1000 once, still outside
        {{1000, 9100, 2000, 1500}, true, 1000, 8330},    // top past height - 300
        {{1000, 350, 2000, 100}, true, 1000, 1350},      // bottom edge before 500
        {{8830, 9030, 2000, 1500}, false, 8830, 9030},   // exactly on both limits
        {{9200, -600, 100, 100}, true, 8330, 400},
        {before, false, before.left, before.top},
    };
    for (const Row& row : rows) {
        CropFrame frame(row.frame.left, row.frame.top, row.frame.width, row.frame.height);
        EXPECT_EQ(frame.keepInBounds(9330, 9330), row.moved) << row.frame.left << "," << row.frame.top;
        expectRect(rectOf(frame), {row.left, row.top, row.frame.width, row.frame.height},
                   std::to_string(row.frame.left) + "," + std::to_string(row.frame.top));
    }
}

// With 120 x 120 handles, the left column is at 3915 - 120 = 3795, the middle at 3915 + 750 - 60 =
// 4605 and the right at 3915 + 1500 = 5415. The top row is at 3742.5 - 120 = 3622.5, the middle at
// 3742.5 + 922.5 - 60 = 4605 and the bottom at 3742.5 + 1845 = 5587.5.
TEST(CropFrame, HandlesSitJustOutsideTheCornersAndEdgeMiddles)
{
    const CropFrame frame(3915, 3742.5f, 1500, 1845);
    const CropFrame::Point expected[] = {
        {3795, 3622.5f}, {3795, 4605}, {3795, 5587.5f}, {4605, 3622.5f},
        {4605, 5587.5f}, {5415, 3622.5f}, {5415, 4605}, {5415, 5587.5f},
    };
    const auto places = frame.handlePlaces(120, 120);
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_FLOAT_EQ(places[i].x, expected[i].x) << "handle " << i;
        EXPECT_FLOAT_EQ(places[i].y, expected[i].y) << "handle " << i;
    }
}

// Each setter returns whether it took the value. A negative size, NaN and infinity are refused and
// leave the old value, while a zero size and a negative position are taken.
TEST(CropFrame, SizesFollowTheFrameControlsRules)
{
    CropFrame frame(0, 0, 10, 10);
    EXPECT_FALSE(frame.Width(-1));
    EXPECT_FALSE(frame.Height(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(frame.Left(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(frame.Width(0));
    EXPECT_TRUE(frame.Left(-50));
    expectRect(rectOf(frame), {-50, 0, 0, 10}, "after the refused steps");
}
