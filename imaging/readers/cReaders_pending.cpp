// Readers whose decoding arrives with their own units. Each declines every stream until then, so
// the loader's chain passes the bytes on; the unit that builds a reader removes its bodies here.

#include "imaging/readers/cBMPparser.h"
#include "imaging/readers/cGIFparser.h"
#include "imaging/readers/cICOparser.h"
#include "imaging/readers/cTGAparser.h"

bool cBMPparser::LoadStream(std::span<const uint8_t>, c32bppDIB&, int32_t, int32_t) { return false; }
bool cBMPparser::ConvertstdPicTo32bpp(winstub::IPicture*, winstub::HANDLE32, c32bppDIB&, int16_t) { return false; }
int32_t cBMPparser::HimetricToPixels(int32_t, bool) { return 0; }

bool cGIFparser::LoadStream(std::span<const uint8_t>, c32bppDIB&, int32_t, int32_t) { return false; }

int32_t cICOparser::Height(int32_t) { return 0; }
int32_t cICOparser::Width(int32_t) { return 0; }
int32_t cICOparser::bitDepth(int32_t) { return 0; }
int32_t cICOparser::IconCount() { return 0; }
bool cICOparser::LoadStream(std::vector<uint8_t>&, int32_t, int32_t, c32bppDIB*, int32_t&, int32_t&, int32_t&,
                            uint32_t*)
{
    return false;
}
bool cICOparser::ConvertstdPicTo32bpp(winstub::HICON&, c32bppDIB&) { return false; }

bool cTGAparser::LoadStream(std::span<const uint8_t>, c32bppDIB&, int32_t, int32_t) { return false; }
