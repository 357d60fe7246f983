#pragma once
// PNG reader: GDI+ first, then the library's own chunk reader with zlib's inflate or the
// built-in DEFLATE decoder, unfiltering and Adam7 into a premultiplied 32-bpp host, a few rows at
// a time.

#include "imaging/readers/CheckedBytes.h"
#include "platform/image_memory.h"
#include "platform/wintypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class c32bppDIB;
class cCDECL;

namespace detail {

// Takes decompressed bytes in order as the inflater produces them; false stops the decode.
class InflateSink {
public:
    virtual bool take(const uint8_t* data, int64_t count) = 0;

protected:
    ~InflateSink() = default;
};

// The DEFLATE decoder of the PNG reader (a zlib stream: 2 header bytes skipped unread, the Adler
// value never checked). It reports only success, so that PNG images also load where no zlib
// library is installed.
class Inflater {
public:
    // Into a fixed output buffer of limit bytes; the rest of out keeps what it held.
    bool Inflate(std::span<uint8_t> out, std::span<const uint8_t> in, int32_t limit);
    // Hands at most limit bytes to the sink, a window at a time, keeping only the history that
    // back-references can reach. False also when the sink refused bytes.
    bool Inflate(std::span<const uint8_t> in, int64_t limit, InflateSink& sink);

private:
    // Codes are looked up by the next bits in stream order: a primary level indexed by the first
    // bits, and for longer codes a second level behind a link entry. An entry holds the code length
    // and what the symbol means (a literal, the end of the block, or a base value with its count of
    // extra bits); a link holds the second level's start and width.
    struct HuffmanTable {
        std::vector<uint32_t> Entries;
        int primaryBits = 0;
    };

    // Bits are taken least significant first. The decoding loop reads a word at a time where the
    // input allows; where a stored block starts depends on how many bytes a reader taking one byte
    // at a time, exactly as far as each request needs, would have read ahead, so the furthest
    // request is kept to answer that.
    struct BitReader {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        int64_t m_InPos = 0;
        uint64_t m_BitBuffer = 0;
        int32_t m_BitCount = 0;   // goes negative once missing bits at the end were read as 0
        int64_t reach = 0;        // furthest bit position a code lookup asked for

        int64_t bitPosition() const { return m_InPos * 8 - m_BitCount; }

        void NeedBits(int32_t n);
        void DropBits(int32_t n);
        bool GetBits(int32_t n, uint32_t& value);
        uint32_t Decode(const HuffmanTable& table, int32_t maxLen);
    };
    enum class TableKind { literalLength, distance, codeLength };

    void InitInflateTables();
    int SetFixedCodes(int32_t& minLit, int32_t& maxLit, int32_t& minDist, int32_t& maxDist,
                      bool& built);
    int ReadDynamicCodes(int32_t& minLit, int32_t& maxLit, int32_t& minDist, int32_t& maxDist);
    static int BuildHuffmanTable(HuffmanTable& table, const uint8_t* lengths, int32_t lastSymbol,
                                 int32_t& maxLen, int32_t& minLen, TableKind kind);
    static uint32_t ReverseBits(uint32_t value, int32_t n);
    int InflateBlocks();
    int StoredBlock();
    int DecodeSymbols(int32_t maxLit, int32_t maxDist);
    int Run(std::span<const uint8_t> in);
    // The end of the room for output in the window: its end or the output limit, whichever
    // comes first.
    int64_t WindowEnd() const;
    // Makes room for needed more bytes at outPos: hands what the sink has not seen yet to it and
    // moves the history to the window's start (outPos and end follow). False when the limit or
    // a fixed buffer leaves no room, or the sink refuses.
    bool MakeRoom(int64_t& outPos, int64_t needed, int64_t& end);

    BitReader m_Reader;
    uint8_t* m_Output = nullptr;   // the window: the fixed buffer, or m_Window
    int64_t m_OutPos = 0;          // in the window
    int64_t m_WindowSize = 0;
    int64_t m_WindowStart = 0;     // output position of the window's first byte
    int64_t m_Limit = 0;           // output bytes allowed in all
    int64_t m_Handed = 0;          // window bytes before this the sink already has
    InflateSink* m_Sink = nullptr;
    std::vector<uint8_t> m_Window;
    HuffmanTable m_LitTable;
    HuffmanTable m_DistTable;
    HuffmanTable m_FixedLitTable;
    HuffmanTable m_FixedDistTable;
};

// The Adler-32 value of a zlib stream's data, carried on from adler over count more bytes.
uint32_t Adler32(uint32_t adler, const uint8_t* data, int64_t count);

} // namespace detail

class cPNGparser {
public:
    cPNGparser() = default;
    cPNGparser(const cPNGparser&) = delete;
    cPNGparser& operator=(const cPNGparser&) = delete;

    // True when the range starts with the PNG signature, whether or not pixels were produced;
    // the host's Handle tells that. streamLength 0 means no bytes.
    bool LoadStream(std::span<const uint8_t> Stream, c32bppDIB& dibClass, int32_t streamOffset = 0,
                    int32_t streamLength = 0, uint32_t* GlobalToken = nullptr);
    bool LoadFile(winstub::FileHandle FileHandle, const std::string& filename, c32bppDIB& dibClass,
                  uint32_t* GlobalToken = nullptr);

private:
    friend struct cPNGparserTestAccess;

    struct PixelLayoutInfo {
        int32_t sourceBits;
        int32_t sourceBytes;
        int32_t targetBits;
        int32_t targetBytes;
    };
    // Where an Adam7 pass (or the eighth, whole-image one) lies in the image: its first row and
    // column, its steps, and how many columns and rows it has.
    struct PassGeometry {
        int32_t startRow = 0;
        int32_t startColumn = 0;
        int32_t rowStep = 1;
        int32_t columnStep = 1;
        int32_t width = 0;
        int32_t height = 0;
    };
    struct PassRange {
        int32_t first;
        int32_t last;
    };

    // Entry and chunks.
    bool ParsePng(winstub::FileHandle FileHandle, const std::string& filename, int32_t& length,
                  uint32_t* GlobalToken);
    bool SniffFile(winstub::FileHandle FileHandle, const std::string& filename, int32_t& length,
                   uint32_t token, bool& result);
    struct GatheredData {
        winstub::ImageMemory buffer;
        int64_t capacity = 0;
        int64_t count = 0;
    };
    // A chunk's data length, where its type lies in m_Stream, and its CRC in stored byte order.
    struct ChunkHeader {
        uint32_t length = 0;
        int64_t typeIndex = 0;
        uint32_t storedCrc = 0;
    };
    // imageData: the first IDAT chunk was met where the data are to be read as they come.
    enum class ChunkStep { next, end, failed, imageData };
    void ReadOwnPath(winstub::FileHandle FileHandle, bool fileMode, int64_t length);
    // From offset 8 on; without gathered data the loop stops at the first IDAT chunk, P at its
    // start.
    ChunkStep ReadChunks(winstub::FileHandle FileHandle, bool fileMode, int64_t length, bool checkCrcs,
                         GatheredData* gathered, int64_t& expectedSize, int64_t& P);
    bool LocateStreamChunk(const CheckedBytes& stream, int64_t P, int64_t length, ChunkHeader& chunk) const;
    bool ReadFileChunk(winstub::FileHandle FileHandle, int64_t P, int64_t length, bool stopAtImageData,
                       ChunkHeader& chunk, bool& imageData);
    ChunkStep ActOnChunk(const ChunkHeader& chunk, GatheredData* gathered, int64_t& expectedSize);
    bool GatherIDAT(const ChunkHeader& chunk, GatheredData& gathered);
    // The chunk loop's walk over the chunk headers alone: the bytes of image data up to where the
    // loop would stop at the latest, and whether the data can be decoded as they are read: the
    // walk reaches IEND and no IHDR, PLTE or tRNS follows the first IDAT, so the chunks before it
    // settle everything the rows need.
    struct ChunkWalk {
        int64_t imageDataBytes = 0;
        bool streamable = false;
    };
    ChunkWalk WalkChunks(winstub::FileHandle FileHandle, bool fileMode, int64_t length);
    // The image data a piece at a time, from the first IDAT chunk to IEND; in file mode read into
    // a buffer of a fixed size, so the file is never held whole. A chunk whose CRC fails ends
    // them with failed set.
    struct ImageDataFeed {
        winstub::FileHandle file = 0;
        bool fileMode = false;
        bool checkCrcs = false;
        int64_t length = 0;
        int64_t P = 0;            // the next chunk's start
        int64_t left = 0;         // file mode: bytes of the current IDAT still to read
        uint32_t crc = 0;         // file mode: the current IDAT's CRC so far
        bool ended = false;
        bool failed = false;
    };
    bool NextImageData(ImageDataFeed& feed, const uint8_t*& data, int64_t& count);
    // The decode through zlib with the image data read as they come. True when it settled the
    // outcome (an image, or a row that failed); false leaves the image to the gathering path.
    bool StreamImageData(winstub::FileHandle FileHandle, bool fileMode, int64_t length, const ChunkWalk& walk);
    using InputPieces = std::function<bool(const uint8_t*& data, int64_t& count)>;
    bool DecodeImageData(std::span<const uint8_t> gathered, int64_t expectedSize);
    int64_t InflatedSize();
    // The filtered rows as the decoder walks them: passes without columns or rows carry none.
    int64_t FilteredRowBytes() const;
    int ReadIHDR(int64_t L, int64_t typeIndex, int64_t& expectedSize, uint32_t storedCrc);
    int ReadPLTE(int64_t L, int64_t typeIndex, uint32_t storedCrc);
    int ReadTRNS(int64_t L, int64_t typeIndex, uint32_t storedCrc);
    void BuildDefaultPalette();
    bool HasPngSignature() const;
    bool LocateZlib();
    bool CheckChunkCrc(const uint8_t* address, int64_t count, uint32_t storedCrc);
    // zlib's CRC-32 carried on from crc over count more bytes; 0 when it cannot be had.
    uint32_t ChunkCrc(uint32_t crc, const uint8_t* address, int64_t count);
    // zlib's inflate over the image data, handed over a piece at a time, at most limit bytes
    // straight into the rows; true when the stream ended within them with its Adler-32 value
    // right.
    bool ZlibInflate(const InputPieces& pieces, int64_t limit);
    // The GDI+ attempt through a fresh bridge: the whole image from the bytes or the file name.
    // The bytes are copied only once GDI+ has started.
    bool DecodeWithGDIplus(const std::string& filename, std::span<const uint8_t> bytes,
                           uint32_t token);

    // Scanlines, a few rows at a time: the inflaters write into a small rolling buffer, and each
    // row is unfiltered and converted into the host as soon as it is whole. The previous row of
    // a pass stays just before the buffer's rows, where the unfilters look for it.
    class RowSink final : public detail::InflateSink {
    public:
        explicit RowSink(cPNGparser& parser) : m_Parser(parser) {}
        bool take(const uint8_t* data, int64_t count) override { return m_Parser.TakeRows(data, count); }

    private:
        cPNGparser& m_Parser;
    };
    bool BeginRows();
    // Where the next decompressed bytes go, and how many fit.
    uint8_t* RowSpace(int64_t& room);
    bool RowsWritten(int64_t count);
    bool TakeRows(const uint8_t* data, int64_t count);
    // Rows the data did not reach decode as zero bytes (filter type 0, zero samples).
    bool FinishRows();
    PassRange Passes() const;
    void NextPass();
    // Whole inflated data at once (every row, every pass).
    bool DecodeRows(std::span<const uint8_t> rows);
    static void UnfilterSub(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp);
    static void UnfilterUp(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp);
    static void UnfilterAverage(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp);
    static void UnfilterPaeth(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp);
    static bool Unfilter(uint8_t* buffer, int64_t rowIndex, int64_t stride, int32_t bpp);
    // rowCount rows of the pass from pass row firstRow on; the first at buffer.
    bool ConvertRows8(const uint8_t* buffer, int32_t pass, int64_t firstRow, int64_t rowCount,
                      int64_t stride);
    bool ConvertRowsIndexed(const uint8_t* buffer, int32_t pass, int64_t firstRow, int64_t rowCount,
                            int64_t stride);
    bool ConvertRows16(const uint8_t* buffer, int32_t pass, int64_t firstRow, int64_t rowCount,
                       int64_t stride);
    bool ConvertRows(const uint8_t* buffer, int32_t pass, int64_t firstRow, int64_t rowCount,
                     int64_t stride);
    uint8_t ExtractSample(int32_t shift, uint8_t byte) const;
    // Colour types 0 and 3 below 16 bits: the host pixel of every sample value, premultiplied,
    // made once per decode, and how many sample values name one (a larger one fails the image).
    void BuildIndexedPixels();
    static int64_t RowByteCount(int64_t pixels, int32_t bitsPerPixel);
    PixelLayoutInfo PixelLayout() const;
    PassGeometry GeometryOfPass(int32_t pass) const;
    uint8_t* HostRow(int64_t y);

    // The bytes being read; a read outside them throws CheckedBytes::Overrun, which the chunk
    // reader turns into its failure outcome.
    CheckedBytes m_Stream;
    std::vector<uint8_t> m_FileBuffer;   // file mode: the current chunk's type and data
    c32bppDIB* m_Host = nullptr;
    std::span<uint8_t> m_HostPixels;      // bottom-up rows of m_Width * 4 bytes while decoding
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint8_t m_BitDepth = 0;
    uint8_t m_ColorType = 0;
    uint8_t m_Interlace = 0;
    std::vector<uint8_t> m_Palette;
    std::vector<uint8_t> m_TransData;
    int32_t m_TransKey = -1;
    std::array<uint32_t, 256> m_IndexedPixels{};
    int32_t m_IndexedLimit = 0;
    std::shared_ptr<cCDECL> m_Zlib;   // none when no zlib library was found
    std::string m_ZlibDll;
    detail::Inflater m_Inflater;
    // The rolling rows: a previous-row slot of the widest stride, then the rows being filled.
    std::unique_ptr<uint8_t[]> m_RowBuffer;
    int64_t m_RowSlot = 0;       // bytes before the rows
    int64_t m_RowCapacity = 0;   // bytes for rows
    int64_t m_RowFill = 0;       // bytes in the rows, from a row's start
    int32_t m_Pass = 0;          // the pass being decoded; 0 when every row is done
    int64_t m_PassRow = 0;
    int64_t m_PassHeight = 0;
    int64_t m_PassStride = 0;
    bool m_RowsRefused = false;  // a row failed to decode: no image, whatever the data still hold
    bool m_RowsConverted = false;   // some row reached the host since BeginRows
    int64_t m_GatheredCapacity = 0;   // the gathered image data's buffer in this call
};
