#pragma once
// TGA reader (and, in imaging/output, writer): true-colour, colour-mapped and grey images, raw or
// run-length encoded.

#include "imaging/readers/CheckedBytes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class c32bppDIB;

class cTGAparser {
public:
    bool LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset, int32_t streamLength);
    // outStream receives the whole file in both modes; a non-empty filename also writes it.
    bool SaveAsTGA(const std::string& filename, std::vector<uint8_t>& outStream, c32bppDIB* cHost,
                   bool allowPreMultipliedAlpha = true, bool useCompression = false, bool useBitReduction = false);

private:
    // Writer.
    bool BuildTGA(std::vector<uint8_t>& outStream, c32bppDIB& cHost, bool allowPreMultipliedAlpha,
                  bool useCompression, bool useBitReduction);
    bool GetPixelBytes(c32bppDIB& cHost, std::vector<uint8_t>& pixels);
    bool ReduceToPalette(c32bppDIB& cHost, std::vector<uint8_t>& pixels, std::vector<uint8_t>& colorMap,
                         bool& isGrey);
    size_t EncodeRLE(std::span<const uint8_t> pixels, int32_t bytesPerPixel, int32_t width, int32_t height,
                     std::vector<uint8_t>& encoded);
    int32_t BuildExtensionArea(std::vector<uint8_t>& area);

    // Reader.
    // How one stored pixel (or colour-map entry) becomes blue, green, red, alpha.
    enum class PixelFormat { grey8, color15, color16, greyAlpha16, color24, color32 };
    struct ReadHeader {
        uint8_t idLength = 0;
        uint8_t colorMapType = 0;
        uint8_t imageType = 0;
        uint16_t firstEntryIndex = 0;
        uint16_t colorMapLength = 0;
        uint8_t colorMapEntrySize = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t pixelDepth = 0;
        uint8_t descriptor = 0;
    };

    bool ValidateTGAHeader(bool& headerValid);
    bool ParseTrueColor();
    bool ParseColorMapped();
    // The host allocated, its rows read by readRows(position, row buffer) and the host finished;
    // when readRows fails or reads past the stream, the host is left without an image.
    template <typename ReadRows>
    bool ReadImage(int64_t position, int64_t storedPixelBytes, ReadRows readRows);
    // False when a run crosses the end of the row; a read past the stream throws.
    bool DecodeRLERow(int64_t& position, uint8_t* row, int32_t bytesPerPixel, PixelFormat format,
                      bool alphaFromTopBit);
    bool DecodeRLERowMapped(int64_t& position, uint8_t* row, const uint8_t* palette);
    void Init5BitTable();
    bool AlphaFromExtension() const;

    bool hasSignature(int64_t windowBytes, int64_t minimumLead, int64_t& signatureAt) const;
    void convertPixels(const uint8_t* source, uint8_t* target, int64_t count, PixelFormat format,
                       bool alphaFromTopBit) const;
    bool fitsMinimumInput(int64_t dataPosition, int64_t bytesPerPixel) const;
    void storeRow(const uint8_t* row, int64_t fileRow) const;
    void finishImage() const;

    // v * 8 + (v mod 8); the last entry is 0 until the table is filled.
    std::array<uint8_t, 32> m_5bit{};
    CheckedBytes m_Stream;   // during one call
    c32bppDIB* m_Host = nullptr;
    ReadHeader m_Header;
};
