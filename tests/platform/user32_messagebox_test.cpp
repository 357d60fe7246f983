#include "platform/user32_messagebox.h"

#include <gtest/gtest.h>

using namespace winstub;

TEST(MessageBox, WithoutHandlerAnswersTheDefaultButton)
{
    // Setting an empty handler makes MessageBoxW fall back to its built-in default-button answer.
    const MessageBoxHandler saved = setMessageBoxHandler({});
    struct Row {
        UINT type;
        int answer;
    };
    const Row rows[] = {
        {MB_OK, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},   // beyond the set: the first button
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MessageBoxW(0, "q", "t", row.type), row.answer) << "type " << row.type;
    setMessageBoxHandler(saved);
}

TEST(MessageBox, ScriptAnswersInOrderRecordsQuestionsAndRestoresTheHandler)
{
    int outerCalls = 0;
    const MessageBoxHandler saved = setMessageBoxHandler([&](HWND, const std::string&, const std::string&, UINT) {
        ++outerCalls;
        return IDCANCEL;
    });
    {
        ScriptedMessageBoxes script;
        script.answers = {IDNO, IDYES};
        EXPECT_EQ(MessageBoxW(5, "first", "one", MB_YESNO), IDNO);
        EXPECT_EQ(MessageBoxW(0, "second", "two", MB_YESNO), IDYES);
        // The script holds only two answers, so this third call falls back to the default button:
        // the second button of MB_YESNO, IDNO.
        EXPECT_EQ(MessageBoxW(0, "third", "", MB_YESNO | MB_DEFBUTTON2), IDNO);
        ASSERT_EQ(script.questions.size(), 3u);
        EXPECT_EQ(script.questions[0].owner, 5u);
        EXPECT_EQ(script.questions[0].text, "first");
        EXPECT_EQ(script.questions[1].caption, "two");
        EXPECT_EQ(script.questions[2].type, MB_YESNO | MB_DEFBUTTON2);
    }
    // The outer handler answers IDCANCEL here. outerCalls staying at 1 shows that none of the
    // three scripted calls reached it.
    EXPECT_EQ(MessageBoxW(0, "after", "", MB_OK), IDCANCEL);
    EXPECT_EQ(outerCalls, 1);
    setMessageBoxHandler(saved);
}
