// The windows as a window manager sees them: run on an X display with openbox by
// run-under-window-manager, the properties read with the X tools and a drag made with the pointer.

#include "app/Hform.h"
#include "app/IDfor.h"
#include "app/PSFor.h"
#include "app/SleFor.h"
#include "app/TFor.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString idOf(const QWidget& window)
{
    return QStringLiteral("0x%1").arg(window.winId(), 0, 16);
}

// One property of a window as xprop prints it, without the name in front ("NAME(TYPE) = value",
// "NAME(WINDOW): window id # ...", "NAME:  not found.").
QString property(const QWidget& window, const char* name)
{
    const QString line = run("xprop", {"-id", idOf(window), QString::fromLatin1(name)}).trimmed();
    const auto value = QRegularExpression(R"(^[^=:]*(?: =|:)(.*)$)").match(line);
    return value.hasMatch() ? value.captured(1).trimmed() : line;
}

// The text of a UTF-8 property; xprop quotes a text and prints nothing for an empty one.
QString text(const QWidget& window, const char* name)
{
    QString value = property(window, name);
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

QPoint placeOnScreen(const QWidget& window)
{
    const QString info = run("xwininfo", {"-id", idOf(window)});
    const auto x = QRegularExpression(R"(Absolute upper-left X:\s+(-?\d+))").match(info);
    const auto y = QRegularExpression(R"(Absolute upper-left Y:\s+(-?\d+))").match(info);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

// The window manager frames a window and names what it allows once it has mapped it.
bool managed(const QWidget& window)
{
    return QTest::qWaitFor([&] { return property(window, "_NET_WM_ALLOWED_ACTIONS").contains("_NET_WM_ACTION"); },
                           5000);
}

// Where the window manager has put the window once it stays there.
QPoint settledPlace(const QWidget& window)
{
    QPoint place = placeOnScreen(window);
    // A window still moving after the wait is taken where it is; the caller's checks judge it.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            QTest::qWait(100);
            const QPoint now = placeOnScreen(window);
            const bool still = now == place;
            place = now;
            return still;
        },
        3000));
    return place;
}

// A person's drag by the title bar: pressed just above the client area, moved in steps, released.
void dragTitleBar(const QWidget& window, QPoint by)
{
    const QPoint grip = settledPlace(window) + QPoint(window.width() / 2, -8);
    QStringList steps{"mousemove", QString::number(grip.x()), QString::number(grip.y()), "sleep", "0.1",
                      "mousedown", "1", "sleep", "0.1"};
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = grip + by * step / 4;
        steps << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep" << "0.1";
    }
    steps << "mouseup" << "1";
    run("xdotool", steps);
}

// Whether the window ends up moved by that much after a drag; a loaded machine can lose a drag
// that comes too soon after a window is mapped, so it is tried a few times.
bool dragMoves(const QWidget& window, QPoint by)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QPoint before = settledPlace(window);
        dragTitleBar(window, by);
        if (QTest::qWaitFor([&] { return placeOnScreen(window) != before; }, 1000))
            return settledPlace(window) == before + by;
    }
    return false;
}

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run-under-window-manager runs these tests";
        main = std::make_unique<PSFor>();
        main->centreOnScreen();
        main->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        ASSERT_TRUE(managed(*main));
    }

    std::unique_ptr<PSFor> main;
};

} // namespace

TEST_F(WindowManagerTest, MainWindowIsANormalWindowOfItsOwnThatCannotBeMoved)
{
    EXPECT_EQ(property(*main, "_NET_WM_WINDOW_TYPE").toStdString(), "_NET_WM_WINDOW_TYPE_NORMAL");
    EXPECT_EQ(property(*main, "WM_TRANSIENT_FOR").toStdString(), "not found.");
    EXPECT_FALSE(property(*main, "_NET_WM_STATE").contains("SKIP_TASKBAR"));
    const QString clients = run("xprop", {"-root", "_NET_CLIENT_LIST"});
    EXPECT_TRUE(clients.contains(idOf(*main))) << clients.toStdString();

    const QString actions = property(*main, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MOVE")) << actions.toStdString();
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();
    for (const char* allowed : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE"})
        EXPECT_TRUE(actions.contains(allowed)) << allowed << " in " << actions.toStdString();

    // The drag reaches the title bar: it moves a window the user may move.
    Hform sizes(main.get());
    sizes.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sizes));
    ASSERT_TRUE(managed(sizes));
    EXPECT_TRUE(dragMoves(sizes, QPoint(120, 90)));
    sizes.hide();

    const QPoint before = settledPlace(*main);
    for (int attempt = 0; attempt < 2; ++attempt)
        dragTitleBar(*main, QPoint(120, 90));
    const QPoint after = settledPlace(*main);
    EXPECT_EQ(after, before) << "moved to " << after.x() << "," << after.y();
}

TEST_F(WindowManagerTest, EveryWindowShowsItsOwnCaptionAndAnEmptyOneEmpty)
{
    EXPECT_EQ(text(*main, "_NET_WM_NAME").toStdString(), "Fotorra - 证照Snipwell");
    SleFor size(*main);
    Hform sizes(main.get());
    IDfor examples(main.get());
    TFor information(main.get());
    const struct {
        forms::Form* window;
        const char* caption;
    } rows[] = {{&size, ""}, {&sizes, "标准证件照片尺寸"}, {&examples, ""}, {&information, " Fotorra"}};
    for (const auto& row : rows) {
        row.window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row.window)) << row.caption;
        EXPECT_EQ(text(*row.window, "_NET_WM_NAME").toStdString(), row.caption);
        EXPECT_EQ(text(*row.window, "WM_NAME").toStdString(), row.caption);
        // Each is a dialog of the main window.
        EXPECT_TRUE(property(*row.window, "WM_TRANSIENT_FOR").contains(idOf(*main))) << row.caption;
        row.window->hide();
    }
}
