// The tool's own roads over small files that declare more than the pixel-memory cap allows: the
// import draws no thumbnail of them and holds nothing near their declared size, and a small file
// whose decode fits goes on to the photo display as any photo does, within the cap.

#include "AppFixture.h"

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
    std::vector<std::string> names;
    for (size_t i = 0; i < files.size(); ++i) {
        // Appended, not "f" + the number: gcc -O3 reads that form's insert at the front as an
        // overlapping copy and warns.
        names.push_back("f");
        names.back() += std::to_string(i);
        writeFile(photoPath(names.back()), files[i].bytes);
    }
    answerOpen(names);
    const Growth growth = growthOf([&] { QTest::mouseClick(window->OPENcom, Qt::LeftButton); });
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(window->Lwh[i + 1]->Caption(), "") << files[i].name;
    EXPECT_EQ(services->messageBoxes.size(), files.size());
    EXPECT_LT(growth.imageMemory, residentSlack) << growth.imageMemory / mebibyte << " MiB";
    EXPECT_LT(growth.resident, residentSlack) << growth.resident / mebibyte << " MiB";
}

TEST_F(AppTest, ASmallFileWhoseDecodeFitsIsShownWithinTheCap)
{
    const uint64_t cap = winstub::Environment::current().pixelMemoryCap;
    writeFile(photoPath("grey.jpg"), encodedSquare(4000, 1, true, true));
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
