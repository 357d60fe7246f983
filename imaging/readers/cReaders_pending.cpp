// Readers whose decoding arrives with their own units. Each declines every stream until then, so
// the loader's chain passes the bytes on; the unit that builds a reader removes its bodies here.

#include "imaging/readers/cICOparser.h"
#include "imaging/readers/cTGAparser.h"

bool cICOparser::LoadStream(std::vector<uint8_t>&, int32_t, int32_t, c32bppDIB*, int32_t&, int32_t&, int32_t&,
                            uint32_t*)
{
    return false;
}
bool cICOparser::ConvertstdPicTo32bpp(winstub::HICON&, c32bppDIB&) { return false; }

bool cTGAparser::LoadStream(std::span<const uint8_t>, c32bppDIB&, int32_t, int32_t) { return false; }
