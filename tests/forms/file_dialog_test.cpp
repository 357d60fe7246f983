// Qt's file dialog behind the services seam, driven as a person does: names typed into its name
// field, Enter pressed.

#include "forms/Services.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Opens the import's dialog on the folder and lets `person` act on it while it is open.
bool openDialog(const QString& folder, const std::function<void(QFileDialog&)>& person, forms::FileDialogResult& result)
{
    // The queued lambda runs only once openFileDialog below has entered the dialog's modal loop,
    // so the dialog is by then the active modal widget. An ASSERT_NE failing here returns from
    // this lambda alone, not from openDialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>();
        ASSERT_NE(view, nullptr);
        // The tree view's model fills in its listing after the dialog shows, so this waits for at
        // least one row under the view's root before the person acts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }));
        person(*dialog);
        // If the person's action left the dialog up, as after a refusal, reject ends the modal
        // loop so that openFileDialog returns and the test does not hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    forms::DesktopServices services;
    forms::FileDialogRequest request;
    request.InitDir = folder.toStdString();
    // Multiselect lets one typed line name several files, and FileMustExist makes the dialog
    // refuse a name with no file behind it.
    request.Flags = forms::cdlOFNAllowMultiselect | forms::cdlOFNFileMustExist | forms::cdlOFNExplorer;
    request.Filter = "文件类型(JPG,BMP,GIF,PNG)|*.JPG;*.BMP;*.GIF;*.PNG";
    return services.openFileDialog(request, result);
}

void typeIntoNameField(QFileDialog& dialog, const QString& text)
{
    // This finds the name field by the object name Qt's own dialog gives it, so the typing reaches
    // the field a person would use.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, text);
    QTest::keyClick(name, Qt::Key_Return);
}

// The text before the first NUL in FileName is skipped, and each NUL-separated piece after it is
// collected. For example, "/p\0a.jpg\0b c.png" gives start 2 and end 8, so substr(3, 5) is
// "a.jpg". Then start 8 and end npos give substr(9, npos), which is "b c.png". A FileName with no
// NUL yields no names.
std::vector<std::string> namesOf(const forms::FileDialogResult& result)
{
    std::vector<std::string> names;
    size_t start = result.FileName.find('\0');
    while (start != std::string::npos) {
        const size_t end = result.FileName.find('\0', start + 1);
        // When no NUL follows, npos is passed as the length, so substr takes the rest of the
        // string.
        names.push_back(result.FileName.substr(start + 1, end == std::string::npos ? end : end - start - 1));
        start = end;
    }
    return names;
}

} // namespace

TEST(FileDialog, TypedNamesAreTheNamesChosenEveryOneInTheOrderTyped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The files are created empty, since opening for writing creates each one and the QFile closes
    // it at the end of the iteration.
    for (const char* name : {"a.jpg", "b.jpg", "c.png", "d.gif", "e.bmp", "ab.jpg"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    forms::FileDialogResult result;
    ASSERT_TRUE(openDialog(
        folder.path(),
        [](QFileDialog& dialog) { typeIntoNameField(dialog, R"("e.bmp" "b.jpg" "d.gif" "a.jpg" "c.png")"); },
        result));
    EXPECT_EQ(result.folder, folder.path().toStdString());
    // The names must come back in the order they were typed, not in the folder's sorted order.
    EXPECT_EQ(namesOf(result), (std::vector<std::string>{"e.bmp", "b.jpg", "d.gif", "a.jpg", "c.png"}));
}

TEST(FileDialog, ATypedNameThatDoesNotExistGetsTheDialogsRefusal)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"a.jpg", "b.jpg", "c.png", "d.gif"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString refusal;
    bool stayedOpen = false;
    forms::FileDialogResult result;
    EXPECT_FALSE(openDialog(
        folder.path(),
        [&](QFileDialog& dialog) {
            // The refusal box is modal and appears while Enter is being handled, so it is dealt
            // with from a queued callback that polls for it with qWaitFor. Accepting the box lets
            // the typing call return.
            QTimer::singleShot(0, [&] {
                QMessageBox* box = nullptr;
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr;
                }));
                if (box) {
                    refusal = box->text();
                    box->accept();
                }
            });
            typeIntoNameField(dialog, R"("d.gif" "b.jpg" "missing.jpg" "a.jpg" "c.png")");
            // This is read after the refusal box is closed, and it shows the dialog did not accept
            // the line.
            stayedOpen = dialog.isVisible();
        },
        result));
    // openDialog returns false here because its own callback rejects the dialog the refusal left
    // open.
    EXPECT_TRUE(refusal.contains("missing.jpg")) << refusal.toStdString() << " / chosen: " << result.FileName;
    EXPECT_TRUE(stayedOpen);
}
