// The photo road's redraws, side by side with Qt's raster engine: an unscaled draw of a 6000 x 4000
// photo onto its 6000 x 6000 canvas, the fit into a 620 x 413 display box, and a 1-degree turn of
// the display-size picture. Ours draws through Render onto a device context, as the tool does.
//
// Both sides may share their work out over threads (ours in row bands, Qt in its raster engine and
// smooth scaling), so every pair is also timed as the processor time the whole process spends on
// one drawing, reported as NAME_1t: what the drawing costs on a single thread, whichever side
// spreads it wider.

#include "bench/GuiBenchmarkMain.h"
#include "bench/ImageMemoryQImage.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <ctime>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

using namespace winstub;

namespace {

constexpr int photoWidth = 6000;
constexpr int photoHeight = 4000;
constexpr int canvasSide = 6000;
constexpr int fitWidth = 620;
constexpr int fitHeight = 413;
constexpr int displaySide = 745;   // the square that holds the display picture at any angle

// A smooth photo-like pattern with some fine detail, opaque, B G R A bottom-up.
void paintPhoto(uint8_t* bits, int width, int height)
{
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bits + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            row[x * 4 + 0] = uint8_t(std::clamp((x * 255) / width + grain, 0, 255));
            row[x * 4 + 1] = uint8_t(std::clamp((y * 255) / height + grain, 0, 255));
            row[x * 4 + 2] = uint8_t(std::clamp(((x + y) * 127) / (width + height) + 64 + grain, 0, 255));
            row[x * 4 + 3] = 255;
        }
    }
}

c32bppDIB& photo()
{
    static c32bppDIB* image = [] {
        auto* made = new c32bppDIB;
        made->InitializeDIB(photoWidth, photoHeight);
        paintPhoto(made->BitsPointer(), photoWidth, photoHeight);
        made->Alpha(false);
        return made;
    }();
    return *image;
}

const QImage& photoQImage()
{
    static const QImage image = [] {
        // Every byte is copied in before timing, as ours is painted in.
        QImage made = imageMemoryQImage(photoWidth, photoHeight, QImage::Format_ARGB32_Premultiplied,
                                        ImageMemory::Uninitialized);
        const c32bppDIB& source = photo();
        for (int y = 0; y < photoHeight; ++y)
            std::memcpy(made.scanLine(y), source.BitsPointer() + size_t(photoHeight - 1 - y) * photoWidth * 4,
                        size_t(photoWidth) * 4);
        return made;
    }();
    return image;
}

// The display-size picture as the tool has it after fitting, moved out of the memory Qt's scaling
// hands back into image memory like ours.
const QImage& displayQImage()
{
    static const QImage image = [] {
        const QImage scaled =
            photoQImage().scaled(fitWidth, fitHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage made = imageMemoryQImage(fitWidth, fitHeight, scaled.format(), ImageMemory::Uninitialized);
        for (int y = 0; y < fitHeight; ++y)
            std::memcpy(made.scanLine(y), scaled.constScanLine(y), size_t(fitWidth) * 4);
        return made;
    }();
    return image;
}

c32bppDIB& displayPicture()
{
    static c32bppDIB* image = [] {
        auto* made = new c32bppDIB;
        made->InitializeDIB(fitWidth, fitHeight);
        const QImage& display = displayQImage();
        for (int y = 0; y < fitHeight; ++y)
            std::memcpy(made->BitsPointer() + size_t(fitHeight - 1 - y) * fitWidth * 4, display.constScanLine(y),
                        size_t(fitWidth) * 4);
        made->Alpha(false);
        return made;
    }();
    return *image;
}

// A 32-bpp DIB section selected into a memory DC, like the canvas a picture box draws on.
class DeviceCanvas {
public:
    DeviceCanvas(int width, int height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* memory = nullptr;
        m_bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &memory, 0, 0);
        dc = CreateCompatibleDC(0);
        m_previous = SelectObject(dc, m_bitmap);
        std::memset(memory, 0xFF, size_t(width) * height * 4);
    }
    ~DeviceCanvas()
    {
        SelectObject(dc, m_previous);
        DeleteDC(dc);
        DeleteObject(m_bitmap);
    }
    HDC dc = 0;

private:
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_previous = 0;
};

// Qt's counterpart of a DeviceCanvas: zeroed image memory as a DIB section starts, then filled
// white, so both canvases have every page faulted in before timing.
QImage whiteCanvas(int width, int height)
{
    QImage canvas = imageMemoryQImage(width, height, QImage::Format_ARGB32_Premultiplied, ImageMemory::Zeroed);
    canvas.fill(Qt::white);
    return canvas;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs one drawing per iteration, timed by the clock or, for a _1t pair, by the processor time of
// the whole process.
template <typename Draw>
void timed(benchmark::State& state, bool processTime, const Draw& draw)
{
    for (auto _ : state) {
        const double start = processTime ? processSeconds() : 0;
        draw();
        if (processTime)
            state.SetIterationTime(processSeconds() - start);
    }
}

void configure(c32bppDIB& image, bool gdiplus, bool alphaBlend, bool highQuality)
{
    image.isGDIplusEnabled(gdiplus);
    image.isAlphaBlendFriendly(alphaBlend);
    image.HighQualityInterpolation(highQuality);
}

void qpainterOnto(benchmark::State& state, bool processTime, int side, const QImage& picture, double angle)
{
    QImage canvas = whiteCanvas(side, side);
    timed(state, processTime, [&] {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (angle != 0) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.translate(side / 2.0, side / 2.0);
            painter.rotate(angle);
            painter.translate(-picture.width() / 2.0, -picture.height() / 2.0);
        }
        painter.drawImage(0, 0, picture);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    });
}

void unscaledAlphaBlend(benchmark::State& state, bool processTime)
{
    c32bppDIB& image = photo();
    configure(image, false, true, false);
    DeviceCanvas canvas(canvasSide, canvasSide);
    timed(state, processTime, [&] { benchmark::DoNotOptimize(image.Render(canvas.dc, 0, 1000)); });
}

void unscaledSoftware(benchmark::State& state, bool processTime)
{
    c32bppDIB& image = photo();
    configure(image, false, false, false);
    DeviceCanvas canvas(canvasSide, canvasSide);
    timed(state, processTime, [&] { benchmark::DoNotOptimize(image.Render(canvas.dc, 0, 1000)); });
}

void unscaledQPainter(benchmark::State& state, bool processTime)
{
    qpainterOnto(state, processTime, canvasSide, photoQImage(), 0);
}

void fitBilinear(benchmark::State& state, bool processTime)
{
    c32bppDIB& image = photo();
    configure(image, false, false, true);
    DeviceCanvas canvas(fitWidth, fitHeight);
    timed(state, processTime,
          [&] { benchmark::DoNotOptimize(image.Render(canvas.dc, 0, 0, fitWidth, fitHeight)); });
}

void fitGDIplus(benchmark::State& state, bool processTime)
{
    c32bppDIB& image = photo();
    configure(image, true, true, true);
    DeviceCanvas canvas(fitWidth, fitHeight);
    timed(state, processTime,
          [&] { benchmark::DoNotOptimize(image.Render(canvas.dc, 0, 0, fitWidth, fitHeight)); });
}

void fitQtSmooth(benchmark::State& state, bool processTime)
{
    timed(state, processTime, [&] {
        QImage scaled = photoQImage().scaled(fitWidth, fitHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    });
}

// The like-for-like peer of our bilinear fit: the whole photo drawn into the display box by
// QPainter with bilinear filtering, onto a canvas of the box's size.
void fitQPainterBilinear(benchmark::State& state, bool processTime)
{
    QImage canvas = whiteCanvas(fitWidth, fitHeight);
    const QImage& picture = photoQImage();
    timed(state, processTime, [&] {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, fitWidth, fitHeight), picture, QRectF(picture.rect()));
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    });
}

void rotateOwn(benchmark::State& state, bool processTime)
{
    c32bppDIB& image = displayPicture();
    configure(image, false, false, true);
    DeviceCanvas canvas(displaySide, displaySide);
    timed(state, processTime, [&] {
        benchmark::DoNotOptimize(image.Render(canvas.dc, displaySide / 2, displaySide / 2, 0, 0, 0, 0, 0, 0, 100, true,
                                              true, nullptr, -1, 0, 1, true));
    });
}

void rotateGDIplus(benchmark::State& state, bool processTime)
{
    c32bppDIB& image = displayPicture();
    configure(image, true, true, true);
    DeviceCanvas canvas(displaySide, displaySide);
    timed(state, processTime, [&] {
        benchmark::DoNotOptimize(image.Render(canvas.dc, displaySide / 2, displaySide / 2, 0, 0, 0, 0, 0, 0, 100, true,
                                              true, nullptr, -1, 0, 1, true));
    });
}

void rotateQPainter(benchmark::State& state, bool processTime)
{
    qpainterOnto(state, processTime, displaySide, displayQImage(), 1);
}

using Drawing = void (*)(benchmark::State&, bool);

// A pair timed by the clock as NAME, and by the processor time of the process as NAME_1t.
void pair(const std::string& name, Drawing ours, Drawing peer)
{
    for (const bool processTime : {false, true}) {
        const std::string label = name + (processTime ? "_1t" : "");
        for (const auto& [side, drawing] : {std::pair{"/ours", ours}, std::pair{"/peer", peer}}) {
            auto* run = benchmark::RegisterBenchmark((label + side).c_str(), drawing, processTime);
            run->Unit(benchmark::kMillisecond);
            if (processTime)
                run->UseManualTime();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    pair("render_unscaled_alphablend_vs_qpainter", unscaledAlphaBlend, unscaledQPainter);
    pair("render_unscaled_software_vs_qpainter", unscaledSoftware, unscaledQPainter);
    pair("render_fit_bilinear_vs_qt_smooth", fitBilinear, fitQtSmooth);
    pair("render_fit_bilinear_vs_qpainter_bilinear", fitBilinear, fitQPainterBilinear);
    pair("render_fit_gdiplus_vs_qt_smooth", fitGDIplus, fitQtSmooth);
    pair("render_rotate1_own_vs_qpainter", rotateOwn, rotateQPainter);
    pair("render_rotate1_gdiplus_vs_qpainter", rotateGDIplus, rotateQPainter);
    return runGuiBenchmarks(argc, argv);
}
