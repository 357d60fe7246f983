// The width each drawing loop with vector forms runs at. The suite runs again with
// SNIPWELL_VECTOR_PATHS narrowed (tests/CMakeLists.txt) so that every form gives its bytes to the
// same tests; those runs prove nothing if the switch is misread and the widest forms run each
// time, so this test reads the switch itself, works out from the processor what must run, and
// checks the record of what ran. A width the processor lacks is skipped, with what it lacks.

#include "drawing_fixtures.h"

#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/vector_widths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace winstub;
using namespace drawing;

namespace {

enum class Asked { all, upTo256, none };

Asked askedByTheRun()
{
    const char* asked = std::getenv("SNIPWELL_VECTOR_PATHS");
    if (asked && std::strcmp(asked, "none") == 0)
        return Asked::none;
    if (asked && std::strcmp(asked, "256") == 0)
        return Asked::upTo256;
    return Asked::all;
}

#if defined(__x86_64__)
bool processorHasAvx2()
{
    return __builtin_cpu_supports("avx2");
}

bool processorHasAvx512()
{
    return processorHasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
        && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
}
#else
bool processorHasAvx2() { return false; }
bool processorHasAvx512() { return false; }
#endif

// The width a loop whose widest form is `widest` must run in this run on this processor; the
// 128-bit forms are the x86-64 baseline.
VectorWidth expectedWidth(VectorWidth widest, Asked asked)
{
#if !defined(__x86_64__)
    (void)widest;
    (void)asked;
    return VectorWidth::plain;
#else
    if (asked == Asked::none)
        return VectorWidth::plain;
    if (widest == VectorWidth::bits512 && asked == Asked::all && processorHasAvx512())
        return VectorWidth::bits512;
    if (widest >= VectorWidth::bits256 && processorHasAvx2())
        return VectorWidth::bits256;
    return widest >= VectorWidth::bits128 ? VectorWidth::bits128 : VectorWidth::plain;
#endif
}

unsigned bitOf(VectorWidth width)
{
    return unsigned(width);
}

// An opaque-and-translucent picture, so the blend takes its run copies and its sums.
void paintPicture(c32bppDIB& image, int width, int height)
{
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int a = (x / 8) % 2 ? 255 : 100 + y;
            put(image, x, y, {(x * 3) % (a + 1), (y * 5) % (a + 1), (x + y) % (a + 1), a});
        }
    image.isGDIplusEnabled(false);
    image.isAlphaBlendFriendly(false);
    image.HighQualityInterpolation(true);
}

} // namespace

TEST(VectorWidths, EveryDrawingLoopRunsTheWidthTheRunAsks)
{
    const Asked asked = askedByTheRun();
    if (asked == Asked::upTo256 && !processorHasAvx2())
        GTEST_SKIP() << "the 256-bit forms cannot run here: the processor lacks AVX2 (it has "
                     << processorVectorFeatures() << ")";
    ScopedProfile profile;
    c32bppDIB image;
    paintPicture(image, 96, 40);
    const unsigned fit = bitOf(expectedWidth(VectorWidth::bits512, asked));
    const unsigned turn = fit;
    const unsigned blend = bitOf(expectedWidth(VectorWidth::bits256, asked));
    const unsigned copy24 = bitOf(expectedWidth(VectorWidth::bits128, asked));
    const auto ran = [](const char* what) {
        const unsigned widths = vectorWidthsRan();
        forgetVectorWidthsRan();
        return std::string(what) + " ran " + vectorWidthsText(widths);
    };
    const auto expect = [](const char* what, unsigned widths) {
        return std::string(what) + " ran " + vectorWidthsText(widths);
    };

    forgetVectorWidthsRan();
    ImageMemory out, in;
    int32_t width = 40, height = 17;
    float light = 0;
    ASSERT_TRUE(Access::resample(image, out, in, nullptr, 0, 0, 96, 40, 0, 0, width, height, light));
    EXPECT_EQ(ran("the bilinear fit"), expect("the bilinear fit", fit));

    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(120, 120));
    ImageMemory none;
    ASSERT_TRUE(Access::blend(image, 0, none, 0, 0, 0, 0, 96, 40, 255, &host));
    EXPECT_EQ(ran("the blend into a host"), expect("the blend into a host", blend));

    Canvas canvas24(100, 40, 24);
    ASSERT_TRUE(Access::blend(image, canvas24.dc, none, 0, 0, 0, 0, 96, 40, 255, nullptr));
    EXPECT_EQ(ran("the blend into a 24-bit section"), expect("the blend into a 24-bit section", copy24));

    // The turn blends each row it makes into the host as it goes.
    ASSERT_TRUE(image.Render(0, 10, 10, 96, 40, 0, 0, 0, 0, 100, true, true, &host, -1, 0, 7));
    EXPECT_EQ(ran("the own turn"), expect("the own turn", turn | blend));
}
