// The windows as a window manager sees them: run on an X display with openbox by
// run-under-window-manager, the properties read with the X tools and a drag made with the pointer.

#include "app/Hform.h"
#include "app/IDfor.h"
#include "app/PSFor.h"
#include "app/SaForm.h"
#include "app/SleFor.h"
#include "app/TFor.h"
#include "forms/Services.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <qguiapplication_platform.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_connection_t* display()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window the manager framed the client in: its ancestor right below the root.
xcb_window_t frameOf(xcb_window_t window)
{
    for (;;) {
        const std::unique_ptr<xcb_query_tree_reply_t, FreeReply> tree(
            xcb_query_tree_reply(display(), xcb_query_tree(display(), window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
}

// Where the manager draws its buttons: small square windows it has mapped in its frame, on the
// right of the title bar (openbox's layout puts its minimise, maximise and close buttons there, in
// that order, and the window's icon on the left), as screen points to click, left to right.
void collectButtons(xcb_window_t parent, xcb_window_t client, int frameMiddle, std::vector<QPoint>& buttons)
{
    const std::unique_ptr<xcb_query_tree_reply_t, FreeReply> tree(
        xcb_query_tree_reply(display(), xcb_query_tree(display(), parent), nullptr));
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (children[i] == client)
            continue;
        const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> attributes(xcb_get_window_attributes_reply(
            display(), xcb_get_window_attributes(display(), children[i]), nullptr));
        const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
            xcb_get_geometry_reply(display(), xcb_get_geometry(display(), children[i]), nullptr));
        if (!attributes || !geometry || attributes->map_state == XCB_MAP_STATE_UNMAPPED)
            continue;
        const std::unique_ptr<xcb_translate_coordinates_reply_t, FreeReply> place(xcb_translate_coordinates_reply(
            display(), xcb_translate_coordinates(display(), children[i], tree->root, 0, 0), nullptr));
        const QPoint centre = QPoint(place->dst_x, place->dst_y) + QPoint(geometry->width, geometry->height) / 2;
        if (geometry->width == geometry->height && geometry->width >= 8 && geometry->width <= 32 &&
            centre.x() > frameMiddle)
            buttons.push_back(centre);
        collectButtons(children[i], client, frameMiddle, buttons);
    }
}

std::vector<QPoint> titleBarButtons(const QWidget& window)
{
    const xcb_window_t client = xcb_window_t(window.winId());
    const xcb_window_t frame = frameOf(client);
    std::vector<QPoint> buttons;
    if (frame == client)
        return buttons;
    const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(display(), xcb_get_geometry(display(), frame), nullptr));
    collectButtons(frame, client, geometry->x + geometry->width / 2, buttons);
    std::sort(buttons.begin(), buttons.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    return buttons;
}

void click(QPoint at)
{
    run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.1", "click", "1"});
}

bool iconic(const QWidget& window)
{
    return run("xprop", {"-id", idOf(window), "WM_STATE"}).contains("Iconic");
}

// Every window the main window's buttons open.
struct Dialogs {
    explicit Dialogs(PSFor& main) : quality(&main), size(main), sizes(&main), examples(&main), information(&main) {}
    SaForm quality;
    SleFor size;
    Hform sizes;
    IDfor examples;
    TFor information;
};

} // namespace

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

TEST_F(WindowManagerTest, MainWindowIsANormalWindowOfItsOwnThatCannotBeMoved)
{
    EXPECT_EQ(property(*main, "_NET_WM_WINDOW_TYPE").toStdString(), "_NET_WM_WINDOW_TYPE_NORMAL");
    EXPECT_EQ(property(*main, "WM_TRANSIENT_FOR").toStdString(), "not found.");
    EXPECT_FALSE(property(*main, "_NET_WM_STATE").contains("SKIP_TASKBAR"));
    const QString clients = run("xprop", {"-root", "_NET_CLIENT_LIST"});
    EXPECT_TRUE(clients.contains(idOf(*main))) << clients.toStdString();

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
    Dialogs dialogs(*main);
    const struct {
        forms::Form* window;
        const char* caption;
    } rows[] = {{&dialogs.quality, "照片保存"},
                {&dialogs.size, ""},
                {&dialogs.sizes, "标准证件照片尺寸"},
                {&dialogs.examples, ""},
                {&dialogs.information, " Fotorra"}};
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

namespace {

struct Offered {
    const char* name;
    bool minimise, close, move, resize;
};

// What a window offers: the functions the manager allows it, the Motif hints it reads them from,
// and the buttons it draws, each of which does what it shows. A window other than the main one is
// closed by its close box.
void expectOffers(QWidget& window, const Offered& row, bool clickTheBox = true)
{
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(managed(window));
    const QString actions = property(window, "_NET_WM_ALLOWED_ACTIONS");
    SCOPED_TRACE(actions.toStdString());
    EXPECT_EQ(actions.contains("_NET_WM_ACTION_MINIMIZE"), row.minimise);
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE"));
    EXPECT_EQ(actions.contains("_NET_WM_ACTION_MOVE"), row.move);
    EXPECT_EQ(actions.contains("_NET_WM_ACTION_RESIZE"), row.resize);
    // openbox lets every window be asked to close; the hints say whether it has the box.
    if (row.close) {
        EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE"));
    }

    // flags, functions (resize 2, move 4, minimise 8, maximise 16, close 32), decorations.
    const QStringList motif = property(window, "_MOTIF_WM_HINTS").split(", ");
    ASSERT_GE(motif.size(), 3) << motif.join(", ").toStdString();
    const uint functions = motif[1].toUInt(nullptr, 16);
    const uint decorations = motif[2].toUInt(nullptr, 16);
    EXPECT_EQ(functions,
              (row.resize ? 2u : 0u) | (row.move ? 4u : 0u) | (row.minimise ? 8u : 0u) | (row.close ? 32u : 0u));
    EXPECT_EQ(decorations & 0x60u, row.minimise ? 0x20u : 0u);

    // A window can still change its size once shown (a file dialog fits its columns when its
    // folder has been read), and the manager moves its buttons with it.
    std::vector<QPoint> buttons = titleBarButtons(window);
    static_cast<void>(QTest::qWaitFor(
        [&] {
            QTest::qWait(200);
            const std::vector<QPoint> now = titleBarButtons(window);
            const bool still = now == buttons;
            buttons = now;
            return still;
        },
        3000));
    if (!row.close) {
        EXPECT_TRUE(buttons.empty()) << buttons.size() << " buttons on a window without a title bar";
        window.hide();
    } else if (!row.minimise && !clickTheBox) {
        EXPECT_EQ(buttons.size(), 1u);
    } else if (!row.minimise) {
        // The close box alone, and it closes the window. A loaded machine can lose a click that
        // comes right after the window was mapped, and a file dialog may still widen and move its
        // box after the wait above, so each try looks for the box where the frame has it now.
        ASSERT_EQ(buttons.size(), 1u);
        bool closed = false;
        for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
            if (attempt > 0)
                buttons = titleBarButtons(window);
            if (buttons.size() == 1)
                click(buttons.front());
            closed = QTest::qWaitFor([&] { return !window.isVisible(); }, 2000);
        }
        EXPECT_TRUE(closed);
    } else {
        // The first button on the right minimises; the last is the close box.
        ASSERT_GE(buttons.size(), 2u);
        click(buttons.front());
        EXPECT_TRUE(QTest::qWaitFor([&] { return iconic(window); }, 3000));
        window.showNormal();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !iconic(window); }, 3000));
    }
}

// Checks the modal window the services open while `open` runs.
void expectModalOffers(const Offered& row, const std::function<void()>& open)
{
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (window = QApplication::activeModalWidget()) != nullptr; }));
        if (!window)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // A file dialog fits itself to its folder once it has read it.
        if (const auto* files = window->findChild<QTreeView*>()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) > 0; }));
            // and widens to its columns a moment later, which the manager follows in its own time.
            QRect last = window->frameGeometry();
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    QTest::qWait(300);
                    const QRect now = window->frameGeometry();
                    const bool still = now == last;
                    last = now;
                    return still;
                },
                5000));
        }
        // A file dialog's box is drawn as the rule says; whether a click on it closes the dialog
        // is Qt's, and on a loaded machine the dialog still moving its frame loses that click.
        expectOffers(*window, row, !window->findChild<QTreeView*>());
        checked = true;
        if (window->isVisible())
            window->close();
    });
    open();
    EXPECT_TRUE(checked) << row.name;
}

} // namespace

TEST_F(WindowManagerTest, EveryWindowOffersTheButtonsOfItsBorderAndNoOthers)
{
    expectOffers(*main, {"PSFor", true, true, false, true});
    Dialogs dialogs(*main);
    const struct {
        forms::Form* window;
        Offered offered;
    } rows[] = {
        {&dialogs.quality, {"SaForm", false, true, true, false}},
        {&dialogs.size, {"SleFor", false, true, true, false}},
        {&dialogs.sizes, {"Hform", false, true, true, false}},
        {&dialogs.examples, {"IDfor", false, false, false, false}},
        {&dialogs.information, {"TFor", false, true, true, false}},
    };
    for (const auto& row : rows) {
        row.window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row.window)) << row.offered.name;
        expectOffers(*row.window, row.offered);
    }

    // The services' own dialogs: a message box, the open and the save dialog.
    forms::DesktopServices services;
    expectModalOffers({"message box", false, true, true, false},
                      [&] { services.messageBox("指定的像素大于原图的像素", forms::vbExclamation, "Snipwell"); });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile photo(folder.filePath("a.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    forms::FileDialogRequest request;
    request.InitDir = folder.path().toStdString();
    request.Flags = forms::cdlOFNAllowMultiselect;
    forms::FileDialogResult result;
    expectModalOffers({"open dialog", false, true, true, true}, [&] { services.openFileDialog(request, result); });
    expectModalOffers({"save dialog", false, true, true, true}, [&] { services.saveFileDialog(request, result); });
}

// A dialog asked to minimise (as a keyboard binding or a taskbar would) leaves the tool on screen.
TEST_F(WindowManagerTest, AModalDialogCannotHideTheTool)
{
    SaForm quality(main.get());
    quality.setWindowModality(Qt::ApplicationModal);
    quality.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&quality));
    ASSERT_TRUE(managed(quality));
    run("xdotool", {"windowminimize", idOf(quality)});
    QTest::qWait(500);
    EXPECT_FALSE(iconic(quality));
    EXPECT_FALSE(iconic(*main));
    EXPECT_TRUE(quality.isVisible());
}
