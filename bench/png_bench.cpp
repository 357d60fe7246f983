// The PNG reader against libpng (and libspng where it is installed), every decode into fresh image
// memory of the kind the library's bitmaps get, as a program opening a file has it. Timed on both
// of the reader's roads: its own decoder (GDI+ absent) and the default road, where the GDI+
// stand-in is present and decodes the file; and on the road the tool itself takes to open a
// photo, the image class loading the file by its name with GDI+ present, against libpng reading
// the same file. Inputs: the camera-like photo at every size, and the older synthetic
// 4000 x 3000 picture. Every road decodes in one thread, so every pair runs with the process on
// one CPU.

#include "bench/BenchPhoto.h"
#include "bench/PairedRuns.h"
#include "bench/PhotoFiles.h"
#include "imaging/c32bppDIB.h"
#include "imaging/readers/cPNGparser.h"
#include "platform/environment.h"
#include "platform/image_memory.h"

#include <png.h>
#ifdef SNIPWELL_HAVE_SPNG
#include <spng.h>
#endif

#include <QGuiApplication>
#include <QImage>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using pairedruns::Cpus;

namespace {

enum class Road { own, gdiplus, ownInflate, app };

// Our decode of a file. The image is kept until released, untimed, before the next decode, so a
// check can read it; the peer's the same.
class OurDecode {
public:
    OurDecode(const std::vector<uint8_t>& file, Road road, std::string path = {})
        : m_file(file), m_road(road), m_path(std::move(path))
    {
    }

    void release() { m_image.reset(); }
    void run()
    {
        winstub::ScopedProfile profile;
        profile->gdiplusPresent = m_road == Road::gdiplus || m_road == Road::app;
        if (m_road == Road::ownInflate) {
            profile->hideModule("zlib1.dll");
            profile->hideModule("zlib.dll");
        }
        auto host = std::make_unique<c32bppDIB>();
        if (m_road == Road::app) {
            // As the photo window opens a picture.
            if (!host->LoadPicture_File(m_path, 256, 256, false, 32) || host->Handle() == 0)
                throw std::runtime_error("the image class loaded no image");
        } else {
            cPNGparser parser;
            if (!parser.LoadStream(m_file, *host, 0, int32_t(m_file.size())) || host->Handle() == 0)
                throw std::runtime_error("the PNG reader produced no image");
        }
        m_image = std::move(host);
    }
    const c32bppDIB* image() const { return m_image.get(); }

private:
    const std::vector<uint8_t>& m_file;
    Road m_road;
    std::string m_path;
    std::unique_ptr<c32bppDIB> m_image;
};

// libpng's simplified reader to blue, green, red, alpha rows, top row first; from the bytes in
// memory, or from the file by its name when it has one.
class LibpngDecode {
public:
    explicit LibpngDecode(const std::vector<uint8_t>& file, std::string path = {}) : m_file(file), m_path(std::move(path)) {}

    void release() { m_pixels = {}; }
    void run()
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const bool begun = m_path.empty() ? png_image_begin_read_from_memory(&image, m_file.data(), m_file.size())
                                          : png_image_begin_read_from_file(&image, m_path.c_str());
        if (!begun)
            throw std::runtime_error("libpng refused the file");
        image.format = PNG_FORMAT_BGRA;
        m_pixels = winstub::ImageMemory::allocate(PNG_IMAGE_SIZE(image), winstub::ImageMemory::Uninitialized);
        if (!png_image_finish_read(&image, nullptr, m_pixels.data(), 0, nullptr))
            throw std::runtime_error("libpng failed on the file");
        m_width = int(image.width);
        m_height = int(image.height);
    }
    const uint8_t* pixels() const { return m_pixels.data(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    const std::vector<uint8_t>& m_file;
    std::string m_path;
    winstub::ImageMemory m_pixels;
    int m_width = 0;
    int m_height = 0;
};

// Ours keeps rows bottom-up, libpng top-down; every byte of every row must agree.
std::string comparePixels(const c32bppDIB* ours, const LibpngDecode& peer)
{
    if (!ours || ours->Width() != peer.width() || ours->Height() != peer.height())
        return "the sizes differ";
    const size_t stride = size_t(peer.width()) * 4;
    for (int y = 0; y < peer.height(); ++y) {
        const uint8_t* mine = ours->BitsPointer() + size_t(peer.height() - 1 - y) * stride;
        const uint8_t* theirs = peer.pixels() + size_t(y) * stride;
        if (std::memcmp(mine, theirs, stride) != 0) {
            size_t at = 0;
            while (mine[at] == theirs[at])
                ++at;
            return "first at x=" + std::to_string(at / 4) + " y=" + std::to_string(y) + " byte " +
                   std::to_string(at % 4) + ": ours " + std::to_string(mine[at]) + ", libpng " +
                   std::to_string(theirs[at]);
        }
    }
    return {};
}

// On the tool's own road both sides read the photo's file by its name.
pairedruns::Result versusLibpng(const std::string& name, const std::vector<uint8_t>& file, Road road,
                                int repetitions, const std::string& path = {})
{
    auto ours = std::make_shared<OurDecode>(file, road, path);
    auto peer = std::make_shared<LibpngDecode>(file, path);
    pairedruns::Pair pair{name, {[ours] { ours->run(); }, [ours] { ours->release(); }},
                          {[peer] { peer->run(); }, [peer] { peer->release(); }},
                          [ours, peer] { return comparePixels(ours->image(), *peer); }, repetitions};
    return pairedruns::run(pair, Cpus::one);
}

#ifdef SNIPWELL_HAVE_SPNG
winstub::ImageMemory libspngDecode(const std::vector<uint8_t>& file)
{
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, file.data(), file.size());
    size_t size = 0;
    spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size);
    auto pixels = winstub::ImageMemory::allocate(size, winstub::ImageMemory::Uninitialized);
    const int result = spng_decode_image(context, pixels.data(), size, SPNG_FMT_RGBA8, 0);
    spng_ctx_free(context);
    if (result != 0)
        throw std::runtime_error("libspng refused the file");
    return pixels;
}
#endif

// The forms a user meets, all of the same 24-megapixel camera-like scene: RGB, RGB with a cut-out's
// alpha (opaque inside, a soft edge, transparent corners), a 252-colour palette, grey, RGB at
// 16 bits (the low bytes sensor noise) and Adam7-interlaced RGB.
struct PngForm {
    const char* name;
    int colorType;
    int depth;
    bool interlaced;
};
constexpr PngForm pngForms[] = {
    {"rgb", PNG_COLOR_TYPE_RGB, 8, false},  {"rgba", PNG_COLOR_TYPE_RGBA, 8, false},
    {"palette", PNG_COLOR_TYPE_PALETTE, 8, false}, {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
    {"16bit", PNG_COLOR_TYPE_RGB, 16, false}, {"interlaced", PNG_COLOR_TYPE_RGB, 8, true},
};

// Uniform levels of the palette's colour cube.
constexpr int redLevels = 6, greenLevels = 7, blueLevels = 6;

std::vector<png_color> cubePalette()
{
    std::vector<png_color> palette;
    for (int r = 0; r < redLevels; ++r)
        for (int g = 0; g < greenLevels; ++g)
            for (int b = 0; b < blueLevels; ++b)
                palette.push_back({png_byte((r * 255) / (redLevels - 1)), png_byte((g * 255) / (greenLevels - 1)),
                                   png_byte((b * 255) / (blueLevels - 1))});
    return palette;
}

std::vector<uint8_t> formFile(const PngForm& form, const std::vector<uint8_t>& rgb, int width, int height)
{
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> samples;
    std::vector<png_color> palette;
    switch (form.colorType) {
    case PNG_COLOR_TYPE_RGBA: {
        samples.resize(pixels * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
                const double edge = (0.42 - std::sqrt(dx * dx + dy * dy)) * 2400.0;
                std::memcpy(&samples[i * 4], &rgb[i * 3], 3);
                samples[i * 4 + 3] = uint8_t(std::clamp(edge, 0.0, 255.0));
            }
        break;
    }
    case PNG_COLOR_TYPE_PALETTE:
        palette = cubePalette();
        samples.resize(pixels);
        for (size_t i = 0; i < pixels; ++i)
            samples[i] = uint8_t((rgb[i * 3] * redLevels / 256 * greenLevels + rgb[i * 3 + 1] * greenLevels / 256) * blueLevels
                                 + rgb[i * 3 + 2] * blueLevels / 256);
        break;
    case PNG_COLOR_TYPE_GRAY:
        samples.resize(pixels);
        for (size_t i = 0; i < pixels; ++i)
            samples[i] = uint8_t((77 * rgb[i * 3] + 150 * rgb[i * 3 + 1] + 29 * rgb[i * 3 + 2]) >> 8);
        break;
    default:
        if (form.depth == 16) {
            samples.resize(pixels * 6);
            uint32_t noise = 0x2545F491u;
            for (size_t i = 0; i < pixels * 3; ++i) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                samples[i * 2] = rgb[i];
                samples[i * 2 + 1] = uint8_t(noise);
            }
        } else {
            samples = rgb;
        }
        break;
    }
    return benchphoto::pngFileOf(samples, width, height, form.colorType, form.depth, form.interlaced, palette, 6);
}

// libpng's row reader from memory to blue, green, red, alpha: palette and grey expanded, 16-bit
// samples cut to their high byte (the own reader's rule) or rounded (the GDI+ decoder's), Adam7
// passes combined by libpng, alpha left straight, rows top first in image memory.
class LibpngRowsDecode {
public:
    LibpngRowsDecode(const std::vector<uint8_t>& file, bool round16) : m_file(file), m_round16(round16) {}

    void release() { m_pixels = {}; }
    void run()
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        Source source{m_file.data(), m_file.size(), 0};
        const bool ok = read(png, info, source);
        png_destroy_read_struct(&png, &info, nullptr);
        if (!ok)
            throw std::runtime_error("libpng refused the file");
    }
    const uint8_t* pixels() const { return m_pixels.data(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    struct Source {
        const uint8_t* data;
        size_t size;
        size_t at;
    };
    static void readSource(png_structp png, png_bytep out, size_t length)
    {
        auto* source = static_cast<Source*>(png_get_io_ptr(png));
        if (length > source->size - source->at)
            png_error(png, "short");
        std::memcpy(out, source->data + source->at, length);
        source->at += length;
    }
    bool read(png_structp png, png_infop info, Source& source)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_set_read_fn(png, &source, readSource);
        png_read_info(png, info);
        png_set_expand(png);
        if (m_round16)
            png_set_scale_16(png);
        else
            png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        m_width = int(png_get_image_width(png, info));
        m_height = int(png_get_image_height(png, info));
        const size_t stride = size_t(m_width) * 4;
        if (png_get_rowbytes(png, info) != stride)
            return false;
        m_pixels = winstub::ImageMemory::allocate(stride * size_t(m_height), winstub::ImageMemory::Uninitialized);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < m_height; ++y)
                png_read_row(png, m_pixels.data() + size_t(y) * stride, nullptr);
        png_read_end(png, nullptr);
        return true;
    }

    const std::vector<uint8_t>& m_file;
    bool m_round16;
    winstub::ImageMemory m_pixels;
    int m_width = 0;
    int m_height = 0;
};

enum class Premultiply { truncating, qt };

// Straight blue, green, red, alpha rows (top first) against ours (bottom first), premultiplied
// here by the rule the road applies; empty when every byte agrees.
std::string compareStraightRows(const c32bppDIB* ours, const uint8_t* straight, int width, int height, bool rgbaOrder,
                                Premultiply rule)
{
    if (!ours || ours->Width() != width || ours->Height() != height)
        return "the sizes differ";
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> expected(stride);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = straight + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = in + size_t(x) * 4;
            const uint32_t a = p[3];
            const uint8_t blue = rgbaOrder ? p[2] : p[0], red = rgbaOrder ? p[0] : p[2];
            const uint8_t bgr[3] = {blue, p[1], red};
            uint8_t* out = expected.data() + size_t(x) * 4;
            for (int c = 0; c < 3; ++c) {
                if (rule == Premultiply::truncating)
                    out[c] = a == 0 ? 0 : uint8_t(bgr[c] * a / 255);
                else
                    out[c] = uint8_t(qPremultiply(qRgba(bgr[c], 0, 0, int(a))) >> 16);
            }
            out[3] = a == 0 && rule == Premultiply::truncating ? 0 : uint8_t(a);
        }
        const uint8_t* mine = ours->BitsPointer() + size_t(height - 1 - y) * stride;
        if (std::memcmp(mine, expected.data(), stride) != 0) {
            size_t at = 0;
            while (mine[at] == expected[at])
                ++at;
            return "first at x=" + std::to_string(at / 4) + " y=" + std::to_string(y) + " byte " + std::to_string(at % 4)
                 + ": ours " + std::to_string(mine[at]) + ", peer " + std::to_string(expected[at]);
        }
    }
    return {};
}

#ifdef SNIPWELL_HAVE_SPNG
// libspng from memory to red, green, blue, alpha 8-bit rows in image memory (it has no blue-first
// form): palette and grey expanded, alpha straight.
class LibspngDecode {
public:
    explicit LibspngDecode(const std::vector<uint8_t>& file) : m_file(file) {}
    void release() { m_pixels = {}; }
    void run()
    {
        spng_ctx* context = spng_ctx_new(0);
        spng_set_png_buffer(context, m_file.data(), m_file.size());
        spng_ihdr header{};
        size_t size = 0;
        const bool sized = spng_get_ihdr(context, &header) == 0 && spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size) == 0;
        if (sized)
            m_pixels = winstub::ImageMemory::allocate(size, winstub::ImageMemory::Uninitialized);
        const bool decoded = sized && m_pixels && spng_decode_image(context, m_pixels.data(), size, SPNG_FMT_RGBA8, 0) == 0;
        spng_ctx_free(context);
        if (!decoded)
            throw std::runtime_error("libspng refused the file");
        m_width = int(header.width);
        m_height = int(header.height);
    }
    const uint8_t* pixels() const { return m_pixels.data(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    const std::vector<uint8_t>& m_file;
    winstub::ImageMemory m_pixels;
    int m_width = 0;
    int m_height = 0;
};
#endif

std::string vectorWidthNote()
{
    const char* chosen = std::getenv("SNIPWELL_VECTOR_PATHS");
    std::string line = "vector_width png_bench ";
    line += winstub::vectorPathsOn() ? "128 (SSE2 unfiltering, SSSE3 byte shuffles where the processor has them)" : "none";
    line += std::string(" requested=") + (chosen ? chosen : "default");
    line += std::string(" cpu ssse3=") + (__builtin_cpu_supports("ssse3") ? "yes" : "no")
          + " avx2=" + (__builtin_cpu_supports("avx2") ? "yes" : "no")
          + " avx512bw=" + (__builtin_cpu_supports("avx512bw") ? "yes" : "no");
    return line;
}

// Every form on the own reader against libpng and libspng, and on the tool's road (the image class
// opening the file by its name, GDI+ present) against libpng; each peer reads the file from memory.
void formPairs()
{
    const char* only = std::getenv("SNIPWELL_BENCH_PAIRS");
    const auto wanted = [only](const PngForm& form) {
        const std::string name = std::string("png_photo24_") + form.name;
        for (const char* pair : {"_vs_libpng_1t", "_vs_libspng_1t", "_app_vs_libpng_1t"})
            if (!only || (name + pair).find(only) != std::string::npos)
                return true;
        return false;
    };
    if (std::none_of(std::begin(pngForms), std::end(pngForms), wanted))
        return;
    benchnotes::reportLine(vectorWidthNote());
    const photofiles::PhotoSize size = photofiles::photoSize(24);
    const std::vector<uint8_t> rgb = benchphoto::cameraPhoto(size.width, size.height);
    std::vector<std::future<std::vector<uint8_t>>> made;
    for (const PngForm& form : pngForms)
        made.push_back(std::async(std::launch::async, [&, form] {
            return wanted(form) ? formFile(form, rgb, size.width, size.height) : std::vector<uint8_t>();
        }));
    for (size_t i = 0; i < std::size(pngForms); ++i) {
        const PngForm& form = pngForms[i];
        const std::vector<uint8_t> file = made[i].get();
        if (file.empty())
            continue;
        const std::string name = std::string("png_photo24_") + form.name;
        const std::string path = (photofiles::PhotoFolder::instance().path() / (name + ".png")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        benchnotes::reportLine("file " + name + " " + std::to_string(file.size()) + " bytes");

        auto own = std::make_shared<OurDecode>(file, Road::own);
        auto app = std::make_shared<OurDecode>(file, Road::app, path);
        auto cut = std::make_shared<LibpngRowsDecode>(file, false);
        auto rounded = std::make_shared<LibpngRowsDecode>(file, true);
        pairedruns::run({name + "_vs_libpng", {[own] { own->run(); }, [own] { own->release(); }},
                         {[cut] { cut->run(); }, [cut] { cut->release(); }},
                         [own, cut] {
                             return compareStraightRows(own->image(), cut->pixels(), cut->width(), cut->height(), false,
                                                        Premultiply::truncating);
                         }},
                        Cpus::one);
#ifdef SNIPWELL_HAVE_SPNG
        auto spng = std::make_shared<LibspngDecode>(file);
        // libspng's 16-bit samples come down by a rounding of its own, so that form is checked
        // against libpng alone.
        pairedruns::run({name + "_vs_libspng", {[own] { own->run(); }, [own] { own->release(); }},
                         {[spng] { spng->run(); }, [spng] { spng->release(); }},
                         [own, spng, form] {
                             return form.depth == 16 ? std::string()
                                                     : compareStraightRows(own->image(), spng->pixels(), spng->width(),
                                                                           spng->height(), true, Premultiply::truncating);
                         }},
                        Cpus::one);
#endif
        pairedruns::run({name + "_app_vs_libpng", {[app] { app->run(); }, [app] { app->release(); }},
                         {[rounded] { rounded->run(); }, [rounded] { rounded->release(); }},
                         [app, rounded] {
                             return compareStraightRows(app->image(), rounded->pixels(), rounded->width(),
                                                        rounded->height(), false, Premultiply::qt);
                         }},
                        Cpus::one);
        std::filesystem::remove(path);
    }
}

// The most image memory and resident memory a decode of the 64-megapixel photo's file takes, in a
// process of its own started for it: the own reader (GDI+ absent) and the GDI+ road, each as the
// image class opens a file by its name.
struct DecodePeak {
    long long imageMemory = 0;
    long long resident = 0;
    long long residentBefore = 0;
    long long pixelBytes = 0;
};

int decodePeakChild(const std::string& road, const std::string& path)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    winstub::resetImageMemoryPeak();
    winstub::ScopedProfile profile;
    profile->gdiplusPresent = road == "gdiplus";
    c32bppDIB host;
    if (!host.LoadPicture_File(path, 256, 256, false, 32) || host.Handle() == 0)
        return 1;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(winstub::imageMemoryCounters().peakBytes),
                static_cast<long long>(after.ru_maxrss) * 1024, static_cast<long long>(before.ru_maxrss) * 1024,
                static_cast<long long>(host.Width()) * host.Height() * 4);
    return 0;
}

void decodePeaks(const std::string& self)
{
    if (const char* only = std::getenv("SNIPWELL_BENCH_PAIRS"); only && std::string("peak png_decode64").find(only) == std::string::npos)
        return;
    const std::string path = photofiles::photoPath(photofiles::photoSize(64), photofiles::Encoding::png);
    for (const char* road : {"own", "gdiplus"}) {
        const std::string command = std::string("'") + self + "' --decode-peak " + road + " '" + path + "'";
        FILE* child = popen(command.c_str(), "r");
        DecodePeak peak;
        const bool read = child && std::fscanf(child, "%lld %lld %lld %lld", &peak.imageMemory, &peak.resident,
                                               &peak.residentBefore, &peak.pixelBytes) == 4;
        const int status = child ? pclose(child) : -1;
        if (!read || status != 0 || peak.pixelBytes == 0) {
            benchnotes::reportLine(std::string("error peak png_decode64_") + road + ": the decode failed");
            continue;
        }
        char line[320];
        std::snprintf(line, sizeof line,
                      "peak png_decode64_%s image_memory=%lld (%.2f x pixels) rss=%lld (%.2f x pixels) "
                      "rss_before_decode=%lld pixels=%lld",
                      road, peak.imageMemory, double(peak.imageMemory) / double(peak.pixelBytes), peak.resident,
                      double(peak.resident) / double(peak.pixelBytes), peak.residentBefore, peak.pixelBytes);
        benchnotes::reportLine(line);
    }
}

void photoPairs()
{
    std::vector<pairedruns::Result> own, gdiplus, app;
    for (const photofiles::PhotoSize& size : photofiles::photoSizes) {
        const std::string path = photofiles::photoPath(size, photofiles::Encoding::png);
        const std::vector<uint8_t> file = photofiles::photoBytes(size, photofiles::Encoding::png);
        // The largest photo decodes for seconds; it repeats the fewest times the method allows.
        const int repetitions =
            size.megapixels >= 64 ? pairedruns::fewestRepetitions : pairedruns::usualRepetitions;
        const std::string name = "png_photo" + std::to_string(size.megapixels);
        const auto ownResult = versusLibpng(name + "_vs_libpng", file, Road::own, repetitions);
        const auto gdiplusResult = versusLibpng(name + "_gdiplus_vs_libpng", file, Road::gdiplus, repetitions);
        const auto appResult = versusLibpng(name + "_app_vs_libpng", file, Road::app, repetitions, path);
        if (size.megapixels != 24) {
            own.push_back(ownResult);
            gdiplus.push_back(gdiplusResult);
            app.push_back(appResult);
        }
    }
    pairedruns::reportGrowth("png_photo_ratio_by_mp", own);
    pairedruns::reportGrowth("png_photo_gdiplus_ratio_by_mp", gdiplus);
    pairedruns::reportGrowth("png_photo_app_ratio_by_mp", app);
}

void syntheticPairs()
{
    constexpr int width = 4000;
    constexpr int height = 3000;
    const std::vector<uint8_t> file = benchphoto::pngFile(benchphoto::rgbPhoto(width, height), width, height, 6);
    versusLibpng("png_vs_libpng", file, Road::own, pairedruns::usualRepetitions);
    versusLibpng("png_nozlib_vs_libpng", file, Road::ownInflate, pairedruns::usualRepetitions);
#ifdef SNIPWELL_HAVE_SPNG
    auto ours = std::make_shared<OurDecode>(file, Road::own);
    auto kept = std::make_shared<winstub::ImageMemory>();
    pairedruns::run({"png_vs_libspng", {[ours] { ours->run(); }, [ours] { ours->release(); }},
                     {[&file, kept] { *kept = libspngDecode(file); }, [kept] { *kept = {}; }}},
                    Cpus::one);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // The GDI+ stand-in decodes through Qt's image readers.
    QGuiApplication application(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--decode-peak") == 0)
        return decodePeakChild(argv[2], argv[3]);
    formPairs();
    decodePeaks(std::filesystem::read_symlink("/proc/self/exe").string());
    photoPairs();
    syntheticPairs();
    return 0;
}
