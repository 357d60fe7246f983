/*
 * Tests the Services seam. Constructing a ScriptedServices makes it Services::current() until it
 * leaves scope, after which the previous services come back. While installed, it records each
 * message box, file dialog, shell command and modal window, and answers from its scripted queues.
 * With nothing scripted, a message box gets its first button and a file dialog is cancelled. It
 * also covers the platform MessageBoxW stub going through the same seam, qtNameFilters, and the
 * Timer's tick rules.
 */
#include "tools/support/ScriptedServices.h"
#include "forms/Timer.h"
#include "platform/user32_messagebox.h"

#include <QDialog>

#include <gtest/gtest.h>

using namespace forms;

TEST(Services, MessageBoxesGetTheApplicationTitleWhereNoneIsGiven)
{
    ScriptedServices services;
    // With no title given, the box is recorded under the application's title, checked below.
    EXPECT_EQ(MsgBox("指定的像素大于原图的像素", vbExclamation), vbOK);   // unscripted: the first button
    EXPECT_EQ(services.messageBoxes.size(), 1u);
    services.messageBoxAnswers = {vbCancel};
    // The style is recorded as the sum passed, while only the icon part is checked below for the
    // first box.
    EXPECT_EQ(MsgBox("x, 文件已存在,要替换它吗？", vbExclamation + vbOKCancel, "保存确认"), vbCancel);
    ASSERT_EQ(services.messageBoxes.size(), 2u);
    EXPECT_EQ(services.messageBoxes[0].title, "Snipwell");
    EXPECT_EQ(services.messageBoxes[0].style, vbExclamation);
    EXPECT_EQ(services.messageBoxes[1].title, "保存确认");
}

TEST(Services, TheLibrarysMessageBoxesGoThroughTheSameSeam)
{
    ScriptedServices services;
    services.messageBoxAnswers = {vbNo};
    const winstub::UINT style = winstub::MB_YESNO | winstub::MB_ICONQUESTION | winstub::MB_DEFBUTTON2;
    // The winstub flags are recorded as the matching vb style sum, and the scripted vbNo comes
    // back as IDNO.
    EXPECT_EQ(winstub::MessageBoxW(0, "a.png already exists.", "Overwrite?", style), winstub::IDNO);
    ASSERT_EQ(services.messageBoxes.size(), 1u);
    EXPECT_EQ(services.messageBoxes[0].text, "a.png already exists.");
    EXPECT_EQ(services.messageBoxes[0].title, "Overwrite?");
    EXPECT_EQ(services.messageBoxes[0].style, vbYesNo + vbQuestion + vbDefaultButton2);
}

TEST(Services, ScriptedDialogsRecordTheQuestionAndGiveTheAnswer)
{
    ScriptedServices services;
    FileDialogRequest request;
    request.DialogTitle = "选择文件";
    request.Flags = cdlOFNAllowMultiselect | cdlOFNExplorer;
    FileDialogResult result;
    EXPECT_FALSE(Services::current().openFileDialog(request, result));   // nothing scripted: cancel

    // The explicit length of 16 is needed because the embedded NULs would otherwise end the
    // literal after "/p". The parts are 2 + 1 + 5 + 1 + 7 bytes.
    services.fileDialogAnswers.push_back(FileDialogResult{std::string("/p\0a.jpg\0b c.png", 16), "/p"});
    ASSERT_TRUE(Services::current().openFileDialog(request, result));
    EXPECT_EQ(result.FileName.size(), 16u);
    EXPECT_EQ(result.folder, "/p");
    // The cancelled first dialog is recorded too, so this one is the second entry.
    ASSERT_EQ(services.fileDialogs.size(), 2u);
    EXPECT_EQ(services.fileDialogs[1].request.DialogTitle, "选择文件");
    EXPECT_FALSE(services.fileDialogs[1].save);

    // The command is recorded as given, trailing space included.
    EXPECT_TRUE(Services::current().shell("explorer.exe https://example.com/snipwell/download ", 3));
    EXPECT_EQ(services.shellCommands.at(0), "explorer.exe https://example.com/snipwell/download ");
}

TEST(Services, ScriptedModalWindowsRunTheirScriptWhileOpen)
{
    ScriptedServices services;
    QDialog window;
    window.setObjectName("SaForm");
    bool sawVisible = false;
    // The script runs while the window is shown. Its return value becomes runModal's result, and
    // the window is hidden afterwards.
    services.modalScripts.push_back([&](QDialog& open) {
        sawVisible = open.isVisible();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(Services::current().runModal(window), int(QDialog::Accepted));
    EXPECT_TRUE(sawVisible);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(services.modalWindows, std::vector<std::string>{"SaForm"});
}

TEST(Services, InstallingRestoresThePreviousServices)
{
    // This is whatever was current before any ScriptedServices in this test was constructed.
    Services* production = &Services::current();
    {
        ScriptedServices outer;
        {
            ScriptedServices inner;
            EXPECT_EQ(&Services::current(), &inner);
        }
        EXPECT_EQ(&Services::current(), &outer);
    }
    EXPECT_EQ(&Services::current(), production);
}

TEST(Services, FiltersBecomeCaseInsensitiveQtFilters)
{
    const auto filters = qtNameFilters("文件类型(JPG,BMP)|*.JPG;*.BMP|模板文件格式(*.JPG)|*.jpg");
    ASSERT_EQ(filters.size(), 2u);
    // Each description|pattern pair becomes one Qt filter. The ';'-separated patterns are joined
    // by spaces, and each letter becomes a bracket of both cases.
    EXPECT_EQ(filters[0], "文件类型(JPG,BMP) (*.[jJ][pP][gG] *.[bB][mM][pP])");
    EXPECT_EQ(filters[1], "模板文件格式(*.JPG) (*.[jJ][pP][gG])");
    EXPECT_TRUE(qtNameFilters("").empty());
    // A description with no pattern after it yields no filter.
    EXPECT_TRUE(qtNameFilters("only a description").empty());
}

TEST(Timer, TicksOnlyWhileEnabledAndMayRestartInsideItsTick)
{
    Timer timer;
    timer.Interval(50);
    int ticks = 0;
    bool enabledInside = true;
    timer.onTimer = [&] {
        ++ticks;
        timer.Enabled(false);
        enabledInside = timer.Enabled();
        timer.Enabled(true);
    };
    timer.tick();
    // The timer starts disabled, so this tick does not call onTimer.
    EXPECT_EQ(ticks, 0);
    timer.Enabled(true);
    timer.tick();
    EXPECT_EQ(ticks, 1);
    // Disabling inside the tick takes effect at once, and the re-enable after it leaves the timer
    // running.
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(timer.Enabled());
    timer.Interval(0);
    timer.tick();
    // An interval of 0 stops ticks even though the timer is enabled.
    EXPECT_EQ(ticks, 1);
}
