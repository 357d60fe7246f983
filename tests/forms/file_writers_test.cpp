/*
 * Checks that SavePicture on a PictureBox and FileCopy leave either their whole output or nothing,
 * through diskfaults::expectWholeOrNothing. That helper is given a folder, a label, a write onto a
 * target path and a check of the bytes written. It also checks that FileCopy from a missing source
 * returns false and creates no target.
 */
#include "forms/FileCopy.h"
#include "forms/PictureBox.h"
#include "forms/SavePicture.h"
#include "support/disk_faults.h"

#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using diskfaults::Bytes;

namespace {

fs::path faultFolder(const char* name)
{
    // The process id keeps the folders of test runs that happen at the same time apart.
    return fs::temp_directory_path() / ("snipwell_" + std::string(name) + "_" + std::to_string(::getpid()));
}

} // namespace

// The runtime's two writers, the picture saving behind Ctmp and the file copy behind the import.
TEST(FileWriters, SavePictureAndFileCopyWriteWholeOrNotAtAll)
{
    QWidget parent;
    forms::PictureBox box(&parent);
    box.BorderStyle(0);
    // Move works here in units of 15 per pixel, so 105 by 45 gives the 7-by-3 bitmap checked
    // below.
    box.Move(0, 0, 7 * 15, 3 * 15);
    box.BackColor(forms::RGB(200, 100, 50));
    box.Cls();
    diskfaults::expectWholeOrNothing(
        faultFolder("save_picture"), "SavePicture",
        [&](const std::string& target) { return forms::SavePicture(box, target); },
        [](const Bytes& written) {
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(written.data(), int(written.size()), "BMP"));
            EXPECT_EQ(decoded.size(), QSize(7, 3));
            // RGB(200, 100, 50) reads back as 0xC86432: 200 is 0xC8, 100 is 0x64 and 50 is 0x32,
            // and the mask drops QRgb's alpha byte.
            EXPECT_EQ(decoded.pixel(6, 2) & 0xFFFFFF, 0xC86432u);
        });

    // Larger than one chunk of the copy, so that it takes several writes.
    const fs::path sourceFolder = faultFolder("copy_source");
    fs::create_directories(sourceFolder);
    const std::string source = (sourceFolder / "photo.jpg").string();
    Bytes photo(200000);
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = uint8_t(i * 7 + i / 251);
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(photo.data()), std::streamsize(photo.size()));
    diskfaults::expectWholeOrNothing(
        faultFolder("file_copy"), "FileCopy", [&](const std::string& target) { return forms::FileCopy(source, target); },
        [&](const Bytes& written) { EXPECT_EQ(written, photo); });
    EXPECT_FALSE(forms::FileCopy((sourceFolder / "missing").string(), (sourceFolder / "copy").string()));
    EXPECT_FALSE(fs::exists(sourceFolder / "copy"));
    fs::remove_all(sourceFolder);
}
