#pragma once
// The one place where the image library talks to GDI+: start-up and shut-down, PNG and JPEG
// encoding by MIME type, decoding whatever GDI+ reads, and drawing with interpolation, mirroring,
// rotation and a colour matrix. For drawing and encoding it keeps one GDI+ bitmap laid over the
// pixels of the image it serves.

#include "platform/gdiplus_types.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class c32bppDIB;
class cPNGparser;
class cGIFparser;
class cBMPparser;
class cICOparser;
class cTGAparser;
class cPNGwriter;

namespace winstub {
class IStream;
struct GUID;
}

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

private:
    // The members reserved to the image classes are reached through these friends only. (C++
    // cannot grant part of a class, so the friends also see the private helpers.)
    friend class c32bppDIB;
    friend class cPNGparser;
    friend class cGIFparser;
    friend class cBMPparser;
    friend class cICOparser;
    friend class cTGAparser;
    friend class cPNGwriter;
    friend class cGDIPlusTestAccess;

    bool RenderGDIplus(c32bppDIB& source, winstub::HDC hDC, float angle, int32_t opacity,
                       int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                       int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                       bool highQuality, int32_t grayScale, uint32_t token, float lightAdjustment);
    bool LoadImageGDIplus(const std::string& fileName, std::span<const uint8_t> bytes,
                          c32bppDIB& target, uint32_t token);
    // Starting: whether GDI+ started into token. Shutting down: whether a token this library
    // started was live and is now ended (token 0, an unknown or an ended token give False).
    bool InitializeGDIplus(uint32_t& token, bool shutDown);

    struct StreamRelease {
        void operator()(winstub::IStream* stream) const;
    };
    using StreamPointer = std::unique_ptr<winstub::IStream, StreamRelease>;

    static std::string StringFromPointerW(const char16_t* address);
    int32_t GetEncoderClsid(const std::string& mimeType, winstub::GUID& clsid);
    static bool StreamToArray(winstub::IStream* stream, std::vector<uint8_t>& bytes);
    static StreamPointer ArrayToStream(std::span<const uint8_t> bytes, int32_t start);
    void SetRotateFlip(int32_t value);

    bool obtainGDIplus(uint32_t token, bool checkLibrary);
    bool makeCachedBitmap(c32bppDIB& image);
    // What the encoder sees: the image's pixels as they are, or a copy of them made opaque.
    enum class SavedAlpha { asStored, opaque };
    bool saveEncoded(const std::string& filename, std::vector<uint8_t>& outStream, c32bppDIB& cHost,
                     const char* mimeType, const int32_t* quality, uint32_t GlobalToken,
                     SavedAlpha alpha);
    static bool saveOpaqueCopy(c32bppDIB& cHost, const std::string& filename,
                               std::vector<uint8_t>& outStream, const winstub::GUID& clsid);
    static bool saveBitmap(uint32_t bitmap, const std::string& filename, std::vector<uint8_t>& outStream,
                           const winstub::GUID& clsid, const winstub::EncoderParameters* parameterBlock);

    uint32_t m_CachedBitmap = 0;
    uint32_t m_OwnToken = 0;
    int32_t m_RotateFlip = 0;
    // The memory the cached bitmap lies over; a bitmap over memory that has since changed is
    // never drawn from.
    const uint8_t* m_CachedBits = nullptr;
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
};
