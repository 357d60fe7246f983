/*
 * Sets a PNG parser's private header fields from a test's image description and runs its row
 * decoding directly, or runs a whole stream load and then reads a private buffer size. This lets
 * tests check DecodeRows without building a file.
 */
#pragma once
// Reaches the PNG reader's private members from the tests.

#include "imaging/readers/cPNGparser.h"
#include "imaging/c32bppDIB.h"

#include <cstdint>
#include <vector>

struct cPNGparserTestAccess {
    struct Image {
        // Defaults describe a non-interlaced image with no palette and no transparency data, with
        // transKey set to -1.
        Image(int width, int height, int colorType, int depth, int interlace = 0,
              std::vector<uint8_t> palette = {}, std::vector<uint8_t> transData = {},
              int32_t transKey = -1)
            : width(width), height(height), colorType(colorType), depth(depth),
              interlace(interlace), palette(std::move(palette)), transData(std::move(transData)),
              transKey(transKey)
        {
        }
        int width;
        int height;
        int colorType;
        int depth;
        int interlace;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> transData;
        int32_t transKey;
    };

    // Decodes inflated rows into host pixels; false when the row decoding refuses them.
    static bool decode(const Image& image, std::vector<uint8_t> rows, std::vector<uint8_t>& pixels)
    {
        cPNGparser parser;
        parser.m_Width = image.width;
        parser.m_Height = image.height;
        parser.m_ColorType = uint8_t(image.colorType);
        parser.m_BitDepth = uint8_t(image.depth);
        parser.m_Interlace = uint8_t(image.interlace);
        parser.m_Palette = image.palette;
        parser.m_TransData = image.transData;
        parser.m_TransKey = image.transKey;
        // InflatedSize is read only after the header fields are set; the rows are then cut or
        // zero-padded to that size, so a test may pass fewer bytes than the image needs.
        const int64_t expected = parser.InflatedSize();
        rows.resize(size_t(expected), 0);
        parser.BuildDefaultPalette();
        // Four zeroed bytes per pixel, e.g. a 3 x 2 image gives 24 bytes.
        pixels.assign(size_t(image.width) * size_t(image.height) * 4, 0);
        parser.m_HostPixels = pixels;
        return parser.DecodeRows(rows);
    }

    // LoadStream, also telling how large the buffer that gathered the image data was.
    static bool loadStream(const std::vector<uint8_t>& bytes, c32bppDIB& host, int64_t& gatheredCapacity)
    {
        cPNGparser parser;
        // The whole vector is read from offset 0.
        const bool result = parser.LoadStream(bytes, host, 0, int32_t(bytes.size()));
        gatheredCapacity = parser.m_GatheredCapacity;
        return result;
    }
};

