/*
 * Checks the colour helpers the buttons draw with. InterpolateColourRun fills count + 1 triples
 * from one colour to another, and SafeDivide gives 0 when either side is 0. The channel getters
 * split a packed int32, and LongToSignedWord narrows a value to int16 or gives no value.
 */
#include "controls/ButtonGradients.h"

#include <gtest/gtest.h>

using namespace ButtonGradients;

namespace {

std::vector<int> redChannel(const ColourRun& run)
{
    std::vector<int> values;
    for (const ColourTriple& entry : run)
        values.push_back(entry.Red);
    return values;
}

ColourTriple grey(uint8_t v)
{
    return {v, v, v};
}

// Packs red into the lowest byte, the layout RedOf, GreenOf and BlueOf read: (1, 2, 3) gives 1 +
// 512 + 196608 = 197121.
int32_t rgbOf(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

} // namespace

TEST(ButtonGradients, InterpolateColourRunUsesAFloatStepEvaluatedInDouble)
{
    struct Row {
        int from, to, count;
        std::vector<int> expected;
    };
    // Every count yields count + 1 entries, so 0 to 255 over 4 steps goes by 63.75 and rounds
    // 127.5 up to 128 and 191.25 down to 191. The float step for 1/6 lies slightly above it, so
    // three steps land just over 0.5 and round to 1.
    const Row rows[] = {
        {0, 1, 2, {0, 0, 1}},
        {0, 255, 4, {0, 64, 128, 191, 255}},
        // A step rounded through double alone gives 0, 0, 0, 0, 1, 1, 1.
        {0, 1, 6, {0, 0, 0, 1, 1, 1, 1}},
        {7, 7, 5, {7, 7, 7, 7, 7, 7}},
        {9, 200, 0, {9}},
        {255, 0, 4, {255, 191, 128, 64, 0}},
    };
    for (const Row& row : rows) {
        ColourRun run;
        ASSERT_TRUE(InterpolateColourRun(run, row.count, grey(uint8_t(row.from)), grey(uint8_t(row.to))));
        EXPECT_EQ(redChannel(run), row.expected) << row.from << "->" << row.to << " over " << row.count;
    }
    ColourRun run{grey(3)};
    EXPECT_FALSE(InterpolateColourRun(run, -1, grey(0), grey(1)));
}

TEST(ButtonGradients, ChannelsSafeDivideAndSignedWords)
{
    EXPECT_EQ(SafeDivide(0, 5), 0.0f);
    EXPECT_EQ(SafeDivide(5, 0), 0.0f);
    EXPECT_EQ(SafeDivide(1, 3), float(1.0 / 3.0));
    // 16777217 / 5 = 3355443.4 lies between the floats 3355443.25 and 3355443.5: the quotient taken
    // in double rounds to the nearer 3355443.5, where a numerator rounded to float first (16777216)
    // would give 3355443.25.
    EXPECT_EQ(SafeDivide(16777217, 5), 3355443.5f);
    const int32_t colour = rgbOf(1, 2, 3);
    EXPECT_EQ(RedOf(colour), 1);
    EXPECT_EQ(GreenOf(colour), 2);
    EXPECT_EQ(BlueOf(colour), 3);
    // RedOf takes the low byte alone here, so the set top bit does not reach the result and 15
    // comes out.
    const int32_t systemColour = int32_t(0x8000000Fu);
    EXPECT_EQ(RedOf(systemColour), 15);
    EXPECT_EQ(GreenOf(systemColour), 0);
    EXPECT_EQ(BlueOf(systemColour), 0);
    // 255 * 256 = 65280 wraps to 65280 - 65536 = -256, while 65536 cannot be narrowed and gives no
    // value.
    EXPECT_EQ(LongToSignedWord(255 * 256), int16_t(-256));
    EXPECT_EQ(LongToSignedWord(32767), int16_t(32767));
    EXPECT_FALSE(LongToSignedWord(65536).has_value());
}

