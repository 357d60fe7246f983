/*
 * Checks that InterfaceLanguage::install gives the application a Chinese translator built on Qt's
 * installed qtbase catalogue, and both tests skip when that file is missing. The first test checks
 * that standard message-box and file-dialog buttons take their Chinese texts. The second opens the
 * Qt widget file dialogs through forms::DesktopServices on a prepared folder. It checks that every
 * column's text shows whole at the dialog's opening size, that sizes are in kilobytes, that types
 * and dates read in Chinese, and that open and save each show their own folder label. Each test
 * puts the default locale back, so later code formats as before.
 */
#include "app/InterfaceLanguage.h"
#include "forms/Services.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <memory>

TEST(InterfaceLanguage, StandardButtonsAndDialogsSpeakChinese)
{
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm";
    if (!QFile::exists(file))
        GTEST_SKIP() << "Qt's Chinese translations are not installed (Debian: qt6-translations-l10n): "
                     << file.toStdString();
    QMessageBox english;
    english.setStandardButtons(QMessageBox::Ok);
    // The text before install, so the Chinese text below can only come from the translator.
    ASSERT_EQ(english.button(QMessageBox::Ok)->text(), "OK");

    // Removed again when it goes, so the other tests see Qt's own texts.
    const QLocale before;
    const std::unique_ptr<QTranslator> translator(InterfaceLanguage::install(*qApp));
    // Sets back whatever default locale install may have set, while the translator itself stays
    // installed.
    QLocale::setDefault(before);
    ASSERT_NE(translator, nullptr);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "确定");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "取消");
    QFileDialog dialog;
    // Without this option the dialog need not build Qt's own widgets, and the QDialogButtonBox
    // searched for next would not exist.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
}

// What the dialogs show at the size they open with: every size, type and date whole (as the
// view's items draw them: cut to the column less the style's text margins), sizes in one unit, and
// each dialog's own folder label.
TEST(InterfaceLanguage, FileDialogsShowWholeSizesTypesAndDatesInChinese)
{
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm";
    if (!QFile::exists(file))
        GTEST_SKIP() << "Qt's Chinese translations are not installed (Debian: qt6-translations-l10n): "
                     << file.toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The one folder plus the six files below make the seven rows the dialog must list.
    ASSERT_TRUE(QDir(folder.path()).mkdir("相册"));
    // Sizes in whole kilobytes, rounded up, worked out by hand.
    const struct {
        const char* name;
        qint64 bytes;
        const char* shown;
    } files[] = {{"a.jpg", 10, "1 KB"},       {"empty.png", 0, "0 KB"},        {"k.gif", 1024, "1 KB"},
                 {"c.png", 150000, "147 KB"}, {"d.gif", 7000000, "6,836 KB"}, {"family-photo.bmp", 3000, "3 KB"}};
    for (const auto& entry : files) {
        QFile photo(folder.filePath(entry.name));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        // resize gives the file its length without writing any content. The file is opened again
        // before setFileTime because the time is set through an open file.
        ASSERT_TRUE(photo.resize(entry.bytes));
        photo.close();
        ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
        // December the 28th: the widest date of the year.
        ASSERT_TRUE(photo.setFileTime(QDateTime(QDate(2026, 12, 28), QTime(14, 7)), QFileDevice::FileModificationTime));
    }

    const QLocale before;
    const std::unique_ptr<QTranslator> translator(InterfaceLanguage::install(*qApp));
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        std::map<QString, std::string> rows;
        QString folderLabel;
        bool labelReachesFolders = false;
        // openFileDialog blocks inside the modal dialog's event loop, so the inspection is queued
        // with a zero timer to run there, and it closes the dialog itself with reject.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* view = dialog->findChild<QTreeView*>();
            ASSERT_NE(view, nullptr);
            // The file system is read in the background; the rows come when it has been.
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 7; }));
            // The extra 50 ms lets events queued after the rows arrive be handled before anything
            // is measured.
            QTest::qWait(50);
            const QAbstractItemModel& model = *view->model();
            // The focus-frame margin plus one pixel is taken as each side's text margin, the way
            // the view's items draw.
            const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            int columnsWidth = 0;
            for (int column = 0; column < model.columnCount(view->rootIndex()); ++column)
                columnsWidth += view->header()->sectionSize(column);
            // The columns' total must fit the viewport, so the whole row is visible without
            // scrolling.
            EXPECT_LE(columnsWidth, view->viewport()->width()) << "the columns need the view scrolled";
            for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
                QStringList columns;
                for (int column = 0; column < model.columnCount(view->rootIndex()); ++column) {
                    const QModelIndex index = model.index(row, column, view->rootIndex());
                    const QString text = index.data().toString();
                    columns << text;
                    // Room is the column width less both margins, and in the name column less the
                    // icon and 4 pixels. elidedText returning the text unchanged means it fits.
                    const int room = view->header()->sectionSize(column) - 2 * margin -
                                     (column == 0 ? view->iconSize().width() + 4 : 0);
                    EXPECT_EQ(view->fontMetrics().elidedText(text, Qt::ElideRight, room).toStdString(),
                              text.toStdString());
                }
                // Rows are keyed by their name column, with every column joined by " | ".
                rows[columns.first()] = columns.join(" | ").toStdString();
            }
            auto* label = dialog->findChild<QLabel*>("lookInLabel");
            ASSERT_NE(label, nullptr);
            folderLabel = label->text();
            // The label's buddy must be the look-in combo box, so its mnemonic moves focus there.
            labelReachesFolders = label->buddy() == dialog->findChild<QComboBox*>("lookInCombo");
            dialog->reject();
        });
        forms::DesktopServices services;
        forms::FileDialogRequest request;
        request.InitDir = folder.path().toStdString();
        request.Filter = "文件类型(JPG,BMP,GIF,PNG)|*.JPG;*.BMP;*.GIF;*.PNG";
        request.Flags = save ? forms::cdlOFNPathMustExist : forms::cdlOFNAllowMultiselect;
        forms::FileDialogResult result;
        // The dialog was rejected, so both calls report that nothing was chosen.
        EXPECT_FALSE(save ? services.saveFileDialog(request, result) : services.openFileDialog(request, result));

        ASSERT_EQ(rows.size(), 7u);
        // The folder row is compared without its date column, and its size column is empty.
        EXPECT_EQ(rows["相册"].substr(0, rows["相册"].rfind(" | ")), "相册 |  | 文件夹");
        EXPECT_EQ(rows["a.jpg"], "a.jpg | 1 KB | JPEG 图像 | 2026/12/28 14:07");
        EXPECT_EQ(rows["family-photo.bmp"], "family-photo.bmp | 3 KB | Windows BMP 图像 | 2026/12/28 14:07");
        for (const auto& entry : files)
            EXPECT_EQ(QString::fromStdString(rows[entry.name]).split(" | ").value(1).toStdString(), entry.shown);
        if (save) {
            // The save dialog's label carries an ampersand mnemonic and the open dialog's does
            // not, which is why only the save label's buddy is checked.
            EXPECT_EQ(folderLabel.toStdString(), "保存在(&I):");
            EXPECT_TRUE(labelReachesFolders);
        } else {
            EXPECT_EQ(folderLabel.toStdString(), "查找范围：");
        }
    }
    // Put back once, after both passes, so the locale holds steady while the dialogs format their
    // dates.
    QLocale::setDefault(before);
}
