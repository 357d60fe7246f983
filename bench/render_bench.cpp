// The photo road's redraws, side by side with Qt's raster engine: an unscaled draw of a 6000 x 4000
// camera-like photo onto its 6000 x 6000 canvas, the fit into a 620 x 413 display box and into a
// 1920 x 1280 one, and turns of the display-size picture by 1, 7, 33 and 45 degrees (the own turn;
// GDI+'s at 1). Ours draws through Render onto a device context, as
// the tool does. The photo is opaque and ours is told so (no alpha), so Qt gets it as RGB32; both
// canvases are white image memory of the same kind.
//
// Our side shares its rows out over threads, Qt's smooth scaling over its thread pool: every pair
// runs on all CPUs (NAME, the threads in the notes) and with the whole process on one (NAME_1t).
// Each pair's outputs are compared once after the warm-ups: within the tolerance the pair names.
// Every ratio line says which vector widths our pixel loops ran; scripts/bench runs the one-CPU
// pairs again with SNIPWELL_VECTOR_PATHS at 256 and none (NAME_1t_256, NAME_1t_none).

#include "bench/BenchPhoto.h"
#include "bench/ImageMemoryQImage.h"
#include "bench/PairedRuns.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

using namespace winstub;

namespace {

constexpr int photoWidth = 6000;
constexpr int photoHeight = 4000;
constexpr int canvasSide = 6000;
constexpr int unscaledY = 1000;
constexpr int fitWidth = 620;
constexpr int fitHeight = 413;
constexpr int largeFitWidth = 1920;
constexpr int largeFitHeight = 1280;
constexpr int displaySide = 745;   // the square that holds the display picture at any angle

// The camera-like photo as blue, green, red, opaque alpha, bottom row first.
c32bppDIB& photo()
{
    static c32bppDIB* image = [] {
        auto* made = new c32bppDIB;
        made->InitializeDIB(photoWidth, photoHeight);
        const auto rgb = benchphoto::cameraPhoto(photoWidth, photoHeight);
        for (int y = 0; y < photoHeight; ++y) {
            const uint8_t* from = rgb.data() + size_t(y) * photoWidth * 3;
            uint8_t* to = made->BitsPointer() + size_t(photoHeight - 1 - y) * photoWidth * 4;
            for (int x = 0; x < photoWidth; ++x) {
                to[4 * x] = from[3 * x + 2];
                to[4 * x + 1] = from[3 * x + 1];
                to[4 * x + 2] = from[3 * x];
                to[4 * x + 3] = 255;
            }
        }
        made->Alpha(false);
        return made;
    }();
    return *image;
}

// A bottom-up DIB's rows as a top-down QImage in image memory.
QImage qimageOf(const c32bppDIB& source, QImage::Format format)
{
    QImage made = imageMemoryQImage(source.Width(), source.Height(), format, ImageMemory::Uninitialized);
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(made.scanLine(y), source.BitsPointer() + size_t(source.Height() - 1 - y) * source.scanWidth(),
                    size_t(source.Width()) * 4);
    return made;
}

const QImage& photoQImage()
{
    static const QImage image = qimageOf(photo(), QImage::Format_RGB32);
    return image;
}

// The display-size picture as the tool has it after fitting: our bilinear fit of the photo,
// given to Qt as the same bytes.
c32bppDIB& displayPicture()
{
    static c32bppDIB* image = [] {
        auto* made = new c32bppDIB;
        made->InitializeDIB(fitWidth, fitHeight);
        c32bppDIB& source = photo();
        source.isGDIplusEnabled(false);
        source.isAlphaBlendFriendly(false);
        source.HighQualityInterpolation(true);
        source.Render(0, 0, 0, fitWidth, fitHeight, 0, 0, 0, 0, 100, true, true, made);
        for (int64_t at = 3; at < int64_t(fitWidth) * fitHeight * 4; at += 4)
            made->BitsPointer()[at] = 255;
        made->Alpha(false);
        return made;
    }();
    return *image;
}

const QImage& displayQImage()
{
    static const QImage image = qimageOf(displayPicture(), QImage::Format_RGB32);
    return image;
}

// A 32-bpp DIB section selected into a memory DC, like the canvas a picture box draws on, white.
class DeviceCanvas {
public:
    DeviceCanvas(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* memory = nullptr;
        m_bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &memory, 0, 0);
        m_bits = static_cast<uint8_t*>(memory);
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
    DeviceCanvas(const DeviceCanvas&) = delete;
    DeviceCanvas& operator=(const DeviceCanvas&) = delete;
    // Device row y (top first) lives in memory row height - 1 - y.
    const uint8_t* row(int y) const { return m_bits + size_t(m_height - 1 - y) * m_width * 4; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    HDC dc = 0;

private:
    int m_width;
    int m_height;
    uint8_t* m_bits = nullptr;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_previous = 0;
};

// Qt's counterpart of a DeviceCanvas: white image memory.
QImage whiteCanvas(int width, int height)
{
    QImage canvas = imageMemoryQImage(width, height, QImage::Format_ARGB32_Premultiplied, ImageMemory::Zeroed);
    canvas.fill(Qt::white);
    return canvas;
}

// How far two drawings of blue, green, red lie apart (ours leaves the fourth byte as GDI does).
struct Difference {
    int largest = 0;
    double mean = 0;
    std::string describe() const
    {
        char text[96];
        std::snprintf(text, sizeof text, "largest %d, mean %.3f", largest, mean);
        return text;
    }
};

Difference compare(const DeviceCanvas& ours, const QImage& peer)
{
    Difference difference;
    double sum = 0;
    for (int y = 0; y < ours.height(); ++y) {
        const uint8_t* mine = ours.row(y);
        const uint8_t* theirs = peer.constScanLine(y);
        for (int x = 0; x < ours.width(); ++x)
            for (int channel = 0; channel < 3; ++channel) {
                const int apart = std::abs(int(mine[4 * x + channel]) - int(theirs[4 * x + channel]));
                difference.largest = std::max(difference.largest, apart);
                sum += apart;
            }
    }
    difference.mean = sum / (double(ours.width()) * ours.height() * 3);
    return difference;
}

// Ours and Qt agree when no channel is further apart than `largest` and the mean is below `mean`.
std::function<std::string()> within(const std::shared_ptr<DeviceCanvas>& ours, const std::shared_ptr<QImage>& peer,
                                    int largest, double mean)
{
    return [=] {
        const Difference difference = compare(*ours, *peer);
        return difference.largest <= largest && difference.mean <= mean ? std::string() : difference.describe();
    };
}

void configure(c32bppDIB& image, bool gdiplus, bool alphaBlend, bool highQuality)
{
    image.isGDIplusEnabled(gdiplus);
    image.isAlphaBlendFriendly(alphaBlend);
    image.HighQualityInterpolation(highQuality);
}

struct Road {
    bool gdiplus;
    bool alphaBlend;
    bool highQuality;
    int boxWidth = fitWidth;
    int boxHeight = fitHeight;
    int angle = 1;
};

pairedruns::Side ourUnscaled(Road road, const std::shared_ptr<DeviceCanvas>& canvas)
{
    return {[=] {
        c32bppDIB& image = photo();
        configure(image, road.gdiplus, road.alphaBlend, road.highQuality);
        if (!image.Render(canvas->dc, 0, unscaledY))
            throw std::runtime_error("Render drew nothing");
    }};
}

pairedruns::Side ourFit(Road road, const std::shared_ptr<DeviceCanvas>& canvas)
{
    return {[=] {
        c32bppDIB& image = photo();
        configure(image, road.gdiplus, road.alphaBlend, road.highQuality);
        if (!image.Render(canvas->dc, 0, 0, road.boxWidth, road.boxHeight))
            throw std::runtime_error("Render drew nothing");
    }};
}

pairedruns::Side ourTurn(Road road, const std::shared_ptr<DeviceCanvas>& canvas)
{
    return {[=] {
        c32bppDIB& image = displayPicture();
        configure(image, road.gdiplus, road.alphaBlend, road.highQuality);
        if (!image.Render(canvas->dc, displaySide / 2, displaySide / 2, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr,
                          -1, 0, float(road.angle), true))
            throw std::runtime_error("Render drew nothing");
    }};
}

pairedruns::Side qpainterUnscaled(Road, const std::shared_ptr<QImage>& canvas)
{
    return {[=] {
        QPainter painter(canvas.get());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, unscaledY, photoQImage());
    }};
}

// The like-for-like peer of our bilinear fit: the whole photo drawn into the display box by
// QPainter with bilinear filtering.
pairedruns::Side qpainterFit(Road road, const std::shared_ptr<QImage>& canvas)
{
    return {[=] {
        QPainter painter(canvas.get());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, road.boxWidth, road.boxHeight), photoQImage(), QRectF(photoQImage().rect()));
    }};
}

// Qt's smooth (area-averaging) scaling, drawn onto the canvas as ours is.
pairedruns::Side qtSmoothFit(Road road, const std::shared_ptr<QImage>& canvas)
{
    return {[=] {
        const QImage scaled =
            photoQImage().scaled(road.boxWidth, road.boxHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(canvas.get());
        painter.drawImage(0, 0, scaled);
    }};
}

pairedruns::Side qpainterTurn(Road road, const std::shared_ptr<QImage>& canvas)
{
    return {[=] {
        const QImage& picture = displayQImage();
        QPainter painter(canvas.get());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Where ours puts it: the box's corner in whole pixels from the centre, turned about the
        // middle of the picture.
        const QPointF corner(displaySide / 2 - picture.width() / 2, displaySide / 2 - picture.height() / 2);
        painter.translate(corner + QPointF(picture.width() / 2.0, picture.height() / 2.0));
        painter.rotate(road.angle);
        painter.translate(-picture.width() / 2.0, -picture.height() / 2.0);
        painter.drawImage(0, 0, picture);
    }};
}

using OurSide = pairedruns::Side (*)(Road, const std::shared_ptr<DeviceCanvas>&);
using PeerSide = pairedruns::Side (*)(Road, const std::shared_ptr<QImage>&);

struct Tolerance {
    int largest;
    double mean;
};

// Runs a pair both ways, each way on fresh white canvases; with the vector widths narrowed, only
// on one CPU, where the widths are compared.
void pair(const std::string& name, OurSide ours, Road road, PeerSide peer, int side, int height, Tolerance tolerance,
          const std::string& peerThreads)
{
    const std::string threads = "ours up to " + pairedruns::rowBandThreads() + " threads, " + peerThreads;
    const bool narrowed = Environment::current().vectorPaths != VectorPaths::all;
    for (const pairedruns::Cpus cpus : {pairedruns::Cpus::all, pairedruns::Cpus::one}) {
        if (narrowed && cpus == pairedruns::Cpus::all)
            continue;
        auto ourCanvas = std::make_shared<DeviceCanvas>(side, height);
        auto peerCanvas = std::make_shared<QImage>(whiteCanvas(side, height));
        pairedruns::run({name, ours(road, ourCanvas), peer(road, peerCanvas),
                         within(ourCanvas, peerCanvas, tolerance.largest, tolerance.mean),
                         pairedruns::usualRepetitions, 60, threads, true},
                        cpus);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    displayQImage();
    constexpr Road software{false, false, false};
    constexpr Road alphaBlend{false, true, false};
    constexpr Road bilinear{false, false, true};
    constexpr Road gdiplus{true, true, true};
    constexpr Tolerance exact{0, 0};
    // Both sample four neighbours; ours at a pixel's corner, Qt at its centre, which on a shrink
    // by ten lies about five photo pixels away: the same filter on a shifted grid, so single
    // pixels at hard edges differ widely and the mean stays at the grain's size.
    constexpr Tolerance shiftedGrid{255, 8.0};
    // The same area averaging underneath, rounded once differently.
    constexpr Tolerance rounding{1, 0.01};
    // The turned picture's border pixels are covered by different rules; inside it agrees.
    constexpr Tolerance turnedBorder{255, 0.25};
    // Turned steeply, the border crosses many more pixels at a slant, each of them covered
    // differently; inside it agrees as at 1 degree.
    constexpr Tolerance steepTurnedBorder{255, 1.5};
    const std::string qpainter = "QPainter 1";
    const std::string smooth = "Qt's smooth scaling its thread pool";
    pair("render_unscaled_software_vs_qpainter", ourUnscaled, software, qpainterUnscaled, canvasSide, canvasSide,
         exact, qpainter);
    pair("render_unscaled_alphablend_vs_qpainter", ourUnscaled, alphaBlend, qpainterUnscaled, canvasSide,
         canvasSide, exact, qpainter);
    pair("render_fit_bilinear_vs_qpainter_bilinear", ourFit, bilinear, qpainterFit, fitWidth, fitHeight,
         shiftedGrid, qpainter);
    Road largeBilinear = bilinear;
    largeBilinear.boxWidth = largeFitWidth;
    largeBilinear.boxHeight = largeFitHeight;
    pair("render_fit_bilinear_vs_qpainter_bilinear_1920", ourFit, largeBilinear, qpainterFit, largeFitWidth,
         largeFitHeight, shiftedGrid, qpainter);
    pair("render_fit_gdiplus_vs_qt_smooth", ourFit, gdiplus, qtSmoothFit, fitWidth, fitHeight, rounding, smooth);
    for (const int angle : {1, 7, 33, 45}) {
        Road turned = bilinear;
        turned.angle = angle;
        pair("render_rotate" + std::to_string(angle) + "_own_vs_qpainter", ourTurn, turned, qpainterTurn, displaySide,
             displaySide, angle < 10 ? turnedBorder : steepTurnedBorder, qpainter);
    }
    pair("render_rotate1_gdiplus_vs_qpainter", ourTurn, gdiplus, qpainterTurn, displaySide, displaySide,
         turnedBorder, qpainter);
    return 0;
}
