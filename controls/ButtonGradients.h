#pragma once
// The colour arithmetic behind the button's gradients: channel extraction, the 32-bit float
// colour step and the run of colours between two ends.

#include "imaging/WholeNumbers.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ButtonGradients {

// One pixel of a 24-bit DIB row, in its memory order.
struct ColourTriple {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    bool operator==(const ColourTriple&) const = default;
};

using ColourRun = std::vector<ColourTriple>;

// Only the low three bytes count: a system-colour code is not translated.
int32_t RedOf(const int32_t& colour);
int32_t GreenOf(const int32_t& colour);
int32_t BlueOf(const int32_t& colour);
ColourTriple tripleOf(int32_t colour);

// The same 16 bits as a signed value; nothing for values outside -32768..65535 (an overflow).
std::optional<int16_t> LongToSignedWord(int32_t value);

// 0 when either operand is 0, else the quotient in double rounded to the nearest 32-bit float.
float SafeDivide(double numerator, double denominator);

// run := count + 1 colours from fromColour to toColour; False for a negative count.
bool InterpolateColourRun(ColourRun& run, const int32_t& count, const ColourTriple& fromColour,
                          const ColourTriple& toColour);

// Every coordinate of the looks is rounded to the nearest integer, halves to even.
using wholeNumbers::roundHalfEven;

} // namespace ButtonGradients
