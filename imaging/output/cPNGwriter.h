#pragma once
// The image library's own PNG encoder, and the store of an image's PNG properties (texts, time
// stamp, background colour, row filter) that it writes. It picks the smallest colour form that
// holds the image exactly (grey, palette, RGB with a key colour, RGBA; 8 bits per sample, never
// interlaced), filters the rows, and compresses them with zlib, which it reaches at run time
// through the cdecl bridge; without zlib it cannot save.

#include "imaging/ByteView.h"
#include "platform/wintypes.h"

#include <any>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class c32bppDIB;
class cCDECL;

enum PngPropertyID : int32_t {
    pngTitle = 1,
    pngAuthor = 2,
    pngDescription = 4,
    pngCopyright = 8,
    pngCreationTime = 16,
    pngSoftware = 32,
    pngDisclaimer = 64,
    pngWarning = 128,
    pngSource = 256,
    pngComment = 512,
    pngCustomKeyword = 1024,
    pngTimeStamp = 2048,
    pngBackgroundColor = 4096,
    pngFilterMode = 8192,
    pngClearAll = -1,
};

enum PngFilterMode : int32_t {
    pfmDefault = 0,
    pfmNone = 1,
    pfmSub = 2,
    pfmUp = 3,
    pfmAverage = 4,
    pfmPaeth = 5,
    pfmAdaptive = 6,
};

class cPNGwriter {
public:
    cPNGwriter();
    ~cPNGwriter();
    cPNGwriter(const cPNGwriter&) = delete;
    cPNGwriter& operator=(const cPNGwriter&) = delete;

private:
    // Reserved to the image classes.
    friend class c32bppDIB;
    friend class cTGAparser;
    friend class cPNGwriterTestAccess;

    bool SetProperty(int32_t PropertyID, const std::any& PropertyValue, const std::string& Caption_Misc);
    bool RemoveProperty(int32_t PropertyID, const std::string& Caption_Misc);
    std::any GetProperty(int32_t PropertyID, const std::string& Caption_Misc);
    // A non-empty filename writes that file and leaves outStream alone; an empty one makes
    // outStream the whole PNG stream.
    bool SavePNG(c32bppDIB& cHost, const std::string& filename, std::vector<uint8_t>& outStream);
    // Binary search over table entries 1..count (entry p is table[p - 1]), ascending as signed
    // 32-bit values: found, or the 1-based position where value is to be inserted.
    static void FindSortedColor(std::span<const int32_t> table, int32_t value, int32_t count, bool& found,
                                int32_t& position);

    // Property store.
    static int32_t PropertySlot(int32_t PropertyID, const std::string& keyword, const std::vector<std::string>& table);
    static std::string CleanTextValue(const std::string& text);
    static int32_t CleanKeyword(std::string& keyword);
    static int32_t KeywordToPropertyID(const std::string& keyword);
    static bool IsValidPropertyID(int32_t PropertyID);
    // What a custom-keyword call names through its Caption_Misc: the keyword cleaned, and in
    // standard 0 when nothing is left of it, the bit of the standard text it spells, or -1 for
    // an entry of the caller's own.
    struct CustomEntryName {
        std::string keyword;
        int32_t standard;
    };
    static CustomEntryName NameCustomEntry(const std::string& Caption_Misc);

    // Colour analysis.
    struct ColourTable;
    bool BuildPaletteImage(c32bppDIB& cHost, bool hasAlpha);
    // The steps of BuildPaletteImage, in their order. False from a step: no palette image.
    bool collectColours(int32_t width, int32_t height, uint32_t forcedAlpha, ColourTable& colours) const;
    void chooseTransparencyKey(const ColourTable& colours);
    void chooseGreyForm(const ColourTable& colours, bool hasAlpha);
    bool writeGreyRows(int32_t width, int32_t height, bool hasAlpha);
    void orderPalette(ColourTable& colours) const;
    bool writePaletteRows(const ColourTable& colours, int32_t width, int32_t height, uint32_t forcedAlpha);
    // PLTE, and tRNS for the leading non-opaque entries when the palette has any.
    void buildPaletteChunks(const ColourTable& colours);
    void BuildTrueColorImage(c32bppDIB& cHost, bool hasAlpha);

    // Chunk stream; file 0 writes to outStream.
    bool WriteIHDR(winstub::FileHandle file, std::vector<uint8_t>& outStream, c32bppDIB& cHost,
                   bool interlaced = false);
    bool WriteTextChunks(winstub::FileHandle file, std::vector<uint8_t>& outStream, bool beforePalette);
    bool WritePLTE(winstub::FileHandle file, std::vector<uint8_t>& outStream, bool& skipBackground);
    bool WriteBKGD(winstub::FileHandle file, std::vector<uint8_t>& outStream);
    bool WriteTRNS(winstub::FileHandle file, std::vector<uint8_t>& outStream);
    bool WriteTIME(winstub::FileHandle file, std::vector<uint8_t>& outStream);
    bool WriteCustomTextChunks(winstub::FileHandle file, std::vector<uint8_t>& outStream);
    bool WriteIDAT(winstub::FileHandle file, std::vector<uint8_t>& outStream, std::span<const uint8_t> typeAndData);
    bool WriteIEND(winstub::FileHandle file, std::vector<uint8_t>& outStream);
    // One chunk: typeAndData is the 4 letters followed by the data.
    bool WriteChunk(winstub::FileHandle file, std::vector<uint8_t>& outStream, std::span<const uint8_t> typeAndData);
    static int32_t RowByteCount(int32_t pixels, int32_t bitsPerPixel);

    // Row filters and compression.
    bool BuildIDAT(winstub::FileHandle file, std::vector<uint8_t>& outStream, c32bppDIB& cHost, int32_t filterMode);
    struct FilterRow {
        uint8_t* typeByte;          // followed by the row's filtered bytes
        const uint8_t* raw;         // the row's unfiltered bytes
        const uint8_t* prior;       // the row above, nullptr on the top row
        int32_t rowBytes;
        int32_t bpp;
    };
    // score 0: apply; above 0: score, replacing score and the type byte when not worse.
    static void FilterNone(const FilterRow& row, int64_t& score);
    static void FilterSub(const FilterRow& row, int64_t& score);
    static void FilterUp(const FilterRow& row, int64_t& score);
    static void FilterAverage(const FilterRow& row, int64_t& score);
    static void FilterPaeth(const FilterRow& row, int64_t& score);
    bool LocateZlib();
    uint32_t ZlibCrc32(const uint8_t* address, size_t length);
    // destinationLength: room on entry, bytes produced on success.
    bool ZlibCompress(uint8_t* destination, uint64_t& destinationLength, const uint8_t* source, size_t sourceLength);
    void releaseSaveState();

    // Properties.
    int32_t m_PropertyFlags = 0;
    std::vector<std::string> m_TextTable;
    int32_t m_BackgroundColor = 0;
    int32_t m_FilterMode = 0;

    // One save.
    std::unique_ptr<cCDECL> m_Zlib;
    bool m_HasCompress2 = false;
    std::string m_ZlibDll;
    ByteView m_DibView;
    int32_t m_ColorType = 0;
    int32_t m_TransKey = -1;
    int32_t m_BackgroundIndex = -1;
    // Chunks being built: the type letters at 0..3, the data from 4.
    std::vector<uint8_t> m_PaletteData;
    std::vector<uint8_t> m_TransparencyData;
    // Unfiltered rows in memory order (bottom image row first); RGB rows padded to 4 bytes.
    std::vector<uint8_t> m_RowData;
};
