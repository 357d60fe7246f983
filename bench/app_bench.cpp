// The tool's main road timed against plain libjpeg-turbo decodes of the same files in the same
// run: importing 18 photos of 4000 x 3000, clicking the thumbnail of a 6000 x 4000 photo, turning
// it by one degree; the photos are camera-like JPEG files (quality 90, 4:2:0). Our side draws and
// turns on several threads, libjpeg decodes on one: every pair runs on all CPUs (the threads in
// the notes) and with the whole process on one (NAME_1t). Also the peak resident memory while the
// large photo is shown, measured in a child process of its own so that the other pairs do not count.

#include "app/PSFor.h"
#include "app/ProgramFolder.h"
#include "bench/BenchNotes.h"
#include "bench/BenchPhoto.h"
#include "bench/PairedRuns.h"
#include "tools/support/ScriptedServices.h"
#include "platform/image_memory.h"
#include "tools/support/jpeg_reference.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int importCount = 18;

void writeCameraPhoto(const std::string& path, int width, int height)
{
    const auto bytes = benchphoto::jpegFile(benchphoto::cameraPhoto(width, height), width, height, 90);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

// The decoded rows go to memory of the kind our side's images get, so the ratio compares the
// work and not how this machine hands out fresh pages.
winstub::ImageMemory decodeWithLibjpeg(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return {};
    std::vector<uint8_t> jpeg(size_t(file.tellg()));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(jpeg.data()), std::streamsize(jpeg.size())))
        return {};
    winstub::ImageMemory pixels;
    jpegreference::decodeInto(jpeg.data(), jpeg.size(), JCS_EXT_BGRA, [&](int width, int height, int components) {
        pixels = winstub::ImageMemory::allocate(size_t(width) * size_t(height) * size_t(components),
                                                winstub::ImageMemory::Uninitialized);
        return pixels.data();
    });
    return pixels;
}

// A program folder with TmpPho and the input photos, shared by every benchmark of the run.
struct Workspace {
    QTemporaryDir folder;
    std::string input() const { return folder.path().toStdString() + "/in"; }
    std::string photo(int i) const { return input() + "/p" + std::to_string(i) + ".jpg"; }
    std::string large() const { return input() + "/large.jpg"; }

    Workspace()
    {
        QDir(folder.path()).mkpath("TmpPho");
        QDir(folder.path()).mkpath("in");
        ProgramFolder::setPath(folder.path().toStdString());
        writeCameraPhoto(photo(0), 4000, 3000);
        for (int i = 1; i < importCount; ++i)
            std::filesystem::copy_file(photo(0), photo(i));
        writeCameraPhoto(large(), 6000, 4000);
    }

    void emptyTmpPho() const
    {
        // Each tool keeps its copies in a folder of its own inside TmpPho.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString() + "/TmpPho"))
            std::filesystem::remove_all(entry.path());
    }
};

Workspace& workspace()
{
    static Workspace shared;
    return shared;
}

// The tool's main window with scripted services, as a person would find it after starting it.
struct Tool {
    forms::ScriptedServices services;
    std::unique_ptr<PSFor> window = std::make_unique<PSFor>();

    Tool() { window->Show(); }

    void import(const std::string& folder, const std::vector<std::string>& names)
    {
        forms::FileDialogResult result;
        result.folder = folder;
        if (names.size() == 1) {
            result.FileName = folder + "/" + names[0];
        } else {
            result.FileName = folder;
            for (const std::string& name : names)
                result.FileName += std::string(1, '\0') + name;
        }
        services.fileDialogAnswers.push_back(result);
        window->OPENcom->ClickHandler();
    }

    void importLarge() { import(workspace().input(), {"large.jpg"}); }
};

std::vector<std::string> importNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < importCount; ++i)
        names.push_back(std::filesystem::path(workspace().photo(i)).filename().string());
    return names;
}

void decodeWithLibjpegOrFail(const std::string& path)
{
    if (!decodeWithLibjpeg(path))
        throw std::runtime_error("libjpeg did not decode " + path);
}

void importPairs()
{
    auto tool = std::make_shared<std::unique_ptr<Tool>>();
    const pairedruns::Side ours{[tool] { (*tool)->import(workspace().input(), importNames()); },
                                [tool] {
                                    tool->reset();
                                    workspace().emptyTmpPho();
                                    *tool = std::make_unique<Tool>();
                                }};
    const pairedruns::Side decodes{[] {
        for (int i = 0; i < importCount; ++i)
            decodeWithLibjpegOrFail(workspace().photo(i));
    }};
    pairedruns::runBothWays({"app_import18_vs_decodes", ours, decodes, {}, pairedruns::usualRepetitions, 60,
                             "ours up to " + pairedruns::rowBandThreads() + " threads, libjpeg 1"});
    tool->reset();
}

// The large photo imported and shown once, untimed, as the peer's first decode is its warm-up.
std::unique_ptr<Tool> toolShowingLarge()
{
    workspace().emptyTmpPho();
    auto tool = std::make_unique<Tool>();
    tool->importLarge();
    tool->window->Picv_Click(1);
    return tool;
}

void largePhotoPairs()
{
    const pairedruns::Side decode{[] { decodeWithLibjpegOrFail(workspace().large()); }};
    const std::string threads = "ours up to " + pairedruns::rowBandThreads() + " threads, libjpeg 1";
    {
        const auto tool = toolShowingLarge();
        pairedruns::runBothWays({"app_click_vs_decode", {[&] { tool->window->Picv_Click(1); }}, decode, {},
                                 pairedruns::usualRepetitions, 60, threads});
    }
    {
        const auto tool = toolShowingLarge();
        pairedruns::runBothWays({"app_rotate1_vs_decode", {[&] { tool->window->RR1->ClickHandler(); }}, decode, {},
                                 pairedruns::usualRepetitions, 60, threads});
    }
}

struct ShowingPeaks {
    long long resident = 0;
    long long imageMemory = 0;   // of that, the most pixel and picture memory held at once
};

// Runs in a child process: start the tool, show the large photo, report the peak resident bytes.
ShowingPeaks peaksWhileShowing(int argc, char** argv)
{
    QApplication application(argc, argv);
    Tool tool;
    tool.importLarge();
    tool.window->Picv_Click(1);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The child leaves through _exit, which runs no destructors.
    workspace().folder.remove();
    return ShowingPeaks{static_cast<long long>(usage.ru_maxrss) * 1024,
                        static_cast<long long>(winstub::imageMemoryCounters().peakBytes)};
}

} // namespace

int main(int argc, char** argv)
{
    int channel[2];
    if (pipe(channel) == 0) {
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            const ShowingPeaks peaks = peaksWhileShowing(argc, argv);
            const ssize_t written = write(channel[1], &peaks, sizeof peaks);
            _exit(written == sizeof peaks ? 0 : 1);
        }
        close(channel[1]);
        ShowingPeaks peaks;
        const bool received = child > 0 && read(channel[0], &peaks, sizeof peaks) == sizeof peaks;
        close(channel[0]);
        if (child > 0)
            waitpid(child, nullptr, 0);
        if (received) {
            benchnotes::reportLine("rss app_show_6000x4000 " + std::to_string(peaks.resident));
            benchnotes::reportLine("image_memory_peak app_show_6000x4000 " + std::to_string(peaks.imageMemory));
        }
    }

    QApplication application(argc, argv);
    workspace();
    importPairs();
    largePhotoPairs();
    return 0;
}
