// The import of several files at once, good and broken mixed: the thumbnails are drawn ahead on
// worker threads, yet every slot, label and message comes in slot order, as if each had been
// drawn at its turn.

#include "AppFixture.h"

#include "app/Module1.h"
#include "app/ThumbnailWorkers.h"
#include "support/surface_bytes.h"

#include <QTest>

#include <fstream>

namespace {

constexpr const char* importError = " 导入文件时出现错误! ";
constexpr int fileCount = 6;

// At every message, what the size labels of the slots showed.
class LabelsAtEachMessage : public forms::ScriptedServices {
public:
    explicit LabelsAtEachMessage(const PSFor& window) : m_window(window) {}

    std::vector<std::vector<std::string>> labels;

    int messageBox(const std::string& text, int style, const std::string& title) override
    {
        std::vector<std::string> shown;
        for (int slot = 1; slot <= fileCount; ++slot)
            shown.push_back(m_window.Lwh[size_t(slot)]->Caption());
        labels.push_back(shown);
        return ScriptedServices::messageBox(text, style, title);
    }

private:
    const PSFor& m_window;
};

} // namespace

class PhotoImportTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        services.reset();
        services = std::make_unique<LabelsAtEachMessage>(*window);
    }
    LabelsAtEachMessage& recorded() { return static_cast<LabelsAtEachMessage&>(*services); }
};

TEST_F(PhotoImportTest, GoodAndBrokenFilesComeInSlotOrder)
{
    ASSERT_TRUE(blockPhoto(1600, 1200).save(QString::fromStdString(photoPath("a.jpg")), "JPEG", 90));
    std::ofstream(photoPath("bad.jpg")) << std::string(200, 'x');
    ASSERT_TRUE(blockPhoto(300, 500).save(QString::fromStdString(photoPath("b.png")), "PNG"));
    ASSERT_TRUE(blockPhoto(64, 48).save(QString::fromStdString(photoPath("c.bmp")), "BMP"));
    // A PNG signature over bytes that are no picture.
    std::ofstream(photoPath("bad.png"), std::ios::binary) << std::string("\x89PNG\r\n\x1A\n", 8) << std::string(300, 'y');
    ASSERT_TRUE(blockPhoto(800, 2400).save(QString::fromStdString(photoPath("d.jpg")), "JPEG", 90));

    answerOpen({"a.jpg", "bad.jpg", "b.png", "c.bmp", "bad.png", "d.jpg"});
    QTest::mouseClick(window->OPENcom, Qt::LeftButton);

    const std::vector<std::string> labels = {"1600*1200", "", "300*500", "64*48", "", "800*2400"};
    for (int slot = 1; slot <= fileCount; ++slot) {
        EXPECT_EQ(window->Lwh[size_t(slot)]->Caption(), labels[size_t(slot - 1)]) << slot;
        EXPECT_EQ(window->slotPath(slot).empty(), labels[size_t(slot - 1)].empty()) << slot;
    }
    EXPECT_EQ(window->Labco->Caption(), "当前已导入4张原图");
    // Each broken file's message came at its turn: after the slots before it, before those after.
    ASSERT_EQ(services->messageBoxes.size(), 2u);
    for (const auto& box : services->messageBoxes)
        EXPECT_EQ(box.text, importError);
    EXPECT_EQ(recorded().labels[0], (std::vector<std::string>{"1600*1200", "", "", "", "", ""}));
    EXPECT_EQ(recorded().labels[1], (std::vector<std::string>{"1600*1200", "", "300*500", "64*48", "", ""}));

    // Every thumbnail holds the bytes the drawing at its turn gives, background included.
    for (int slot = 1; slot <= fileCount; ++slot) {
        forms::PictureBox& box = *window->Picv[size_t(slot)];
        const QByteArray imported = picturebytes::surfaceBytes(box);
        box.Picture(QImage());
        Module1::DrawImageFileEx(box, window->workingFolder() + "/1-" + std::to_string(slot), 102, 72, *window->Wz,
                                 *window->Hz);
        EXPECT_TRUE(picturebytes::surfaceBytes(box) == imported) << slot;
    }
}

TEST(ThumbnailWorkersTest, DrawingsAtOnceStayWithinHalfTheProcessMemory)
{
    constexpr uint64_t gibibyte = uint64_t(1) << 30;
    struct Case {
        uint64_t cap;
        uint64_t memory;
        int64_t processors;
        int atOnce;
    };
    const Case cases[] = {
        {gibibyte, 24 * gibibyte, 8, 8},   // processors bound
        {gibibyte, 6 * gibibyte, 8, 3},    // memory bounds
        {gibibyte, gibibyte, 8, 1},        // always one
        {gibibyte / 4, 24 * gibibyte, 1, 1},
        {gibibyte / 4, 2 * gibibyte, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailWorkers::drawingsAtOnce(c.cap, c.memory, c.processors), c.atOnce)
            << c.cap << " " << c.memory << " " << c.processors;
}
