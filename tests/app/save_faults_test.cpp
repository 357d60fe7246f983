#include "AppFixture.h"

#include "app/SaForm.h"
#include "support/disk_faults.h"

#include <filesystem>

namespace {

int successMessages(const forms::ScriptedServices& services)
{
    int count = 0;
    for (const auto& box : services.messageBoxes)
        count += box.title == "保存成功" ? 1 : 0;
    return count;
}

} // namespace

// A JPEG that cannot be written whole is no success, and the JPEG the user had stays.
TEST_F(AppTest, AFailingJpegWriteShowsNoSuccessAndKeepsTheOldJpeg)
{
    ASSERT_TRUE(blockPhoto(1600, 1200).save(QString::fromStdString(photoPath("p.jpg")), "JPEG", 90));
    importPhotos({"p.jpg"});
    window->Picv_Click(1);
    selectRowAndFrame(1);
    window->Cropcom_Click();
    ASSERT_TRUE(window->saveCom->Enabled());

    const std::string out = folderPath() + "/id.jpg";
    std::filesystem::copy_file(photoPath("p.jpg"), out);
    const diskfaults::Bytes old = diskfaults::readBytes(out);
    const auto entries = diskfaults::folderEntries(folderPath());
    const auto save = [&] {
        answerSave("id.jpg");
        services->messageBoxAnswers.push_back(forms::vbOK);   // replace it
        services->modalScripts.push_back([this](QDialog& dialog) {
            clickAtPlaceOf(*dynamic_cast<SaForm&>(dialog).Sok);
            return 0;
        });
        clickAtPlaceOf(*window->saveCom);
    };
    // The tool's JPEG goes out in one write.
    for (const diskfaults::FaultCase& fault : diskfaults::faultCases()) {
        const size_t boxes = services->messageBoxes.size();
        {
            winstub::ScopedProfile failing;
            failing->disk = fault.faults(1);
            save();
        }
        // Only the replace question was asked: the save was reached, and failed silently.
        ASSERT_EQ(services->messageBoxes.size(), boxes + 1) << fault.name;
        EXPECT_EQ(services->messageBoxes.back().title, "保存确认") << fault.name;
        EXPECT_EQ(diskfaults::readBytes(out), old) << fault.name;
        EXPECT_EQ(diskfaults::folderEntries(folderPath()), entries) << fault.name;
    }
    EXPECT_EQ(successMessages(*services), 0);

    save();
    EXPECT_EQ(successMessages(*services), 1);
    DecodedJpeg saved;
    ASSERT_TRUE(decodeJpeg(out, saved));
    EXPECT_EQ(std::make_pair(saved.width, saved.height), std::make_pair(358, 441));
}
