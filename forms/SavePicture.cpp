/*
 * Builds a complete BMP file in memory, a 14-byte file header and a 40-byte info header followed
 * by 24-bit rows, then hands the whole buffer to a single write call. The pixels come from the
 * picture box's drawing surface, which holds four bytes per pixel, and the fourth byte of each is
 * dropped.
 */
#include "forms/SavePicture.h"

#include "forms/PictureBox.h"
#include "platform/kernel_files.h"
#include "platform/replacement_files.h"

#include <cstdint>
#include <vector>

namespace forms {

namespace {

void putLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    // The low byte is written first, so 54 in four bytes gives 36 00 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

bool SavePicture(PictureBox& picture, const std::string& path)
{
    DrawingSurface& surface = picture.surface();
    if (!surface.hasPixels() || surface.width() <= 0 || surface.height() <= 0)
        return false;
    const uint64_t width = uint64_t(surface.width());
    const uint64_t height = uint64_t(surface.height());
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
    // 16.
    const uint64_t rowBytes = (width * 3 + 3) / 4 * 4;
    const uint64_t imageBytes = rowBytes * height;
    constexpr uint64_t headerBytes = 14 + 40;
    // BMP sizes are 32-bit fields, so anything larger is refused before any memory is reserved.
    if (headerBytes + imageBytes > 0xFFFFFFFFull)
        return false;

    std::vector<uint8_t> file;
    file.reserve(size_t(headerBytes + imageBytes));
    file.push_back('B');
    file.push_back('M');
    putLittleEndian(file, headerBytes + imageBytes, 4);
    putLittleEndian(file, 0, 4);
    putLittleEndian(file, headerBytes, 4);
    putLittleEndian(file, 40, 4);
    putLittleEndian(file, width, 4);
    putLittleEndian(file, height, 4);   // positive: bottom-up rows
    // One plane and 24 bits per pixel, then compression 0 for plain uncompressed rows.
    putLittleEndian(file, 1, 2);
    putLittleEndian(file, 24, 2);
    putLittleEndian(file, 0, 4);
    putLittleEndian(file, imageBytes, 4);
    putLittleEndian(file, 3780, 4);     // 96 dpi in pixels per metre
    putLittleEndian(file, 3780, 4);
    // No palette colours are used or important, since a 24-bit image has no palette.
    putLittleEndian(file, 0, 4);
    putLittleEndian(file, 0, 4);

    // The surface's memory is bottom-up already: memory row 0 is the bottom image row.
    const uint8_t* bits = surface.bits();
    const int stride = surface.stride();
    for (uint64_t row = 0; row < height; ++row) {
        const uint8_t* source = bits + int64_t(row) * stride;
        for (uint64_t x = 0; x < width; ++x) {
            // The first three bytes of each four-byte pixel are copied in memory order.
            file.push_back(source[x * 4]);
            file.push_back(source[x * 4 + 1]);
            file.push_back(source[x * 4 + 2]);
        }
        // Zero bytes fill the row out to rowBytes.
        for (uint64_t pad = width * 3; pad < rowBytes; ++pad)
            file.push_back(0);
    }

    return winstub::WriteWholeFileW(path, file.data(), file.size()) != winstub::FALSE;
}

} // namespace forms
