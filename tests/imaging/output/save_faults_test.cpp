/*
 * Drives each file-saving member of c32bppDIB through the disk-fault harness and checks that the
 * target ends up either fully written or untouched. A five by three opaque picture is saved
 * through a table of rows. Each row says whether GDI+ is present, whether its file should come
 * from GDI+'s encoder, how to save, and how to check the written bytes. The call log is reset
 * before each row, so its encoder count shows which writer ran. A second test makes the target
 * read-only and fails the first write, then expects the old bytes, mode 0444 and a single folder
 * entry; a complete save after that must also leave 0444.
 */
#include "OutputFixtures.h"

#include "imaging/c32bppDIB.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/user32_messagebox.h"
#include "support/disk_faults.h"
#include "tools/support/jpeg_reference.h"

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

using namespace outputfixture;
namespace fs = std::filesystem;
using diskfaults::Bytes;

namespace {

// Both dimensions feed picture() and every decoded-size check, so the checks follow if these
// change.
constexpr int32_t width = 5;
constexpr int32_t height = 3;

std::unique_ptr<c32bppDIB> picture()
{
    std::vector<uint32_t> pixels;
    // Each of the 15 pixels gets red k * 17 and green 255 - k * 9, with blue fixed at 0x30; for
    // the last one, k = 14, red is 238 and green 129, both still within a byte.
    for (int32_t k = 0; k < width * height; ++k)
        pixels.push_back(0xFF000000u | uint32_t(k * 17) << 16 | uint32_t(255 - k * 9) << 8 | 0x30);
    return makeImage(width, height, pixels, false);
}

// Only checks that the bytes decode as PNG at the picture's size; no pixel values are compared.
void expectPngOfPicture(const Bytes& written)
{
    const DecodedPng decoded = decodePng(written);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, uint32_t(width));
    EXPECT_EQ(decoded.height, uint32_t(height));
}

struct WriterRow {
    const char* name;
    bool gdiplusPresent;
    bool gdiplusEncodes;   // whether the file comes from GDI+'s encoder or from a writer of our own
    std::function<bool(c32bppDIB&, const std::string&)> save;
    diskfaults::WrittenCheck check;
};

fs::path faultFolder()
{
    // The process id keeps suites running in separate processes from sharing one fault folder.
    return fs::temp_directory_path() / ("snipwell_save_faults_" + std::to_string(::getpid()));
}

} // namespace

// Every file member, through each writer it can reach, under every disk fault.
TEST(SaveFaults, EveryFileMemberWritesWholeOrNotAtAll)
{
    // Records any message box that is raised; the test ends by expecting none, since every row
    // saves with the prompt off.
    winstub::ScriptedMessageBoxes boxes;
    const WriterRow rows[] = {
        {"SaveToFile (BMP)", true, false, [](c32bppDIB& image, const std::string& f) { return image.SaveToFile(f, false); },
         [](const Bytes& written) {
             QImage decoded;
             ASSERT_TRUE(decoded.loadFromData(written.data(), int(written.size()), "BMP"));
             EXPECT_EQ(decoded.size(), QSize(width, height));
         }},
        {"SaveToFile_PNG through GDI+", true, true,
         [](c32bppDIB& image, const std::string& f) { return image.SaveToFile_PNG(f, false); }, expectPngOfPicture},
        {"SaveToFile_PNG through its own writer", false, false,
         [](c32bppDIB& image, const std::string& f) { return image.SaveToFile_PNG(f, false); }, expectPngOfPicture},
        {"SaveToFile_JPG", true, true, [](c32bppDIB& image, const std::string& f) { return image.SaveToFile_JPG(f, 80, false); },
         [](const Bytes& written) {
             int w = 0, h = 0;
             Bytes rgb;
             ASSERT_TRUE(jpegreference::decode(written.data(), written.size(), JCS_RGB, w, h, rgb));
             EXPECT_EQ(std::make_pair(w, h), std::make_pair(width, height));
         }},
        {"SaveToFile_TGA", true, false,
         [](c32bppDIB& image, const std::string& f) { return image.SaveToFile_TGA(f, true, false, false, false); },
         [](const Bytes& written) {
             Bytes expected;
             // The expected file comes from the stream writer with the same three options on a
             // fresh picture, so the file path must write byte for byte what the stream path
             // writes.
             ASSERT_TRUE(picture()->SaveToStream_TGA(expected, true, false, false));
             EXPECT_EQ(written, expected);
         }},
    };
    for (const WriterRow& row : rows) {
        // A profile per row, so one row's GDI+ switch does not carry into the next.
        winstub::ScopedProfile profile;
        profile->gdiplusPresent = row.gdiplusPresent;
        auto image = picture();
        // Reset before the saves, so the encoder count read after the harness belongs to this row
        // alone.
        winstub::CallLog::reset();
        diskfaults::expectWholeOrNothing(
            faultFolder(), row.name, [&](const std::string& target) { return row.save(*image, target); }, row.check);
        // A row whose writer was never reached would pass on the other writer's file.
        EXPECT_EQ(winstub::CallLog::current().gdipEncode > 0, row.gdiplusEncodes) << row.name;
    }
    EXPECT_TRUE(boxes.questions.empty());
}

// The PNG, JPEG and TGA members may replace a read-only file; one that fails gives it back as it
// was, and a complete one keeps it read-only, as every replaced file keeps its permission bits.
TEST(SaveFaults, AReadOnlyFileStaysReadOnlyWhetherTheSaveFailsOrNot)
{
    const diskfaults::ReplacedFile file(faultFolder());
    auto image = picture();
    const std::function<bool(const std::string&)> members[] = {
        [&](const std::string& f) { return image->SaveToFile_PNG(f, false); },
        [&](const std::string& f) { return image->SaveToFile_JPG(f, 80, false); },
        [&](const std::string& f) { return image->SaveToFile_TGA(f, false, false, false, false); },
    };
    for (const auto& save : members) {
        file.reset();
        ::chmod(file.path().c_str(), 0444);
        {
            winstub::ScopedProfile profile;
            // Only the first write fails, and only inside this scope; the profile has ended before
            // the second, complete save.
            profile->disk.failingWrite = 1;
            EXPECT_FALSE(save(file.path()));
        }
        EXPECT_EQ(diskfaults::readBytes(file.path()), file.oldBytes);
        EXPECT_EQ(diskfaults::permissionBits(file.path()), mode_t(0444));
        // Exactly one entry is expected in the file's folder, so a failed save must leave nothing
        // beside the target.
        EXPECT_EQ(diskfaults::folderEntries(file.path().substr(0, file.path().rfind('/'))).size(), 1u);

        EXPECT_TRUE(save(file.path()));
        EXPECT_NE(diskfaults::readBytes(file.path()), file.oldBytes);
        EXPECT_EQ(diskfaults::permissionBits(file.path()), mode_t(0444));
    }
}
