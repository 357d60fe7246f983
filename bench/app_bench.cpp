// The tool's main road timed against plain decodes of the same files in the same run: importing a
// folder as a user has one (18 distinct 24 MP camera-like photos, every other one a JPEG of
// quality 90 at 4:2:0 and a PNG of zlib level 6), clicking the thumbnail of a 24 MP JPEG photo,
// turning it by one degree. The peers read each file into memory and decode it with libjpeg-turbo
// or libpng to blue, green, red, alpha in image memory of the kind our side's images get. Our side
// draws and turns on several threads and draws the thumbnails on workers, the peers decode on one:
// every pair runs on all CPUs (the threads in the notes) and with the whole process on one
// (NAME_1t).
//
// Also the peak resident memory of the tool as a user meets it: a 24 MP JPEG photo shown, a 24 MP
// PNG photo shown, the 18 photos imported. Each is measured in a fresh process of its own, started
// from this program, so that nothing else this run holds counts; a measurement whose import made
// no working copies, or whose image memory never held the photo's pixels, reports a failure in
// place of a figure.

#include "app/PSFor.h"
#include "app/ProgramFolder.h"
#include "bench/BenchNotes.h"
#include "bench/BenchPhoto.h"
#include "bench/PairedRuns.h"
#include "bench/PhotoFiles.h"
#include "forms/Label.h"
#include "imaging/c32bppDIB.h"
#include "platform/image_memory.h"
#include "tools/support/ScriptedServices.h"
#include "tools/support/jpeg_reference.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int importCount = 18;
constexpr photofiles::PhotoSize photoSize = photofiles::photoSize(24);
constexpr uint64_t photoPixelBytes = uint64_t(photoSize.width) * uint64_t(photoSize.height) * 4;

// Every other photo of the folder is a PNG; each is a scene of its own.
photofiles::Encoding encodingOf(int index)
{
    return index % 2 == 0 ? photofiles::Encoding::jpeg : photofiles::Encoding::png;
}

std::string folderPhoto(int index)
{
    return photofiles::photoPath(photoSize, encodingOf(index), index);
}

// The folder's files, made on a few threads at once: a PNG of this size takes seconds to encode.
void makeFolderPhotos()
{
    const int makers = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    std::vector<std::thread> threads;
    for (int first = 0; first < makers; ++first)
        threads.emplace_back([first, makers] {
            for (int index = first; index < importCount; index += makers)
                folderPhoto(index);
        });
    for (std::thread& thread : threads)
        thread.join();
}

std::vector<uint8_t> readWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes = photofiles::fileBytes(path);
    if (bytes.empty())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

winstub::ImageMemory decodeJpeg(const std::vector<uint8_t>& file)
{
    winstub::ImageMemory pixels;
    const bool decoded =
        jpegreference::decodeInto(file.data(), file.size(), JCS_EXT_BGRA, [&](int width, int height, int components) {
            pixels = winstub::ImageMemory::allocate(size_t(width) * size_t(height) * size_t(components),
                                                    winstub::ImageMemory::Uninitialized);
            return pixels.data();
        });
    return decoded ? std::move(pixels) : winstub::ImageMemory();
}

winstub::ImageMemory decodePng(const std::vector<uint8_t>& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_BGRA;
    winstub::ImageMemory pixels =
        winstub::ImageMemory::allocate(PNG_IMAGE_SIZE(image), winstub::ImageMemory::Uninitialized);
    if (!pixels || !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return pixels;
}

// The peer's work for one file: its bytes read into memory, decoded to blue, green, red, alpha.
void decodeOrFail(const std::string& path)
{
    const std::vector<uint8_t> file = readWholeFile(path);
    const bool jpeg = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
    if (!(jpeg ? decodeJpeg(file) : decodePng(file)))
        throw std::runtime_error("the peer did not decode " + path);
}

// A program folder with TmpPho, set before any window is made: the window takes its working
// folder from it when it is built.
struct ProgramFolderWithTmpPho {
    QTemporaryDir folder;
    ProgramFolderWithTmpPho()
    {
        QDir(folder.path()).mkpath("TmpPho");
        ProgramFolder::setPath(folder.path().toStdString());
    }
};

// The tool's main window with scripted services, as a person would find it after starting it.
struct Tool {
    forms::ScriptedServices services;
    std::unique_ptr<PSFor> window = std::make_unique<PSFor>();

    Tool() { window->Show(); }

    void import(const std::vector<std::string>& paths)
    {
        forms::FileDialogResult result;
        const std::string folder = std::filesystem::path(paths.front()).parent_path().string();
        result.folder = folder;
        if (paths.size() == 1) {
            result.FileName = paths.front();
        } else {
            result.FileName = folder;
            for (const std::string& path : paths) {
                result.FileName += '\0';
                result.FileName += std::filesystem::path(path).filename().string();
            }
        }
        services.fileDialogAnswers.push_back(result);
        window->OPENcom->ClickHandler();
    }

    // Empty when slots 1..count hold a photo of the folder's size and the working folder a copy of
    // each file as large as it, else what is missing.
    std::string importMissing(const std::vector<std::string>& paths) const
    {
        const std::string size = std::to_string(photoSize.width) + "*" + std::to_string(photoSize.height);
        for (size_t slot = 1; slot <= paths.size(); ++slot)
            if (window->Lwh[slot]->Caption() != size)
                return "slot " + std::to_string(slot) + " shows \"" + window->Lwh[slot]->Caption() + "\"";
        std::vector<uintmax_t> copies;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(window->workingFolder(), error))
            copies.push_back(entry.file_size(error));
        for (const std::string& path : paths) {
            const auto copy = std::find(copies.begin(), copies.end(), std::filesystem::file_size(path));
            if (copy == copies.end())
                return "no working copy of " + path;
            copies.erase(copy);
        }
        return {};
    }
};

std::vector<std::string> folderPaths()
{
    std::vector<std::string> paths;
    for (int index = 0; index < importCount; ++index)
        paths.push_back(folderPhoto(index));
    return paths;
}

void importPairs(ProgramFolderWithTmpPho& program)
{
    const std::vector<std::string> paths = folderPaths();
    auto tool = std::make_shared<std::unique_ptr<Tool>>();
    const auto emptyTmpPho = [&program] {
        for (const auto& entry : std::filesystem::directory_iterator(program.folder.path().toStdString() + "/TmpPho"))
            std::filesystem::remove_all(entry.path());
    };
    const pairedruns::Side ours{[tool, paths] { (*tool)->import(paths); },
                                [tool, emptyTmpPho] {
                                    tool->reset();
                                    emptyTmpPho();
                                    *tool = std::make_unique<Tool>();
                                }};
    const pairedruns::Side decodes{[paths] {
        for (const std::string& path : paths)
            decodeOrFail(path);
    }};
    const auto imported = [tool, paths] { return (*tool)->importMissing(paths); };
    pairedruns::runBothWays({"app_import18_mixed_vs_decodes", ours, decodes, imported, pairedruns::fewestRepetitions,
                             60, "ours up to " + pairedruns::rowBandThreads() + " threads, decodes 1"});
    tool->reset();
    emptyTmpPho();
}

// The photo imported and shown once, untimed, as the peer's first decode is its warm-up.
std::unique_ptr<Tool> toolShowing(const std::string& path)
{
    auto tool = std::make_unique<Tool>();
    tool->import({path});
    tool->window->Picv_Click(1);
    if (tool->window->photo().Width() != photoSize.width || tool->window->photo().Height() != photoSize.height)
        throw std::runtime_error("the tool does not show " + path);
    return tool;
}

void largePhotoPairs()
try {
    const std::string path = folderPhoto(0);
    const pairedruns::Side decode{[path] { decodeOrFail(path); }};
    const std::string threads = "ours up to " + pairedruns::rowBandThreads() + " threads, libjpeg 1";
    {
        const auto tool = toolShowing(path);
        pairedruns::runBothWays({"app_click_vs_decode", {[&] { tool->window->Picv_Click(1); }}, decode, {},
                                 pairedruns::usualRepetitions, 60, threads});
    }
    {
        const auto tool = toolShowing(path);
        pairedruns::runBothWays({"app_rotate1_vs_decode", {[&] { tool->window->RR1->ClickHandler(); }}, decode, {},
                                 pairedruns::usualRepetitions, 60, threads});
    }
} catch (const std::exception& error) {
    std::printf("error app_click_vs_decode: %s\n", error.what());
}

// ---- Peak resident memory, each in a process of its own -----------------------------------------

struct MemoryCase {
    const char* name;
    bool clicks;   // the first thumbnail clicked after the import
    std::vector<int> photos;
};

const std::vector<MemoryCase>& memoryCases()
{
    static const std::vector<MemoryCase> cases = [] {
        std::vector<int> all;
        for (int index = 0; index < importCount; ++index)
            all.push_back(index);
        return std::vector<MemoryCase>{{"app_show_jpeg24", true, {0}},
                                       {"app_show_png24", true, {1}},
                                       {"app_import18_mixed24", false, all}};
    }();
    return cases;
}

// In the measuring process: the tool started, the case's photos imported (and the first shown);
// one line, the figure or what went wrong.
int measureMemory(int argc, char** argv, const std::string& name)
{
    const auto found = std::find_if(memoryCases().begin(), memoryCases().end(),
                                    [&](const MemoryCase& entry) { return name == entry.name; });
    if (found == memoryCases().end())
        return 2;
    QApplication application(argc, argv);
    std::string failure;
    uint64_t imageMemoryPeak = 0;
    {
        ProgramFolderWithTmpPho program;
        std::vector<std::string> paths;
        for (int index : found->photos)
            paths.push_back(folderPhoto(index));
        Tool tool;
        tool.import(paths);
        failure = tool.importMissing(paths);
        if (failure.empty() && found->clicks) {
            tool.window->Picv_Click(1);
            if (tool.window->photo().Width() != photoSize.width || tool.window->photo().Height() != photoSize.height)
                failure = "the tool does not show " + paths.front();
        }
        imageMemoryPeak = winstub::imageMemoryCounters().peakBytes;
        if (failure.empty() && imageMemoryPeak < photoPixelBytes)
            failure = "image memory peaked at " + std::to_string(imageMemoryPeak) + " bytes, less than the photo's " +
                      std::to_string(photoPixelBytes);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (!failure.empty()) {
        std::printf("error rss %s: %s\n", name.c_str(), failure.c_str());
        return 1;
    }
    std::printf("rss %s %lld\n", name.c_str(), static_cast<long long>(usage.ru_maxrss) * 1024);
    std::printf("image_memory_peak %s %llu\n", name.c_str(), static_cast<unsigned long long>(imageMemoryPeak));
    return 0;
}

std::string thisProgram()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// Runs every memory case in a fresh process of this program; figures go to the notes, failures
// are printed where the pairs' errors are.
void memoryLines()
{
    // The measuring processes find the photos where this one made them.
    setenv("SNIPWELL_BENCH_PHOTOS", photofiles::PhotoFolder::instance().path().c_str(), 1);
    const std::string program = thisProgram();
    for (const MemoryCase& entry : memoryCases()) {
        const std::string command = "'" + program + "' --memory " + entry.name + " 2>/dev/null";
        std::vector<std::string> lines;
        int status = -1;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[1024];
            while (std::fgets(buffer, sizeof buffer, pipe)) {
                std::string line = buffer;
                while (!line.empty() && line.back() == '\n')
                    line.pop_back();
                lines.push_back(line);
            }
            status = pclose(pipe);
        }
        const bool failed = status != 0 || lines.empty() ||
                            std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                                return line.rfind("error", 0) == 0;
                            });
        if (!failed) {
            for (const std::string& line : lines)
                benchnotes::reportLine(line);
        } else if (lines.empty()) {
            std::printf("error rss %s: the measuring process gave no figure\n", entry.name);
        } else {
            for (const std::string& line : lines)
                if (line.rfind("error", 0) == 0)
                    std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0)
        return measureMemory(argc, argv, argv[2]);
    makeFolderPhotos();
    memoryLines();
    QApplication application(argc, argv);
    ProgramFolderWithTmpPho program;
    importPairs(program);
    largePhotoPairs();
    return 0;
}
