// The tool's main road timed against plain libjpeg-turbo decodes of the same files in the same
// run: importing 18 photos, clicking a thumbnail of a 6000 x 4000 photo, turning it by one degree.
// Also the peak resident memory while that photo is shown, measured in a child process of its own
// so that the other benchmarks do not count.

#include "app/PSFor.h"
#include "app/ProgramFolder.h"
#include "bench/BenchNotes.h"
#include "bench/SingleCpu.h"
#include "forms/ScriptedServices.h"
#include "platform/image_memory.h"
#include "tests/support/jpeg_reference.h"

#include <benchmark/benchmark.h>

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
#include <string>
#include <vector>

namespace {

constexpr int importCount = 18;

// Smooth gradients with fine texture, so the encoder works as hard as on a photograph.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int texture = int((x * 7919u + y * 104729u) % 23u);
            row[x] = qRgb((x * 255 / width + texture) & 255, (y * 255 / height + texture) & 255,
                          ((x + y) * 127 / (width + height) + 64 + texture) & 255);
        }
    }
    return image;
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
        photoLike(4000, 3000).save(QString::fromStdString(photo(0)), "JPEG", 90);
        for (int i = 1; i < importCount; ++i)
            std::filesystem::copy_file(photo(0), photo(i));
        photoLike(6000, 4000).save(QString::fromStdString(large()), "JPEG", 90);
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

void importOurs(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        workspace().emptyTmpPho();
        auto tool = std::make_unique<Tool>();
        state.ResumeTiming();
        tool->import(workspace().input(), importNames());
        state.PauseTiming();
        tool.reset();
        state.ResumeTiming();
    }
}

void importPeer(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < importCount; ++i)
            benchmark::DoNotOptimize(decodeWithLibjpeg(workspace().photo(i)));
}

void clickOurs(benchmark::State& state)
{
    workspace().emptyTmpPho();
    Tool tool;
    tool.importLarge();
    // Clicks once untimed, as the peer's decodes after its first find their memory faulted in.
    tool.window->Picv_Click(1);
    for (auto _ : state)
        tool.window->Picv_Click(1);
}

void rotateOurs(benchmark::State& state)
{
    workspace().emptyTmpPho();
    Tool tool;
    tool.importLarge();
    tool.window->Picv_Click(1);
    for (auto _ : state)
        tool.window->RR1->ClickHandler();
}

void largePeer(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeWithLibjpeg(workspace().large()));
}

BENCHMARK(importOurs)->Name("app_import18_vs_decodes/ours")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(importPeer)->Name("app_import18_vs_decodes/peer")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(clickOurs)->Name("app_click_vs_decode/ours")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(largePeer)->Name("app_click_vs_decode/peer")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(rotateOurs)->Name("app_rotate1_vs_decode/ours")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(largePeer)->Name("app_rotate1_vs_decode/peer")->Iterations(3)->Unit(benchmark::kMillisecond);
// Our side draws and turns on several threads, libjpeg decodes on one: the same pairs on one CPU.
BENCHMARK(onOneCpu<importOurs>)->Name("app_import18_vs_decodes_1t/ours")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(onOneCpu<importPeer>)->Name("app_import18_vs_decodes_1t/peer")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(onOneCpu<clickOurs>)->Name("app_click_vs_decode_1t/ours")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(onOneCpu<largePeer>)->Name("app_click_vs_decode_1t/peer")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(onOneCpu<rotateOurs>)->Name("app_rotate1_vs_decode_1t/ours")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(onOneCpu<largePeer>)->Name("app_rotate1_vs_decode_1t/peer")->Iterations(3)->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&argc, argv);
    workspace();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
