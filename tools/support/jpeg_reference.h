#pragma once
// libjpeg as the independent reference: baseline or progressive files encoded from rows the
// caller fills, and libjpeg's own decode (accurate integer DCT) in the colour space asked for.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace jpegreference {

using Bytes = std::vector<uint8_t>;

// How libjpeg is asked to code a picture; the defaults are libjpeg's own but for the quality.
struct Coding {
    int quality = 75;
    bool progressive = false;
    bool arithmetic = false;       // arithmetic coding in place of Huffman codes
    bool fullResolution = false;   // every component sampled 1 x 1, not the chroma at 4:2:0
    std::vector<jpeg_scan_info> scanScript;   // the scans to write, when not libjpeg's own
};

// A valid progression of many scans over every component: the DC of all of them at once, then each
// AC coefficient of each component in a scan of its own, first its high bits and then a
// refinement: 1 + 126 scans a component.
inline std::vector<jpeg_scan_info> everyCoefficientApart(int components)
{
    std::vector<jpeg_scan_info> scans;
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int i = 0; i < components; ++i)
        dc.component_index[i] = i;
    scans.push_back(dc);
    for (int refinement = 0; refinement < 2; ++refinement) {
        for (int i = 0; i < components; ++i) {
            for (int k = 1; k < 64; ++k) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = i;
                ac.Ss = ac.Se = k;
                ac.Ah = refinement;
                ac.Al = 1 - refinement;
                scans.push_back(ac);
            }
        }
    }
    return scans;
}

// fillRow(y, row) writes row y (top first) as width x components bytes: grey, or R, G, B.
inline Bytes encode(int width, int height, int components, const Coding& coding,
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
    jpeg_set_quality(&info, coding.quality, TRUE);
    info.arith_code = coding.arithmetic ? TRUE : FALSE;
    if (coding.fullResolution) {
        for (int i = 0; i < info.num_components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    }
    if (!coding.scanScript.empty()) {
        info.scan_info = coding.scanScript.data();
        info.num_scans = int(coding.scanScript.size());
    } else if (coding.progressive) {
        jpeg_simple_progression(&info);
    }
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

inline Bytes encode(int width, int height, int components, int quality, bool progressive,
                    const std::function<void(int, uint8_t*)>& fillRow)
{
    Coding coding;
    coding.quality = quality;
    coding.progressive = progressive;
    return encode(width, height, components, coding, fillRow);
}

// libjpeg's errors end the decode through a jump instead of ending the process.
struct DecodeErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's decode into memory the caller provides: destination(width, height, components) returns
// room for the rows, top row first, each width x components bytes (4 for the JCS_EXT_*X spaces).
// JCS_UNKNOWN keeps libjpeg's default output space. False when libjpeg rejects the stream.
template <typename Destination>
bool decodeInto(const uint8_t* jpeg, size_t size, J_COLOR_SPACE space, Destination destination)
{
    jpeg_decompress_struct info{};
    DecodeErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<DecodeErrors*>(common->err)->jump, 1);
    };
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (space != JCS_UNKNOWN)
        info.out_color_space = space;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    uint8_t* pixels = destination(int(info.output_width), int(info.output_height), int(info.output_components));
    const size_t rowBytes = size_t(info.output_width) * size_t(info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + size_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The decoded pixels, top row first, each the output space's components (4 for the JCS_EXT_*X
// spaces); empty when libjpeg rejects the stream.
inline bool decode(const uint8_t* jpeg, size_t size, J_COLOR_SPACE space, int& width, int& height, Bytes& out)
{
    out.clear();
    const bool decoded = decodeInto(jpeg, size, space, [&](int w, int h, int components) {
        width = w;
        height = h;
        out.assign(size_t(w) * size_t(components) * size_t(h), 0);
        return out.data();
    });
    if (!decoded)
        out.clear();
    return decoded;
}

inline Bytes decode(const Bytes& jpeg, J_COLOR_SPACE space, int& width, int& height)
{
    Bytes out;
    decode(jpeg.data(), jpeg.size(), space, width, height, out);
    return out;
}

} // namespace jpegreference
