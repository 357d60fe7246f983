// The PNG reader's own DEFLATE decoder against zlib's uncompress and libdeflate: on the IDAT
// streams of the older synthetic 4000 x 3000 picture written at zlib levels 6 and 9 (every call
// decodes both), and on the stream of the 24 MP camera-like photo's file (level 6). All three
// decode in one thread; the pairs run with the process on one CPU.

#include "bench/BenchPhoto.h"
#include "bench/PairedRuns.h"
#include "bench/PhotoFiles.h"
#include "imaging/readers/cPNGparser.h"

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <stdexcept>
#include <string>

namespace {

constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;

// Streams that inflate to the same size; the first is the one whose output is checked.
struct Streams {
    std::vector<std::vector<uint8_t>> compressed;
    size_t inflatedSize = 0;           // filter bytes and rows
    std::vector<uint8_t> reference;    // zlib's output for the first
};

Streams streamsOf(std::vector<std::vector<uint8_t>> compressed, size_t inflatedSize)
{
    Streams s{std::move(compressed), inflatedSize, std::vector<uint8_t>(inflatedSize)};
    uLongf length = uLongf(s.inflatedSize);
    uncompress(s.reference.data(), &length, s.compressed[0].data(), uLong(s.compressed[0].size()));
    return s;
}

Streams syntheticStreams()
{
    const auto rgb = benchphoto::rgbPhoto(photoWidth, photoHeight);
    return streamsOf({benchphoto::idatStream(benchphoto::pngFile(rgb, photoWidth, photoHeight, 6)),
                      benchphoto::idatStream(benchphoto::pngFile(rgb, photoWidth, photoHeight, 9))},
                     size_t(photoHeight) * (size_t(photoWidth) * 3 + 1));
}

Streams photoStreams()
{
    const photofiles::PhotoSize size = photofiles::photoSize(24);
    return streamsOf({benchphoto::idatStream(photofiles::photoBytes(size, photofiles::Encoding::png))},
                     size_t(size.height) * (size_t(size.width) * 3 + 1));
}

// Each call inflates every stream into a buffer kept for the run: the decoders alone are compared.
class Inflation {
public:
    explicit Inflation(const Streams& streams) : m_streams(streams), m_out(streams.inflatedSize) {}
    const Streams& streams() const { return m_streams; }
    std::vector<uint8_t>& out() { return m_out; }
    std::string differenceFromZlib() const
    {
        return m_out == m_streams.reference ? std::string() : "the output is not zlib's";
    }

private:
    const Streams& m_streams;
    std::vector<uint8_t> m_out;
};

void inflateOurs(Inflation& inflation, detail::Inflater& inflater)
{
    auto& out = inflation.out();
    // The first stream last, so its output is in the buffer for the check.
    const auto& compressed = inflation.streams().compressed;
    for (size_t stream = compressed.size(); stream-- > 0;)
        if (!inflater.Inflate(out, compressed[stream], int32_t(out.size())))
            throw std::runtime_error("the own decoder refused the stream");
}

void inflateZlib(Inflation& inflation)
{
    auto& out = inflation.out();
    for (const auto& stream : inflation.streams().compressed) {
        uLongf length = uLongf(out.size());
        if (uncompress(out.data(), &length, stream.data(), uLong(stream.size())) != Z_OK)
            throw std::runtime_error("zlib refused the stream");
    }
}

void inflateLibdeflate(Inflation& inflation, libdeflate_decompressor* decompressor)
{
    auto& out = inflation.out();
    for (const auto& stream : inflation.streams().compressed) {
        size_t produced = 0;
        if (libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(), out.data(), out.size(),
                                       &produced) != LIBDEFLATE_SUCCESS)
            throw std::runtime_error("libdeflate refused the stream");
    }
}

void versusPeers(const std::string& name, const Streams& streams)
{
    Inflation ours(streams);
    Inflation peer(streams);
    detail::Inflater inflater;
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    const auto agrees = [&ours] { return ours.differenceFromZlib(); };
    pairedruns::run({name + "_vs_zlib", {[&] { inflateOurs(ours, inflater); }}, {[&] { inflateZlib(peer); }}, agrees},
                    pairedruns::Cpus::one);
    pairedruns::run({name + "_vs_libdeflate", {[&] { inflateOurs(ours, inflater); }},
                     {[&] { inflateLibdeflate(peer, decompressor); }}, agrees},
                    pairedruns::Cpus::one);
    libdeflate_free_decompressor(decompressor);
}

} // namespace

int main()
{
    versusPeers("inflate_photo24", photoStreams());
    versusPeers("inflate", syntheticStreams());
    return 0;
}
