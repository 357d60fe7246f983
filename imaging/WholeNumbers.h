#pragma once
// Floating and wide values made 32-bit integers the way the system makes them: halves rounded to
// the even neighbour (the default rounding mode), and coordinates that may run past the 32-bit
// range held at its ends. Used from the image library up to the application.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace wholeNumbers {

// value rounded to the nearest integer, halves to even; 0 for a value that has no 32-bit
// integer (beyond the range, or not a number).
inline int32_t roundHalfEven(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= double(std::numeric_limits<int32_t>::min()))
        || rounded > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(rounded);
}

inline int32_t saturatedInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace wholeNumbers
