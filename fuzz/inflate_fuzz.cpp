// The PNG reader's own DEFLATE decoder on arbitrary bytes, into a whole buffer and streamed a
// window at a time as the reader runs it; the two must agree. The two zlib header bytes, which
// the decoder skips unread, choose the output room (up to 1 MiB). One buffer serves every run, so
// that a run costs what the decoder costs, not a fresh megabyte.

#include "imaging/readers/cPNGparser.h"
#include "tests/imaging/readers/CollectingSink.h"

#include <algorithm>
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
    const bool whole = inflater.Inflate(std::span<uint8_t>(room.data(), limit), {data, size}, int32_t(limit));
    CollectingSink sink;
    const bool streamed = inflater.Inflate({data, size}, int64_t(limit), sink);
    if (whole != streamed)
        __builtin_trap();
    // The room is not cleared between runs: only what the decode produced is compared.
    if (whole && (sink.bytes.size() > limit || !std::equal(sink.bytes.begin(), sink.bytes.end(), room.begin())))
        __builtin_trap();
    return 0;
}
