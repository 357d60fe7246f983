// The PNG reader's own DEFLATE decoder against zlib's uncompress and libdeflate on the IDAT
// streams of a 4000 x 3000 RGB photo written at zlib levels 6 and 9; every iteration decodes both.
// Each pair runs for a fixed time of its own, long enough for a few whole decodes on a busy machine.

#include "bench/BenchPhoto.h"
#include "imaging/readers/cPNGparser.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <array>

namespace {

constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;

struct Streams {
    std::array<std::vector<uint8_t>, 2> compressed;   // levels 6 and 9
    size_t inflatedSize = 0;                           // filter bytes and rows
    std::vector<uint8_t> reference;                    // zlib's output for level 6
};

const Streams& streams()
{
    static const Streams made = [] {
        Streams s;
        const auto rgb = benchphoto::rgbPhoto(photoWidth, photoHeight);
        s.compressed[0] = benchphoto::idatStream(benchphoto::pngFile(rgb, photoWidth, photoHeight, 6));
        s.compressed[1] = benchphoto::idatStream(benchphoto::pngFile(rgb, photoWidth, photoHeight, 9));
        s.inflatedSize = size_t(photoHeight) * (size_t(photoWidth) * 3 + 1);
        s.reference.resize(s.inflatedSize);
        uLongf length = uLongf(s.inflatedSize);
        uncompress(s.reference.data(), &length, s.compressed[0].data(), uLong(s.compressed[0].size()));
        return s;
    }();
    return made;
}

void inflateOurs(benchmark::State& state)
{
    const Streams& s = streams();
    std::vector<uint8_t> out(s.inflatedSize);
    detail::Inflater inflater;
    if (!inflater.Inflate(out, s.compressed[0], int32_t(out.size())) || out != s.reference) {
        state.SkipWithError("the own decoder disagrees with zlib");
        return;
    }
    for (auto _ : state) {
        for (const auto& stream : s.compressed) {
            const bool ok = inflater.Inflate(out, stream, int32_t(out.size()));
            benchmark::DoNotOptimize(ok);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.inflatedSize) * 2);
}

void inflateZlib(benchmark::State& state)
{
    const Streams& s = streams();
    std::vector<uint8_t> out(s.inflatedSize);
    for (auto _ : state) {
        for (const auto& stream : s.compressed) {
            uLongf length = uLongf(out.size());
            const int result = uncompress(out.data(), &length, stream.data(), uLong(stream.size()));
            benchmark::DoNotOptimize(result);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.inflatedSize) * 2);
}

void inflateLibdeflate(benchmark::State& state)
{
    const Streams& s = streams();
    std::vector<uint8_t> out(s.inflatedSize);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        for (const auto& stream : s.compressed) {
            size_t produced = 0;
            const auto result = libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(),
                                                           out.data(), out.size(), &produced);
            benchmark::DoNotOptimize(result);
        }
        benchmark::ClobberMemory();
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.inflatedSize) * 2);
}

} // namespace

BENCHMARK(inflateOurs)->Name("inflate/ours")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(inflateZlib)->Name("inflate/zlib")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(inflateLibdeflate)->Name("inflate/libdeflate")->Unit(benchmark::kMillisecond)->MinTime(1);

BENCHMARK_MAIN();
