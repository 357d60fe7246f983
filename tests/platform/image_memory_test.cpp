// The image allocator: a freed photo-sized buffer comes back, zeroed when asked;
// a load is held to the pixel-memory cap as a whole, and so is the whole process, loads on
// several threads included; the counters see what is held.

#include "gdi_test_support.h"

#include "platform/environment.h"
#include "platform/image_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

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

// A freed buffer of the given size whose bytes all hold the pattern; the pattern shows whether a
// later buffer is that one handed out again, since fresh pages read as zero.
void freeWithPattern(size_t size, uint8_t pattern)
{
    ImageMemory memory = ImageMemory::allocate(size, ImageMemory::Uninitialized);
    ASSERT_TRUE(memory);
    std::memset(memory.data(), pattern, memory.size());
}

bool holdsPattern(const ImageMemory& memory, uint8_t pattern)
{
    return memory && memory.data()[0] == pattern && memory.data()[memory.size() - 1] == pattern;
}

// The program held this much at once a moment ago, as a photo's canvas beside it would; sparse
// memory is not kept for reuse, so nothing of it stays behind.
void onceHeld(size_t size)
{
    const ImageMemory memory = ImageMemory::allocate(size, ImageMemory::Sparse);
    ASSERT_TRUE(memory);
}

// A freed photo buffer is not cut down for a far smaller request (its pages would go back to the
// system, only for the photo's next buffer to fault in fresh ones), and comes back for one of its
// own size. The buffers kept and the memory held add up to no more than the pixel-memory cap.
TEST(ImageMemory, FreedBuffersWaitForRequestsOfAboutTheirSize)
{
    {
        onceHeld(64 * mebibyte);
        freeWithPattern(16 * mebibyte, 0x5A);
        const ImageMemory small = ImageMemory::allocate(4 * mebibyte, ImageMemory::Uninitialized);
        EXPECT_FALSE(holdsPattern(small, 0x5A)) << "the photo buffer was cut down for a quarter of it";
        const ImageMemory photo = ImageMemory::allocate(16 * mebibyte, ImageMemory::Uninitialized);
        EXPECT_TRUE(holdsPattern(photo, 0x5A));
    }
    const struct {
        uint64_t cap;
        size_t held;
        bool bothKept;
    } caps[] = {{64 * mebibyte, 0, true}, {24 * mebibyte, 0, false}, {40 * mebibyte, 16 * mebibyte, false}};
    for (const auto& c : caps) {
        ScopedProfile profile;
        profile->pixelMemoryCap = c.cap;
        onceHeld(64 * mebibyte);
        const ImageMemory held = ImageMemory::allocate(c.held, ImageMemory::Uninitialized);
        // A file's bytes and its picture's pixels, 28 MiB in all.
        freeWithPattern(8 * mebibyte, 0x11);
        freeWithPattern(20 * mebibyte, 0x22);
        const ImageMemory pixels = ImageMemory::allocate(20 * mebibyte, ImageMemory::Uninitialized);
        const ImageMemory file = ImageMemory::allocate(8 * mebibyte, ImageMemory::Uninitialized);
        EXPECT_TRUE(holdsPattern(pixels, 0x22)) << "cap " << c.cap / mebibyte << " MiB, held " << c.held / mebibyte;
        EXPECT_EQ(holdsPattern(file, 0x11), c.bothKept) << "cap " << c.cap / mebibyte << " MiB, held " << c.held / mebibyte;
    }
}

// A kept buffer never takes the pixel memory held and kept past the most held at once: a buffer
// freed before a larger one of another size is taken goes back to the system, unless the two
// were held together before, as a photo's pixels and its canvas are; a small buffer taken beside
// them costs the kept one only its tail, and what is left serves the next photo.
TEST(ImageMemory, FreedBuffersNeverRaiseTheMostHeldAtOnce)
{
    const struct {
        const char* name;
        bool heldTogether;
        size_t besideThem;
        bool photoComesBack;
    } cases[] = {
        {"one after the other", false, 0, false},
        {"held together", true, 0, true},
        {"held together, a file's bytes beside", true, 4 * mebibyte, true},
    };
    for (const auto& c : cases) {
        resetImageMemoryPeak();
        ImageMemory canvas;
        {
            ImageMemory photo = ImageMemory::allocate(16 * mebibyte, ImageMemory::Uninitialized);
            ASSERT_TRUE(photo);
            std::memset(photo.data(), 0x77, photo.size());
            if (c.heldTogether)
                canvas = ImageMemory::allocate(40 * mebibyte, ImageMemory::Uninitialized);
        }
        if (!c.heldTogether)
            canvas = ImageMemory::allocate(40 * mebibyte, ImageMemory::Uninitialized);
        ASSERT_TRUE(canvas);
        const ImageMemory file = ImageMemory::allocate(c.besideThem, ImageMemory::Uninitialized);
        const ImageMemory again = ImageMemory::allocate(16 * mebibyte, ImageMemory::Uninitialized);
        ASSERT_TRUE(again);
        EXPECT_EQ(again.data()[0] == 0x77, c.photoComesBack) << c.name;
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
TEST(ImageMemory, CapBoundsEverythingTheProcessHoldsAtOnce)
{
    ScopedProfile profile;
    profile->pixelMemoryCap = 10 * mebibyte;
    const int side = 1254;   // 1254 x 1254 x 4 bytes: about 6 MiB
    {
        gditest::Surface first(side, side);
        gditest::Surface second(side, side);
        EXPECT_NE(first.bitmap, 0u);
        EXPECT_EQ(second.bitmap, 0u) << "outside a load too, what is held anywhere counts";
        const PixelLoad load;
        EXPECT_FALSE(pixelMemoryWouldFit(6 * mebibyte)) << "nor would it fit later";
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

// A load on another thread that was allowed room keeps it until it holds it or ends: a load here
// cannot take the same room meanwhile, is told it was crowded out, and has it once the other ends.
TEST(ImageMemory, RoomAllowedToOneLoadIsSetAsideFromTheOthers)
{
    ScopedProfile profile;
    profile->pixelMemoryCap = 10 * mebibyte;
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0;   // 1: the other load was allowed its room; 2: it may end
    std::thread other([&] {
        const PixelLoad load;
        EXPECT_TRUE(pixelMemoryAllowed(6 * mebibyte));
        std::unique_lock lock(mutex);
        step = 1;
        changed.notify_all();
        changed.wait(lock, [&] { return step == 2; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return step == 1; });
    }
    {
        const PixelLoad load;
        // What another running load holds or was allowed does not make a picture too large to open.
        EXPECT_TRUE(pixelMemoryWouldFit(9 * mebibyte));
        EXPECT_TRUE(pixelMemoryAllowed(3 * mebibyte));
        EXPECT_FALSE(load.crowdedOut());
        EXPECT_FALSE(pixelMemoryAllowed(6 * mebibyte));
        EXPECT_TRUE(load.crowdedOut());
    }
    {
        const std::lock_guard lock(mutex);
        step = 2;
    }
    changed.notify_all();
    other.join();
    const PixelLoad load;
    EXPECT_TRUE(pixelMemoryAllowed(6 * mebibyte));
    EXPECT_FALSE(load.crowdedOut());
}

} // namespace
