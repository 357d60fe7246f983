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

#include <cstring>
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
    photoPairs();
    syntheticPairs();
    return 0;
}
