// Helpers whose behaviour arrives with later units; each answers with its failure value until
// its unit replaces the body here.

#include "imaging/modParsers.h"

namespace modParsers {

winstub::HRGN BuildAlphaRegion(c32bppDIB&, RegionStyle) { return 0; }
winstub::HRGN BuildRegionFromRects(std::vector<winstub::RECT>&, int32_t, int32_t, int32_t, int32_t) { return 0; }
winstub::HRGN BuildRegionInChunks(std::vector<winstub::RECT>&, int32_t, int32_t, int32_t) { return 0; }

} // namespace modParsers
