#pragma once
// The windows' unit: geometry is kept in twips, 15 to a pixel, as 32-bit floats that are never
// snapped; a widget's pixels round halves to even. Free of Qt, so the window rules that work in
// twips can be used and tested without widgets.

#include <cmath>

namespace forms {

constexpr float twipsPerPixel = 15.0f;

inline int twipsToPixels(float twips)
{
    return int(std::nearbyint(double(twips) / twipsPerPixel));
}

inline float pixelsToTwips(double pixels)
{
    return float(pixels * twipsPerPixel);
}

} // namespace forms
