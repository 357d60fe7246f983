// The PNG reader's own path (GDI+ off; with zlib's inflate, and with its own DEFLATE decoder)
// against libpng and libspng decoding the same 4000 x 3000 RGB photo file to RGBA. Every decode
// gets fresh memory for its image, as a program opening a file does, of the kind the library's
// bitmaps get.
// Each pair runs for a fixed time of its own, long enough for a few whole decodes on a busy machine.
// Afterwards the reader's cost per megapixel at four sizes goes to the notes: a decode whose cost
// grows with the image size alone keeps the four figures close.

#include "bench/BenchNotes.h"
#include "bench/BenchPhoto.h"
#include "imaging/c32bppDIB.h"
#include "imaging/readers/cPNGparser.h"
#include "platform/environment.h"
#include "platform/image_memory.h"

#include <benchmark/benchmark.h>
#include <png.h>
#ifdef SNIPWELL_HAVE_SPNG
#include <spng.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;

const std::vector<uint8_t>& photoFile()
{
    static const std::vector<uint8_t> file =
        benchphoto::pngFile(benchphoto::rgbPhoto(photoWidth, photoHeight), photoWidth, photoHeight, 6);
    return file;
}

void decodeOurs(benchmark::State& state, bool withZlib)
{
    winstub::ScopedProfile profile;
    profile->gdiplusPresent = false;
    if (!withZlib) {
        profile->hideModule("zlib1.dll");
        profile->hideModule("zlib.dll");
    }
    const auto& file = photoFile();
    for (auto _ : state) {
        c32bppDIB host;
        cPNGparser parser;
        const bool ok = parser.LoadStream(file, host, 0, int32_t(file.size()));
        if (!ok || host.Handle() == 0 || host.Width() != photoWidth) {
            state.SkipWithError("the PNG reader produced no image");
            return;
        }
        benchmark::DoNotOptimize(host.BitsPointer());
    }
}

// The milliseconds of the fastest png/ours decode of a square photo, over at least a few decodes
// and about two seconds of them, so that small pictures get as fair a chance on a busy machine.
double fastestDecodeMs(int side)
{
    constexpr int fewestRuns = 3;
    constexpr int mostRuns = 60;
    constexpr double enoughMs = 2000;
    winstub::ScopedProfile profile;
    profile->gdiplusPresent = false;
    const std::vector<uint8_t> file =
        benchphoto::pngFile(benchphoto::rgbPhoto(side, side), side, side, 6);
    double fastest = std::numeric_limits<double>::infinity();
    double spent = 0;
    for (int run = 0; run < mostRuns && (run < fewestRuns || spent < enoughMs); ++run) {
        c32bppDIB host;
        cPNGparser parser;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = parser.LoadStream(file, host, 0, int32_t(file.size()));
        const auto end = std::chrono::steady_clock::now();
        if (!ok || host.Width() != side)
            return 0;
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        fastest = std::min(fastest, ms);
        spent += ms;
    }
    return fastest;
}

void reportDecodeGrowth()
{
    std::string line = "growth png_decode_ms_per_mp";
    for (const int side : {1000, 2000, 4000, 8000}) {
        char figure[32];
        std::snprintf(figure, sizeof figure, " %.2f", fastestDecodeMs(side) / (double(side) * side / 1e6));
        line += figure;
    }
    benchnotes::reportLine(line);
}

void pngOurs(benchmark::State& state) { decodeOurs(state, true); }
void pngNoZlibOurs(benchmark::State& state) { decodeOurs(state, false); }

void pngLibpng(benchmark::State& state)
{
    const auto& file = photoFile();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
            state.SkipWithError("libpng refused the file");
            return;
        }
        image.format = PNG_FORMAT_RGBA;
        const auto pixels = winstub::ImageMemory::allocate(PNG_IMAGE_SIZE(image), winstub::ImageMemory::Uninitialized);
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

#ifdef SNIPWELL_HAVE_SPNG
void pngLibspng(benchmark::State& state)
{
    const auto& file = photoFile();
    for (auto _ : state) {
        spng_ctx* context = spng_ctx_new(0);
        spng_set_png_buffer(context, file.data(), file.size());
        size_t size = 0;
        spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size);
        const auto pixels = winstub::ImageMemory::allocate(size, winstub::ImageMemory::Uninitialized);
        const int result = spng_decode_image(context, pixels.data(), size, SPNG_FMT_RGBA8, 0);
        spng_ctx_free(context);
        if (result != 0) {
            state.SkipWithError("libspng refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}
#endif

} // namespace

BENCHMARK(pngOurs)->Name("png/ours")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(pngLibpng)->Name("png/libpng")->Unit(benchmark::kMillisecond)->MinTime(2);
#ifdef SNIPWELL_HAVE_SPNG
BENCHMARK(pngLibspng)->Name("png/libspng")->Unit(benchmark::kMillisecond)->MinTime(2);
#endif
BENCHMARK(pngNoZlibOurs)->Name("png_nozlib/ours")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(pngLibpng)->Name("png_nozlib/libpng")->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportDecodeGrowth();
    return 0;
}
