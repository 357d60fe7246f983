#pragma once
// TGA reader (and, in imaging/output, writer): true-colour, colour-mapped and grey images, raw or
// run-length encoded.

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
};
