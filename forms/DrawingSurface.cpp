#include "forms/DrawingSurface.h"

#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/handle_table.h"
#include "platform/image_memory.h"
#include "platform/row_bands.h"

#include <QFontMetrics>
#include <QPainter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace forms {

namespace {

// A surface this large is far beyond the caches: its fill is streamed past them, which spares
// the memory reads a cached write makes first (a 6000 x 6000 picture box is 144 MB).
constexpr size_t streamedFillBytes = size_t(4) << 20;

// count pixels of value from pixels on, the same bytes either way.
void fillPixels(uint32_t* pixels, size_t count, uint32_t value, bool streamed)
{
    size_t i = 0;
#if defined(__SSE2__)
    if (streamed && winstub::vectorPathsOn()) {
        for (; i < count && (reinterpret_cast<uintptr_t>(pixels + i) & 15) != 0; ++i)
            pixels[i] = value;
        const __m128i four = _mm_set1_epi32(int(value));
        for (; i + 4 <= count; i += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(pixels + i), four);
        _mm_sfence();
    }
#else
    (void)streamed;
#endif
    std::fill(pixels + i, pixels + count, value);
}

uint32_t surfacePixel(winstub::COLORREF color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

QColor qtColor(winstub::COLORREF color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace

DrawingSurface::DrawingSurface(winstub::COLORREF backColor) : m_backColor(backColor & 0xFFFFFF) {}

DrawingSurface::~DrawingSurface()
{
    release();
}

void DrawingSurface::handOver()
{
    for (winstub::HANDLE32 handle : {m_dc, m_bitmap, m_previousBitmap})
        if (handle)
            winstub::HandleTable::instance().handOver(handle);
}

void DrawingSurface::release()
{
    if (m_dc) {
        winstub::SelectObject(m_dc, m_previousBitmap);
        winstub::DeleteDC(m_dc);
    }
    if (m_bitmap)
        winstub::DeleteObject(m_bitmap);
    m_dc = 0;
    m_bitmap = 0;
    m_previousBitmap = 0;
    m_bits = nullptr;
    m_width = m_height = m_stride = 0;
}

bool DrawingSurface::resize(int width, int height)
{
    if (width == m_width && height == m_height && (m_bits || width == 0 || height == 0))
        return true;
    release();
    if (width <= 0 || height <= 0)
        return width == 0 || height == 0;
    const uint64_t stride = uint64_t(width) * 4;
    const uint64_t total = stride * uint64_t(height);
    if (stride > uint64_t(INT32_MAX) || total > uint64_t(INT32_MAX) || !winstub::pixelMemoryAllowed(total))
        return false;
    // A 32-bpp bottom-up DIB section in a memory DC of its own: the DC is what GDI, GDI+ and the
    // image library draw on, the memory what the window shows.
    winstub::BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = winstub::BI_RGB;
    void* bits = nullptr;
    {
        // The fill below writes every pixel; zeroing a photo-sized section first would be wasted.
        const winstub::UnzeroedDibSections filledNext;
        m_bitmap = winstub::CreateDIBSection(0, &info, winstub::DIB_RGB_COLORS, &bits, 0, 0);
    }
    m_dc = m_bitmap ? winstub::CreateCompatibleDC(0) : 0;
    m_previousBitmap = m_dc ? winstub::SelectObject(m_dc, m_bitmap) : 0;
    if (!bits || !m_previousBitmap) {
        release();
        return false;
    }
    m_bits = static_cast<uint8_t*>(bits);
    m_width = width;
    m_height = height;
    m_stride = int(stride);
    fill(m_backColor);
    return true;
}

void DrawingSurface::fill(winstub::COLORREF color)
{
    if (!m_bits)
        return;
    // The rows of a 32-bpp surface follow one another without gaps.
    fillPixelRun(0, size_t(m_width) * size_t(m_height), surfacePixel(color));
    notify();
}

void DrawingSurface::fillPixelRun(size_t first, size_t count, uint32_t bgra)
{
    // A photo-sized clear is bound by memory writes, which one core cannot keep up with: blocks of
    // the run are filled on several threads, each a constant fill, so the bytes are the same.
    constexpr size_t blockPixels = size_t(1) << 14;
    const bool streamed = count * 4 >= streamedFillBytes;
    uint32_t* const pixels = reinterpret_cast<uint32_t*>(m_bits) + first;
    const int64_t blocks = int64_t((count + blockPixels - 1) / blockPixels);
    winstub::runInRowBands(blocks, int64_t(blockPixels), [&](int64_t firstBlock, int64_t endBlock) {
        const size_t begin = size_t(firstBlock) * blockPixels;
        const size_t end = std::min(count, size_t(endBlock) * blockPixels);
        fillPixels(pixels + begin, end - begin, bgra, streamed);
    });
}

void DrawingSurface::notify()
{
    if (changed)
        changed();
}

void DrawingSurface::BackColor(winstub::COLORREF NewValue)
{
    m_backColor = NewValue & 0xFFFFFF;
    fill(m_backColor);
}

void DrawingSurface::ForeColor(winstub::COLORREF NewValue)
{
    m_foreColor = NewValue & 0xFFFFFF;
}

void DrawingSurface::Font(FontReference NewValue)
{
    m_font = std::move(NewValue);
}

void DrawingSurface::Cls()
{
    fill(m_backColor);
    CurrentX = 0;
    CurrentY = 0;
}

void DrawingSurface::ClsOutside(int left, int top, int width, int height)
{
    const int64_t x0 = std::clamp<int64_t>(left, 0, m_width);
    const int64_t x1 = std::clamp<int64_t>(int64_t(left) + std::max(width, 0), 0, m_width);
    const int64_t y0 = std::clamp<int64_t>(top, 0, m_height);
    const int64_t y1 = std::clamp<int64_t>(int64_t(top) + std::max(height, 0), 0, m_height);
    if (!m_bits || x0 >= x1 || y0 >= y1) {
        Cls();
        return;
    }
    const uint32_t bgra = surfacePixel(m_backColor);
    const size_t rowPixels = size_t(m_width);
    // Device rows run bottom-up in memory: those below the rectangle come first, those above it last.
    fillPixelRun(0, size_t(m_height - y1) * rowPixels, bgra);
    fillPixelRun(size_t(m_height - y0) * rowPixels, size_t(y0) * rowPixels, bgra);
    for (int64_t memoryRow = m_height - y1; memoryRow < m_height - y0; ++memoryRow) {
        fillPixelRun(size_t(memoryRow) * rowPixels, size_t(x0), bgra);
        fillPixelRun(size_t(memoryRow) * rowPixels + size_t(x1), size_t(m_width - x1), bgra);
    }
    CurrentX = 0;
    CurrentY = 0;
    notify();
}

void DrawingSurface::setPixel(int x, int y, winstub::COLORREF color)
{
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint8_t* pixel = m_bits + size_t(m_height - 1 - y) * m_stride + size_t(x) * 4;
    pixel[0] = uint8_t(color >> 16);
    pixel[1] = uint8_t(color >> 8);
    pixel[2] = uint8_t(color);
    pixel[3] = 0;
}

void DrawingSurface::PSet(int x, int y, winstub::COLORREF color)
{
    setPixel(x, y, color);
    notify();
}

void DrawingSurface::Line(int x1, int y1, int x2, int y2, winstub::COLORREF color)
{
    // Bresenham from the first point towards the second, stopping short of it as LineTo does.
    const int64_t dx = std::abs(int64_t(x2) - x1);
    const int64_t dy = -std::abs(int64_t(y2) - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int64_t error = dx + dy;
    int64_t x = x1;
    int64_t y = y1;
    // Only pixels that can land on the surface are visited, so a wild line costs nothing.
    const int64_t limit = int64_t(m_width) + m_height + std::max(dx, -dy);
    for (int64_t count = 0; count <= limit; ++count) {
        if (x == x2 && y == y2)
            break;
        setPixel(int(x), int(y), color);
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
    notify();
}

QFont DrawingSurface::qtFont() const
{
    static const StdFont fallback = [] {
        StdFont font;
        font.Name = "Tahoma";
        font.Size = 8.25;
        return font;
    }();
    return toQFont(m_font ? *m_font : fallback);
}

float DrawingSurface::TextWidth(const std::string& text) const
{
    return float(QFontMetrics(qtFont()).horizontalAdvance(QString::fromStdString(text)));
}

float DrawingSurface::TextHeight(const std::string&) const
{
    return float(QFontMetrics(qtFont()).height());
}

void DrawingSurface::Print(const std::string& text)
{
    if (m_bits && !text.empty()) {
        const QFont font = qtFont();
        const QFontMetrics metrics(font);
        const QString line = QString::fromStdString(text);
        // Memory rows are bottom-up: a flipped view lets Qt write device row y into memory row
        // height - 1 - y.
        QImage view(m_bits, m_width, m_height, m_stride, QImage::Format_RGB32);
        {
            QPainter painter(&view);
            painter.setTransform(QTransform(1, 0, 0, -1, 0, m_height));
            painter.setFont(font);
            painter.setPen(qtColor(m_foreColor));
            painter.drawText(QPointF(CurrentX, CurrentY + metrics.ascent()), line);
        }
        // Qt marks what it wrote opaque; GDI text leaves the fourth byte 0.
        for (int row = 0; row < m_height; ++row) {
            uint8_t* pixels = m_bits + size_t(row) * m_stride;
            for (int x = 0; x < m_width; ++x)
                pixels[size_t(x) * 4 + 3] = 0;
        }
        notify();
    }
    CurrentX = 0;
    CurrentY += TextHeight(text);
}

winstub::COLORREF DrawingSurface::pixel(int x, int y) const
{
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0xFFFFFFFF;
    const uint8_t* pixel = m_bits + size_t(m_height - 1 - y) * m_stride + size_t(x) * 4;
    return RGB(pixel[2], pixel[1], pixel[0]);
}

QImage DrawingSurface::toImage() const
{
    if (!m_bits)
        return QImage();
    QImage image(m_width, m_height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < m_height; ++y)
        std::memcpy(image.scanLine(y), m_bits + size_t(m_height - 1 - y) * m_stride, size_t(m_width) * 4);
    return image;
}

void DrawingSurface::drawImage(const QImage& image, bool stretch)
{
    if (!m_bits || image.isNull())
        return;
    QImage view(m_bits, m_width, m_height, m_stride, QImage::Format_RGB32);
    {
        QPainter painter(&view);
        painter.setTransform(QTransform(1, 0, 0, -1, 0, m_height));
        if (stretch)
            painter.drawImage(QRectF(0, 0, m_width, m_height), image);
        else
            painter.drawImage(QPointF(0, 0), image);
    }
    for (int row = 0; row < m_height; ++row) {
        uint8_t* pixels = m_bits + size_t(row) * m_stride;
        for (int x = 0; x < m_width; ++x)
            pixels[size_t(x) * 4 + 3] = 0;
    }
    notify();
}

} // namespace forms
