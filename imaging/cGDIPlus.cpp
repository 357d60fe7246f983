#include "imaging/cGDIPlus.h"

// Placeholder until the bridge lands: GDI+ reads as unavailable.
cGDIPlus::~cGDIPlus() = default;

bool cGDIPlus::isGDIplusOk(uint32_t&, bool) { return false; }
bool cGDIPlus::SaveToPNG(const std::string&, std::vector<uint8_t>&, c32bppDIB&, uint32_t) { return false; }
bool cGDIPlus::SaveToJPG(const std::string&, std::vector<uint8_t>&, c32bppDIB&, int32_t, uint32_t) { return false; }
bool cGDIPlus::InitializeGDIplus(uint32_t&, bool) { return false; }
