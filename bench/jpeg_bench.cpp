// JPEG photos through the library's loader (the road every photo takes: the file read into
// memory, the picture loader, the host's bitmap) against a plain libjpeg-turbo decode of the same
// file read into memory the same way, to blue, green, red, alpha, each into fresh image memory of
// the kind the library's bitmaps get. Inputs: the camera-like photo at every size (quality 90,
// 4:2:0), and at 24 MP in the codings cameras and editors write: 4:2:0, 4:4:4 and progressive at
// quality 75 and 95. Our side moves the decoded rows into its bitmap in row bands, so every pair
// also runs on one CPU.

#include "bench/BenchPhoto.h"
#include "bench/PairedRuns.h"
#include "bench/PhotoFiles.h"
#include "imaging/c32bppDIB.h"
#include "platform/image_memory.h"

#include <jpeglib.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A plain decode of the file's bytes to blue, green, red, alpha rows, top row first.
class LibjpegDecode {
public:
    explicit LibjpegDecode(std::string path) : m_path(std::move(path)) {}

    void release() { m_pixels = {}; }
    void run()
    {
        const std::vector<uint8_t> jpeg = photofiles::fileBytes(m_path);
        if (jpeg.empty())
            throw std::runtime_error("the photo file cannot be read");
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, 1);
        info.out_color_space = JCS_EXT_BGRA;
        info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info);
        m_stride = size_t(info.output_width) * 4;
        m_height = info.output_height;
        m_pixels = winstub::ImageMemory::allocate(m_stride * m_height, winstub::ImageMemory::Uninitialized);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = m_pixels.data() + size_t(info.output_scanline) * m_stride;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
    }
    const uint8_t* pixels() const { return m_pixels.data(); }
    size_t stride() const { return m_stride; }
    size_t height() const { return m_height; }

private:
    std::string m_path;
    winstub::ImageMemory m_pixels;
    size_t m_stride = 0;
    size_t m_height = 0;
};

class MainRoadLoad {
public:
    explicit MainRoadLoad(std::string path) : m_path(std::move(path)) {}

    void release() { m_image.reset(); }
    void run()
    {
        auto image = std::make_unique<c32bppDIB>();
        if (!image->LoadPicture_File(m_path, 256, 256, false, 32) || image->Handle() == 0)
            throw std::runtime_error("LoadPicture_File did not load the photo");
        m_image = std::move(image);
    }
    const c32bppDIB* image() const { return m_image.get(); }

private:
    std::string m_path;
    std::unique_ptr<c32bppDIB> m_image;
};

// The main road's rows are bottom-up, the plain decode's top-down; every byte must agree.
std::string comparePixels(const c32bppDIB* ours, const LibjpegDecode& peer)
{
    if (!ours || size_t(ours->scanWidth()) != peer.stride() || size_t(ours->Height()) != peer.height())
        return "the sizes differ";
    for (size_t y = 0; y < peer.height(); ++y)
        if (std::memcmp(ours->BitsPointer() + (peer.height() - 1 - y) * peer.stride(),
                        peer.pixels() + y * peer.stride(), peer.stride()) != 0)
            return "first in row " + std::to_string(y);
    return {};
}

std::pair<pairedruns::Result, pairedruns::Result> versusLibjpeg(const std::string& name, const std::string& path,
                                                                 int repetitions)
{
    auto ours = std::make_shared<MainRoadLoad>(path);
    auto peer = std::make_shared<LibjpegDecode>(path);
    return pairedruns::runBothWays({name,
                                    {[ours] { ours->run(); }, [ours] { ours->release(); }},
                                    {[peer] { peer->run(); }, [peer] { peer->release(); }},
                                    [ours, peer] { return comparePixels(ours->image(), *peer); },
                                    repetitions,
                                    60,
                                    "ours up to " + pairedruns::rowBandThreads() + " threads, libjpeg 1"});
}

// The codings of the main road's lines, named as their lines are.
struct MainRoadCoding {
    const char* name;
    int quality;
    bool fullResolution;
    bool progressive;
};

constexpr MainRoadCoding mainRoadCodings[] = {
    {"420_q75", 75, false, false},         {"420_q95", 95, false, false},
    {"444_q75", 75, true, false},          {"444_q95", 95, true, false},
    {"progressive_q75", 75, false, true},  {"progressive_q95", 95, false, true},
};

} // namespace

int main(int argc, char** argv)
{
    // The picture loader's stand-in decodes some formats through Qt.
    QGuiApplication application(argc, argv);
    std::vector<pairedruns::Result> growth;
    for (const photofiles::PhotoSize& size : photofiles::photoSizes) {
        const auto results = versusLibjpeg("jpeg_photo" + std::to_string(size.megapixels) + "_vs_libjpeg",
                                           photofiles::photoPath(size, photofiles::Encoding::jpeg),
                                           size.megapixels >= 64 ? pairedruns::fewestRepetitions
                                                                 : pairedruns::usualRepetitions);
        if (size.megapixels != 24)
            growth.push_back(results.second);
    }
    pairedruns::reportGrowth("jpeg_photo_ratio_by_mp", growth);
    for (const MainRoadCoding& form : mainRoadCodings) {
        jpegreference::Coding coding;
        coding.quality = form.quality;
        coding.fullResolution = form.fullResolution;
        coding.progressive = form.progressive;
        const std::string path =
            photofiles::photoPath(photofiles::photoSize(24), photofiles::Encoding::jpeg, 0, coding);
        versusLibjpeg(std::string("jpeg_mainroad_vs_libjpeg_") + form.name, path, pairedruns::usualRepetitions);
    }
    return 0;
}
