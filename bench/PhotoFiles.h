#pragma once
// The camera-like photo at the sizes every codec benchmark uses, as PNG (zlib level 6, adaptive
// filters) and JPEG (quality 90, 4:2:0). Made once per run: scripts/bench names an empty folder
// in the build tree (SNIPWELL_BENCH_PHOTOS), the first benchmark that needs a file writes it there
// and the later ones read it. Without that folder the files live in a folder of the process's own
// in the temporary directory, removed when it ends.

#include "bench/BenchPhoto.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

inline std::vector<uint8_t> encode(const PhotoSize& size, Encoding encoding)
{
    const auto rgb = benchphoto::cameraPhoto(size.width, size.height);
    return encoding == Encoding::png ? benchphoto::pngFile(rgb, size.width, size.height, 6)
                                     : benchphoto::jpegFile(rgb, size.width, size.height, 90);
}

// The file's path, written first if this run has not made it yet.
inline std::string photoPath(const PhotoSize& size, Encoding encoding)
{
    const std::filesystem::path path = PhotoFolder::instance().path() /
        ("photo" + std::to_string(size.megapixels) + (encoding == Encoding::png ? ".png" : ".jpg"));
    if (!std::filesystem::exists(path)) {
        const std::vector<uint8_t> bytes = encode(size, encoding);
        // Written under a name of this process and renamed, so a reader never sees half a file.
        const std::filesystem::path partial = path.string() + ".part" + std::to_string(getpid());
        std::ofstream(partial, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::filesystem::rename(partial, path);
    }
    return path.string();
}

inline std::vector<uint8_t> photoBytes(const PhotoSize& size, Encoding encoding)
{
    std::ifstream file(photoPath(size, encoding), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace photofiles
