/*
 * Helpers for the application tests: a libjpeg-backed JPEG reader, a generated photo of 500-pixel
 * colour blocks whose colour at any pixel can be recomputed, and the AppTest fixture. Each test
 * gets a fresh temporary program folder with in and TmpPho subfolders, scripted services and a
 * shown main window. The helpers queue dialog answers and deliver clicks so the tool's own
 * handlers run as from its interface.
 */
#include "AppFixture.h"

#include "app/SaForm.h"
#include "tools/support/jpeg_reference.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <fstream>

bool decodeJpeg(const std::string& path, DecodedJpeg& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // Reads the whole file first; the decoder is asked for RGB, three bytes per pixel row by row,
    // the layout DecodedJpeg::at indexes.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return jpegreference::decode(bytes.data(), bytes.size(), JCS_RGB, out.width, out.height, out.rgb);
}

QColor blockColour(int x, int y)
{
    const int bx = x / 500;
    const int by = y / 500;
    // Example: x 1200, y 300 is block (2, 0), giving red 114, green 30, blue 148.
    return QColor((bx * 37 + 40) % 256, (by * 61 + 30) % 256, ((bx + by) * 29 + 90) % 256);
}

QImage blockPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = blockColour(x, y).rgb();
    }
    return image;
}

void AppTest::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkpath("TmpPho");
    QDir(folder.path()).mkpath("in");
    ProgramFolder::setPath(folderPath());
    // Services are created before the window is built and shown, and TearDown destroys them after
    // it, so the window never runs without them.
    services = std::make_unique<forms::ScriptedServices>();
    window = std::make_unique<PSFor>();
    window->Show();
}

void AppTest::TearDown()
{
    window.reset();
    services.reset();
    ProgramFolder::setPath("");
}

void AppTest::answerOpen(const std::vector<std::string>& names)
{
    forms::FileDialogResult result;
    result.folder = folderPath() + "/in";
    if (names.size() == 1) {
        result.FileName = result.folder + "/" + names[0];
    } else {
        result.FileName = result.folder;
        for (const std::string& name : names)
            result.FileName += std::string(1, '\0') + name;
    }
    services->fileDialogAnswers.push_back(result);
}

void AppTest::answerSave(const std::string& name)
{
    forms::FileDialogResult result;
    result.folder = folderPath();
    result.FileName = folderPath() + "/" + name;
    services->fileDialogAnswers.push_back(result);
}

bool AppTest::saveAndDecode(PSFor& tool, const std::string& name, DecodedJpeg& saved)
{
    answerSave(name);
    // Both answers are queued before the click that uses them; the cast to a reference throws
    // std::bad_cast if the modal dialog is not an SaForm.
    services->modalScripts.push_back([](QDialog& dialog) {
        dynamic_cast<SaForm&>(dialog).Sok->ClickHandler();
        return 0;
    });
    tool.saveCom->ClickHandler();
    return decodeJpeg(folderPath() + "/" + name, saved);
}

void AppTest::importPhotos(const std::vector<std::string>& names)
{
    answerOpen(names);
    window->OPENcom->ClickHandler();
}

void AppTest::selectRowAndFrame(int row)
{
    window->List1->ListIndex(row);
    // List1_Click runs only if the list accepted the index, so an out-of-range row skips it.
    if (window->List1->ListIndex() == row)
        window->List1_Click();
    window->L->Click();
}

void AppTest::clickAtPlaceOf(QWidget& control)
{
    clickAt(control, control.rect().center());
}

void AppTest::clickAt(QWidget& control, QPoint place)
{
    QWidget* window = control.window();
    // On failure ASSERT_TRUE returns from clickAt, so no click goes to a window that was never
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The point is mapped into the top-level window and sent to its QWindow, so Qt picks the
    // widget on top there.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control.mapTo(window, place));
}

void AppTest::clickListRow(PSFor& tool, int row)
{
    QListWidget& list = *tool.List1;
    // Scrolling first puts the row in the viewport, whose coordinates visualItemRect returns.
    list.scrollToItem(list.item(row));
    clickAt(*list.viewport(), list.visualItemRect(list.item(row)).center());
}

void AppTest::screenshot(QWidget& window, const std::string& name)
{
    QDir().mkpath("screenshots");
    window.grab().save(QString::fromStdString("screenshots/" + name + ".png"));
}

int AppTest::tmpPhoEntryCount() const
{
    int count = 0;
    // Counts directories as well as files; the iterator throws std::filesystem::filesystem_error
    // if TmpPho is gone.
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(folderPath() + "/TmpPho"))
        ++count;
    return count;
}
