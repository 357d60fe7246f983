#pragma once
// The widths the pixel loops with vector forms come in, which of them this processor runs and the
// switch (Environment::vectorPaths) allows, and a record of the widths that ran, so that a test or
// a benchmark can say which form drew rather than trust the switch.

#include <cstdint>
#include <string>

namespace winstub {

// A loop's forms, narrowest first. `plain` is written without intrinsics; the compiler vectorises
// it for the processor's baseline (SSE2 on x86-64).
enum class VectorWidth : unsigned { plain = 1, bits128 = 2, bits256 = 4, bits512 = 8 };

// The widest form, up to `widest` (the loop's own widest), that the processor runs and the switch
// allows: "none" leaves plain, "256" at most bits256. Asked once per call or row, never per pixel.
VectorWidth vectorWidthUpTo(VectorWidth widest);

// What the processor lacks to run a width ("AVX2", "AVX-512 F/VL/BW/DQ"), empty when it runs it.
std::string processorLacks(VectorWidth width);

// The processor's vector features as the loops see them, "sse2 ssse3 sse4.1 avx2 ...".
std::string processorVectorFeatures();

// The widths that ran since the record was last cleared, one bit each (VectorWidth values). A loop
// notes its form once per call or row band; the record is shared by every thread.
void noteVectorWidth(VectorWidth width);
unsigned vectorWidthsRan();
void forgetVectorWidthsRan();

// "512", "256", "plain", or several joined by '+'; "-" for none.
std::string vectorWidthsText(unsigned widths);

} // namespace winstub
