// The PNG reader's two bridges: GDI+ decoding, and the zlib library called through the cdecl
// bridge for chunk CRCs and decompression.

#include "imaging/readers/cPNGparser.h"

#include "imaging/cCDECL.h"
#include "imaging/cGDIPlus.h"
#include "imaging/modParsers.h"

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

bool cPNGparser::DecodeWithGDIplus(const std::string& filename, const std::vector<uint8_t>& bytes,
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

// destLen is zlib's unsigned long: it holds the capacity on the way in and the produced count
// on the way out, all 64 bits of it.
bool cPNGparser::ZlibUncompress(uint8_t* dest, unsigned long* destLen, const uint8_t* source,
                                unsigned long sourceLength)
{
    if (!m_Zlib)
        return false;
    try {
        return longResult(m_Zlib->CallFunc(m_ZlibDll, rtLong, "uncompress",
                                           {dest, destLen, source, sourceLength})) == zlibOk;
    } catch (const CdeclError&) {
        return false;
    }
}
