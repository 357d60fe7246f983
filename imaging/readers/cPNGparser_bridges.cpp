// The PNG reader's two bridges: GDI+ decoding, and the zlib library called through the cdecl
// bridge for chunk CRCs and decompression.

#include "imaging/readers/cPNGparser.h"

#include "imaging/cCDECL.h"
#include "imaging/cGDIPlus.h"
#include "imaging/modParsers.h"

#include <algorithm>
#include <cstdint>
#include <variant>

namespace {

constexpr const char* zlibModules[] = {"zlib1.dll", "zlib.dll"};
constexpr int32_t zlibOk = 0;

// rtLong results arrive as 32-bit values.
int32_t longResult(const CallResult& result)
{
    const int32_t* value = std::get_if<int32_t>(&result);
    return value ? *value : -1;
}

} // namespace

bool cPNGparser::DecodeWithGDIplus(const std::string& filename, std::span<const uint8_t> bytes,
                                   uint32_t token)
{
    try {
        cGDIPlus bridge;
        return bridge.LoadImageGDIplus(filename, bytes, *m_Host, token);
    } catch (...) {
        return false;
    }
}

// Only "uncompress" is probed; "crc32" lives in the same library.
bool cPNGparser::LocateZlib()
{
    m_Zlib.reset();
    for (const char* module : zlibModules) {
        m_ZlibDll = module;
        if (modParsers::IsDllExportAvailable(m_ZlibDll, "uncompress")) {
            m_Zlib = std::make_shared<cCDECL>();
            return true;
        }
    }
    return false;
}

bool cPNGparser::CheckChunkCrc(const uint8_t* address, int64_t count, uint32_t storedCrc)
{
    if (!m_Zlib)
        return false;
    try {
        const int32_t crc = longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "crc32", {0, address, count}));
        // The stored CRC was taken in file byte order; 0 counts as a mismatch.
        return crc != 0 && uint32_t(modParsers::SwapLongBytes(crc)) == storedCrc;
    } catch (const CdeclError&) {
        return false;
    }
}

namespace {

// zlib's stream record as its library lays it out on this platform (the field types of its
// header: pointers, 32-bit unsigned counts, unsigned long totals).
struct ZlibStream {
    const uint8_t* next_in;
    uint32_t avail_in;
    unsigned long total_in;
    uint8_t* next_out;
    uint32_t avail_out;
    unsigned long total_out;
    const char* msg;
    void* state;
    void* zalloc;
    void* zfree;
    void* opaque;
    int data_type;
    unsigned long adler;
    unsigned long reserved;
};

// zlib compares only the first digit of the version a caller was written for.
constexpr const char* zlibInterfaceVersion = "1.2";
constexpr int32_t zlibNoFlush = 0;
constexpr int32_t zlibStreamEnd = 1;

} // namespace

// As uncompress would: the stream must end within limit bytes. Each turn hands zlib the room left
// in the rolling rows; the rows take what it wrote.
bool cPNGparser::ZlibInflate(std::span<const std::span<const uint8_t>> pieces, int64_t limit)
{
    if (!m_Zlib)
        return false;
    ZlibStream stream{};
    try {
        if (longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "inflateInit_",
                                        {&stream, zlibInterfaceVersion, int32_t(sizeof stream)})) != zlibOk)
            return false;
    } catch (const CdeclError&) {
        return false;
    }
    bool ended = false;
    int64_t produced = 0;
    size_t nextPiece = 0;
    try {
        for (;;) {
            // Chunks hold less than 2^31 bytes each, so a piece always fits zlib's count.
            if (stream.avail_in == 0 && nextPiece < pieces.size()) {
                stream.next_in = pieces[nextPiece].data();
                stream.avail_in = uint32_t(pieces[nextPiece].size());
                ++nextPiece;
            }
            int64_t room = 0;
            stream.next_out = RowSpace(room);
            const int64_t offered = std::min(room, limit - produced);
            stream.avail_out = uint32_t(offered);
            const int32_t status =
                longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "inflate", {&stream, zlibNoFlush}));
            const int64_t written = offered - int64_t(stream.avail_out);
            produced += written;
            if (written > 0 && !RowsWritten(written))
                break;
            if (status == zlibStreamEnd) {
                ended = true;
                break;
            }
            // Anything else but progress: damaged data, a dictionary asked for, input that ended
            // early or output beyond the limit.
            if (status != zlibOk)
                break;
        }
    } catch (const CdeclError&) {
        ended = false;
    }
    try {
        m_Zlib->CallFunc(m_ZlibDll, rtLong, "inflateEnd", {&stream});
    } catch (const CdeclError&) {
    }
    return ended;
}
