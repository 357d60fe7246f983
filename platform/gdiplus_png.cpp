#include "platform/gdiplus_png.h"

#include "platform/encoded_limits.h"
#include "platform/environment.h"
#include "platform/gdiplus_pixels.h"
#include "platform/png_geometry.h"

#include <QFile>

#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace winstub {

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void readSource(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->position)
        png_error(png, "data end early");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void readFile(png_structp png, png_bytep out, size_t length)
{
    auto* file = static_cast<QFile*>(png_get_io_ptr(png));
    size_t done = 0;
    while (done < length) {
        const qint64 got = file->read(reinterpret_cast<char*>(out) + done, qint64(length - done));
        if (got <= 0)
            png_error(png, "data end early");
        done += size_t(got);
    }
}

// Warnings (a damaged ancillary chunk, extra compressed data) cost the platform nothing either.
void ignoreWarning(png_structp, png_const_charp) {}

// Errors end the decode through the jump set in readPicture.
void failDecode(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng's own ceiling for a side, which the PNG format sets.
constexpr uint64_t largestPngSide = 0x7FFFFFFF;

// What libpng may hold for the picture in these bytes: no side wider or taller than a row of it
// under the cap, no chunk longer than the bytes that would have to carry it, and none of the
// ancillary chunks (text, profiles, EXIF and the rest) read, kept or inflated at all, as the
// decode uses none of them. libpng then refuses a chunk that claims more than the file holds
// before it allocates for it.
void limitLibpngMemory(png_structp png, size_t encodedBytes)
{
    const uint64_t side = std::min<uint64_t>(Environment::current().pixelMemoryCap / 4, largestPngSide);
    png_set_user_limits(png, png_uint_32(std::max<uint64_t>(side, 1)), png_uint_32(std::max<uint64_t>(side, 1)));
    png_set_chunk_malloc_max(png, png_alloc_size_t(std::max<size_t>(encodedBytes, 1)));
    png_set_chunk_cache_max(png, 1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

void requestBgraRows(png_structp png)
{
    png_set_expand(png);       // palette entries, low-depth grey and tRNS into samples and alpha
    png_set_scale_16(png);     // nearest 8-bit level
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // QImage::Format_ARGB32 holds one native 32-bit word per pixel.
    if constexpr (std::endian::native == std::endian::little)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
}

// Without an alpha channel or a transparency chunk every alpha byte is the filler's 255, and
// premultiplying would leave every byte as it is.
bool decodesOpaque(png_structp png, png_infop info)
{
    return (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0;
}

// Where a decode's rows go, asked once the header is read: false refuses the picture.
class RowDestination {
public:
    virtual bool place(int width, int height, bool opaque, PngRowPlacement& placement) = 0;

protected:
    ~RowDestination() = default;
};

// The platform's premultiplication (Qt's conversion), one row at a time, where the row was just
// written and is still in the cache.
bool finishRow(uint8_t* row, png_uint_32 width, bool opaque, bool mirrored)
{
    auto* pixels = reinterpret_cast<QRgb*>(row);
    if (!opaque) {
        const QImage straight(row, int(width), 1, qsizetype(width) * 4, QImage::Format_ARGB32);
        const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (premultiplied.isNull())
            return false;
        std::memcpy(row, premultiplied.constBits(), size_t(width) * 4);
    }
    if (mirrored)
        std::reverse(pixels, pixels + width);
    return true;
}

// Nothing here owns memory of its own after the jump is set: libpng's long jump skips
// destructors, so every object that outlives an error lives in the caller. The rows go where the
// destination places them as non-premultiplied ARGB, width * 4 bytes each, and are premultiplied
// once their last pass has written them.
GpStatus readPicture(png_structp png, png_infop info, RowDestination& destination)
{
    if (setjmp(png_jmpbuf(png)))
        return OutOfMemory;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (!pixelMemoryAllowed(bytes))
        return OutOfMemory;
    const bool opaque = decodesOpaque(png, info);
    requestBgraRows(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return OutOfMemory;
    PngRowPlacement placement{};
    if (!destination.place(int(width), int(height), opaque, placement))
        return OutOfMemory;
    // Each Adam7 pass refines the rows the passes before it wrote; a row is whole once the last
    // pass has been by.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t* row = placement.first + ptrdiff_t(y) * placement.stride;
            // libpng is handed zeroed rows, so that no byte it leaves is undefined.
            if (pass == 0 && placement.clear)
                std::memset(row, 0, size_t(width) * 4);
            png_read_row(png, row, nullptr);
            if (pass == passes - 1 && !finishRow(row, width, opaque, placement.mirrored))
                return OutOfMemory;
        }
    png_read_end(png, nullptr);
    return Ok;
}

// libpng over one source: the bytes in memory, or the file from its start.
GpStatus decodeFrom(const Source* bytes, QFile* file, RowDestination& destination)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failDecode, ignoreWarning);
    if (!png)
        return OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return OutOfMemory;
    }
    Source source = bytes ? *bytes : Source{};
    if (bytes) {
        png_set_read_fn(png, &source, readSource);
        limitLibpngMemory(png, source.size);
    } else {
        file->seek(0);
        png_set_read_fn(png, file, readFile);
        limitLibpngMemory(png, size_t(std::max<qint64>(file->size(), 0)));
    }
    const GpStatus status = readPicture(png, info, destination);
    png_destroy_read_struct(&png, &info, nullptr);
    return status;
}

// A new image in image memory, top row first.
class NewPicture final : public RowDestination {
public:
    bool place(int width, int height, bool opaque, PngRowPlacement& placement) override
    {
        m_rows = ImageMemory::allocate(size_t(width) * size_t(height) * 4, ImageMemory::Zeroed);
        if (!m_rows)
            return false;
        m_size = QSize(width, height);
        placement = {m_rows.data(), ptrdiff_t(width) * 4, false, false};
        (void)opaque;
        return true;
    }
    QImage take() { return imageOwning(std::move(m_rows), m_size.width(), m_size.height(), QImage::Format_ARGB32_Premultiplied); }

private:
    ImageMemory m_rows;
    QSize m_size;
};

class PlacedRows final : public RowDestination {
public:
    PlacedRows(QSize expected, const PngRowPlacement& placement) : m_expected(expected), m_placement(placement) {}
    bool place(int width, int height, bool, PngRowPlacement& placement) override
    {
        placement = m_placement;
        return QSize(width, height) == m_expected;
    }

private:
    QSize m_expected;
    PngRowPlacement m_placement;
};

GpStatus pictureFrom(const Source* bytes, QFile* file, QImage& result)
{
    result = QImage();
    NewPicture picture;
    const GpStatus status = decodeFrom(bytes, file, picture);
    if (status != Ok)
        return status;
    result = picture.take();
    return result.isNull() ? OutOfMemory : Ok;
}

uint32_t bigDword(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

} // namespace

GpStatus decodePngPicture(const QByteArray& bytes, QImage& result)
{
    result = QImage();
    const Source source{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), 0};
    // The rows are made before their data are read: data that cannot fill them are refused first.
    if (pngImageDataMissing(source.data, source.size))
        return OutOfMemory;
    return pictureFrom(&source, nullptr, result);
}

// The signature and IHDR, then the chunk headers alone up to IEND: the image data must be able to
// inflate to the filtered rows, as pngImageDataMissing judges bytes in memory, and every chunk
// must lie in the file.
GpStatus readPngFileHeader(QFile& file, QSize& size)
{
    constexpr qint64 headBytes = 8 + 8 + 13;
    uint8_t head[headBytes];
    if (!file.seek(0) || file.read(reinterpret_cast<char*>(head), headBytes) != headBytes)
        return OutOfMemory;
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(signature, signature + 8, head) || bigDword(head + 8) < 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return OutOfMemory;
    const uint64_t width = bigDword(head + 16);
    const uint64_t height = bigDword(head + 20);
    const uint64_t depth = head[24];
    const uint64_t channels = pngChannels(head[25]);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || channels == 0 || depth == 0 || depth > 16
        || !pixelMemoryAllowed(width * height * 4))
        return OutOfMemory;
    // The decode reads every chunk up to IEND: a chunk that claims more than the file holds, or a
    // file that ends first, is no picture.
    const qint64 fileSize = file.size();
    uint64_t imageData = 0;
    bool ended = false;
    for (qint64 at = 8; fileSize - at >= 12;) {
        uint8_t chunk[8];
        if (!file.seek(at) || file.read(reinterpret_cast<char*>(chunk), 8) != 8)
            break;
        const qint64 length = qint64(bigDword(chunk));
        if (length > fileSize - at - 12)
            break;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            ended = true;
            break;
        }
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0)
            imageData += uint64_t(length);
        at += 12 + length;
    }
    file.seek(0);
    if (!ended || pngFilteredBytes(width, height, channels * depth, head[28] == 1) > largestInflatedBytes(imageData))
        return OutOfMemory;
    size = QSize(int(width), int(height));
    return Ok;
}

GpStatus decodePngFile(QFile& file, QImage& result)
{
    return pictureFrom(nullptr, &file, result);
}

GpStatus decodePngFileInto(QFile& file, QSize expected, const PngRowPlacement& placement)
{
    PlacedRows rows(expected, placement);
    return decodeFrom(nullptr, &file, rows);
}

} // namespace winstub
