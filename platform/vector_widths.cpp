/*
 * Picks the vector width a pixel loop may run: it clamps the loop's widest form to the Environment
 * switch, then halves until the processor supports the width. It also keeps a process-wide bit set
 * of the widths loops report having run. Processor checks use the compiler's CPU-feature builtins
 * on x86-64 and report nothing beyond plain elsewhere. The record is one atomic with relaxed
 * ordering, since it only collects bits and orders no other data.
 */
#include "platform/vector_widths.h"

#include "platform/environment.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace winstub {

namespace {

// One bit per VectorWidth value; the values are powers of two, so their bits never overlap.
std::atomic<unsigned> widthsRan{0};

bool runs256()
{
#if defined(__x86_64__)
    // Cached in a static, so the feature query runs once per process.
    static const bool runs = __builtin_cpu_supports("avx2");
    return runs;
#else
    return false;
#endif
}

// The 512-bit forms use masked byte, doubleword and quadword operations on 256-bit halves as well.
bool runs512()
{
#if defined(__x86_64__)
    static const bool runs = runs256() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
                          && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    return runs;
#else
    return false;
#endif
}

bool runs128()
{
#if defined(__x86_64__)
    // SSE2 is part of the x86-64 baseline, so no query is needed.
    return true;
#else
    return false;
#endif
}

} // namespace

std::string processorLacks(VectorWidth width)
{
    switch (width) {
    case VectorWidth::plain:
        return {};
    case VectorWidth::bits128:
        return runs128() ? std::string() : "SSE2";
    case VectorWidth::bits256:
        return runs256() ? std::string() : "AVX2";
    case VectorWidth::bits512:
        return runs512() ? std::string() : "AVX-512 F/VL/BW/DQ";
    }
    return {};
}

VectorWidth vectorWidthUpTo(VectorWidth widest)
{
    const VectorPaths allowed = Environment::current().vectorPaths;
    if (allowed == VectorPaths::none)
        return VectorWidth::plain;
    unsigned width = unsigned(widest);
    if (allowed == VectorPaths::upTo256Bits)
        width = std::min(width, unsigned(VectorWidth::bits256));
    // Halving steps to the next narrower width because the values are powers of two. Example:
    // widest bits512 on an AVX2 processor without AVX-512 goes from 8 to 4 and stops at bits256;
    // on a non-x86-64 build it falls through to plain.
    while (width > unsigned(VectorWidth::plain) && !processorLacks(VectorWidth(width)).empty())
        width >>= 1;
    return VectorWidth(width);
}

std::string processorVectorFeatures()
{
#if defined(__x86_64__)
    std::string features;
    const auto add = [&](bool has, const char* name) {
        if (!has)
            return;
        if (!features.empty())
            features.push_back(' ');
        features.append(name);
    };
    add(__builtin_cpu_supports("sse2"), "sse2");
    add(__builtin_cpu_supports("ssse3"), "ssse3");
    add(__builtin_cpu_supports("sse4.1"), "sse4.1");
    add(__builtin_cpu_supports("avx"), "avx");
    add(__builtin_cpu_supports("avx2"), "avx2");
    add(__builtin_cpu_supports("fma"), "fma");
    add(__builtin_cpu_supports("avx512f"), "avx512f");
    add(__builtin_cpu_supports("avx512vl"), "avx512vl");
    add(__builtin_cpu_supports("avx512bw"), "avx512bw");
    add(__builtin_cpu_supports("avx512dq"), "avx512dq");
    return features;
#else
    return "none";
#endif
}

void noteVectorWidth(VectorWidth width)
{
    // Read first: the record is written from every row band, and a bit already set costs no write.
    if ((widthsRan.load(std::memory_order_relaxed) & unsigned(width)) == 0)
        widthsRan.fetch_or(unsigned(width), std::memory_order_relaxed);
}

unsigned vectorWidthsRan()
{
    return widthsRan.load(std::memory_order_relaxed);
}

void forgetVectorWidthsRan()
{
    widthsRan.store(0, std::memory_order_relaxed);
}

std::string vectorWidthsText(unsigned widths)
{
    std::string text;
    // Widest first, so plain|bits256 (5) reads "256+plain".
    for (const auto& [width, name] : {std::pair{VectorWidth::bits512, "512"}, std::pair{VectorWidth::bits256, "256"},
                                      std::pair{VectorWidth::bits128, "128"}, std::pair{VectorWidth::plain, "plain"}})
        if (widths & unsigned(width)) {
            if (!text.empty())
                text.push_back('+');
            text.append(name);
        }
    // An empty record gives "-" rather than an empty string.
    return text.empty() ? "-" : text;
}

} // namespace winstub
