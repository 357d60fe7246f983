#pragma once
// Seed files for the fuzz targets, made by the tests' own fixture builders. A test binary started
// with --write-seeds=FOLDER writes every seed its sources register into FOLDER/<target>/<name>
// and runs no test (`build/tests/tests_imaging --write-seeds=fuzz/corpus` makes fuzz/corpus).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzseeds {

struct Seed {
    std::string target;   // the fuzz target's name, e.g. "tga_fuzz"
    std::string name;
    std::vector<uint8_t> bytes;
};

using Maker = std::function<std::vector<Seed>()>;

inline std::vector<Maker>& makers()
{
    static std::vector<Maker> all;
    return all;
}

// At namespace scope: `const fuzzseeds::Registration seeds([] { return std::vector<Seed>{...}; });`
struct Registration {
    explicit Registration(Maker maker) { makers().push_back(std::move(maker)); }
};

inline constexpr std::string_view option = "--write-seeds=";

// True when the command line asks for the seeds; `status` then tells whether all were written.
inline bool writeIfAsked(int argc, char** argv, int& status)
{
    std::filesystem::path folder;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(option))
            folder = std::string_view(argv[i]).substr(option.size());
    if (folder.empty())
        return false;
    status = 0;
    size_t written = 0;
    for (const Maker& maker : makers()) {
        for (const Seed& seed : maker()) {
            const std::filesystem::path path = folder / seed.target / seed.name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
            if (seed.bytes.empty() || !out) {
                std::fprintf(stderr, "seed %s not written\n", path.c_str());
                status = 1;
                continue;
            }
            ++written;
        }
    }
    std::printf("%zu seeds written into %s\n", written, folder.c_str());
    return true;
}

} // namespace fuzzseeds
