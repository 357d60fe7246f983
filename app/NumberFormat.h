#pragma once
// The two number conversions the windows share: the "0.00" format read back as a 32-bit float,
// and the leading number of a text.

#include <string>

namespace NumberFormat {

// The value is written with 15 significant digits and that decimal rounded half away from zero
// to two places, so 4005 / 3000 gives 1.34 and 2.675 gives 2.68 although neither is exact in
// binary.
float roundTwoDecimals(double value);

// The number a text begins with (blanks skipped, digits with one optional point and an optional
// sign); 0 when it begins with none.
double leadingNumber(const std::string& text);

} // namespace NumberFormat
