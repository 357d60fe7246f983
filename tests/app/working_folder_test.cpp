// Two tools running from one program folder, each driven by clicks as a person drives it, must
// never see each other's working copies; a tool starting up clears only what ended tools left.

#include "AppFixture.h"

#include "app/SaForm.h"

#include <QColor>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

QImage plainPhoto(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Near enough to the colour after a JPEG round trip.
bool looksLike(QColor got, QColor expected)
{
    return std::abs(got.red() - expected.red()) < 16 && std::abs(got.green() - expected.green()) < 16 &&
           std::abs(got.blue() - expected.blue()) < 16;
}

// A process of its own holding the lock of a folder's lock file until this object goes.
class LockHolder {
public:
    explicit LockHolder(const std::string& lockFile)
    {
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(lockFile.c_str(), O_RDONLY);
            char byte = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            (void)::write(ready[1], &byte, 1);
            (void)::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_release = hold[1];
        char byte = 0;
        m_holding = m_pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
};

} // namespace

class TwoToolsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(plainPhoto(600, 400, red).save(QString::fromStdString(photoPath("red.png")), "PNG"));
        ASSERT_TRUE(plainPhoto(600, 400, blue).save(QString::fromStdString(photoPath("blue.png")), "PNG"));
        other = std::make_unique<PSFor>();
        other->Show();
    }
    void TearDown() override
    {
        other.reset();
        AppTest::TearDown();
    }

    void importInto(PSFor& tool, const std::string& name)
    {
        answerOpen({name});
        clickAtPlaceOf(*tool.OPENcom);
    }
    // Selects the first thumbnail, chooses the row and clicks the frame, all by the mouse.
    void frameFirstPhoto(PSFor& tool, int row)
    {
        clickAtPlaceOf(*tool.Picv[1]);
        ASSERT_TRUE(tool.Pic->Visible());
        clickListRow(tool, row);
        clickAtPlaceOf(*tool.L);
        ASSERT_TRUE(tool.Cropcom->Enabled());
    }
    QColor savedCentre(PSFor& tool, const std::string& name)
    {
        DecodedJpeg saved;
        if (!saveAndDecode(tool, name, saved))
            return {};
        return saved.at(saved.width / 2, saved.height / 2);
    }
    QImage cropCopy(PSFor& tool) { return QImage(QString::fromStdString(tool.workingFolder() + "/Ctmp")); }

    const QColor red{220, 30, 30};
    const QColor blue{30, 40, 210};
    std::unique_ptr<PSFor> other;
};

TEST_F(TwoToolsTest, EachToolSelectsCropsAndSavesItsOwnPhoto)
{
    PSFor& mine = *window;
    PSFor& theirs = *other;
    const std::string tmpPhoFolder = folderPath() + "/TmpPho";
    ASSERT_NE(mine.workingFolder(), "");
    ASSERT_NE(theirs.workingFolder(), "");
    EXPECT_NE(mine.workingFolder(), theirs.workingFolder());
    EXPECT_EQ(fs::path(mine.workingFolder()).parent_path(), fs::path(tmpPhoFolder));

    // Both number their first import 1, and each copy keeps its name in its own folder.
    importInto(mine, "red.png");
    importInto(theirs, "blue.png");
    EXPECT_EQ(mine.importBatch(), 1);
    EXPECT_EQ(theirs.importBatch(), 1);
    EXPECT_EQ(QImage(QString::fromStdString(mine.slotPath(1))).pixelColor(10, 10), red);
    EXPECT_EQ(QImage(QString::fromStdString(theirs.slotPath(1))).pixelColor(10, 10), blue);

    // Crops side by side: each Ctmp stays its tool's own.
    frameFirstPhoto(mine, 1);
    frameFirstPhoto(theirs, 26);
    clickAtPlaceOf(*mine.Cropcom);
    clickAtPlaceOf(*theirs.Cropcom);
    const QImage myCrop = cropCopy(mine);
    const QImage theirCrop = cropCopy(theirs);
    EXPECT_EQ(myCrop.size(), QSize(358, 441));
    EXPECT_EQ(theirCrop.size(), QSize(800, 600));
    EXPECT_EQ(myCrop.pixelColor(179, 220), red);
    EXPECT_EQ(theirCrop.pixelColor(400, 300), blue);

    EXPECT_TRUE(looksLike(savedCentre(mine, "mine.jpg"), red));
    EXPECT_TRUE(looksLike(savedCentre(theirs, "theirs.jpg"), blue));

    // One closing takes only its own folder; the other goes on selecting, cropping and saving.
    const std::string theirFolder = theirs.workingFolder();
    theirs.close();
    EXPECT_FALSE(fs::exists(theirFolder));
    EXPECT_TRUE(fs::exists(mine.slotPath(1)));
    const size_t boxes = services->messageBoxes.size();
    frameFirstPhoto(mine, 1);
    EXPECT_EQ(services->messageBoxes.size(), boxes);
    clickAtPlaceOf(*mine.Cropcom);
    EXPECT_EQ(cropCopy(mine).size(), QSize(358, 441));
    EXPECT_TRUE(looksLike(savedCentre(mine, "again.jpg"), red));

    mine.close();
    EXPECT_EQ(tmpPhoEntryCount(), 0);
}

TEST_F(AppTest, AToolStartingUpRemovesOnlyWhatEndedToolsLeft)
{
    const std::string tmpPhoFolder = folderPath() + "/TmpPho";
    const auto make = [&](const std::string& folder, bool withLock) {
        fs::create_directory(tmpPhoFolder + "/" + folder);
        std::ofstream(tmpPhoFolder + "/" + folder + "/1-1") << "copy";
        if (withLock)
            std::ofstream(tmpPhoFolder + "/" + folder + "/.lock");
    };
    make("run-ended", true);
    make("run-without-lock", false);
    make(".new-ended", true);
    make("run-alive", true);
    make(".new-being-made", false);
    make("photos", true);
    std::ofstream(tmpPhoFolder + "/notes.txt") << "mine";
    // A link that looks like a tool's folder is no folder; what it points at is not touched.
    const std::string elsewhere = folderPath() + "/elsewhere";
    fs::create_directory(elsewhere);
    std::ofstream(elsewhere + "/.lock");
    fs::create_directory_symlink(elsewhere, tmpPhoFolder + "/run-link");

    const LockHolder alive(tmpPhoFolder + "/run-alive/.lock");
    ASSERT_TRUE(alive.holding());
    PSFor next;
    next.Show();

    struct Row {
        const char* entry;
        bool kept;
    };
    for (const Row& row : {Row{"run-ended", false}, Row{"run-without-lock", false}, Row{".new-ended", false},
                           Row{"run-alive/1-1", true}, Row{".new-being-made", true}, Row{"photos/1-1", true},
                           Row{"notes.txt", true}, Row{"run-link", true}})
        EXPECT_EQ(fs::exists(fs::symlink_status(tmpPhoFolder + "/" + row.entry)), row.kept) << row.entry;
    EXPECT_TRUE(fs::exists(elsewhere + "/.lock"));
    // The tool that was already running holds its lock from this same process.
    EXPECT_TRUE(fs::exists(window->workingFolder()));
    EXPECT_NE(next.workingFolder(), "");
    EXPECT_NE(next.workingFolder(), window->workingFolder());
}
