#include "AppFixture.h"

#include "app/FrameCatalogue.h"
#include "app/Hform.h"
#include "app/IDfor.h"
#include "app/ModDlgSelectFileInfo.h"
#include "app/Module1.h"
#include "app/NumberFormat.h"
#include "app/SaForm.h"
#include "app/SaveJPG.h"
#include "app/SleFor.h"
#include "app/TFor.h"
#include "assets/FramePictures.h"
#include "forms/TextBox.h"
#include "imaging/c32bppDIB.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/image_memory.h"
#include "support/peak_memory.h"

#include <QFile>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

void writeFixtures(const std::string& folder)
{
    ASSERT_TRUE(blockPhoto(4000, 3000).save(QString::fromStdString(folder + "/in/a.jpg"), "JPEG", 95));
    ASSERT_TRUE(blockPhoto(3000, 4000).save(QString::fromStdString(folder + "/in/b.png"), "PNG"));
    std::ofstream(folder + "/in/bad.jpg") << std::string(200, 'x');
}

int messagesWithText(const forms::ScriptedServices& services, const std::string& text)
{
    int count = 0;
    for (const auto& box : services.messageBoxes)
        count += box.text == text ? 1 : 0;
    return count;
}

} // namespace

TEST(NumberFormatTest, TwoDecimalsRoundTheFifteenDigitDecimal)
{
    struct Case {
        double value;
        float expected;
    };
    for (const Case& c : {Case{4005.0 / 3000, 1.34f}, Case{2.675, 2.68f}, Case{0.125, 0.13f},
                          Case{9000.0 / 9330, 0.96f}, Case{60000.0 / 9330, 6.43f}, Case{643.0 / 358, 1.8f},
                          Case{441.0 / 358, 1.23f}, Case{0.004, 0.0f}})
        EXPECT_EQ(NumberFormat::roundTwoDecimals(c.value), c.expected) << c.value;
    EXPECT_EQ(NumberFormat::leadingNumber("300.5x"), 300.5);
    EXPECT_EQ(NumberFormat::leadingNumber("abc"), 0);
}

TEST(Module1Test, FitMeetsTheLongerSideAndCentres)
{
    struct Case {
        int W, H, B, C, w, h, X, Y;
    };
    const Case cases[] = {
        {4000, 3000, 102, 72, 102, 76, 0, -2}, {4000, 1000, 102, 72, 102, 26, 0, 23},
        {3000, 4000, 102, 72, 54, 72, 24, 0},  {53, 72, 102, 72, 53, 72, 24, 0},
        {72, 102, 102, 72, 51, 72, 26, 0},     {50, 50, 102, 72, 102, 102, 0, -15},
        {300, 300, 102, 72, 72, 72, 15, 0},    {1000, 900, 102, 72, 102, 92, 0, -10},
        {100, 72, 102, 72, 102, 73, 0, 0},     {1920, 1080, 102, 72, 102, 57, 0, 8},
        {643, 791, 358, 441, 358, 441, 0, 0},  {857, 482, 800, 448, 800, 450, 0, -1},
        {643, 1929, 267, 800, 267, 800, 0, 0},
    };
    for (const Case& c : cases) {
        Module1::FittedRectangle fitted;
        ASSERT_TRUE(Module1::fitPictureInBox(c.W, c.H, c.B, c.C, fitted));
        EXPECT_EQ((std::vector<int>{fitted.w, fitted.h, fitted.X, fitted.Y}), (std::vector<int>{c.w, c.h, c.X, c.Y}))
            << c.W << "x" << c.H << " in " << c.B << "x" << c.C;
    }
    Module1::FittedRectangle none;
    EXPECT_FALSE(Module1::fitPictureInBox(0, 0, 102, 72, none));
}

TEST(ModDlgSelectFileInfoTest, FolderAndNamesComeFromTheDialogResult)
{
    using ModDlgSelectFileInfo::GetDlgSelectFileInfo;
    auto one = GetDlgSelectFileInfo("/p/a.jpg", "/p");
    EXPECT_EQ(one.Path, "/p/");
    EXPECT_EQ(one.Files, std::vector<std::string>{"a.jpg"});
    auto root = GetDlgSelectFileInfo("/a.jpg", "/");
    EXPECT_EQ(root.Path, "/");
    EXPECT_EQ(root.Files, std::vector<std::string>{"a.jpg"});
    auto several = GetDlgSelectFileInfo(std::string("/p\0a.jpg\0b c.png\0照片.jpg", sizeof("/p\0a.jpg\0b c.png\0照片.jpg") - 1), "/p");
    EXPECT_EQ(several.Count, 3);
    EXPECT_EQ(several.Files, (std::vector<std::string>{"a.jpg", "b c.png", "照片.jpg"}));
}

TEST_F(AppTest, StartStateImportAndPaging)
{
    writeFixtures(folderPath());
    EXPECT_EQ(window->Caption(), "Fotorra - 证照Snipwell");
    // The window's 15240 x 11010 twips at 15 twips to the pixel: the offscreen platform has no
    // window manager to clamp or decorate it.
    EXPECT_EQ(window->width(), 1016);
    EXPECT_EQ(window->height(), 734);
    EXPECT_EQ(window->List1->ListCount(), 31);
    EXPECT_EQ(window->Picv.size(), 19u);
    EXPECT_EQ(window->Node.size(), 8u);
    EXPECT_EQ(SaveJPG::JpgQuality, 80);
    for (CommandButton* on : {window->OPENcom, window->Command1, window->StylerButton3, window->Lcom, window->Rcom})
        EXPECT_TRUE(on->Enabled()) << on->Name;
    for (CommandButton* off : {window->RLcom, window->RRcom, window->RL1, window->RR1, window->StylerButton1,
                               window->Cropcom, window->saveCom, window->Printcom, window->Selcom})
        EXPECT_FALSE(off->Enabled()) << off->Name;
    screenshot(*window, "A_start");

    // A row before any photo only moves the highlight.
    window->List1->ListIndex(1);
    EXPECT_FALSE(window->L->Visible());

    // The real button, clicked with the mouse.
    answerOpen({"a.jpg", "b.png", "bad.jpg"});
    QTest::mouseClick(window->OPENcom, Qt::LeftButton);
    EXPECT_EQ(window->importBatch(), 1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(std::filesystem::exists(tmpPho("1-" + std::to_string(i))));
    EXPECT_EQ(messagesWithText(*services, " 导入文件时出现错误! "), 1);
    EXPECT_EQ(services->messageBoxes.back().title, "Snipwell");
    EXPECT_EQ(window->Lwh[1]->Caption(), "4000*3000");
    EXPECT_EQ(window->Lwh[2]->Caption(), "3000*4000");
    EXPECT_EQ(window->Lwh[3]->Caption(), "");
    EXPECT_TRUE(window->slotPath(3).empty());
    EXPECT_EQ(window->Labco->Caption(), "当前已导入2张原图");
    EXPECT_FALSE(window->PB1->Visible());
    // Slot 1: 102 x 76 at Y = -2, so the slot's top and bottom rows are photo, not background.
    const QImage slot = window->Picv[1]->Image();
    EXPECT_NE(slot.pixelColor(50, 0), QColor(255, 255, 225));
    // Slot 2: 54 x 72 at X = 24: column 10 is background.
    EXPECT_EQ(window->Picv[2]->Image().pixelColor(10, 36), QColor(255, 255, 225));
    EXPECT_FALSE(window->RRcom->Enabled());
    screenshot(*window, "B_after_import");

    // An empty slot only records its number.
    window->Picv_Click(3);
    EXPECT_EQ(window->selectedSlot(), 3);
    EXPECT_FALSE(window->Pic->Visible());

    // Nineteen files: the message and a new dialog, nothing copied.
    std::vector<std::string> nineteen(19, "a.jpg");
    answerOpen(nineteen);
    window->OPENcom->ClickHandler();
    EXPECT_EQ(messagesWithText(*services, "每次最多只能导入18张图片,请重新选择"), 1);
    EXPECT_EQ(window->importBatch(), 1);

    window->Rcom_Click();
    window->Rcom_Click();
    EXPECT_EQ(window->Picload->Top(), -18000);
    window->Rcom_Click();
    EXPECT_EQ(window->thumbPage(), 3);
    window->Lcom_Click();
    EXPECT_EQ(window->Picload->Top(), -9000);

    // A second import of one file: batch 2 beside batch 1, back on page 1.
    importPhotos({"b.png"});
    EXPECT_EQ(window->importBatch(), 2);
    EXPECT_TRUE(std::filesystem::exists(tmpPho("2-1")));
    EXPECT_TRUE(std::filesystem::exists(tmpPho("1-1")));
    EXPECT_EQ(window->Picload->Top(), 0);
    EXPECT_TRUE(window->slotPath(2).empty());

    window->close();
    EXPECT_EQ(tmpPhoEntryCount(), 0);
}

TEST_F(AppTest, MissingTmpPhoEndsTheImportSilently)
{
    writeFixtures(folderPath());
    std::filesystem::remove_all(folderPath() + "/TmpPho");
    importPhotos({"a.jpg"});
    EXPECT_TRUE(services->messageBoxes.empty());
    EXPECT_EQ(window->importBatch(), 1);
    EXPECT_TRUE(window->PB1->Visible());
    EXPECT_EQ(window->Labco->Caption(), "");
    EXPECT_FALSE(std::filesystem::exists(folderPath() + "/TmpPho"));
    EXPECT_EQ(window->workingFolder(), "");
    window->close();
    EXPECT_TRUE(services->messageBoxes.empty());
}

TEST_F(AppTest, IdentityCardRoadFromSelectionToSavedJpeg)
{
    writeFixtures(folderPath());
    importPhotos({"a.jpg"});
    // The road by the mouse: each click reaches whatever lies on top at its place.
    clickAtPlaceOf(*window->Picv[1]);
    EXPECT_TRUE(window->Pic->Visible());
    EXPECT_FLOAT_EQ(window->viewScale(), 6.43f);
    EXPECT_EQ(window->Picll->surface().width(), 4000);
    EXPECT_EQ(window->Picll->surface().height(), 4000);
    EXPECT_TRUE(window->RRcom->Enabled());
    EXPECT_FALSE(window->Cropcom->Enabled());

    clickListRow(1);
    EXPECT_EQ(window->List1->ListIndex(), 1);
    EXPECT_FLOAT_EQ(window->L->Left(), 3915);
    EXPECT_FLOAT_EQ(window->L->Top(), 3742.5f);
    EXPECT_EQ(window->Values[0]->Caption(), "二代身份证,居住证");
    EXPECT_EQ(window->Values[2]->Caption(), "358 x 441");
    EXPECT_FALSE(window->Selcom->Enabled());
    clickAtPlaceOf(*window->L);
    EXPECT_TRUE(window->Cropcom->Enabled());
    EXPECT_FLOAT_EQ(window->Node[0]->Left(), 3795);
    EXPECT_FLOAT_EQ(window->Node[7]->Top(), 5587.5f);
    EXPECT_TRUE(window->Node[3]->Visible());

    // A handle dragged over the box goes through the entry's shape (the rules: CropFrame tests).
    window->ResizeFrameByHandle(7, 6000, 7000);
    EXPECT_NEAR(window->L->Height(), 2564.55, 0.01);
    // The entry chosen again puts the frame back at its start, centred: 1500 x 1845 at 3915, 3742.5.
    clickListRow(0);
    clickListRow(1);
    clickAtPlaceOf(*window->L);
    ASSERT_FLOAT_EQ(window->L->Left(), 3915);
    ASSERT_FLOAT_EQ(window->L->Height(), 1845);
    screenshot(*window, "B2_photo_with_frame");

    clickAtPlaceOf(*window->Cropcom);
    EXPECT_FALSE(window->L->Visible());
    EXPECT_EQ(window->Pic2->surface().width(), 643);
    EXPECT_EQ(window->Pic2->surface().height(), 791);
    EXPECT_EQ(window->Pout->surface().width(), 358);
    EXPECT_EQ(window->Pout->surface().height(), 441);
    EXPECT_FLOAT_EQ(window->resultRatio(), 1.23f);
    EXPECT_NEAR(window->Pic->Width(), 7317.07, 0.01);
    EXPECT_FLOAT_EQ(window->Pic->Height(), 9000);
    EXPECT_FLOAT_EQ(window->viewScale(), 0.73f);
    EXPECT_TRUE(window->saveCom->Enabled());
    EXPECT_TRUE(window->Printcom->Enabled());
    EXPECT_FALSE(window->RRcom->Enabled());
    EXPECT_EQ(window->Values[0]->Caption(), "");
    // Ctmp is a 24-bpp BMP of the scaled crop.
    QFile ctmp(QString::fromStdString(tmpPho("Ctmp")));
    ASSERT_TRUE(ctmp.open(QIODevice::ReadOnly));
    const QByteArray header = ctmp.read(30);
    EXPECT_EQ(header.left(2), "BM");
    EXPECT_EQ(uint8_t(header[28]), 24);
    EXPECT_EQ(QImage(QString::fromStdString(tmpPho("Ctmp"))).size(), QSize(358, 441));
    screenshot(*window, "C_after_crop");

    // The quality window: 95, OK, the path from the dialog, the success message.
    const std::string out = folderPath() + "/id.jpg";
    answerSave("id.jpg");
    services->modalScripts.push_back([this](QDialog& dialog) {
        auto& quality = dynamic_cast<SaForm&>(dialog);
        EXPECT_EQ(quality.Lh->Caption(), "80");
        quality.SQ1->slider()->setValue(95);
        EXPECT_EQ(quality.Lh->Caption(), "95");
        screenshot(quality, "D_quality_window");
        clickAtPlaceOf(*quality.Sok);
        return 0;
    });
    clickAtPlaceOf(*window->saveCom);
    EXPECT_EQ(SaveJPG::JpgQuality, 95);
    ASSERT_FALSE(services->messageBoxes.empty());
    EXPECT_EQ(services->messageBoxes.back().text, "  图片已保存到:\n  " + out + "  ");
    EXPECT_EQ(services->messageBoxes.back().title, "保存成功");
    DecodedJpeg saved;
    ASSERT_TRUE(decodeJpeg(out, saved));
    EXPECT_EQ(saved.width, 358);
    EXPECT_EQ(saved.height, 441);
    ASSERT_NE(window->photo().Handle(), 0u);
    {
        // The crop's top-left lies at photo pixel (1678, 1104); the output is 358/643 of it.
        const double scale = 643.0 / 358.0;
        for (const QPoint probe : {QPoint(40, 40), QPoint(300, 400), QPoint(200, 100)}) {
            const int px = 1678 + int(probe.x() * scale), py = 1104 + int(probe.y() * scale);
            if (px % 500 < 8 || px % 500 > 492 || py % 500 < 8 || py % 500 > 492)
                continue;
            const QColor expected = blockColour(px, py);
            const QColor got = saved.at(probe.x(), probe.y());
            EXPECT_NEAR(got.red(), expected.red(), 12) << probe.x() << "," << probe.y();
            EXPECT_NEAR(got.green(), expected.green(), 12);
            EXPECT_NEAR(got.blue(), expected.blue(), 12);
        }
    }

    // The same path again: the question names exactly the path written; Cancel keeps the file.
    const auto before = std::filesystem::last_write_time(out);
    const size_t boxes = services->messageBoxes.size();
    answerSave("id.jpg");
    services->messageBoxAnswers.push_back(forms::vbCancel);
    services->modalScripts.push_back([](QDialog& dialog) {
        auto& quality = dynamic_cast<SaForm&>(dialog);
        EXPECT_EQ(quality.Lh->Caption(), "95");
        quality.Sok->ClickHandler();
        return 0;
    });
    window->saveCom->ClickHandler();
    ASSERT_EQ(services->messageBoxes.size(), boxes + 1);
    EXPECT_EQ(services->messageBoxes.back().text, out + ", 文件已存在,要替换它吗？");
    EXPECT_EQ(services->messageBoxes.back().title, "保存确认");
    EXPECT_EQ(std::filesystem::last_write_time(out), before);

    // The information window and its link.
    services->modalScripts.push_back([](QDialog& dialog) {
        auto& info = dynamic_cast<TFor&>(dialog);
        EXPECT_EQ(info.Caption(), " Fotorra");
        info.Label3_Click();
        return 0;
    });
    clickAtPlaceOf(*window->Printcom);
    ASSERT_EQ(services->shellCommands.size(), 1u);
    EXPECT_EQ(services->shellCommands[0], "explorer.exe https://example.com/snipwell/download ");

    window->close();
    EXPECT_EQ(tmpPhoEntryCount(), 0);
}

TEST_F(AppTest, EachRowShowsItsOwnFramePictureAgainAndAgain)
{
    writeFixtures(folderPath());
    importPhotos({"a.jpg"});
    window->Picv_Click(1);
    // Row 1 is the identity card (Im1), row 26 a ratio row with a picture of its own.
    for (int row : {1, 26, 1}) {
        window->List1->ListIndex(row);
        const int number = FrameCatalogue::rows()[size_t(row)].picture;
        ASSERT_GT(number, 0) << row;
        EXPECT_EQ(window->L->Picture(), FramePictures::picture(number)) << row;
    }
}

TEST_F(AppTest, RatioRoadWithExactSize)
{
    writeFixtures(folderPath());
    importPhotos({"a.jpg"});
    window->Picv_Click(1);
    window->List1->ListIndex(26);
    EXPECT_TRUE(window->Selcom->Enabled());
    EXPECT_FLOAT_EQ(SaveJPG::FrameRatio, 0.75f);
    services->modalScripts.push_back([this](QDialog& dialog) {
        auto& size = dynamic_cast<SleFor&>(dialog);
        EXPECT_EQ(size.Caption(), "");
        EXPECT_FALSE(size.Thh->isEnabled());
        size.Tww->Text("400");
        EXPECT_EQ(size.Thh->Text(), "300");
        int16_t key = 'a';
        size.Tww->KeyPress(key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(services->messageBoxes.back().text, "必需输入阿拉伯数字!");
        size.Sok_Click();
        return 0;
    });
    clickAtPlaceOf(*window->Selcom);
    EXPECT_EQ(services->modalWindows, std::vector<std::string>{"SleFor"});
    EXPECT_NEAR(window->L->Width(), 933.13, 0.01);
    EXPECT_NEAR(window->L->Height(), 699.84, 0.01);
    EXPECT_EQ(window->Values[2]->Caption(), "400 x 300");
    EXPECT_FALSE(window->Cropcom->Enabled());
    window->L->Click();
    EXPECT_EQ(window->Values[2]->Caption(), "400 x 300");
    window->Cropcom_Click();
    EXPECT_EQ(window->Pout->surface().width(), 800);
    EXPECT_EQ(window->Pout->surface().height(), 600);
    // A ratio entry saves the raw crop.
    DecodedJpeg saved;
    ASSERT_TRUE(saveAndDecode("ratio.jpg", saved));
    EXPECT_EQ(saved.width, 400);
    EXPECT_EQ(saved.height, 300);
}

TEST_F(AppTest, SizeCheckRefusesMoreThanThePhoto)
{
    writeFixtures(folderPath());
    importPhotos({"a.jpg"});
    window->Picv_Click(1);
    window->List1->ListIndex(26);
    const float widthBefore = window->L->Width();
    services->modalScripts.push_back([](QDialog& dialog) {
        auto& size = dynamic_cast<SleFor&>(dialog);
        size.Tww->Text("5000");
        size.Sok_Click();
        return 0;
    });
    window->Selcom->ClickHandler();
    EXPECT_EQ(services->messageBoxes.back().text, "指定的像素大于原图的像素");
    EXPECT_FLOAT_EQ(window->L->Width(), widthBefore);
}

// The output was cut for the entry chosen at the crop, so the save sizes it by that entry's kind
// even when another row is chosen before saving.
TEST_F(AppTest, SaveUsesTheKindRememberedAtCropTime)
{
    writeFixtures(folderPath());
    importPhotos({"a.jpg"});
    window->Picv_Click(1);
    selectRowAndFrame(1);
    window->Cropcom_Click();
    window->List1->ListIndex(26);
    DecodedJpeg saved;
    ASSERT_TRUE(saveAndDecode("kind.jpg", saved));
    EXPECT_EQ(saved.width, 358);
    EXPECT_EQ(saved.height, 441);
}

// A new import fills the thumbnails but leaves the shown photo as it was, so a turn still turns the
// photo chosen before the import.
TEST_F(AppTest, RotationAfterANewImportRedrawsTheSelectedPhoto)
{
    writeFixtures(folderPath());
    importPhotos({"a.jpg"});
    window->Picv_Click(1);
    importPhotos({"b.png"});
    window->rotate(*window->RRcom, 90);
    EXPECT_EQ(window->shownPhotoPath(), tmpPho("1-1"));
    EXPECT_EQ(SaveJPG::OriginalWidth, "4000");
    EXPECT_EQ(SaveJPG::OriginalHeight, 3000);
    EXPECT_FLOAT_EQ(window->viewScale(), 6.43f);
    EXPECT_EQ(window->rotateAngle(), 90);
    EXPECT_TRUE(window->RRcom->Enabled());
    EXPECT_FALSE(window->Cropcom->Enabled());
    for (int i = 0; i < 3; ++i)
        window->rotate(*window->RRcom, 90);
    EXPECT_EQ(window->rotateAngle(), 360);
}

// A frame covering less than one source pixel would cut an empty picture: the crop is refused and
// nothing changes.
TEST_F(AppTest, ZeroHeightFrameRefusesTheCrop)
{
    writeFixtures(folderPath());
    importPhotos({"a.jpg"});
    window->Picv_Click(1);
    selectRowAndFrame(30);
    window->ResizeFrameByHandle(4, 0, window->L->Top());
    EXPECT_FLOAT_EQ(window->L->Height(), 0);
    window->Cropcom_Click();
    EXPECT_TRUE(window->Cropcom->Enabled());
    EXPECT_TRUE(window->L->Visible());
    EXPECT_FALSE(std::filesystem::exists(tmpPho("Ctmp")));
}

// A write that fails must never be reported as saved.
TEST_F(AppTest, UnwritableTargetShowsNoSuccess)
{
    writeFixtures(folderPath());
    importPhotos({"a.jpg"});
    window->Picv_Click(1);
    selectRowAndFrame(1);
    window->Cropcom_Click();
    forms::FileDialogResult result;
    result.folder = folderPath() + "/no-such-folder";
    result.FileName = result.folder + "/x.jpg";
    services->fileDialogAnswers.push_back(result);
    services->modalScripts.push_back([](QDialog& dialog) {
        dynamic_cast<SaForm&>(dialog).Sok->ClickHandler();
        return 0;
    });
    const size_t boxes = services->messageBoxes.size();
    window->saveCom->ClickHandler();
    EXPECT_EQ(services->messageBoxes.size(), boxes);
    EXPECT_THROW(SaveJPG::SavePictureJPG(window->Pout->imageHandle(), result.FileName, 80), SaveJPG::SaveError);
}

// A crop whose working copy cannot be written gives the view back as it was and says so once, so
// the save afterwards still writes the result the user sees.
TEST_F(AppTest, ACropThatCannotWriteItsWorkingCopyKeepsTheView)
{
    ASSERT_TRUE(blockPhoto(600, 400).save(QString::fromStdString(photoPath("a.png")), "PNG"));
    importPhotos({"a.png"});
    window->Picv_Click(1);
    selectRowAndFrame(26);
    window->Cropcom_Click();
    const QSize firstCrop(window->Pic2->surface().width(), window->Pic2->surface().height());
    // The 4:3 frame of 2000 x 1500 twips at ViewScale 0.96: 1920 x 1440 twips of the photo.
    ASSERT_EQ(firstCrop, QSize(128, 96));

    selectRowAndFrame(1);
    ASSERT_TRUE(window->Cropcom->Enabled());
    const QImage shown = window->Pic->Image();
    const QRect place = window->Pic->geometry();
    std::filesystem::remove_all(folderPath() + "/TmpPho");
    window->Cropcom_Click();
    EXPECT_EQ(messagesWithText(*services, " 导入文件时出现错误! "), 1);
    EXPECT_TRUE(window->Pic->Visible());
    EXPECT_EQ(window->Pic->geometry(), place);
    EXPECT_EQ(window->Pic->Image(), shown);
    EXPECT_TRUE(window->L->Visible());
    for (forms::Label* handle : window->Node)
        EXPECT_TRUE(handle->Visible()) << handle->Index;
    EXPECT_TRUE(window->Cropcom->Enabled());
    EXPECT_TRUE(window->saveCom->Enabled());
    EXPECT_TRUE(window->Printcom->Enabled());
    EXPECT_FALSE(window->RRcom->Enabled());
    EXPECT_EQ(QSize(window->Pic2->surface().width(), window->Pic2->surface().height()), firstCrop);

    DecodedJpeg saved;
    ASSERT_TRUE(saveAndDecode("kept.jpg", saved));
    EXPECT_EQ(QSize(saved.width, saved.height), firstCrop);

    // With the folder back the same crop goes through, and nothing more is said.
    std::filesystem::create_directory(folderPath() + "/TmpPho");
    window->Cropcom_Click();
    EXPECT_EQ(window->Pout->surface().width(), 358);
    EXPECT_FALSE(window->Cropcom->Enabled());
    EXPECT_EQ(messagesWithText(*services, " 导入文件时出现错误! "), 1);
}

// Showing a photo holds its image and the full-resolution canvas at once, and nothing of the decode
// beside both: the photo is read before the canvas takes its size.
TEST_F(AppTest, ShowingAPhotoHoldsItsImageAndCanvasButNotItsDecodeBesideThem)
{
    constexpr int width = 1500;
    constexpr int height = 1000;
    ASSERT_TRUE(blockPhoto(width, height).save(QString::fromStdString(photoPath("a.png")), "PNG"));
    importPhotos({"a.png"});
    const uint64_t heldBefore = winstub::imageMemoryCounters().heldBytes;
    const peakmemory::Peaks peaks = peakmemory::measure([&] { clickAtPlaceOf(*window->Picv[1]); });
    ASSERT_EQ(window->Picll->surface().width(), width);
    const uint64_t photo = uint64_t(width) * height * 4;
    const uint64_t canvas = uint64_t(width) * width * 4;
    const uint64_t slack = uint64_t(1) << 20;
    EXPECT_LE(peaks.imageMemoryBytes - heldBefore, photo + canvas + slack)
        << "held at most " << peaks.imageMemoryBytes - heldBefore << " bytes beside what was held before";
}

// A thumbnail whose working copy can no longer be read shows the import error and no photo: the
// previous photo under the new one's size would be cropped as if it were the new one.
TEST_F(AppTest, ASelectedPhotoWhoseWorkingCopyCannotBeReadShowsNoPhoto)
{
    ASSERT_TRUE(blockPhoto(600, 400).save(QString::fromStdString(photoPath("a.png")), "PNG"));
    ASSERT_TRUE(blockPhoto(400, 600).save(QString::fromStdString(photoPath("b.png")), "PNG"));
    const std::function<void(const std::string&)> spoilers[] = {
        [](const std::string& path) { std::filesystem::remove(path); },
        [](const std::string& path) { std::ofstream(path, std::ios::trunc) << std::string(200, 'x'); },
    };
    for (const auto& spoil : spoilers) {
        services->messageBoxes.clear();
        importPhotos({"a.png", "b.png"});
        window->Picv_Click(1);
        selectRowAndFrame(1);
        ASSERT_TRUE(window->Cropcom->Enabled());
        spoil(window->slotPath(2));
        window->Picv_Click(2);
        EXPECT_EQ(messagesWithText(*services, " 导入文件时出现错误! "), 1);
        EXPECT_FALSE(window->Pic->Visible());
        EXPECT_FALSE(window->Lop->Visible());
        EXPECT_FALSE(window->Cropcom->Enabled());
        EXPECT_FALSE(window->RRcom->Enabled());
        // Without a photo the catalogue places no frame to crop with.
        selectRowAndFrame(1);
        EXPECT_FALSE(window->L->isVisible());
        EXPECT_EQ(window->Lwh[2]->Caption(), "400*600");
    }
}

// The examples window closes only by its own "关 闭"; the main window can be minimised but not
// maximised.
TEST_F(AppTest, WindowDecorations)
{
    IDfor examples(window.get());
    EXPECT_TRUE(examples.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(examples.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    examples.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&examples));
    QTest::keyClick(&examples, Qt::Key_Escape);
    EXPECT_TRUE(examples.isVisible());
    clickAtPlaceOf(*examples.Ccom);
    EXPECT_FALSE(examples.isVisible());
    const Qt::WindowFlags main = window->windowFlags();
    EXPECT_TRUE(main.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(main.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(main.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(main.testFlag(Qt::FramelessWindowHint));
}

TEST_F(AppTest, ReferenceWindows)
{
    services->modalScripts.push_back([](QDialog& dialog) {
        auto& sizes = dynamic_cast<Hform&>(dialog);
        EXPECT_EQ(sizes.List1->ListCount(), 32);
        EXPECT_EQ(sizes.List1->List(25), " 常用单位换算:1英寸＝25.4毫米");
        return 0;
    });
    window->Command1->ClickHandler();
    services->modalScripts.push_back([](QDialog& dialog) {
        auto& examples = dynamic_cast<IDfor&>(dialog);
        EXPECT_TRUE(examples.Images[0]->Visible());
        examples.ID3com->ClickHandler();
        examples.ID2com->ClickHandler();
        EXPECT_FALSE(examples.Images[0]->Visible());
        EXPECT_TRUE(examples.Images[1]->Visible());
        EXPECT_FALSE(examples.Images[2]->Visible());
        examples.Ccom->ClickHandler();
        return 0;
    });
    window->StylerButton3->ClickHandler();
    EXPECT_EQ(services->modalWindows, (std::vector<std::string>{"Hform", "IDfor"}));
}
