#pragma once
// The one place where the image library talks to GDI+.

#include <cstdint>
#include <string>
#include <vector>

class c32bppDIB;

class cGDIPlus {
public:
    cGDIPlus() = default;
    ~cGDIPlus();
    cGDIPlus(const cGDIPlus&) = delete;
    cGDIPlus& operator=(const cGDIPlus&) = delete;

    bool isGDIplusOk(uint32_t& gdiToken, bool KeepToken = false);
    bool SaveToPNG(const std::string& filename, std::vector<uint8_t>& outStream, c32bppDIB& cHost,
                   uint32_t GlobalToken = 0);
    bool SaveToJPG(const std::string& filename, std::vector<uint8_t>& outStream, c32bppDIB& cHost,
                   int32_t Quality = 80, uint32_t GlobalToken = 0);

    // Reserved to the image classes.
    bool InitializeGDIplus(uint32_t& token, bool shutDown);

private:
    uint32_t m_CachedBitmap = 0;
    uint32_t m_OwnToken = 0;
    int32_t m_RotateFlip = 0;
};
