// The PNG reader's own DEFLATE decoder on arbitrary bytes, into a whole buffer and streamed
// through a sink a window at a time, as the reader runs it: both must give the same outcome and
// the same bytes. The two zlib header bytes, which the decoder skips unread, choose the output
// room (up to 1 MiB). One buffer serves every run, so that a run costs what the decoder costs,
// not a fresh megabyte.

#include "imaging/readers/cPNGparser.h"
#include "tools/support/CollectingSink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr size_t roomUnit = 16;
constexpr size_t largestRoom = size_t(0xFFFF) * roomUnit;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "inflate both ways: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static std::vector<uint8_t> room(largestRoom);
    static CollectingSink sink;
    const size_t limit = size_t(data[0] | (data[1] << 8)) * roomUnit;
    detail::Inflater inflater;
    const bool whole = inflater.Inflate(std::span<uint8_t>(room.data(), limit), {data, size}, int32_t(limit));
    sink.bytes.clear();
    const bool streamed = inflater.Inflate({data, size}, int64_t(limit), sink);
    if (whole != streamed)
        fail("the streamed decode disagrees with the whole one");
    // An empty vector's data() may be null, which memcmp may not be given even for no bytes.
    if (whole && (sink.bytes.size() > limit ||
                  (!sink.bytes.empty() && std::memcmp(sink.bytes.data(), room.data(), sink.bytes.size()) != 0)))
        fail("the streamed bytes differ from the whole decode");
    return 0;
}
