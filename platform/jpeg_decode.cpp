// The picture loader's JPEG decode through libjpeg, straight into the rows of a DIB section.

#include "platform/jpeg_decode.h"

#include "platform/encoded_limits.h"
#include "platform/environment.h"
#include "platform/gdi_objects.h"
#include "platform/image_memory.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>

namespace winstub {

namespace {

HBITMAP addBitmap(std::unique_ptr<BitmapObject> bitmap)
{
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
}

// Read from the header alone, which may be all a caller wants: the target that takes the memory
// asks for it itself.
bool pixelsCouldFit(int64_t width, int64_t height, int64_t bytesPerPixel)
{
    return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX
        && pixelMemoryWouldFit(uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel));
}

uint64_t pictureBytes(int32_t width, int32_t height)
{
    return uint64_t(width) * uint64_t(height) * 4;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->recovery, 1);
}

void jpegQuiet(j_common_ptr) {}

// libjpeg's own way to end a stream with too many scans, behind the check of the bytes: whatever
// the bytes hold, the decode never passes over more than jpegScanLimit scans.
void stopPastScanLimit(j_common_ptr info)
{
    if (info->is_decompressor && size_t(reinterpret_cast<j_decompress_ptr>(info)->input_scan_number) > jpegScanLimit)
        jpegFail(info);
}

// Adobe CMYK JPEGs store inverted inks; the colour is ink-free white minus the inks.
void cmykRowToBgrx(const uint8_t* cmyk, uint8_t* bgrx, JDIMENSION width, bool inverted, uint8_t fourthByte)
{
    for (JDIMENSION i = 0; i < width; ++i, cmyk += 4, bgrx += 4) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgrx[0] = uint8_t(y * k / 255);
        bgrx[1] = uint8_t(m * k / 255);
        bgrx[2] = uint8_t(c * k / 255);
        bgrx[3] = fourthByte;
    }
}

// The whole-image coefficient arrays libjpeg keeps while it decodes a progressive or multi-scan
// JPEG: 64 coefficients of two bytes for every 8 x 8 block of every component, whole MCUs. A
// single interleaved scan is decoded a row of MCUs at a time and keeps none. Valid once the header
// has been read.
uint64_t coefficientBytes(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components)
        return 0;
    uint64_t bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        const uint64_t horizontal = uint64_t(std::max(component.h_samp_factor, 1));
        const uint64_t vertical = uint64_t(std::max(component.v_samp_factor, 1));
        const uint64_t columns = (component.width_in_blocks + horizontal - 1) / horizontal * horizontal;
        const uint64_t rows = (component.height_in_blocks + vertical - 1) / vertical * vertical;
        bytes += columns * rows * sizeof(JBLOCK);
    }
    return bytes;
}

// One decode of a JPEG stream; the rows go wherever rowsFor points them. Everything the recovery
// path touches is made before setjmp.
class JpegDecode {
public:
    JpegDecode(const uint8_t* data, size_t size) : m_data(data), m_size(size)
    {
        m_info.err = jpeg_std_error(&m_errors.manager);
        m_errors.manager.error_exit = jpegFail;
        m_errors.manager.output_message = jpegQuiet;
        m_progress.progress_monitor = stopPastScanLimit;
    }

    // Reads the header and checks the declared size before anything its size is allocated; then
    // target(width, height, coefficients) gives the surface, where coefficients are the bytes
    // libjpeg will hold beside it, and rowAt(y) the start of device row y in it. fourthByte is
    // what a pixel's fourth byte becomes (libjpeg's own output gives 255).
    template <typename Target, typename RowAt>
    bool run(const Target& target, const RowAt& rowAt, uint8_t fourthByte)
    {
        if (jpegWorkOutgrowsData(m_data, m_size))
            return false;
        if (setjmp(m_errors.recovery)) {
            jpeg_destroy_decompress(&m_info);
            return false;
        }
        jpeg_create_decompress(&m_info);
        m_info.progress = &m_progress;   // the creation clears every field but the error manager
        jpeg_mem_src(&m_info, m_data, static_cast<unsigned long>(m_size));
        if (jpeg_read_header(&m_info, TRUE) != JPEG_HEADER_OK || !pixelsCouldFit(m_info.image_width, m_info.image_height, 4)
            || !target(int32_t(m_info.image_width), int32_t(m_info.image_height), coefficientBytes(m_info))) {
            jpeg_destroy_decompress(&m_info);
            return false;
        }
        // libjpeg's working memory counts to the load beside the surface, and libjpeg refuses
        // whatever would take it past the cap (it has no backing store to fall back on).
        const uint64_t room = PixelLoad::roomLeft();
        m_coefficients.emplace(size_t(coefficientBytes(m_info)));
        m_info.mem->max_memory_to_use = long(std::clamp<uint64_t>(room, 1, LONG_MAX));
        const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        m_info.out_color_space = cmyk ? JCS_CMYK : fourthByte == 255 ? JCS_EXT_BGRA : JCS_EXT_BGRX;
        m_info.dct_method = JDCT_ISLOW;
        if (cmyk)
            m_cmykRow.resize(size_t(m_info.image_width) * 4);
        jpeg_start_decompress(&m_info);
        while (m_info.output_scanline < m_info.output_height) {
            const JDIMENSION y = m_info.output_scanline;
            JSAMPROW row = cmyk ? m_cmykRow.data() : rowAt(int32_t(y));
            // Defined before libjpeg writes it, as all memory a decoder we do not own writes into.
            std::memset(row, 0, size_t(m_info.output_width) * 4);
            if (jpeg_read_scanlines(&m_info, &row, 1) != 1)
                break;
            if (cmyk)
                cmykRowToBgrx(m_cmykRow.data(), rowAt(int32_t(y)), m_info.output_width, m_info.saw_Adobe_marker,
                              fourthByte);
        }
        jpeg_finish_decompress(&m_info);
        jpeg_destroy_decompress(&m_info);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    std::optional<ImageMemoryCharge> m_coefficients;
    jpeg_decompress_struct m_info;
    JpegErrors m_errors;
    jpeg_progress_mgr m_progress{};
    std::vector<uint8_t> m_cmykRow;
};

} // namespace

bool readJpegSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height)
{
    // The header alone: the decode stops at the target, which refuses. A picture that cannot be
    // decoded beside libjpeg's working memory within the cap is refused here, before its pixels.
    bool fits = false;
    JpegDecode decode(data, size);
    decode.run(
        [&](int32_t w, int32_t h, uint64_t coefficients) {
            width = w;
            height = h;
            fits = pixelMemoryAllowed(pictureBytes(w, h) + coefficients);
            return false;
        },
        [](int32_t) { return static_cast<uint8_t*>(nullptr); }, 0);
    return fits;
}

uint64_t jpegCoefficientBytes(const uint8_t* data, size_t size)
{
    uint64_t bytes = 0;
    JpegDecode decode(data, size);
    decode.run(
        [&](int32_t, int32_t, uint64_t coefficients) {
            bytes = coefficients;
            return false;
        },
        [](int32_t) { return static_cast<uint8_t*>(nullptr); }, 0);
    return bytes;
}

HBITMAP decodeJpegBitmap(const uint8_t* data, size_t size)
{
    // Zeroed: rows a damaged stream leaves undecoded read as black.
    auto bitmap = std::make_unique<BitmapObject>();
    JpegDecode decode(data, size);
    const bool decoded = decode.run(
        [&](int32_t w, int32_t h, uint64_t coefficients) {
            return pixelMemoryAllowed(pictureBytes(w, h) + coefficients)
                && bitmap->allocate(w, h, 32, false, ImageMemory::Zeroed);
        },
        [&](int32_t y) { return bitmap->deviceRow(y); }, 0);
    return decoded ? addBitmap(std::move(bitmap)) : 0;
}

bool decodeJpegOpaqueInto(const uint8_t* data, size_t size, BitmapObject& surface)
{
    JpegDecode decode(data, size);
    return decode.run(
        [&](int32_t w, int32_t h, uint64_t coefficients) {
            return surface.bitCount == 32 && surface.width == w && surface.height == h
                && pixelMemoryAllowed(coefficients);
        },
        [&](int32_t y) { return surface.deviceRow(y); }, 255);
}

} // namespace winstub
