// The PNG reader's two bridges, GDI+ decoding and the zlib library through the cdecl bridge, wait
// for those units. Until then each answers as if the facility were absent, so the reader takes its
// own path (own inflate, CRCs unchecked); the units that build them replace these bodies.

#include "imaging/readers/cPNGparser.h"

bool cPNGparser::DecodeWithGDIplus(const std::string&, const std::vector<uint8_t>&, uint32_t)
{
    return false;
}

bool cPNGparser::LocateZlib()
{
    m_ZlibDll.clear();
    return false;
}

bool cPNGparser::CheckChunkCrc(const uint8_t*, int64_t, uint32_t)
{
    return false;
}

bool cPNGparser::ZlibUncompress(uint8_t*, unsigned long*, const uint8_t*, unsigned long)
{
    return false;
}
