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
