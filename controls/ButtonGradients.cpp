/*
 * Splits colours into bytes and builds runs of evenly stepped colours. RedOf, GreenOf and BlueOf
 * read the low, middle and high byte, and tripleOf packs them into a pixel in memory order.
 * InterpolateColourRun checks the memory the run needs and takes one float step per channel
 * through SafeDivide. It then fills count + 1 entries through channelAt, which rounds each value
 * and clamps it to 0..255.
 */
#include "controls/ButtonGradients.h"

#include "platform/environment.h"

#include <cmath>
#include <limits>

namespace ButtonGradients {

int32_t RedOf(const int32_t& colour)
{
    return colour & 0xFF;
}

int32_t GreenOf(const int32_t& colour)
{
    // For example, 0x00336699 gives 0x66 here, 0x99 as red and 0x33 as blue.
    return (colour & 0xFF00) / 256;
}

int32_t BlueOf(const int32_t& colour)
{
    return (colour & 0xFF0000) / 65536;
}

ColourTriple tripleOf(int32_t colour)
{
    return {uint8_t(BlueOf(colour)), uint8_t(GreenOf(colour)), uint8_t(RedOf(colour))};
}

std::optional<int16_t> LongToSignedWord(int32_t value)
{
    if (value < -32768 || value > 65535)
        return std::nullopt;
    // Values 32768..65535 wrap to negative with the same 16 bits; for example, 65280 becomes -256.
    return int16_t(value > 32767 ? value - 65536 : value);
}

float SafeDivide(double numerator, double denominator)
{
    if (numerator == 0 || denominator == 0)
        return 0.0f;
    return float(numerator / denominator);
}

namespace {

uint8_t channelAt(uint8_t from, float step, int32_t index)
{
    // The step is held as a 32-bit float but the product is taken in double: a step rounded
    // through double alone would move 0 -> 1 over 6 one entry later.
    const double value = std::nearbyint(double(from) + double(step) * double(index));
    if (value <= 0)
        return 0;
    if (value >= 255)
        return 255;
    return uint8_t(value);
}

} // namespace

bool InterpolateColourRun(ColourRun& run, const int32_t& count, const ColourTriple& fromColour,
                          const ColourTriple& toColour)
{
    if (count < 0)
        return false;
    const int32_t entries = count;
    // The size is checked before assign, so an oversized count fails instead of allocating.
    if (!winstub::pixelMemoryAllowed((uint64_t(entries) + 1) * sizeof(ColourTriple)))
        return false;
    run.assign(size_t(entries) + 1, ColourTriple{});
    // The difference can be negative: from 200 to 50 gives -150 / entries. A count of 0 makes a 0
    // step, so the single entry is fromColour.
    const float stepRed = SafeDivide(int16_t(toColour.Red - fromColour.Red), entries);
    const float stepGreen = SafeDivide(int16_t(toColour.Green - fromColour.Green), entries);
    const float stepBlue = SafeDivide(int16_t(toColour.Blue - fromColour.Blue), entries);
    for (int32_t i = 0; i <= entries; ++i) {
        run[size_t(i)].Red = channelAt(fromColour.Red, stepRed, i);
        run[size_t(i)].Green = channelAt(fromColour.Green, stepGreen, i);
        run[size_t(i)].Blue = channelAt(fromColour.Blue, stepBlue, i);
    }
    return true;
}

} // namespace ButtonGradients
