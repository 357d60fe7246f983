#pragma once
// Bytes in memory as giflib's input, and giflib's file closed by whoever holds it: the picture
// loader's GIF decoder and GDI+'s read through these. Internal to platform/.

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace winstub {

struct GifInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// giflib's read callback: at most count bytes, fewer at the end of the input.
inline int gifRead(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* input = static_cast<GifInput*>(gif->UserData);
    if (count <= 0)
        return 0;
    const size_t taken = std::min(input->size - input->position, size_t(count));
    std::memcpy(buffer, input->data + input->position, taken);
    input->position += taken;
    return int(taken);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

} // namespace winstub
