// Values made 32-bit integers as the system makes them.

#include "imaging/WholeNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

using namespace wholeNumbers;

// Halves go to the even neighbour (13.5 -> 14, 14.5 -> 14, -1.5 -> -2); values beyond the int32
// range either way, and NaN, are expected as 0.
TEST(WholeNumbers, RoundsHalvesToEven)
{
    const std::pair<double, int32_t> rows[] = {{22.5, 22},  {66.5, 66}, {13.5, 14}, {14.5, 14}, {11.5, 12},
                                               {10.5, 10},  {7.5, 8},   {-0.5, 0},  {-1.5, -2}, {2.4999, 2},
                                               {3e9, 0},    {-3e9, 0},  {NAN, 0},   {2147483647.4, 2147483647}};
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(roundHalfEven(value), expected) << value;
}

// Unlike roundHalfEven, out-of-range values clamp: 2^40 gives the int32 maximum, -2^40 the
// minimum, and -5 passes unchanged.
TEST(WholeNumbers, SaturatesAtThe32BitRange)
{
    EXPECT_EQ(saturatedInt32(-5), -5);
    EXPECT_EQ(saturatedInt32(int64_t(1) << 40), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturatedInt32(-(int64_t(1) << 40)), std::numeric_limits<int32_t>::min());
}
