#include "platform/gdiplus_png.h"

#include "platform/encoded_limits.h"
#include "platform/environment.h"
#include "platform/gdiplus_pixels.h"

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

// Nothing here owns memory of its own after the jump is set: libpng's long jump skips
// destructors, so every object that outlives an error lives in the caller. The rows go to image
// memory as non-premultiplied ARGB, width * 4 bytes each.
GpStatus readPicture(png_structp png, png_infop info, ImageMemory& rows, QSize& size, bool& opaque)
{
    if (setjmp(png_jmpbuf(png)))
        return OutOfMemory;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (!pixelMemoryAllowed(bytes))
        return OutOfMemory;
    opaque = decodesOpaque(png, info);
    requestBgraRows(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(width) * 4;
    if (png_get_rowbytes(png, info) != rowBytes)
        return OutOfMemory;
    rows = ImageMemory::allocate(size_t(bytes), ImageMemory::Zeroed);
    if (!rows)
        return OutOfMemory;
    // Each Adam7 pass refines the rows the passes before it wrote.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, rows.data() + size_t(y) * rowBytes, nullptr);
    png_read_end(png, nullptr);
    size = QSize(int(width), int(height));
    return Ok;
}

} // namespace

GpStatus decodePngPicture(const QByteArray& bytes, QImage& result)
{
    result = QImage();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failDecode, ignoreWarning);
    if (!png)
        return OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return OutOfMemory;
    }
    Source source{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), 0};
    // The rows are made before their data are read: data that cannot fill them are refused first.
    if (pngImageDataMissing(source.data, source.size)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return OutOfMemory;
    }
    png_set_read_fn(png, &source, readSource);
    limitLibpngMemory(png, source.size);
    ImageMemory rows;
    QSize size;
    bool opaque = false;
    const GpStatus status = readPicture(png, info, rows, size, opaque);
    png_destroy_read_struct(&png, &info, nullptr);
    if (status != Ok)
        return status;
    QImage picture = imageOwning(std::move(rows), size.width(), size.height(),
                                 opaque ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    if (!premultiplyInPlace(picture))
        return OutOfMemory;
    result = std::move(picture);
    return Ok;
}

} // namespace winstub
