#include "app/InterfaceLanguage.h"
#include "forms/Services.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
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
    ASSERT_EQ(english.button(QMessageBox::Ok)->text(), "OK");

    // Removed again when it goes, so the other tests see Qt's own texts.
    const QLocale before;
    const std::unique_ptr<QTranslator> translator(InterfaceLanguage::install(*qApp));
    QLocale::setDefault(before);
    ASSERT_NE(translator, nullptr);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "确定");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "取消");
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
}

TEST(InterfaceLanguage, FileDialogShowsSizesTypesAndDatesInChinese)
{
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm";
    if (!QFile::exists(file))
        GTEST_SKIP() << "Qt's Chinese translations are not installed (Debian: qt6-translations-l10n): "
                     << file.toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir("相册"));
    QFile photo(folder.filePath("a.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("0123456789");
    photo.close();
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    ASSERT_TRUE(photo.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    photo.close();

    const QLocale before;
    const std::unique_ptr<QTranslator> translator(InterfaceLanguage::install(*qApp));
    std::map<QString, std::string> rows;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>();
        ASSERT_NE(view, nullptr);
        // The file system is read in the background; the rows come when it has been.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));
        const QAbstractItemModel& model = *view->model();
        for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
            QStringList columns;
            for (int column = 0; column < model.columnCount(view->rootIndex()); ++column)
                columns << model.index(row, column, view->rootIndex()).data().toString();
            rows[columns.first()] = columns.join(" | ").toStdString();
        }
        dialog->reject();
    });
    forms::DesktopServices services;
    forms::FileDialogRequest request;
    request.InitDir = folder.path().toStdString();
    forms::FileDialogResult result;
    EXPECT_FALSE(services.openFileDialog(request, result));
    QLocale::setDefault(before);

    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["相册"].substr(0, rows["相册"].rfind(" | ")), "相册 |  | 文件夹");
    EXPECT_EQ(rows["a.jpg"], "a.jpg | 10 字节 | JPEG 图像 | 2026/3/5 14:07");
}
