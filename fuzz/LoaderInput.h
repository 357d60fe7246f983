#pragma once
// The input of the targets that go through the central loader: the first byte chooses the range,
// the wanted icon size, whether the bytes are kept and reloaded and the wanted icon depth; the rest
// is the picture.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace loaderinput {

struct Choice {
    int32_t side = 0;        // wanted icon width and height
    int32_t depth = 32;      // wanted icon bit depth
    bool ranged = false;     // the picture lies inside the array, with a few bytes on either side
    bool wholeRest = false;  // the range runs to the end (less the bytes after it), else length 0
    bool keep = false;       // keep the bytes and load again from them
};

constexpr int32_t rangeMargin = 3;

inline Choice choiceOf(uint8_t byte)
{
    static constexpr int32_t wantedSizes[] = {0, 16, 32, 256};
    Choice choice;
    choice.side = wantedSizes[byte & 3];
    choice.ranged = (byte & 0x10) != 0;
    choice.wholeRest = (byte & 0x20) != 0;
    choice.keep = (byte & 0x40) != 0;
    choice.depth = (byte & 0x80) ? 8 : 32;
    return choice;
}

// Loads the picture after the choice byte through LoadPicture_Stream; false for an input too
// small or too large to be one.
inline bool load(const uint8_t* data, size_t size, c32bppDIB& image)
{
    if (size < 1 || size > size_t(INT32_MAX))
        return false;
    const Choice choice = choiceOf(data[0]);
    const int32_t count = int32_t(size - 1);
    const int32_t start = choice.ranged ? rangeMargin : 0;
    const int32_t length = choice.wholeRest ? count - 2 * start : 0;
    ByteArray bytes(std::vector<uint8_t>(data + 1, data + size));
    if (!image.LoadPicture_Stream(bytes, choice.side, choice.side, start, length, choice.keep, choice.depth))
        return false;
    if (choice.keep)
        image.LoadPicture_FromOrignalFormat(32, 32, 32);
    return image.Handle() != 0;
}

} // namespace loaderinput
