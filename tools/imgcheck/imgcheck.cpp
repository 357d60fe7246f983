// Loads one picture file through c32bppDIB::LoadPicture_File and prints one line:
//   ok <ImageType> <Alpha 0|1> <Width> <Height> [<median ms per load>]
// or "fail". Options:
//   --no-gdiplus        the machine has no GDI+
//   --no-zlib           no zlib library is found ("zlib1.dll" and "zlib.dll" hidden)
//   --profile NAME      win95, win98, nt4sp5, nt4sp6, win2000 or nt (the default)
//   --out FILE.png      writes the loaded pixels as straight RGBA, top row first
//   --time N            loads the file N times and adds the median milliseconds per load
// Exit status: 0 ok, 1 fail, 2 wrong arguments.

#include "imaging/c32bppDIB.h"
#include "platform/environment.h"

#include <QGuiApplication>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Options {
    bool noGdiplus = false;
    bool noZlib = false;
    winstub::VersionProfile version = winstub::presets::currentNT();
    std::string output;
    int times = 0;
    std::string input;
};

int usage(const char* message)
{
    std::fprintf(stderr, "imgcheck: %s\n"
                         "usage: imgcheck [--no-gdiplus] [--no-zlib] [--profile win95|win98|nt4sp5|nt4sp6|win2000|nt]\n"
                         "                [--out FILE.png] [--time N] FILE\n",
                 message);
    return 2;
}

bool parse(int argc, char** argv, Options& options, std::string& error)
{
    static const std::map<std::string, winstub::VersionProfile (*)()> profiles = {
        {"win95", winstub::presets::windows95},     {"win98", winstub::presets::windows98},
        {"nt4sp5", winstub::presets::nt4sp5},       {"nt4sp6", winstub::presets::nt4sp6},
        {"win2000", winstub::presets::windows2000}, {"nt", winstub::presets::currentNT},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--no-gdiplus") {
            options.noGdiplus = true;
        } else if (argument == "--no-zlib") {
            options.noZlib = true;
        } else if (argument == "--profile" && hasValue) {
            const auto found = profiles.find(argv[++i]);
            if (found == profiles.end()) {
                error = "unknown profile";
                return false;
            }
            options.version = found->second();
        } else if (argument == "--out" && hasValue) {
            options.output = argv[++i];
        } else if (argument == "--time" && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > 1000000) {
                error = "--time needs a count of 1 or more";
                return false;
            }
            options.times = int(n);
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option " + argument;
            return false;
        } else if (options.input.empty()) {
            options.input = argument;
        } else {
            error = "one file only";
            return false;
        }
    }
    if (options.input.empty()) {
        error = "no file";
        return false;
    }
    return true;
}

// Straight alpha again, as GetPixel gives it: c * 255 \ a, at most 255.
std::vector<uint8_t> straightRgbaTopDown(const c32bppDIB& image)
{
    const size_t width = size_t(image.Width());
    const size_t height = size_t(image.Height());
    std::vector<uint8_t> rgba(width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = image.BitsPointer() + (height - 1 - y) * width * 4;
        uint8_t* out = rgba.data() + y * width * 4;
        for (size_t x = 0; x < width; ++x, in += 4, out += 4) {
            const unsigned a = in[3];
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                const unsigned premultiplied = in[2 - c];
                out[c] = uint8_t(a == 255 ? premultiplied : std::min(255u, premultiplied * 255 / a));
            }
            out[3] = uint8_t(a);
        }
    }
    return rgba;
}

bool writePng(const std::string& fileName, const std::vector<uint8_t>& rgba, int width, int height)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&png, fileName.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return written;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error))
        return usage(error.c_str());

    // The platform's decoders and GDI+ stand-in draw through Qt, which needs its application
    // object; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    winstub::ScopedProfile profile(options.version);
    profile->gdiplusPresent = !options.noGdiplus;
    if (options.noZlib) {
        profile->hideModule("zlib1.dll");
        profile->hideModule("zlib.dll");
    }

    // The image is made inside the profile, so that it learns the machine from it.
    c32bppDIB image;
    std::vector<double> milliseconds;
    const int loads = std::max(options.times, 1);
    bool loaded = false;
    for (int i = 0; i < loads; ++i) {
        const auto start = std::chrono::steady_clock::now();
        loaded = image.LoadPicture_File(options.input);
        const auto end = std::chrono::steady_clock::now();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (!loaded)
            break;
    }
    if (!loaded) {
        std::puts("fail");
        return 1;
    }

    std::printf("ok %d %d %d %d", image.ImageType(), image.Alpha() ? 1 : 0, image.Width(), image.Height());
    if (options.times > 0)
        std::printf(" %.3f", median(milliseconds));
    std::putchar('\n');

    if (!options.output.empty()
        && !writePng(options.output, straightRgbaTopDown(image), image.Width(), image.Height())) {
        std::fprintf(stderr, "imgcheck: cannot write %s\n", options.output.c_str());
        return 1;
    }
    return 0;
}
