#pragma once
// Pieces of writing GIFs with giflib that the picture and reader fixtures share: the output
// callback into a byte vector and the order in which a frame's rows are stored.

#include <cstdint>
#include <vector>

#include <gif_lib.h>

namespace gifreference {

// EGifOpen's output function; the user data is the std::vector<uint8_t> to append to.
inline int appendOutput(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// Display rows in the order they are stored: interlaced frames in four passes.
inline std::vector<int> storedRowOrder(int height, bool interlace)
{
    std::vector<int> order;
    if (!interlace) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    static constexpr int passStart[4] = {0, 4, 2, 1};
    static constexpr int passStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = passStart[pass]; y < height; y += passStep[pass])
            order.push_back(y);
    return order;
}

} // namespace gifreference
