#pragma once
// The image surface: one 32-bpp premultiplied bottom-up DIB section per object, plus the state
// that belongs to it (size, source format, alpha use, own memory DC, kept file bytes, and the
// rules by which it reaches GDI+ and AlphaBlend). Rows are Width x 4 bytes without padding; the
// pixel at column x of image row y (from the top) starts at (Height - 1 - y) * Width * 4 + x * 4.

#include "imaging/ByteArray.h"
#include "platform/wintypes.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class cGDIPlus;
class cPNGwriter;
class c32bppDIBInternals;
struct ReaderChain;

namespace winstub {
class IPicture;
class ImageMemory;
class ResourceModule;
// The drag-and-drop data object a drop handler receives, and the font object of text drawing.
class DataObject;
struct StdFont;
}

enum ImageTypeCode : int32_t {
    itcNone = -1,
    itcBlank = 0,
    itcBitmap = 1,
    itcMetafile = 2,
    itcIcon = 3,
    itcEnhMetafile = 4,
    itcCursor = 5,
    itcBitmapStraightAlpha = 6,
    itcBitmapPremultiplied = 7,
    itcIconAlpha = 8,
    itcGif = 9,
    itcPng = 10,
    itcIconPng = 11,
    itcCursorAlpha = 12,
    itcCheckerBoard = 64,
    itcTga = 128,
};

// Bit 4 is not used.
enum CapabilityFlag : uint32_t {
    capUseAlphaBlend = 1,
    capGDIplusUsable = 2,
    capWin2000Plus = 8,
    capWin98ME = 16,
    capNoGDIplus = 32,
    capNTPlatform = 64,
};

enum ScaleModeCode : int32_t {
    smFit = 0,
    smShrinkOnly = 1,
    smStretch = 2,
    smActualSize = 3,   // any value other than 0..2
};

// A resource is named by number or by name, in a section named by number or by name.
using ResRef = std::variant<int32_t, std::string>;
using ResKind = std::variant<int32_t, std::string>;
using Bytes = std::vector<uint8_t>;

class c32bppDIB {
public:
    c32bppDIB();
    ~c32bppDIB();
    c32bppDIB(const c32bppDIB&) = delete;
    c32bppDIB& operator=(const c32bppDIB&) = delete;

    void Alpha(bool isAlpha);
    bool Alpha() const;
    void HighQualityInterpolation(bool Value);
    bool HighQualityInterpolation() const;
    int32_t ImageType() const;
    void ManageOwnDC(bool bManage);
    bool ManageOwnDC() const;
    bool isAlphaBlendFriendly() const;
    void isAlphaBlendFriendly(bool Enabled);
    bool isGDIplusEnabled() const;
    void isGDIplusEnabled(bool Enabled);
    void gdiToken(uint32_t token);
    uint32_t gdiToken() const;
    // Any value is copied; TagRef keeps an object by reference (the getter hands the same
    // reference back).
    void Tag(const std::any& vValue);
    void TagRef(std::shared_ptr<void> vValue);
    std::any Tag() const;
    bool KeepGDIplusActive() const;
    void KeepGDIplusActive(bool keepActive);
    int32_t Width() const;
    int32_t Height() const;
    uint8_t* BitsPointer() const;
    int32_t scanWidth() const;
    winstub::HBITMAP Handle() const;
    bool isZlibEnabled() const;

    bool LoadPicture_File(const std::string& filename, int32_t iconCx = 0, int32_t iconCy = 0,
                          bool SaveFormat = false, int32_t iconBitDepth = 32);
    bool LoadPicture_Stream(ByteArray& inStream, int32_t iconCx = 0, int32_t iconCy = 0,
                            int32_t streamStart = 0, int32_t streamLength = 0, bool SaveFormat = false,
                            int32_t iconBitDepth = 32);
    bool LoadPicture_Resource(const ResRef& ResIndex, const ResKind& ResSection,
                              const winstub::ResourceModule* resourceModule = nullptr, int32_t iconCx = 0,
                              int32_t iconCy = 0, int32_t streamStart = 0, int32_t streamLength = 0,
                              int32_t iconBitDepth = 32);
    bool LoadPicture_StdPicture(winstub::IPicture* Picture);
    bool LoadPicture_ByHandle(uint32_t Handle);
    bool LoadPicture_ClipBoard();
    bool LoadPicture_FromOrignalFormat(int32_t iconCx = 0, int32_t iconCy = 0, int32_t iconBitDepth = 0);
    void ScaleImage(int32_t destWidth, int32_t destHeight, int32_t& newWidth, int32_t& newHeight,
                    int32_t ScaleMode = smShrinkOnly);
    // 0x00BBGGRR, or -1 outside the image.
    int32_t GetPixel(int32_t X, int32_t Y, int32_t* AlphaValue = nullptr, bool asPreMultiplied = false);
    bool GetDIBbits(ByteArray& outStream, bool as2dArray = true, bool asBGRformat = true,
                    bool as32bpp = true, bool asWordAligned = true, bool asBottomUp = true,
                    int32_t X = 0, int32_t Y = 0, int32_t Width = 0, int32_t Height = 0,
                    bool asPreMultiplied = true);
    // 1 when the pixel was written, else 0.
    int32_t SetPixel(int32_t X, int32_t Y, int32_t Color, int32_t AlphaValue = 255,
                     bool isPreMultiplied = false);
    bool SetDIBbits(const ByteArray& inStream, bool isBGRformat = true, bool is32bpp = true,
                    bool isWordAligned = true, bool isBottomUp = true, int32_t dstX = 0,
                    int32_t dstY = 0, int32_t dstWidth = 0, int32_t dstHeight = 0);
    bool GetAlphaMask(ByteArray& outStream, bool as2dArray = true, bool asWordAligned = true,
                      bool asBottomUp = true, int32_t X = 0, int32_t Y = 0, int32_t Width = 0,
                      int32_t Height = 0);
    winstub::HRGN CreateRegion(int32_t Style = 0, int32_t xOffset = 0, int32_t yOffset = 0);
    // A null target gets a new image.
    void CopyImageTo(std::shared_ptr<c32bppDIB>& cDIBclass, int32_t newWidth = 0, int32_t newHeight = 0,
                     bool CopyOriginalFormat = false);
    bool GetOrginalFormat(Bytes& outStream);
    winstub::HDC LoadDIBinDC(bool Value);
    bool InitializeDIB(int32_t Width, int32_t Height);
    void DestroyDIB();
    void EraseDIB();
    bool Render(winstub::HDC destinationDC, int32_t destX = 0, int32_t destY = 0, int32_t destWidth = 0,
                int32_t destHeight = 0, int32_t SrcX = 0, int32_t SrcY = 0, int32_t srcWidth = 0,
                int32_t srcHeight = 0, int32_t Opacity = 100, bool Blend = true, bool SetHalfTone = true,
                c32bppDIB* destHostDIB = nullptr, int32_t grayScale = -1, float LightAdjustment = 0,
                float angle = 0, bool CenterOnDestXY = false);
    // The file members replace an existing file only once the new one is complete: a failed save
    // leaves it as it was.
    bool SaveToFile(const std::string& filename, bool PromptOverwrite = true);
    bool SaveToFile_PNG(const std::string& filename, bool PromptOverwrite = true);
    bool SaveToFile_JPG(const std::string& filename, int32_t Quality = 60, bool PromptOverwrite = true);
    bool SaveToFile_TGA(const std::string& filename, bool Compress = false, bool ReduceBitDepth = false,
                        bool AllowPreMultipliedPixels = false, bool PromptOverwrite = true);
    bool SaveToStream(Bytes& outStream);
    bool SaveToStream_PNG(Bytes& outStream);
    bool SaveToStream_JPG(Bytes& outStream, int32_t Quality = 60);
    bool SaveToStream_TGA(Bytes& outStream, bool Compress = false, bool ReduceBitDepth = false,
                          bool AllowPreMultipliedPixels = false, bool PromptOverwrite = true);
    // An empty PropertyValue is the absent value.
    bool PngPropertySet(int32_t PropertyID, const std::any& PropertyValue = std::any(),
                        const std::string& Caption_Misc = std::string());
    // Texts come back as std::string, the time stamp as DateValue, numbers as int32_t (without
    // properties the background colour is the 16-bit -1).
    std::any PngPropertyGet(int32_t PropertyID, const std::string& Caption_Misc = std::string());
    bool Resize(int32_t newWidth, int32_t newHeight);
    bool TrimImage(bool UpdateDIB, int32_t Method, int32_t* X = nullptr, int32_t* Y = nullptr,
                   int32_t* Width = nullptr, int32_t* Height = nullptr);
    bool TileImage(winstub::HDC destinationDC, int32_t destX, int32_t destY, int32_t destWidth,
                   int32_t destHeight, int32_t TileWidth = 0, int32_t TileHeight = 0,
                   int32_t ColumnGap = 0, int32_t RowGap = 0, bool StaggerRows = false,
                   bool FlipAlternateTilesX = false, bool FlipAlternateTilesY = false,
                   int32_t Opacity = 100, int32_t grayScale = -1, float LightAdjustment = 0);
    // Four values per entry (width, height, bits per pixel, colours), entries one after another.
    int32_t SourceIconSizes(std::vector<int32_t>& sizeArray);
    bool CreateCheckerBoard(int32_t CheckerSize = 12, int32_t FirstColor = 0xFFFFFF,
                            int32_t SecondColor = 0xC0C0C0);
    bool MakeGrayScale(int32_t Formula);
    bool MakeImageInverse();
    bool MakeTransparent(int32_t TransparentColor, bool Revert = false);
    bool MirrorImage(bool MirrorAxisX, bool MirrorAxisY);
    // None when the shadow cannot be made.
    std::shared_ptr<c32bppDIB> CreateDropShadow(int32_t blurDepth = 4, int32_t Color = 0xC0C0C0);
    bool RenderDropShadow_JIT(winstub::HDC hDC, int32_t X, int32_t Y, int32_t blurDepth = 4,
                              int32_t Color = 0xC0C0C0, int32_t Opacity = 50, float LightAdjustment = 0,
                              c32bppDIB* destHostDIB = nullptr);
    bool MakeLighterDarker(float Percent);
    uint32_t CreateGDIplusToken();
    bool DestroyGDIplusToken(uint32_t token);
    bool BlendToColor(int32_t BlendColor, int32_t BlendOpacity = 33);
    bool GetDroppedFileNames(winstub::DataObject& OLEDragDrop_DataObject);
    // ListOfFiles holds the names at 1 .. count (element 0 unused).
    int32_t GetPastedFileNames(std::vector<std::string>& ListOfFiles);
    void SwapDIBs(c32bppDIB& SwapFromDIB);
    bool DrawText_stdFont(const winstub::StdFont& theFont, const std::string& theText, int32_t Alignment = 0,
                          int32_t destX = 0, int32_t destY = 0, int32_t destWidth = 0,
                          int32_t destHeight = 0, int32_t ForeColor = 0, int32_t BackColor = -1,
                          int32_t Opacity = 100, int32_t grayScale = -1, float angle = 0,
                          bool CenterOnDestXY = false);
    bool DrawText_hFont(winstub::HFONT theFontHandle, const std::string& theText, int32_t Alignment = 0,
                        int32_t destX = 0, int32_t destY = 0, int32_t destWidth = 0,
                        int32_t destHeight = 0, int32_t ForeColor = 0, int32_t BackColor = -1,
                        int32_t Opacity = 100, int32_t grayScale = -1, float angle = 0,
                        bool CenterOnDestXY = false);

private:
    // The kept file bytes: the whole array a load was given, with the range the picture was
    // read from, so a reload reads the same range again.
    struct OriginalFormat {
        Bytes bytes;
        int32_t start = 0;
        int32_t length = 0;
    };

    friend class c32bppDIBInternals;
    // Tests of the software drawing stages call them directly.
    friend class c32bppDIBDrawingTestAccess;

    // Reserved to the image classes; reached through c32bppDIBInternals.
    void ImageType(int32_t newCode);
    void SetOriginalFormat(const Bytes& bytes);

    // A drawing request as Render has normalised it, in the form every drawing path takes.
    struct RenderRequest {
        winstub::HDC destinationDC = 0;
        c32bppDIB* destHostDIB = nullptr;
        int32_t destX = 0;
        int32_t destY = 0;
        int32_t destWidth = 0;
        int32_t destHeight = 0;
        int32_t SrcX = 0;
        int32_t SrcY = 0;
        int32_t srcWidth = 0;
        int32_t srcHeight = 0;
        int32_t opacityPercent = 100;
        bool SetHalfTone = true;
        int32_t grayScale = -1;
        float LightAdjustment = 0;
        float angle = 0;
    };
    // Render's steps, in the order it takes them.
    bool NormaliseRenderRectangles(RenderRequest& request) const;
    static void NormaliseRenderOptions(RenderRequest& request, int32_t Opacity, bool CenterOnDestXY);
    bool RenderTurned(const RenderRequest& request);
    bool DrawsWithAlphaBlend(const RenderRequest& request) const;
    bool RenderWithGDIplus(const RenderRequest& request);
    bool RenderWithAlphaBlend(const RenderRequest& request);
    bool RenderInSoftware(RenderRequest request);
    bool RenderRotated(winstub::HDC destinationDC, float angle, int32_t destX, int32_t destY,
                       int32_t destWidth, int32_t destHeight, int32_t SrcX, int32_t SrcY,
                       int32_t srcWidth, int32_t srcHeight, int32_t OpacityPercent,
                       c32bppDIB* destHostDIB, int32_t grayScale, float LightAdjustment);
    // The readers the loaders use: the standard ones unless a test replaced them.
    static const ReaderChain& readerChain();
    bool LoadPicture_Common(winstub::FileHandle fileHandle, const std::string& fileName, Bytes& bytes,
                            int32_t& iconCx, int32_t& iconCy, int32_t& streamOffset,
                            int32_t& streamLength, bool SaveFormat, int32_t& iconBitDepth);
    bool ResampleImage(winstub::ImageMemory& outBits, winstub::ImageMemory& inBits, c32bppDIB* destDIB,
                       int32_t SrcX, int32_t SrcY, int32_t srcWidth, int32_t srcHeight, int32_t destX,
                       int32_t destY, int32_t& destWidth, int32_t& destHeight, float& LightAdjustment);
    void ApplyLightAdjustment(const c32bppDIB* sourceImage, float Percent, winstub::ImageMemory& bits,
                              int32_t& X, int32_t& Y, int32_t Width, int32_t Height);
    // Hands a stage's own buffer to outBits and applies a pending light adjustment to it once.
    void HandOverStageResult(winstub::ImageMemory& result, winstub::ImageMemory& outBits,
                             float& LightAdjustment, int32_t Width, int32_t Height);
    bool MirrorImageBits(int32_t& SrcX, int32_t& SrcY, int32_t srcWidth, int32_t srcHeight,
                         int32_t& destWidth, int32_t& destHeight, winstub::ImageMemory& outBits,
                         c32bppDIB* destDIB, float& LightAdjustment);
    bool SoftwareAlphaBlend(winstub::HDC destinationDC, winstub::ImageMemory& bits, int32_t SrcX, int32_t SrcY,
                            int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                            int32_t OpacityByte, c32bppDIB* destHostDIB, int32_t grayScale,
                            float LightAdjustment);
    bool DrawTextToImage(winstub::HFONT fontHandle, const std::string& theText, int32_t Alignment,
                         int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                         int32_t ForeColor, int32_t BackColor, int32_t Opacity, int32_t grayScale,
                         float angle, bool CenterOnDestXY);

    // Releases the kept GDI+ bridge (its own token shut down, its cached bitmap disposed).
    void releaseKeptGDIplus();
    // What a bridge made for one call becomes afterwards: dropped, or kept by the image while the
    // caller keeps GDI+ active, so the next draw finds GDI+ started and its bitmap made.
    enum class NewBridge { dropAfterCall, keepWhileActive };
    // The GDI+ bridge for one call: the kept one, else a new one held in own unless the image
    // keeps it.
    cGDIPlus& bridgeForCall(std::unique_ptr<cGDIPlus>& own, NewBridge whenNew);
    // The road of the file members that may replace a file: the overwrite rule, then write() with a
    // read-only target lifted for it and given back after; nothing thrown inside gets out.
    template <class Writer>
    bool replaceFile(const std::string& filename, bool PromptOverwrite, Writer&& write);
    winstub::HDC createScreenCompatibleDC() const;

    std::any m_Tag;
    std::shared_ptr<cPNGwriter> m_PngProperties;
    bool m_HighQualityInterpolation = false;
    winstub::HBITMAP m_Handle = 0;
    uint8_t* m_BitsPointer = nullptr;
    int32_t m_Height = 0;
    int32_t m_Width = 0;
    winstub::HDC m_OwnDC = 0;
    winstub::HBITMAP m_PrevBitmap = 0;
    uint32_t m_Capabilities = 0;
    int32_t m_ImageType = itcNone;
    bool m_ManageOwnDC = false;
    bool m_Alpha = false;
    uint32_t m_gdiToken = 0;
    OriginalFormat m_OriginalFormat;
    std::unique_ptr<cGDIPlus> m_KeptGDIplus;
    bool m_KeepGDIplusActive = false;
};
