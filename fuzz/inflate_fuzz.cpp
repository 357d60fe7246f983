// The PNG reader's own DEFLATE decoder on arbitrary bytes. The two zlib header bytes, which the
// decoder skips unread, choose the output room (up to 1 MiB).

#include "imaging/readers/cPNGparser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t limit = int32_t((data[0] | (data[1] << 8)) & 0xFFFF) * 16;
    std::vector<uint8_t> out(size_t(limit), 0);
    detail::Inflater inflater;
    inflater.Inflate(out, {data, size}, limit);
    return 0;
}
