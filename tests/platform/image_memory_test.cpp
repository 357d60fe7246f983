// The image allocator: a freed photo-sized buffer comes back, zeroed when asked;
// a load is held to the pixel-memory cap as a whole; the counters see what is held.

#include "gdi_test_support.h"

#include "platform/environment.h"
#include "platform/image_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace winstub;

namespace {

constexpr size_t photoBytes = size_t(8) << 20;
constexpr uint64_t mebibyte = uint64_t(1) << 20;

// A freed buffer is handed out again, cut or grown to the size asked for; zeroed when asked, even
// though its pages still hold what the last owner wrote. Sparse buffers give their pages back
// instead of clearing them, and read zero all the same.
TEST(ImageMemory, FreedBufferReturnsZeroedWhenAsked)
{
    const struct {
        const char* name;
        size_t freed;
        size_t asked;
    } cases[] = {
        {"same size", photoBytes, photoBytes},
        {"smaller", photoBytes * 2, photoBytes},
        {"larger", photoBytes, photoBytes * 2},
    };
    for (const ImageMemory::Contents contents : {ImageMemory::Zeroed, ImageMemory::Sparse}) {
        for (const auto& c : cases) {
            uint8_t* freed = nullptr;
            {
                ImageMemory dirty = ImageMemory::allocate(c.freed, ImageMemory::Uninitialized);
                ASSERT_TRUE(dirty) << c.name;
                std::memset(dirty.data(), 0xAB, dirty.size());
                freed = dirty.data();
            }
            ImageMemory zeroed = ImageMemory::allocate(c.asked, contents);
            ASSERT_TRUE(zeroed) << c.name;
            ASSERT_EQ(zeroed.size(), c.asked) << c.name;
            if (c.freed == c.asked) {
                EXPECT_EQ(zeroed.data(), freed) << c.name;
            }
            EXPECT_TRUE(std::all_of(zeroed.data(), zeroed.data() + zeroed.size(), [](uint8_t b) { return b == 0; }))
                << c.name << (contents == ImageMemory::Sparse ? ", sparse" : "");
            std::memset(zeroed.data(), 0xCD, zeroed.size());   // every byte may be written
        }
    }
}

TEST(ImageMemory, CountersFollowWhatIsHeld)
{
    const uint64_t before = imageMemoryCounters().heldBytes;
    resetImageMemoryPeak();
    {
        ImageMemory a = ImageMemory::allocate(3 * mebibyte, ImageMemory::Uninitialized);
        ImageMemory b = ImageMemory::allocate(5 * mebibyte, ImageMemory::Uninitialized);
        EXPECT_EQ(imageMemoryCounters().heldBytes, before + 8 * mebibyte);
    }
    const ImageMemoryCounters after = imageMemoryCounters();
    EXPECT_EQ(after.heldBytes, before);
    EXPECT_EQ(after.peakBytes, before + 8 * mebibyte);
    EXPECT_EQ(after.largestBuffer, 5 * mebibyte);
}

// Two DIB sections of about 6 MiB under a 10 MiB cap: each fits alone, one load cannot hold both.
TEST(ImageMemory, CapBoundsEverythingOneLoadHoldsAtOnce)
{
    ScopedProfile profile;
    profile->pixelMemoryCap = 10 * mebibyte;
    const int side = 1254;   // 1254 x 1254 x 4 bytes: about 6 MiB
    {
        gditest::Surface first(side, side);
        gditest::Surface second(side, side);
        EXPECT_NE(first.bitmap, 0u);
        EXPECT_NE(second.bitmap, 0u) << "outside a load every buffer is judged alone";
    }
    {
        const PixelLoad load;
        gditest::Surface first(side, side);
        ASSERT_NE(first.bitmap, 0u);
        {
            const PixelLoad nested;   // counts to the outer load
            gditest::Surface second(side, side);
            EXPECT_EQ(second.bitmap, 0u);
        }
        gditest::Surface small(1000, 1000);
        EXPECT_NE(small.bitmap, 0u);
    }
    {
        const PixelLoad load;
        {
            gditest::Surface first(side, side);
            ASSERT_NE(first.bitmap, 0u);
        }
        // What the load freed is no longer held.
        gditest::Surface second(side, side);
        EXPECT_NE(second.bitmap, 0u);
    }
}

} // namespace
