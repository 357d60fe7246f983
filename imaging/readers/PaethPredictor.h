#pragma once
// PNG's Paeth predictor (row filter type 4), the one rule the reader's unfiltering and the writer's
// filters share: of left, up and upper-left, the one nearest to left + up - upper-left, ties going
// to left, then to up.

#include <cstdlib>

inline int PaethPredictor(int left, int up, int upperLeft)
{
    const int estimate = left + up - upperLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpperLeft = std::abs(estimate - upperLeft);
    if (toLeft <= toUp && toLeft <= toUpperLeft)
        return left;
    return toUp <= toUpperLeft ? up : upperLeft;
}
