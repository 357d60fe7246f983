#pragma once
// The camera-like photo at the sizes every codec benchmark uses, as PNG (zlib level 6, adaptive
// filters) and JPEG (quality 90, 4:2:0, or another coding a benchmark asks for), and other scenes
// of it for a folder of distinct photos. Made once per run: scripts/bench names an empty folder
// in the build tree (SNIPWELL_BENCH_PHOTOS), the first benchmark that needs a file writes it there
// and the later ones read it. Without that folder the files live in a folder of the process's own
// in the temporary directory, removed when it ends.

#include "bench/BenchPhoto.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace photofiles {

// 3 : 2 frames, as cameras take them.
struct PhotoSize {
    int megapixels;
    int width;
    int height;
};

constexpr PhotoSize photoSizes[] = {
    {1, 1224, 816}, {4, 2448, 1632}, {16, 4896, 3264}, {24, 6000, 4000}, {64, 9792, 6528},
};

constexpr PhotoSize photoSize(int megapixels)
{
    for (const PhotoSize& size : photoSizes)
        if (size.megapixels == megapixels)
            return size;
    return photoSizes[0];
}

enum class Encoding { png, jpeg };

class PhotoFolder {
public:
    static PhotoFolder& instance()
    {
        static PhotoFolder folder;
        return folder;
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    PhotoFolder()
    {
        if (const char* shared = std::getenv("SNIPWELL_BENCH_PHOTOS"); shared && *shared) {
            m_path = shared;
        } else {
            m_path = std::filesystem::temp_directory_path() / ("snipwell-bench-photos-" + std::to_string(getpid()));
            m_own = true;
        }
        std::filesystem::create_directories(m_path);
    }
    ~PhotoFolder()
    {
        std::error_code ignored;
        if (m_own)
            std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path m_path;
    bool m_own = false;
};

// How a JPEG photo is coded: libjpeg's defaults (4:2:0, baseline) at quality 90 unless asked.
inline jpegreference::Coding cameraJpeg()
{
    jpegreference::Coding coding;
    coding.quality = 90;
    return coding;
}

// "q90", "q75_444", "q95_progressive": what tells the files of one photo apart.
inline std::string codingName(const jpegreference::Coding& coding)
{
    std::string name(1, 'q');
    name += std::to_string(coding.quality);
    if (coding.fullResolution)
        name += "_444";
    if (coding.progressive)
        name += "_progressive";
    if (coding.arithmetic)
        name += "_arithmetic";
    return name;
}

namespace detail {

inline std::vector<uint8_t> encode(const PhotoSize& size, Encoding encoding, const jpegreference::Coding& coding,
                                   int variant)
{
    const auto rgb = benchphoto::cameraPhoto(size.width, size.height, variant);
    if (encoding == Encoding::png)
        return benchphoto::pngFile(rgb, size.width, size.height, 6);
    const size_t rowBytes = size_t(size.width) * 3;
    return jpegreference::encode(size.width, size.height, 3, coding, [&](int y, uint8_t* row) {
        std::memcpy(row, rgb.data() + size_t(y) * rowBytes, rowBytes);
    });
}

inline std::string pathOf(const PhotoSize& size, Encoding encoding, const jpegreference::Coding& coding, int variant)
{
    std::string name = "photo" + std::to_string(size.megapixels);
    if (variant != 0) {
        name += "_scene";
        name += std::to_string(variant);
    }
    const std::string coded = codingName(coding);
    if (encoding == Encoding::jpeg && coded != codingName(cameraJpeg())) {
        name += '_';
        name += coded;
    }
    return (PhotoFolder::instance().path() / (name + (encoding == Encoding::png ? ".png" : ".jpg"))).string();
}

} // namespace detail

// The file's path, written first if this run has not made it yet. Scene 0 is the photo every
// codec benchmark shares; other scenes make a folder of distinct photos; a JPEG is coded as asked.
inline std::string photoPath(const PhotoSize& size, Encoding encoding, int variant = 0,
                             const jpegreference::Coding& coding = cameraJpeg())
{
    const std::filesystem::path path = detail::pathOf(size, encoding, coding, variant);
    if (!std::filesystem::exists(path)) {
        const std::vector<uint8_t> bytes = detail::encode(size, encoding, coding, variant);
        // Written under a name of this process and renamed, so a reader never sees half a file.
        const std::filesystem::path partial = path.string() + ".part" + std::to_string(getpid());
        std::ofstream(partial, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::filesystem::rename(partial, path);
    }
    return path.string();
}

// The whole file in memory as the library's loader reads a file: one buffer of the file's size,
// cleared, then filled by one read. Empty when the file cannot be read whole.
inline std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.assign(size_t(size), 0);
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
    }
    std::fclose(file);
    return bytes;
}

inline std::vector<uint8_t> photoBytes(const PhotoSize& size, Encoding encoding)
{
    return fileBytes(photoPath(size, encoding));
}

} // namespace photofiles
