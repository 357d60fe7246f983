#pragma once
// What a crop makes, as pure rules on twips and pixels: the size the scaled crop is drawn at for
// the chosen catalogue entry and frame, the display box the result is shown in, and the frame's
// size in pixels of the photo.

#include "forms/Twips.h"

#include <cstdint>

namespace CropOutput {

struct Size {
    float width = 0;   // twips
    float height = 0;
};

// A free-ratio crop is drawn with an 800-pixel long side, for display only.
inline constexpr float freeRatioLongSide = 800 * forms::twipsPerPixel;
// The result's display box: its long side, and the side of a square result.
inline constexpr float resultLongSide = 9000;
inline constexpr float resultSquareSide = 8500;

// The entry's output size; for the free ratio the frame's shape with the long side above, its
// ratio rounded to two decimals first. The long side over the short one is at least 1, so no
// ratio here is 0.
Size scaledCropSize(int32_t targetWidth, int32_t targetHeight, bool freeRatio, float frameWidth, float frameHeight);

struct ResultBox {
    Size box;
    // Long side over short side, rounded to two decimals; 0 for a square result, whose ratio the
    // window leaves as it was.
    float ratio = 0;
};

// The display box for a scaled crop measured at W x H pixels (both above 0): the long side
// 9000 twips, or 8500 x 8500 for a square; the comparison is numeric, so 800 x 88 is wide.
ResultBox resultBox(double W, double H);

// The frame's size in pixels of the full-resolution canvas, each rounded to a 16-bit integer
// (halves to even); False when either does not fit.
bool framePixels(float frameWidth, float frameHeight, float viewScale, int16_t& width, int16_t& height);

} // namespace CropOutput
