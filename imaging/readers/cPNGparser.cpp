// PNG reader: entry, chunks and the zlib bridge.

#include "imaging/readers/cPNGparser.h"

#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"
#include "imaging/modParsers.h"
#include "platform/encoded_limits.h"
#include "platform/environment.h"
#include "platform/image_memory.h"
#include "platform/kernel_files.h"
#include "platform/png_geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr int64_t paletteBytes = 768;

constexpr std::array<uint8_t, 8> pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Files of this size or less get no signature check, as the central loader refuses them anyway;
// larger ones are sniffed from their first 58 bytes.
constexpr int32_t smallestCheckedFile = 56;
constexpr winstub::DWORD fileHeadBytes = 58;

struct AllowedDepths {
    uint8_t colorType;
    std::array<uint8_t, 5> depths;   // 0 ends a shorter list
};
constexpr std::array<AllowedDepths, 5> allowedDepths = {{
    {0, {1, 2, 4, 8, 16}},
    {2, {8, 16, 0, 0, 0}},
    {3, {1, 2, 4, 8, 0}},
    {4, {8, 16, 0, 0, 0}},
    {6, {8, 16, 0, 0, 0}},
}};

} // namespace

int64_t cPNGparser::InflatedSize()
{
    const int32_t bits = PixelLayout().sourceBits;
    int64_t size = 0;
    if (m_Interlace == 0) {
        size = int64_t(m_Height) * (RowByteCount(m_Width, bits) + 1);
    } else {
        // A pass with rows but no columns still counts a filter byte per row; that room stays
        // zero.
        for (int32_t pass = winstub::pngFirstPass; pass <= winstub::pngLastAdam7Pass; ++pass) {
            const PassGeometry geometry = GeometryOfPass(pass);
            size += int64_t(geometry.height) * (RowByteCount(geometry.width, bits) + 1);
        }
    }
    return size > std::numeric_limits<int32_t>::max() ? 0 : size;
}

int64_t cPNGparser::FilteredRowBytes() const
{
    if (m_Width < 1 || m_Height < 1)
        return 0;   // no header was read, so there is nothing to fill
    return int64_t(std::min<uint64_t>(
        winstub::pngFilteredBytes(uint64_t(m_Width), uint64_t(m_Height), uint64_t(PixelLayout().sourceBits), m_Interlace != 0),
        uint64_t(std::numeric_limits<int64_t>::max())));
}

void cPNGparser::BuildDefaultPalette()
{
    if ((m_ColorType != 0 && m_ColorType != 3) || !m_Palette.empty())
        return;
    m_Palette.assign(paletteBytes, 0);
    if (m_ColorType == 0 && m_BitDepth <= 8) {
        const int32_t n = (1 << m_BitDepth) - 1;
        for (int32_t i = 1; i <= n; ++i) {
            const uint8_t grey = uint8_t(255 / n * i);
            m_Palette[size_t(i) * 3] = m_Palette[size_t(i) * 3 + 1] = m_Palette[size_t(i) * 3 + 2] =
                grey;
        }
    } else if (m_ColorType == 3 && m_BitDepth == 1) {
        m_Palette[3] = m_Palette[4] = m_Palette[5] = 255;
    }
}

bool cPNGparser::HasPngSignature() const
{
    if (m_Stream.size() < 8)
        return false;
    return std::memcmp(m_Stream.data(), pngSignature.data(), 4) == 0 &&
           std::memcmp(m_Stream.data() + 4, pngSignature.data() + 4, 4) == 0;
}

bool cPNGparser::LoadStream(std::span<const uint8_t> Stream, c32bppDIB& dibClass,
                            int32_t streamOffset, int32_t streamLength, uint32_t* GlobalToken)
{
    const int64_t arraySize = int64_t(Stream.size());
    if (streamOffset < 0 || streamOffset >= arraySize || streamLength < 0 ||
        int64_t(streamOffset) + streamLength > arraySize)
        return false;
    m_Stream = CheckedBytes(Stream.data() + streamOffset, streamLength);
    m_Host = &dibClass;
    bool result = false;
    try {
        int32_t length = streamLength;
        result = ParsePng(0, std::string(), length, GlobalToken);
    } catch (...) {
        // Faults were turned into outcomes inside; this keeps anything else from leaving.
        result = HasPngSignature();
    }
    m_Stream = CheckedBytes();
    m_Host = nullptr;
    return result;
}

bool cPNGparser::LoadFile(winstub::FileHandle FileHandle, const std::string& filename,
                          c32bppDIB& dibClass, uint32_t* GlobalToken)
{
    m_Host = &dibClass;
    bool result = false;
    try {
        int32_t length = 0;
        result = ParsePng(FileHandle, filename, length, GlobalToken);
    } catch (...) {
        result = false;
    }
    m_Stream = CheckedBytes();
    m_FileBuffer.clear();
    m_FileBuffer.shrink_to_fit();
    m_Host = nullptr;
    return result;
}

bool cPNGparser::ParsePng(winstub::FileHandle FileHandle, const std::string& filename,
                          int32_t& length, uint32_t* GlobalToken)
{
    m_TransKey = -1;
    const bool fileMode = FileHandle != 0 || !filename.empty();
    const uint32_t token = GlobalToken ? *GlobalToken : 0;
    bool result = false;
    if (fileMode) {
        if (!SniffFile(FileHandle, filename, length, token, result))
            return result;
    } else {
        if (!HasPngSignature())
            return false;
        result = true;
        if (DecodeWithGDIplus(std::string(), m_Stream.span(), token))
            return true;
    }
    ReadOwnPath(FileHandle, fileMode, length);
    return result;
}

// The file's size and signature (files of 56 bytes or fewer are not checked and stay unclaimed
// unless GDI+ decodes them), then GDI+, which opens the file by its name. True when the own path
// is to follow, with the file at the first chunk.
bool cPNGparser::SniffFile(winstub::FileHandle FileHandle, const std::string& filename,
                           int32_t& length, uint32_t token, bool& result)
{
    winstub::SetFilePointer(FileHandle, 0, nullptr, winstub::FILE_BEGIN);
    length = int32_t(winstub::GetFileSize(FileHandle, nullptr));
    std::vector<uint8_t> head;
    if (length > smallestCheckedFile) {
        head.assign(fileHeadBytes, 0);
        winstub::DWORD read = 0;
        winstub::ReadFile(FileHandle, head.data(), fileHeadBytes, &read, nullptr);
        m_Stream = CheckedBytes(head.data(), int64_t(head.size()));
        if (!HasPngSignature()) {
            m_Stream = CheckedBytes();
            return false;
        }
        result = true;
    }
    const bool decoded = DecodeWithGDIplus(filename, head, token);
    m_Stream = CheckedBytes();
    if (decoded) {
        result = true;
        return false;
    }
    winstub::SetFilePointer(FileHandle, 8, nullptr, winstub::FILE_BEGIN);
    return true;
}

// The chunk reader: IHDR, PLTE and tRNS as met, then the image data. With zlib, data whose chunks
// allow it are decoded as they are read, straight from the caller's bytes or from the file a
// piece at a time, so that nothing but the pixels is held in the image's size. Otherwise, or
// where that decode does not end well, the image data are gathered into one run and decoded once
// the chunks end well, in image memory sized once from the chunk lengths, so that a decode finds
// its pages already faulted in rather than fresh ones for a buffer grown on the way. Every byte is
// written before it is read, so the buffer is not cleared first.
void cPNGparser::ReadOwnPath(winstub::FileHandle FileHandle, bool fileMode, int64_t length)
{
    const ChunkWalk walk = WalkChunks(FileHandle, fileMode, length);
    const bool checkCrcs = LocateZlib();
    if (m_Zlib && walk.streamable && StreamImageData(FileHandle, fileMode, length, walk))
        return;
    if (fileMode)
        winstub::SetFilePointer(FileHandle, 8, nullptr, winstub::FILE_BEGIN);
    GatheredData gathered;
    gathered.capacity = walk.imageDataBytes;
    m_GatheredCapacity = gathered.capacity;
    if (gathered.capacity > 0) {
        gathered.buffer = winstub::ImageMemory::allocate(size_t(gathered.capacity), winstub::ImageMemory::Uninitialized);
        if (!gathered.buffer)
            return;
    }
    int64_t expectedSize = 0;
    int64_t P = 8;
    const bool complete =
        ReadChunks(FileHandle, fileMode, length, checkCrcs, &gathered, expectedSize, P) == ChunkStep::end;
    if (fileMode) {
        m_Stream = CheckedBytes();
        m_FileBuffer.clear();
        m_FileBuffer.shrink_to_fit();
    }
    // Data that no deflate stream could make into the rows the header declares cannot fill the
    // picture; they are refused before the host is made, so that a few bytes cannot make the
    // reader allocate and convert a picture-sized canvas. Data that could fill it and end early
    // still give the rows they hold.
    if (complete && gathered.count > 0 &&
        winstub::largestInflatedBytes(uint64_t(gathered.count)) >= uint64_t(FilteredRowBytes()))
        DecodeImageData(std::span<const uint8_t>(gathered.buffer.data(), size_t(gathered.count)), expectedSize);
}

namespace {

// File mode reads the image data in pieces of this size at the most; zlib is handed runs of
// this size at the least where the chunks are shorter.
constexpr int64_t imageDataPiece = 256 * 1024;
constexpr int64_t imageDataRun = 256 * 1024;

} // namespace

bool cPNGparser::StreamImageData(winstub::FileHandle FileHandle, bool fileMode, int64_t length, const ChunkWalk& walk)
{
    int64_t expectedSize = 0;
    int64_t P = 8;
    const ChunkStep step = ReadChunks(FileHandle, fileMode, length, true, nullptr, expectedSize, P);
    if (step != ChunkStep::imageData)
        return step == ChunkStep::failed;   // a chunk before the image data failed the image
    if (walk.imageDataBytes == 0 ||
        winstub::largestInflatedBytes(uint64_t(walk.imageDataBytes)) < uint64_t(FilteredRowBytes()))
        return true;
    BuildDefaultPalette();
    std::optional<winstub::UnzeroedDibSections> unzeroed;
    if (m_TransKey == -1 && m_ColorType != 4 && m_ColorType != 6)
        unzeroed.emplace();
    if (!m_Host->InitializeDIB(m_Width, m_Height) || m_Host->Handle() == 0)
        return true;
    unzeroed.reset();
    m_HostPixels = std::span<uint8_t>(m_Host->BitsPointer(), size_t(m_Width) * size_t(m_Height) * 4);
    ImageDataFeed feed;
    feed.file = FileHandle;
    feed.fileMode = fileMode;
    feed.checkCrcs = true;
    feed.length = length;
    feed.P = P;
    if (fileMode)
        winstub::SetFilePointer(FileHandle, winstub::LONG(P), nullptr, winstub::FILE_BEGIN);
    // zlib is handed runs of several chunks: fed a chunk at a time it would return at every
    // chunk's end and copy its window each time. A chunk as long as a run goes to it in place.
    const std::unique_ptr<uint8_t[]> staging(new (std::nothrow) uint8_t[size_t(imageDataRun)]);
    if (!staging) {
        m_Host->DestroyDIB();
        return false;
    }
    const uint8_t* pending = nullptr;
    int64_t pendingCount = 0;
    const auto next = [&](const uint8_t*& data, int64_t& count) {
        int64_t staged = 0;
        while (staged < imageDataRun) {
            if (pendingCount == 0 && !NextImageData(feed, pending, pendingCount))
                break;
            if (staged == 0 && pendingCount >= imageDataRun) {
                data = pending;
                count = pendingCount;
                pendingCount = 0;
                return true;
            }
            const int64_t taken = std::min(pendingCount, imageDataRun - staged);
            std::memcpy(staging.get() + staged, pending, size_t(taken));
            pending += taken;
            pendingCount -= taken;
            staged += taken;
        }
        data = staging.get();
        count = staged;
        return staged > 0;
    };
    bool ok = false;
    try {
        ok = BeginRows() && ZlibInflate(next, expectedSize);
        // Image data chunks after the end of the stream are CRC-checked as the gathering path
        // checks them.
        const uint8_t* rest = nullptr;
        int64_t restCount = 0;
        while (ok && next(rest, restCount)) {
        }
        ok = ok && !feed.failed && FinishRows();
    } catch (const CheckedBytes::Overrun&) {
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    const bool refused = m_RowsRefused;
    m_HostPixels = {};
    m_RowBuffer.reset();
    if (fileMode) {
        m_Stream = CheckedBytes();
        m_FileBuffer.clear();
        m_FileBuffer.shrink_to_fit();
    }
    if (!ok) {
        m_Host->DestroyDIB();
        return refused;
    }
    m_Host->Alpha(m_ColorType >= 4 || m_TransKey != -1);
    c32bppDIBInternals::ImageType(*m_Host, itcPng);
    return true;
}


bool cPNGparser::NextImageData(ImageDataFeed& feed, const uint8_t*& data, int64_t& count)
{
    while (!feed.ended && !feed.failed) {
        if (feed.fileMode && feed.left > 0) {
            const int64_t piece = std::min(feed.left, imageDataPiece);
            m_FileBuffer.resize(size_t(piece));
            winstub::DWORD read = 0;
            if (!winstub::ReadFile(feed.file, m_FileBuffer.data(), winstub::DWORD(piece), &read, nullptr) ||
                read != winstub::DWORD(piece)) {
                feed.failed = true;
                break;
            }
            if (feed.checkCrcs)
                feed.crc = ChunkCrc(feed.crc, m_FileBuffer.data(), piece);
            feed.left -= piece;
            if (feed.left == 0) {
                uint32_t stored = 0;
                if (!winstub::ReadFile(feed.file, &stored, 4, &read, nullptr) || read != 4 ||
                    (feed.checkCrcs && stored != 0 && uint32_t(modParsers::SwapLongBytes(int32_t(feed.crc))) != stored)) {
                    feed.failed = true;
                    break;
                }
            }
            data = m_FileBuffer.data();
            count = piece;
            return true;
        }
        ChunkHeader chunk;
        uint8_t type[4];
        if (feed.fileMode) {
            uint8_t header[8];
            winstub::DWORD read = 0;
            if (!winstub::ReadFile(feed.file, header, 8, &read, nullptr) || read != 8) {
                feed.failed = true;
                break;
            }
            chunk.length = CheckedBytes(header, 8).bigEndianDwordAt(0);
            std::memcpy(type, header + 4, 4);
        } else {
            if (!LocateStreamChunk(m_Stream, feed.P, feed.length, chunk)) {
                feed.failed = true;
                break;
            }
            std::memcpy(type, m_Stream.at(chunk.typeIndex, 4), 4);
        }
        const int64_t L = chunk.length;
        if (L >= 0x80000000ll || feed.P + 12 + L > feed.length) {
            feed.failed = true;
            break;
        }
        feed.P += L + 12;
        if (std::memcmp(type, "IEND", 4) == 0) {
            feed.ended = true;
            break;
        }
        const bool imageData = std::memcmp(type, "IDAT", 4) == 0 && L > 0;
        if (!feed.fileMode) {
            if (!imageData)
                continue;
            if (feed.checkCrcs && chunk.storedCrc != 0 &&
                !CheckChunkCrc(m_Stream.at(chunk.typeIndex, L + 4), L + 4, chunk.storedCrc)) {
                feed.failed = true;
                break;
            }
            data = m_Stream.at(chunk.typeIndex + 4, L);
            count = L;
            return true;
        }
        if (!imageData) {
            if (winstub::SetFilePointer(feed.file, winstub::LONG(feed.P), nullptr, winstub::FILE_BEGIN) ==
                winstub::INVALID_SET_FILE_POINTER)
                feed.failed = true;
            continue;
        }
        feed.left = L;
        feed.crc = feed.checkCrcs ? ChunkCrc(0, type, 4) : 0;
    }
    return false;
}

// Chunks from offset 8 up to IEND (or to the first IDAT chunk, without gathered data); failed
// when one of them failed the image or the data ended first.
cPNGparser::ChunkStep cPNGparser::ReadChunks(winstub::FileHandle FileHandle, bool fileMode, int64_t length,
                                             bool checkCrcs, GatheredData* gathered, int64_t& expectedSize,
                                             int64_t& P)
{
    const CheckedBytes stream = m_Stream;
    for (P = 8;;) {
        ChunkStep step = ChunkStep::failed;
        ChunkHeader chunk;
        try {
            bool imageData = false;
            const bool read = fileMode ? ReadFileChunk(FileHandle, P, length, !gathered, chunk, imageData)
                                       : LocateStreamChunk(stream, P, length, chunk);
            if (read && imageData) {
                step = ChunkStep::imageData;
            } else if (read) {
                // Kept in stored byte order and compared with the byte-swapped zlib result; 0 (no
                // zlib) means the chunk is never checked.
                if (!checkCrcs)
                    chunk.storedCrc = 0;
                step = ActOnChunk(chunk, gathered, expectedSize);
            }
        } catch (const CheckedBytes::Overrun&) {
            step = ChunkStep::failed;
        } catch (const std::bad_alloc&) {
            step = ChunkStep::failed;
        }
        if (step != ChunkStep::next)
            return step;
        P += int64_t(chunk.length) + 12;
    }
}

// The length field at P must lie inside the data (else the data ended without IEND), and the
// whole chunk with it.
bool cPNGparser::LocateStreamChunk(const CheckedBytes& stream, int64_t P, int64_t length, ChunkHeader& chunk) const
{
    if (!stream.contains(P, 4))
        return false;
    chunk.length = stream.bigEndianDwordAt(P);
    if (chunk.length >= 0x80000000u || P + 12 + int64_t(chunk.length) > length)
        return false;
    chunk.typeIndex = P + 4;
    std::memcpy(&chunk.storedCrc, stream.at(chunk.typeIndex + 4 + chunk.length, 4), 4);
    return true;
}

// The same from the file, whose pointer stands at P: the chunk's type and data go into a buffer
// of their own, which m_Stream then views. An image data chunk met where the data are read as
// they come is left unread, the file back at P.
bool cPNGparser::ReadFileChunk(winstub::FileHandle FileHandle, int64_t P, int64_t length, bool stopAtImageData,
                               ChunkHeader& chunk, bool& imageData)
{
    uint8_t header[8];
    winstub::DWORD read = 0;
    if (!winstub::ReadFile(FileHandle, header, 8, &read, nullptr) || read < 4)
        return false;
    chunk.length = CheckedBytes(header, 4).bigEndianDwordAt(0);
    if (chunk.length >= 0x80000000u || P + 12 + int64_t(chunk.length) > length || read != 8)
        return false;
    imageData = stopAtImageData && chunk.length > 0 && std::memcmp(header + 4, "IDAT", 4) == 0;
    if (imageData)
        return winstub::SetFilePointer(FileHandle, winstub::LONG(P), nullptr, winstub::FILE_BEGIN) !=
               winstub::INVALID_SET_FILE_POINTER;
    const winstub::DWORD dataBytes = chunk.length;
    m_FileBuffer.assign(size_t(dataBytes) + 4, 0);
    std::memcpy(m_FileBuffer.data(), header + 4, 4);
    if ((dataBytes > 0 && (!winstub::ReadFile(FileHandle, m_FileBuffer.data() + 4, dataBytes, &read, nullptr) ||
                           read != dataBytes)) ||
        !winstub::ReadFile(FileHandle, &chunk.storedCrc, 4, &read, nullptr) || read != 4)
        return false;
    m_Stream = CheckedBytes(m_FileBuffer.data(), int64_t(m_FileBuffer.size()));
    chunk.typeIndex = 0;
    return true;
}

// Chunks are taken in the order met; the reader enforces no chunk order. Empty chunks are
// skipped unread, IEND ends the image.
cPNGparser::ChunkStep cPNGparser::ActOnChunk(const ChunkHeader& chunk, GatheredData* gathered,
                                             int64_t& expectedSize)
{
    const uint32_t L = chunk.length;
    const uint8_t* type = m_Stream.at(chunk.typeIndex, 4);
    if (std::memcmp(type, "IEND", 4) == 0)
        return ChunkStep::end;
    if (L == 0)
        return ChunkStep::next;
    int failure = 0;
    if (std::memcmp(type, "IHDR", 4) == 0)
        failure = ReadIHDR(L, chunk.typeIndex, expectedSize, chunk.storedCrc);
    else if (std::memcmp(type, "PLTE", 4) == 0)
        failure = ReadPLTE(L, chunk.typeIndex, chunk.storedCrc);
    else if (std::memcmp(type, "tRNS", 4) == 0)
        failure = ReadTRNS(L, chunk.typeIndex, chunk.storedCrc);
    else if (std::memcmp(type, "IDAT", 4) == 0) {
        if (!gathered)
            return ChunkStep::imageData;
        failure = GatherIDAT(chunk, *gathered) ? 0 : 1;
    }
    return failure == 0 ? ChunkStep::next : ChunkStep::failed;
}

bool cPNGparser::GatherIDAT(const ChunkHeader& chunk, GatheredData& gathered)
{
    const uint8_t* type = m_Stream.at(chunk.typeIndex, 4);
    if (chunk.storedCrc != 0 && !CheckChunkCrc(type, int64_t(chunk.length) + 4, chunk.storedCrc))
        return false;
    // More than the chunk lengths promised: the file changed while it was read.
    if (gathered.count + int64_t(chunk.length) > gathered.capacity)
        return false;
    std::memcpy(gathered.buffer.data() + gathered.count, m_Stream.at(chunk.typeIndex + 4, chunk.length), chunk.length);
    gathered.count += chunk.length;
    return true;
}

// The walk the chunk loop makes, reading only the chunk headers (an open file is left at the
// first chunk again).
cPNGparser::ChunkWalk cPNGparser::WalkChunks(winstub::FileHandle FileHandle, bool fileMode, int64_t length)
{
    ChunkWalk walk;
    bool imageDataMet = false;
    bool settledFirst = true;
    for (int64_t P = 8;;) {
        uint8_t header[8];
        if (fileMode) {
            winstub::DWORD read = 0;
            if (winstub::SetFilePointer(FileHandle, winstub::LONG(P), nullptr, winstub::FILE_BEGIN) ==
                    winstub::INVALID_SET_FILE_POINTER ||
                !winstub::ReadFile(FileHandle, header, 8, &read, nullptr) || read != 8)
                break;
        } else {
            if (!m_Stream.contains(P, 8))
                break;
            std::memcpy(header, m_Stream.at(P, 8), 8);
        }
        const CheckedBytes fields(header, 8);
        const uint32_t L = fields.bigEndianDwordAt(0);
        if (L >= 0x80000000u || P + 12 + int64_t(L) > length)
            break;
        if (fields.equals(4, "IEND", 4)) {
            walk.streamable = imageDataMet && settledFirst;
            break;
        }
        if (fields.equals(4, "IDAT", 4)) {
            walk.imageDataBytes += L;
            imageDataMet = imageDataMet || L > 0;
        } else if (imageDataMet && L > 0 &&
                   (fields.equals(4, "IHDR", 4) || fields.equals(4, "PLTE", 4) || fields.equals(4, "tRNS", 4))) {
            settledFirst = false;
        }
        P += int64_t(L) + 12;
    }
    if (fileMode)
        winstub::SetFilePointer(FileHandle, 8, nullptr, winstub::FILE_BEGIN);
    return walk;
}

int cPNGparser::ReadIHDR(int64_t L, int64_t typeIndex, int64_t& expectedSize, uint32_t storedCrc)
{
    if (storedCrc != 0 && !CheckChunkCrc(m_Stream.at(typeIndex, L + 4), L + 4, storedCrc))
        return 1;
    if (L < 13)
        return 1;
    const int64_t data = typeIndex + 4;
    m_Width = int32_t(m_Stream.bigEndianDwordAt(data));
    m_Height = int32_t(m_Stream.bigEndianDwordAt(data + 4));
    if (m_Width < 1 || m_Height < 1)
        return 1;
    if (m_Stream.byteAt(data + 10) != 0 || m_Stream.byteAt(data + 11) != 0)
        return 1;
    m_BitDepth = m_Stream.byteAt(data + 8);
    m_ColorType = m_Stream.byteAt(data + 9);
    bool allowed = false;
    for (const AllowedDepths& entry : allowedDepths)
        if (entry.colorType == m_ColorType && m_BitDepth != 0)
            allowed = std::find(entry.depths.begin(), entry.depths.end(), m_BitDepth) !=
                      entry.depths.end();
    if (!allowed)
        return 1;
    m_Interlace = m_Stream.byteAt(data + 12);
    if (m_Interlace > 1)
        return 1;
    // Width x height x 32 must stay below 2^31; compared as width x height against 2^26 so that
    // no header can overflow the product.
    if (uint64_t(m_Width) * uint64_t(m_Height) >= (uint64_t(1) << 26))
        return 1;
    // A header of a few bytes must not make the reader allocate more than the pixel-memory cap
    // for the host. The inflated data pass through a few rows at a time, yet their size answers
    // to the cap too, so that no header declares more work than the cap allows.
    expectedSize = InflatedSize();
    if (!winstub::pixelMemoryAllowed(uint64_t(m_Width) * uint64_t(m_Height) * 4) ||
        !winstub::pixelMemoryAllowed(uint64_t(expectedSize)))
        return 1;
    return 0;
}

int cPNGparser::ReadPLTE(int64_t L, int64_t typeIndex, uint32_t storedCrc)
{
    if (m_ColorType == 0 || m_ColorType == 4)
        return 0;
    if (storedCrc != 0 && !CheckChunkCrc(m_Stream.at(typeIndex, L + 4), L + 4, storedCrc))
        return 1;
    if (L % 3 != 0)
        return 1;
    const uint8_t* data = m_Stream.at(typeIndex + 4, L);
    m_Palette.assign(data, data + L);
    return 0;
}

// A damaged or unexpected tRNS never costs the image; the chunk is just not used.
int cPNGparser::ReadTRNS(int64_t L, int64_t typeIndex, uint32_t storedCrc)
{
    if (m_ColorType == 4 || m_ColorType == 6)
        return 0;
    if (storedCrc != 0 && !CheckChunkCrc(m_Stream.at(typeIndex, L + 4), L + 4, storedCrc))
        return 0;
    const uint8_t* data = m_Stream.at(typeIndex + 4, L);
    m_TransData.assign(data, data + L);
    if (m_ColorType == 0) {
        if (L >= 2)
            m_TransKey = m_TransData[1];
    } else if (m_ColorType == 2) {
        if (L >= 6)
            m_TransKey = m_TransData[1] * 65536 + m_TransData[3] * 256 + m_TransData[5];
    } else if (m_ColorType == 3) {
        if (m_TransData.size() < 256)
            m_TransData.resize(256, 255);
        m_TransKey = 0;
    }
    return 0;
}

bool cPNGparser::DecodeImageData(std::span<const uint8_t> gathered, int64_t expectedSize)
{
    BuildDefaultPalette();
    // An opaque image writes every pixel of the host before the decode ends well (a failed one
    // takes the host away), so clearing its memory first would be wasted.
    std::optional<winstub::UnzeroedDibSections> unzeroed;
    if (m_TransKey == -1 && m_ColorType != 4 && m_ColorType != 6)
        unzeroed.emplace();
    if (!m_Host->InitializeDIB(m_Width, m_Height) || m_Host->Handle() == 0)
        return false;
    unzeroed.reset();
    const size_t pixelBytes = size_t(m_Width) * size_t(m_Height) * 4;
    m_HostPixels = std::span<uint8_t>(m_Host->BitsPointer(), pixelBytes);
    // zlib first; where it refuses the data the own decoder starts again on a blank image. A row
    // that fails to decode ends it all, as the same bytes would fail it again.
    bool decoded = false;
    if (m_Zlib && BeginRows()) {
        bool handed = false;
        decoded = ZlibInflate(
            [&](const uint8_t*& data, int64_t& count) {
                if (handed)
                    return false;
                handed = true;
                data = gathered.data();
                count = int64_t(gathered.size());
                return true;
            },
            expectedSize);
    }
    if (!decoded && !m_RowsRefused) {
        if (m_RowsConverted)
            std::memset(m_HostPixels.data(), 0, pixelBytes);
        RowSink sink(*this);
        decoded = BeginRows() && m_Inflater.Inflate(gathered, expectedSize, sink);
    }
    const bool ok = decoded && FinishRows();
    m_HostPixels = {};
    m_RowBuffer.reset();
    if (!ok) {
        m_Host->DestroyDIB();
        return false;
    }
    m_Host->Alpha(m_ColorType >= 4 || m_TransKey != -1);
    c32bppDIBInternals::ImageType(*m_Host, itcPng);
    return true;
}
