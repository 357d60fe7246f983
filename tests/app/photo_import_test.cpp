// The import of several files at once, good and broken mixed: the thumbnails are drawn ahead on
// worker threads, yet every slot, label and message comes in slot order, as if each had been
// drawn at its turn; and the import ends with its window.

#include "AppFixture.h"

#include "app/Module1.h"
#include "app/ThumbnailWorkers.h"
#include "support/surface_bytes.h"

#include <QMetaObject>
#include <QTest>
#include <QWindow>

#include <fstream>
#include <stdexcept>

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
    // Every slot, drawn or broken, came from the workers, none from a drawing at its turn here.
    EXPECT_EQ(window->thumbnailsPlacedFromAhead(), fileCount);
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

// What a drawing throws fails its slot alone; the other slots and the process go on.
TEST(ThumbnailWorkersTest, AnExceptionInADrawingFailsOnlyItsSlot)
{
    ThumbnailWorkers workers(3, [](const ThumbnailWorkers::Slot& like) {
        if (like.path == "throws")
            throw std::runtime_error("drawing");
        auto thumbnail = std::make_unique<ThumbnailWorkers::Thumbnail>();
        thumbnail->slot = like;
        thumbnail->drawing.W = 7;
        return thumbnail;
    });
    const std::vector<std::string> paths = {"a", "throws", "c"};
    for (int slot = 1; slot <= 3; ++slot)
        workers.draw(slot, {paths[size_t(slot - 1)], 102, 72, 0, 102, 72});
    for (int slot = 1; slot <= 3; ++slot) {
        const std::unique_ptr<ThumbnailWorkers::Thumbnail> thumbnail = workers.take(slot);
        ASSERT_TRUE(thumbnail) << slot;
        EXPECT_EQ(thumbnail->slot.path, paths[size_t(slot - 1)]);
        EXPECT_EQ(thumbnail->failed, slot == 2) << slot;
        EXPECT_EQ(thumbnail->drawing.W, slot == 2 ? 0 : 7) << slot;
    }
}

namespace {

// The window closed through Qt at the first yield after the moment given, as a person closing it
// then would: right after the open dialog gave its names, or at the first message of the import.
class ClosingServices : public forms::ScriptedServices {
public:
    enum Moment { afterTheDialog, atTheFirstMessage };
    ClosingServices(PSFor& window, Moment moment) : m_window(window), m_moment(moment) {}

    bool openFileDialog(const forms::FileDialogRequest& request, forms::FileDialogResult& result) override
    {
        const bool chosen = ScriptedServices::openFileDialog(request, result);
        if (m_moment == afterTheDialog)
            closeSoon();
        return chosen;
    }
    int messageBox(const std::string& text, int style, const std::string& title) override
    {
        if (m_moment == atTheFirstMessage && messageBoxes.empty())
            closeSoon();
        return ScriptedServices::messageBox(text, style, title);
    }

private:
    void closeSoon()
    {
        QMetaObject::invokeMethod(
            &m_window, [window = &m_window] { window->windowHandle()->close(); }, Qt::QueuedConnection);
    }
    PSFor& m_window;
    Moment m_moment;
};

} // namespace

TEST_F(AppTest, ClosingTheWindowEndsTheImportAtItsNextStep)
{
    std::vector<std::string> names;
    for (int slot = 1; slot <= PSFor::slotCount; ++slot) {
        names.push_back("f" + std::to_string(slot) + ".jpg");
        // Every third file is broken, each one a message if the import went on.
        if (slot % 3 == 2)
            std::ofstream(photoPath(names.back())) << std::string(100, 'x');
        else
            ASSERT_TRUE(blockPhoto(800, 600).save(QString::fromStdString(photoPath(names.back())), "JPEG", 80));
    }
    struct Case {
        ClosingServices::Moment moment;
        int32_t batch;   // the import went as far as numbering its copies
        int placed;      // slots placed before the close
        size_t messages;
    };
    for (const Case& c : {Case{ClosingServices::afterTheDialog, 0, 0, 0},
                          Case{ClosingServices::atTheFirstMessage, 1, 2, 1}}) {
        window.reset();
        services.reset();
        window = std::make_unique<PSFor>();
        services = std::make_unique<ClosingServices>(*window, c.moment);
        window->Show();
        ASSERT_FALSE(window->workingFolder().empty());
        answerOpen(names);
        QTest::mouseClick(window->OPENcom, Qt::LeftButton);

        EXPECT_FALSE(window->isVisible()) << c.moment;
        EXPECT_EQ(window->workingFolder(), "") << c.moment;
        EXPECT_EQ(tmpPhoEntryCount(), 0) << c.moment;
        EXPECT_EQ(window->importBatch(), c.batch) << c.moment;
        EXPECT_EQ(window->thumbnailsPlacedFromAhead(), c.placed) << c.moment;
        EXPECT_EQ(services->messageBoxes.size(), c.messages) << c.moment;
        for (int slot = c.placed + 1; slot <= PSFor::slotCount; ++slot)
            EXPECT_EQ(window->Lwh[size_t(slot)]->Caption(), "") << c.moment << " " << slot;
    }
}
