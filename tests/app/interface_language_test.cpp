#include "app/InterfaceLanguage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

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
    const std::unique_ptr<QTranslator> translator(InterfaceLanguage::install(*qApp));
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
