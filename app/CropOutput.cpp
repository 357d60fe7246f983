/*
 * Pure size rules for a crop: the output size of the scaled draw, the display box of the measured
 * result, and the frame in source pixels. Ratios are rounded to two decimals before they divide a
 * fixed long side.
 */
#include "app/CropOutput.h"

#include "app/NumberFormat.h"

#include <cmath>
#include <limits>

namespace CropOutput {

namespace {

bool fitsInt16(double value)
{
    // The bound is symmetric, so -32768 is refused too.
    return std::fabs(value) <= std::numeric_limits<int16_t>::max();
}

} // namespace

Size scaledCropSize(int32_t targetWidth, int32_t targetHeight, bool freeRatio, float frameWidth, float frameHeight)
{
    if (!freeRatio)
        return {float(targetWidth), float(targetHeight)};
    if (frameWidth > frameHeight) {
        // For example, a 4000 x 3000 frame gives a ratio of 1.33, so the short side becomes the
        // long side divided by 1.33.
        const float ratio = NumberFormat::roundTwoDecimals(double(frameWidth) / frameHeight);
        return {float(targetWidth), float(double(freeRatioLongSide) / ratio)};
    }
    if (frameHeight > frameWidth) {
        const float ratio = NumberFormat::roundTwoDecimals(double(frameHeight) / frameWidth);
        return {float(double(freeRatioLongSide) / ratio), float(targetHeight)};
    }
    // A square frame takes the long side on both axes.
    return {freeRatioLongSide, freeRatioLongSide};
}

ResultBox resultBox(double W, double H)
{
    ResultBox result;
    if (W > H) {
        result.ratio = NumberFormat::roundTwoDecimals(W / H);
        // For example, 800 x 600 gives 1.33, and so a box of 9000 x about 6767 twips.
        result.box = {resultLongSide, float(resultLongSide / double(result.ratio))};
    } else if (W < H) {
        result.ratio = NumberFormat::roundTwoDecimals(H / W);
        result.box = {float(resultLongSide / double(result.ratio)), resultLongSide};
    } else {
        result.box = {resultSquareSide, resultSquareSide};
    }
    return result;
}

bool framePixels(float frameWidth, float frameHeight, float viewScale, int16_t& width, int16_t& height)
{
    // nearbyint follows the current rounding mode, which by default rounds halves to even.
    const double pixelsWide = std::nearbyint(double(frameWidth) * viewScale / forms::twipsPerPixel);
    const double pixelsHigh = std::nearbyint(double(frameHeight) * viewScale / forms::twipsPerPixel);
    if (!fitsInt16(pixelsWide) || !fitsInt16(pixelsHigh))
        return false;
    width = int16_t(pixelsWide);
    height = int16_t(pixelsHigh);
    return true;
}

} // namespace CropOutput
