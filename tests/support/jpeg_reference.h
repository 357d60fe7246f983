#pragma once
// libjpeg as the independent reference: baseline or progressive files encoded from rows the
// caller fills, and libjpeg's own decode (accurate integer DCT) in the colour space asked for.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace jpegreference {

using Bytes = std::vector<uint8_t>;

// fillRow(y, row) writes row y (top first) as width x components bytes: grey, or R, G, B.
inline Bytes encode(int width, int height, int components, int quality, bool progressive,
                    const std::function<void(int, uint8_t*)>& fillRow)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(size_t(width) * size_t(components));
    for (int y = 0; y < height; ++y) {
        fillRow(y, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The decoded pixels, top row first, each the output space's components (4 for the JCS_EXT_*X
// spaces).
inline Bytes decode(const Bytes& jpeg, J_COLOR_SPACE space, int& width, int& height)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = space;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    const size_t rowBytes = size_t(width) * size_t(info.output_components);
    Bytes out(rowBytes * size_t(height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.data() + size_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

} // namespace jpegreference
