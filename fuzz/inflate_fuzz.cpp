// The PNG reader's own DEFLATE decoder on arbitrary bytes. The two zlib header bytes, which the
// decoder skips unread, choose the output room (up to 1 MiB). One buffer serves every run, so
// that a run costs what the decoder costs, not a fresh megabyte.

#include "imaging/readers/cPNGparser.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

constexpr size_t roomUnit = 16;
constexpr size_t largestRoom = size_t(0xFFFF) * roomUnit;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static std::vector<uint8_t> room(largestRoom);
    const size_t limit = size_t(data[0] | (data[1] << 8)) * roomUnit;
    detail::Inflater inflater;
    inflater.Inflate(std::span<uint8_t>(room.data(), limit), {data, size}, int32_t(limit));
    return 0;
}
