// The tool's own roads over small files that declare more than the pixel-memory cap allows: the
// import draws no thumbnail of them and holds nothing near their declared size, and a small file
// whose decode fits goes on to the photo display as any photo does, within the cap. Files that
// each fit come in together within the one cap.

#include "AppFixture.h"

#include "app/ThumbnailWorkers.h"
#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/image_memory.h"
#include "support/oversized_pictures.h"
#include "support/peak_memory.h"

#include <QTest>

#include <fstream>

using namespace oversizedpictures;

namespace {

constexpr uint64_t mebibyte = uint64_t(1) << 20;
constexpr uint64_t residentSlack = 64 * mebibyte;

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// prefix, number and suffix, appended in turn: gcc -O3 reads "p" + a number's insert at the front
// as an overlapping copy and warns.
std::string numberedName(const char* prefix, size_t number, const char* suffix)
{
    std::string name = prefix;
    name += std::to_string(number);
    name += suffix;
    return name;
}

// Peaks of a step above what was held before it.
struct Growth {
    uint64_t imageMemory = 0;
    uint64_t resident = 0;
};

template <typename Step>
Growth growthOf(Step&& step)
{
    const uint64_t heldBefore = winstub::imageMemoryCounters().heldBytes;
    const uint64_t residentBefore = peakmemory::residentBytes();
    const peakmemory::Peaks peaks = peakmemory::measure(step);
    return {peaks.imageMemoryBytes - heldBefore, peaks.residentBytes - std::min(peaks.residentBytes, residentBefore)};
}

} // namespace

TEST_F(AppTest, ThumbnailsOfFilesBeyondTheCapAreRefusedWithoutTheirSize)
{
    const std::vector<NamedFile> files = filesBeyondTheCap();
    // An import takes as many files as the strip has slots.
    for (size_t first = 0; first < files.size(); first += size_t(PSFor::slotCount)) {
        const size_t count = std::min(files.size() - first, size_t(PSFor::slotCount));
        std::vector<std::string> names;
        for (size_t i = first; i < first + count; ++i) {
            names.push_back(numberedName("f", i, ""));
            writeFile(photoPath(names.back()), files[i].bytes);
        }
        answerOpen(names);
        const size_t boxesBefore = services->messageBoxes.size();
        const Growth growth = growthOf([&] { QTest::mouseClick(window->OPENcom, Qt::LeftButton); });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(window->Lwh[i + 1]->Caption(), "") << files[first + i].name;
        EXPECT_EQ(services->messageBoxes.size() - boxesBefore, count);
        EXPECT_LT(growth.imageMemory, residentSlack) << growth.imageMemory / mebibyte << " MiB";
        EXPECT_LT(growth.resident, residentSlack) << growth.resident / mebibyte << " MiB";
    }
}

TEST_F(AppTest, ASmallFileWhoseDecodeFitsIsShownWithinTheCap)
{
    const uint64_t cap = winstub::Environment::current().pixelMemoryCap;
    writeFile(photoPath("grey.jpg"), withScanDataPadded(encodedSquare(4000, 1, true, true), 600));
    answerOpen({"grey.jpg"});
    const Growth thumbnail = growthOf([&] { QTest::mouseClick(window->OPENcom, Qt::LeftButton); });
    ASSERT_EQ(window->Lwh[1]->Caption(), "4000*4000");
    const Growth photo = growthOf([&] { clickAtPlaceOf(*window->Picv[1]); });
    EXPECT_EQ(window->photo().Width(), 4000);
    for (const Growth& growth : {thumbnail, photo}) {
        EXPECT_LE(growth.imageMemory, cap);
        EXPECT_LE(growth.resident, cap + residentSlack) << growth.resident / mebibyte << " MiB";
    }
}

// Each file alone fits under the cap; 18 of them drawn at once would hold the cap many times over.
// Whatever their names, they are decoded by their bytes. The cap is lowered so that the import stays
// cheap: the files scale with it.
TEST_F(AppTest, AnImportOfFilesJustUnderTheCapHoldsOneCapInAll)
{
    // The window's own pictures, its shown photo among them, take their part of the cap too: the
    // import has the rest.
    ASSERT_TRUE(blockPhoto(1200, 900).save(QString::fromStdString(photoPath("shown.jpg")), "JPEG", 90));
    answerOpen({"shown.jpg"});
    QTest::mouseClick(window->OPENcom, Qt::LeftButton);
    clickAtPlaceOf(*window->Picv[1]);
    ASSERT_EQ(window->photo().Width(), 1200);
    winstub::ScopedProfile profile;
    constexpr uint64_t room = 32 * mebibyte;
    profile->pixelMemoryCap = winstub::imageMemoryCounters().heldBytes + room;
    // 2790 x 2790 x 4 and 2680 x 2680 x 4 bytes: 93 and 86 % of the room.
    struct Kind {
        Bytes bytes;
        const char* size;
    };
    const Kind kinds[] = {
        {gifWithScreen(2790, 2790), "2790*2790"},
        {runLengthBmpEndingAtOnce(2790, 2790), "2790*2790"},
        {pngOfZeroRows({2680, 2680, 8, 6, 0}, size_t(2680) * (1 + 2680 * 4)), "2680*2680"},
    };
    std::vector<std::string> names;
    for (int slot = 1; slot <= PSFor::slotCount; ++slot) {
        names.push_back(numberedName("p", size_t(slot), slot % 2 ? ".jpg" : ".png"));
        writeFile(photoPath(names.back()), kinds[size_t(slot) % 3].bytes);
    }
    answerOpen(names);
    const Growth growth = growthOf([&] { QTest::mouseClick(window->OPENcom, Qt::LeftButton); });
    for (int slot = 1; slot <= PSFor::slotCount; ++slot)
        EXPECT_EQ(window->Lwh[size_t(slot)]->Caption(), kinds[size_t(slot) % 3].size) << slot;
    EXPECT_TRUE(services->messageBoxes.empty());
    EXPECT_EQ(window->thumbnailsPlacedFromAhead(), PSFor::slotCount);
    EXPECT_EQ(window->photo().Width(), 1200);
    EXPECT_LE(growth.imageMemory, room) << growth.imageMemory / mebibyte << " MiB";
    EXPECT_LE(growth.resident, room + residentSlack) << growth.resident / mebibyte << " MiB";
}

// A JPEG's thumbnail is decoded at an eighth of its size and takes only that: eighteen that each
// declare nearly the whole room all draw at once, none crowded out by another's full size.
TEST_F(AppTest, JpegThumbnailsTakeOnlyTheirReducedDecode)
{
    winstub::ScopedProfile profile;
    constexpr uint64_t room = 32 * mebibyte;
    profile->pixelMemoryCap = winstub::imageMemoryCounters().heldBytes + room;
    // 2792 x 2792 x 4 bytes, 93 % of the room; an eighth of each side is 349. Its 121,801 blocks
    // need 238 bytes of arithmetic-coded data to pass the floor.
    const Bytes jpeg = withScanDataPadded(encodedSquare(2792, 1, true, false), 300);
    std::vector<std::string> names;
    for (int slot = 1; slot <= PSFor::slotCount; ++slot) {
        names.push_back(numberedName("j", size_t(slot), ".jpg"));
        writeFile(photoPath(names.back()), jpeg);
    }
    answerOpen(names);
    const int64_t drawnAgainBefore = ThumbnailWorkers::drawnAgainAlone();
    const Growth growth = growthOf([&] { QTest::mouseClick(window->OPENcom, Qt::LeftButton); });
    for (int slot = 1; slot <= PSFor::slotCount; ++slot)
        EXPECT_EQ(window->Lwh[size_t(slot)]->Caption(), "2792*2792") << slot;
    EXPECT_TRUE(services->messageBoxes.empty());
    EXPECT_EQ(ThumbnailWorkers::drawnAgainAlone(), drawnAgainBefore);
    EXPECT_LT(growth.imageMemory, room / 4) << growth.imageMemory / mebibyte << " MiB";
}
