// Small files whose legal few bytes make a decoder hold far more than they are, loaded the way the
// tool loads a photo, with GDI+ present and without it: what one load holds stays under the
// pixel-memory cap, in the image allocator's counters and in the process's resident set, and a
// file that cannot fit beside its own decode is refused before anything its size is allocated.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/image_memory.h"
#include "support/oversized_pictures.h"
#include "support/peak_memory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace winstub;
using namespace oversizedpictures;

namespace {

constexpr uint64_t mebibyte = uint64_t(1) << 20;
// What a load may hold beside its counted pixel memory: the libraries' tables and row buffers and
// the allocators' slack.
constexpr uint64_t residentSlack = 64 * mebibyte;

struct SmallFile {
    NamedFile file;
    bool loads;
};

std::vector<SmallFile> smallFiles()
{
    std::vector<SmallFile> rows = {
        // 4000 x 4000 coefficients beside the picture: 96 MB in all
        {{"arithmetic progressive grey JPEG 4000 x 4000", encodedSquare(4000, 1, true, true)}, true},
        {{"arithmetic sequential JPEG 4000 x 4000", encodedSquare(4000, 3, true, false)}, true},
    };
    for (NamedFile& file : filesBeyondTheCap())
        rows.push_back({std::move(file), false});
    return rows;
}

TEST(LoadBounds, SmallFilesHoldNoMoreThanTheCapOnBothRoads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("picture").toStdString();
    for (const SmallFile& row : smallFiles()) {
        const Bytes& bytes = row.file.bytes;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        for (const bool gdiplus : {true, false}) {
            ScopedProfile profile;
            profile->gdiplusPresent = gdiplus;
            const uint64_t cap = profile->pixelMemoryCap;
            const std::string road = std::string(row.file.name) + (gdiplus ? ", GDI+ on" : ", GDI+ off");
            c32bppDIB image;
            const uint64_t heldBefore = imageMemoryCounters().heldBytes;
            const uint64_t residentBefore = peakmemory::residentBytes();
            bool loaded = false;
            const peakmemory::Peaks peaks = peakmemory::measure([&] {
                loaded = image.LoadPicture_File(path, 256, 256, false, 32);
            });
            const uint64_t heldPeak = peaks.imageMemoryBytes - heldBefore;
            const uint64_t residentPeak = peaks.residentBytes - std::min(peaks.residentBytes, residentBefore);
            EXPECT_EQ(loaded, row.loads) << road << " (" << bytes.size() << " bytes)";
            EXPECT_LE(heldPeak, cap) << road;
            EXPECT_LE(residentPeak, cap + residentSlack) << road << ": " << residentPeak / mebibyte << " MiB";
            if (!row.loads) {
                // Refused before the declared size is allocated.
                EXPECT_LT(heldPeak, residentSlack) << road << ": " << heldPeak / mebibyte << " MiB";
                EXPECT_LT(residentPeak, residentSlack) << road << ": " << residentPeak / mebibyte << " MiB";
            }
        }
    }
}

// A 1024 x 1024 picture (4 MiB) without subsampling, arithmetic-coded: its progressive form keeps
// 6 MiB of coefficients beside the image while it decodes, its sequential form a few rows.
TEST(LoadBounds, ProgressiveCoefficientsCountBesideThePicture)
{
    struct Case {
        bool progressive;
        uint64_t cap;
        bool loads;
    };
    const Case cases[] = {
        {false, 9 * mebibyte, true},
        {true, 9 * mebibyte, false},
        {true, 11 * mebibyte, true},
    };
    for (const Case& c : cases) {
        for (const bool gdiplus : {true, false}) {
            ScopedProfile profile;
            profile->gdiplusPresent = gdiplus;
            profile->pixelMemoryCap = c.cap;
            ByteArray bytes(encodedSquare(1024, 3, true, c.progressive));
            c32bppDIB image;
            EXPECT_EQ(image.LoadPicture_Stream(bytes), c.loads)
                << (c.progressive ? "progressive" : "sequential") << " under " << c.cap / mebibyte << " MiB"
                << (gdiplus ? ", GDI+ on" : ", GDI+ off");
        }
    }
}

} // namespace
