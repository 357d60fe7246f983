/*
 * Fixtures shared by the GDI+ tests. Session starts GDI+ for as long as it lives. Surface puts a
 * zeroed 32-bpp BitmapObject and a DeviceContextObject into the HandleTable and links each to the
 * other. MemoryStream is an IStream over a byte vector. The PNG, JPEG, Qt and GIF helpers make
 * reference files, or read them, outside the code under test. fixturePicture and opaqueRgbaOf give
 * a common source picture in a form each encoder takes.
 */
#pragma once
// Small fixtures for the GDI+ tests: a started GDI+, a 32-bpp surface selected into a DC, a
// memory stream, and encoders/decoders from libpng and libjpeg as the independent reference.

#include "platform/gdi_objects.h"
#include "platform/gdiplus_startup.h"
#include "platform/global_memory.h"
#include "support/gif_reference.h"
#include "tools/support/jpeg_reference.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace gdiplusfixtures {

using Bytes = std::vector<uint8_t>;
using Pixel = std::array<int, 4>;   // blue, green, red, alpha

struct Session {
    // Written by GdiplusStartup and passed back to GdiplusShutdown. Keep a Session in scope for
    // the whole test.
    uint32_t token = 0;
    Session()
    {
        winstub::GdiplusStartupInput input;
        winstub::GdiplusStartup(&token, &input, nullptr);
    }
    ~Session() { winstub::GdiplusShutdown(token); }
};

// A bottom-up 32-bpp bitmap selected into a memory DC; at(x, y) is in device coordinates.
struct Surface {
    winstub::HBITMAP bitmap = 0;
    winstub::HDC dc = 0;
    // Does not own the bitmap: the HandleTable owns it once it is added. The pointer stays valid
    // until the destructor removes the bitmap.
    winstub::BitmapObject* object = nullptr;

    Surface(int width, int height, bool topDown = false)
    {
        auto created = std::make_unique<winstub::BitmapObject>();
        created->allocate(width, height, 32, topDown, winstub::ImageMemory::Zeroed);
        object = created.get();
        auto& table = winstub::HandleTable::instance();
        bitmap = table.add(winstub::ObjectKind::Bitmap, std::move(created));
        auto context = std::make_unique<winstub::DeviceContextObject>();
        context->bitmap = bitmap;
        dc = table.add(winstub::ObjectKind::DeviceContext, std::move(context));
        // Links in both directions: the DC names the bitmap, and the bitmap names the DC it is
        // selected into.
        object->selectedInto = dc;
    }
    ~Surface()
    {
        // The DC goes first, while the bitmap it names is still in the table.
        winstub::HandleTable::instance().remove(dc, winstub::ObjectKind::DeviceContext);
        winstub::HandleTable::instance().remove(bitmap, winstub::ObjectKind::Bitmap);
    }
    // deviceRow maps y to a memory row, so this holds for top-down and bottom-up surfaces alike.
    // Each pixel is 4 bytes, so x = 3 starts at byte 12 of its row.
    uint8_t* at(int x, int y) { return object->deviceRow(y) + x * 4; }
    Pixel pixel(int x, int y)
    {
        const uint8_t* p = at(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    // Also sets alpha, from value[3].
    void fill(Pixel value)
    {
        for (int y = 0; y < object->height; ++y)
            for (int x = 0; x < object->width; ++x)
                for (int i = 0; i < 4; ++i)
                    at(x, y)[i] = uint8_t(value[size_t(i)]);
    }
};

class MemoryStream : public winstub::IStream {
public:
    Bytes data;
    uint64_t position = 0;
    // No reference counting. The stream lives as long as the test object that holds it, whatever
    // callers release.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    winstub::HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override
    {
        // A position at or past the end leaves 0 bytes to read, and the call still succeeds. With
        // 10 bytes of data, position 7 and count 5, n is 3.
        const uint64_t available = position < data.size() ? data.size() - position : 0;
        const uint32_t n = uint32_t(std::min<uint64_t>(count, available));
        if (n)
            std::memcpy(buffer, data.data() + position, n);
        position += n;
        if (read)
            *read = n;
        return winstub::S_OK;
    }
    winstub::HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override
    {
        // Writing past the end grows the vector, and resize zero-fills any gap before position.
        if (data.size() < position + count)
            data.resize(position + count);
        if (count)
            std::memcpy(data.data() + position, buffer, count);
        position += count;
        if (written)
            *written = count;
        return winstub::S_OK;
    }
    winstub::HRESULT Seek(int64_t move, winstub::DWORD origin, uint64_t* newPosition) override
    {
        // Any origin other than SET or CUR counts from the end of the data.
        const int64_t base = origin == winstub::STREAM_SEEK_SET ? 0
            : origin == winstub::STREAM_SEEK_CUR                ? int64_t(position)
                                                                : int64_t(data.size());
        position = uint64_t(base + move);
        if (newPosition)
            *newPosition = position;
        return winstub::S_OK;
    }
    winstub::HRESULT SetSize(uint64_t size) override
    {
        // Truncating leaves position unchanged, so a later Read from past the end gets 0 bytes.
        data.resize(size);
        return winstub::S_OK;
    }
    winstub::HRESULT GetSize(uint64_t* size) override
    {
        *size = data.size();
        return winstub::S_OK;
    }
};

// Decoded RGBA rows, top row first.
struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes pixels;
    // Rows are packed with no padding. At width 48 with 4 channels, pixel (1, 2) starts at (2 * 48
    // + 1) * 4 = 388.
    const uint8_t* at(int x, int y) const { return pixels.data() + (size_t(y) * width + x) * channels; }
};

inline bool decodePng(const Bytes& bytes, Decoded& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A file that libpng cannot parse returns false before out is touched.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // Set after the header is read, so libpng converts any PNG to 8-bit RGBA. PNG_IMAGE_SIZE then
    // sizes the buffer for that format.
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.channels = 4;
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 lets libpng derive the stride from the width and format.
    return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

// Straight RGBA rows, top row first.
inline Bytes encodePng(int width, int height, const Bytes& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size needed. The second call writes into a
    // buffer of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    // Trims out to the size the second call reports.
    out.resize(size);
    return out;
}

inline bool decodeJpeg(const Bytes& bytes, Decoded& out)
{
    out.channels = 3;
    // Decodes to three-channel RGB, so at() steps 3 bytes a pixel.
    return jpegreference::decode(bytes.data(), bytes.size(), JCS_RGB, out.width, out.height, out.pixels);
}

inline Bytes withQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed write marks the test as failed but still returns whatever bytes the buffer holds.
    EXPECT_TRUE(writer.write(image)) << format;
    return Bytes(bytes.begin(), bytes.end());
}

// A GIF of the picture through giflib: palette red, green, blue.
inline Bytes gifOf(const QImage& image)
{
    Bytes out;
    int error = 0;
    // appendOutput appends every encoded byte to out.
    GifFileType* gif = EGifOpen(&out, gifreference::appendOutput, &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    // Four entries, a power of two as giflib's map needs. The rows never use the fourth entry.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, image.width(), image.height(), 2, 0, map);
    EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr);
    for (int y = 0; y < image.height(); ++y) {
        std::vector<GifPixelType> row(size_t(image.width()));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Any red gives index 0, else any green gives 1, else 2. So qRgb(0, 0, 255) maps to 2,
            // and so would black.
            row[size_t(x)] = qRed(c) ? 0 : qGreen(c) ? 1 : 2;
        }
        EGifPutLine(gif, row.data(), image.width());
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A 48 x 32 picture in 16-pixel blocks (whole blocks keep JPEG's colours apart): a green top
// band, red lower left, blue lower right.
inline QImage fixturePicture()
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            image.setPixel(x, y, y < 16 ? qRgb(0, 255, 0) : x < 32 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

// The picture's pixels as opaque red, green, blue, alpha bytes, top row first, as the PNG and
// TIFF encoders of the fixtures take them.
inline Bytes opaqueRgbaOf(const QImage& picture)
{
    Bytes rgba;
    rgba.reserve(size_t(picture.width()) * size_t(picture.height()) * 4);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // Alpha is always 255; the picture's own alpha is not read.
            rgba.insert(rgba.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)), 255});
        }
    return rgba;
}

} // namespace gdiplusfixtures
