// The PNG reader's own DEFLATE decoder on arbitrary bytes, into a whole buffer and streamed a
// window at a time as the reader runs it; the two must agree. The two zlib header bytes, which
// the decoder skips unread, choose the output room (up to 1 MiB).

#include "imaging/readers/cPNGparser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class CollectingSink final : public detail::InflateSink {
public:
    bool take(const uint8_t* data, int64_t count) override
    {
        bytes.insert(bytes.end(), data, data + count);
        return true;
    }
    std::vector<uint8_t> bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t limit = int32_t((data[0] | (data[1] << 8)) & 0xFFFF) * 16;
    std::vector<uint8_t> out(size_t(limit), 0);
    detail::Inflater inflater;
    const bool whole = inflater.Inflate(out, {data, size}, limit);
    CollectingSink sink;
    const bool streamed = inflater.Inflate({data, size}, limit, sink);
    if (whole != streamed)
        __builtin_trap();
    if (whole && (sink.bytes.size() > out.size() || !std::equal(sink.bytes.begin(), sink.bytes.end(), out.begin())))
        __builtin_trap();
    return 0;
}
