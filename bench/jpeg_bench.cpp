// A 6000 x 4000 JPEG photo through the library's loader (the road every photo takes) against a
// plain libjpeg-turbo decode of the same file to blue, green, red, alpha, into fresh memory of the
// kind the library's bitmaps get.
// Each pair runs for a fixed time of its own, long enough for a few whole decodes on a busy machine.

#include "bench/BenchPhoto.h"
#include "imaging/c32bppDIB.h"
#include "platform/image_memory.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int photoWidth = 6000;
constexpr int photoHeight = 4000;

// The photo as a file in the temporary folder, removed when the run ends.
struct PhotoFile {
    std::string path;
    PhotoFile()
    {
        path = (std::filesystem::temp_directory_path() /
                ("snipwell_jpeg_bench_" + std::to_string(getpid()) + ".jpg"))
                   .string();
        const auto rgb = benchphoto::rgbPhoto(photoWidth, photoHeight);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return;
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, file);
        info.image_width = photoWidth;
        info.image_height = photoHeight;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<uint8_t*>(rgb.data()) +
                           size_t(info.next_scanline) * photoWidth * 3;
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(file);
    }
    ~PhotoFile() { std::remove(path.c_str()); }
};

const std::string& photoPath()
{
    static const PhotoFile photo;
    return photo.path;
}

// A plain decode to blue, green, red, alpha rows, top row first; empty when it fails.
winstub::ImageMemory decodeWithLibjpeg(const std::string& path, size_t& stride, size_t& height)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    stride = size_t(info.output_width) * 4;
    height = info.output_height;
    auto pixels = winstub::ImageMemory::allocate(stride * height, winstub::ImageMemory::Uninitialized);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return pixels;
}

// The main road's pixels (bottom row first) against the plain decode's.
bool samePixels(const c32bppDIB& dib, const std::string& path)
{
    size_t stride = 0, height = 0;
    const auto pixels = decodeWithLibjpeg(path, stride, height);
    if (!pixels || size_t(dib.scanWidth()) != stride || size_t(dib.Height()) != height)
        return false;
    for (size_t y = 0; y < height; ++y)
        if (std::memcmp(dib.BitsPointer() + (height - 1 - y) * stride, pixels.data() + y * stride,
                        stride) != 0)
            return false;
    return true;
}

void jpegMainRoad(benchmark::State& state)
{
    const std::string& path = photoPath();
    {
        c32bppDIB dib;
        if (!dib.LoadPicture_File(path, 256, 256, false, 32) || !samePixels(dib, path)) {
            state.SkipWithError("LoadPicture_File did not load the photo as libjpeg decodes it");
            return;
        }
    }
    for (auto _ : state) {
        c32bppDIB dib;
        if (!dib.LoadPicture_File(path, 256, 256, false, 32) || dib.Width() != photoWidth) {
            state.SkipWithError("LoadPicture_File did not load the photo");
            return;
        }
        benchmark::DoNotOptimize(dib.BitsPointer());
    }
}

void jpegLibjpeg(benchmark::State& state)
{
    const std::string& path = photoPath();
    for (auto _ : state) {
        size_t stride = 0, height = 0;
        const auto pixels = decodeWithLibjpeg(path, stride, height);
        if (!pixels) {
            state.SkipWithError("the photo file is missing");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(jpegMainRoad)->Name("jpeg_mainroad/ours")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(jpegLibjpeg)->Name("jpeg_mainroad/libjpeg")->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    // The picture loader's stand-in decodes some formats through Qt.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
