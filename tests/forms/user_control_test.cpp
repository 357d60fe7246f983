/*
 * Hosts a RecordingControl, a UserControl that logs each handler call with its arguments as a
 * string, inside a shown and active window. Tests then drive it with QTest and hand-built Qt
 * events and compare the logs. The tests cover the order and codes of mouse, key and focus events,
 * when a release counts as a click under a mask, painting on resize and termination that runs only
 * once. They also cover WindowFromPoint lookups, the memory DC behind the surface and SetWindowRgn
 * turning into the widget mask.
 */
#include "forms/UserControl.h"
#include "forms/WindowHandle.h"
#include "platform/gdi_dc.h"
#include "platform/handle_table.h"
#include "platform/gdi_region.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace forms;

namespace {

// A control that records what its host delivered, and may act inside a handler.
class RecordingControl : public UserControl {
public:
    using UserControl::UserControl;
    // Tests compare this whole sequence, so both the order of handler calls and their arguments
    // are checked.
    std::vector<std::string> events;
    // These optional hooks let a test act from inside a handler, for example by deleting the
    // control in the middle of an event.
    std::function<void()> onClick;
    std::function<void()> onMouseUp;
    // The hook receives KeyAscii by reference, as the handler does.
    std::function<void(int16_t&)> onKeyPress;
    int paints = 0;
    int terminates = 0;

protected:
    void UserControl_Paint() override { ++paints; }
    void UserControl_Terminate() override { ++terminates; }
    void UserControl_Click() override
    {
        events.push_back("Click");
        if (onClick)
            onClick();
    }
    void UserControl_DblClick() override { events.push_back("DblClick"); }
    void UserControl_GotFocus() override { events.push_back("GotFocus"); }
    void UserControl_LostFocus() override { events.push_back("LostFocus"); }
    // Shift is logged with KeyDown and left out of KeyUp and KeyPress, so only the press shows the
    // modifier state.
    void UserControl_KeyDown(int16_t& KeyCode, int16_t& Shift) override
    {
        events.push_back("KeyDown(" + std::to_string(KeyCode) + "," + std::to_string(Shift) + ")");
    }
    void UserControl_KeyPress(int16_t& KeyAscii) override
    {
        events.push_back("KeyPress(" + std::to_string(KeyAscii) + ")");
        if (onKeyPress)
            onKeyPress(KeyAscii);
    }
    void UserControl_KeyUp(int16_t& KeyCode, int16_t&) override
    {
        events.push_back("KeyUp(" + std::to_string(KeyCode) + ")");
    }
    // X and Y are cut to whole numbers for the log, so a point such as (50, 15) in control pixels
    // reads "50,15".
    void UserControl_MouseDown(int16_t& Button, int16_t&, float& X, float& Y) override
    {
        events.push_back("MouseDown(" + std::to_string(Button) + "," + std::to_string(int(X)) + "," +
                         std::to_string(int(Y)) + ")");
    }
    void UserControl_MouseUp(int16_t& Button, int16_t&, float&, float&) override
    {
        events.push_back("MouseUp(" + std::to_string(Button) + ")");
        if (onMouseUp)
            onMouseUp();
    }
};

struct HostedControl {
    // initializeNew runs before the window is shown. The wait for activation lets focus and key
    // events reach the control, and clearing the log drops whatever startup delivered.
    HostedControl()
    {
        window.resize(300, 200);
        // The window owns the control as a Qt child and deletes it with itself; the deletion test
        // removes it earlier.
        control = new RecordingControl(&window);
        control->setGeometry(10, 10, 100, 30);
        control->initializeNew();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        control->events.clear();
    }
    QWidget window;
    RecordingControl* control;
};

using Events = std::vector<std::string>;

} // namespace

TEST(UserControl, LeftClickDeliversDownUpThenClickOnlyWhenReleasedInside)
{
    HostedControl host;
    // Button 1 is the left button and 2 the right, and the coordinates are in the control's own
    // pixels.
    QTest::mouseClick(host.control, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(host.control->events, (Events{"MouseDown(1,50,15)", "MouseUp(1)", "Click"}));

    host.control->events.clear();
    QTest::mouseClick(host.control, Qt::RightButton, {}, QPoint(50, 15));
    // A right click logs down and up but no Click.
    EXPECT_EQ(host.control->events, (Events{"MouseDown(2,50,15)", "MouseUp(2)"}));

    host.control->events.clear();
    QTest::mousePress(host.control, Qt::LeftButton, {}, QPoint(50, 15));
    // A release at x = 150 is outside the 100-pixel-wide control, so there is no Click.
    QTest::mouseRelease(host.control, Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_EQ(host.control->events, (Events{"MouseDown(1,50,15)", "MouseUp(1)"}));

    // A window region shapes where a release still clicks.
    host.control->setMask(QRegion(5, 0, 90, 30));
    host.control->events.clear();
    QTest::mousePress(host.control, Qt::LeftButton, {}, QPoint(50, 15));
    QTest::mouseRelease(host.control, Qt::LeftButton, {}, QPoint(1, 15));
    EXPECT_EQ(host.control->events, (Events{"MouseDown(1,50,15)", "MouseUp(1)"}));
}

TEST(UserControl, AMouseUpHandlerMayDeleteTheControl)
{
    HostedControl host;
    bool clicked = false;
    QPointer<RecordingControl> control = host.control;
    control->onClick = [&] { clicked = true; };
    // The MouseUp hook deletes the control before Click would be delivered. The QPointer becomes
    // null, and the onClick hook never runs.
    control->onMouseUp = [&] { delete host.control; };
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(50, 15));
    // The release is built by hand with the control's global position taken now, while the control
    // still exists, and sent straight to it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 15), control->mapToGlobal(QPointF(50, 15)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
    EXPECT_TRUE(control.isNull());
    EXPECT_FALSE(clicked);
}

TEST(UserControl, DoubleClickOrder)
{
    HostedControl host;
    // What a window receives for a double click: the second press arrives as the double click.
    const QPointF at(20, 10);
    QTest::mousePress(host.control, Qt::LeftButton, {}, at.toPoint());
    QTest::mouseRelease(host.control, Qt::LeftButton, {}, at.toPoint());
    // The second press of a double click comes as a MouseButtonDblClick event. It logs DblClick
    // with no MouseDown, and its release gives MouseUp with no second Click.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, host.control->mapToGlobal(at), Qt::LeftButton,
                            Qt::LeftButton, {});
    QApplication::sendEvent(host.control, &doubleClick);
    QTest::mouseRelease(host.control, Qt::LeftButton, {}, at.toPoint());
    EXPECT_EQ(host.control->events,
              (Events{"MouseDown(1,20,10)", "MouseUp(1)", "Click", "DblClick", "MouseUp(1)"}));
}

TEST(UserControl, KeysInTheSystemsCodes)
{
    HostedControl host;
    host.control->setFocus();
    host.control->events.clear();
    QTest::keyClick(host.control, Qt::Key_Space);
    QTest::keyClick(host.control, Qt::Key_Return);
    QTest::keyClick(host.control, Qt::Key_A);
    // The Shift state is a bitmask with 1 for Shift and 2 for Ctrl. Pressing Shift logs
    // KeyDown(16,1), then Ctrl logs KeyDown(17,3), and A under both logs KeyDown(65,3). KeyPress
    // is 97 for a plain 'a' and 1 for Ctrl+A. The releases come in reverse order.
    QTest::keyClick(host.control, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(host.control->events,
              (Events{"KeyDown(32,0)", "KeyPress(32)", "KeyUp(32)", "KeyDown(13,0)", "KeyPress(13)", "KeyUp(13)",
                      "KeyDown(65,0)", "KeyPress(97)", "KeyUp(65)", "KeyDown(16,1)", "KeyDown(17,3)", "KeyDown(65,3)",
                      "KeyPress(1)", "KeyUp(65)", "KeyUp(17)", "KeyUp(16)"}));

    // A held key repeats its press but its release comes once, at the end.
    host.control->events.clear();
    QTest::sendKeyEvent(QTest::Press, host.control, Qt::Key_Space, ' ', {});
    // An auto-repeat release logs nothing, while the auto-repeat press after it logs KeyDown and
    // KeyPress again.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Space, {}, " ", true);
    QApplication::sendEvent(host.control, &repeatRelease);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Space, {}, " ", true);
    QApplication::sendEvent(host.control, &repeatPress);
    QTest::sendKeyEvent(QTest::Release, host.control, Qt::Key_Space, ' ', {});
    EXPECT_EQ(host.control->events,
              (Events{"KeyDown(32,0)", "KeyPress(32)", "KeyDown(32,0)", "KeyPress(32)", "KeyUp(32)"}));
}

TEST(UserControl, FocusAndSetFocusAndDeactivation)
{
    HostedControl host;
    // Focus goes to the window first, so that SetFocus moves focus and GotFocus fires.
    host.window.setFocus();
    host.control->events.clear();
    host.control->SetFocus();
    EXPECT_EQ(host.control->events, (Events{"GotFocus"}));
    // A focus-out caused by the window losing activation still logs LostFocus.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(host.control, &deactivated);
    EXPECT_EQ(host.control->events, (Events{"GotFocus", "LostFocus"}));
}

TEST(UserControl, TheWindowIsNeverDisabledAndPaintFollowsResize)
{
    HostedControl host;
    EXPECT_TRUE(host.control->isEnabled());
    const int before = host.control->paints;
    // Resizing leads to a Paint once pending events are processed, and the Scale sizes follow in
    // pixels.
    host.control->resize(80, 24);
    QApplication::processEvents();
    EXPECT_GT(host.control->paints, before);
    EXPECT_EQ(host.control->ScaleWidth(), 80.0f);
    EXPECT_EQ(host.control->ScaleHeight(), 24.0f);
    EXPECT_EQ(host.control->surface().pixel(0, 0), UserControl::initialBackColor);

    host.control->terminate();
    // A second terminate call does not call UserControl_Terminate again.
    host.control->terminate();
    EXPECT_EQ(host.control->terminates, 1);
}

TEST(UserControl, WindowFromPointSeesTheControlAndItsChildren)
{
    HostedControl host;
    QWidget* child = new QWidget(host.control);
    child->setGeometry(60, 0, 40, 30);
    child->show();
    QApplication::processEvents();
    const QPoint inside = host.control->mapToGlobal(QPoint(20, 15));
    const QPoint overChild = host.control->mapToGlobal(QPoint(70, 15));
    // Asked before the control's handle is: the lookup must not wait for a first handle.
    const winstub::HWND underPoint = winstub::WindowFromPoint({inside.x(), inside.y()});
    EXPECT_EQ(underPoint, host.control->hWnd());
    // A plain child widget is reported under its own handle from WindowHandle::of.
    EXPECT_EQ(winstub::WindowFromPoint({overChild.x(), overChild.y()}), WindowHandle::of(child));
    // A masked-off corner belongs to the window below.
    host.control->setMask(QRegion(5, 0, 90, 30));
    const QPoint corner = host.control->mapToGlobal(QPoint(1, 15));
    // A point the mask cuts off is not reported as the control.
    EXPECT_NE(winstub::WindowFromPoint({corner.x(), corner.y()}), host.control->hWnd());
}

TEST(UserControl, SurfaceIsADibSectionInItsOwnMemoryDc)
{
    HostedControl host;
    // hDC is a memory DC with the surface's bitmap selected into it, as the checks below confirm.
    const winstub::HDC dc = host.control->hDC();
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(winstub::GetObjectType(dc), winstub::OBJ_MEMDC);
    EXPECT_EQ(winstub::GetObjectType(host.control->surface().bitmap()), winstub::OBJ_BITMAP);
    EXPECT_EQ(winstub::GetCurrentObject(dc, winstub::OBJ_BITMAP), host.control->surface().bitmap());
    // What GDI writes through the DC is what the surface holds.
    host.control->PSet(7, 3, RGB(12, 34, 56));
    // RGB(12, 34, 56) reads back as 0x0C2238: 12 is 0x0C, 34 is 0x22 and 56 is 0x38.
    EXPECT_EQ(host.control->surface().toImage().pixel(7, 3) & 0xFFFFFF, 0x0C2238u);
}

TEST(UserControl, WindowRegionBecomesTheWidgetMask)
{
    HostedControl host;
    // This is a 100-by-30 rectangle with rounded corners of 9 by 9, so the point (0, 0) falls
    // outside the region.
    const winstub::HRGN region = winstub::CreateRoundRectRgn(0, 0, 100, 30, 9, 9);
    ASSERT_NE(winstub::SetWindowRgn(host.control->hWnd(), region, winstub::TRUE), 0);
    const QRegion mask = host.control->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(50, 0)));
    EXPECT_TRUE(mask.contains(QPoint(50, 15)));
    // The mask must match the region at every pixel of the control, not just at the points sampled
    // above.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            EXPECT_EQ(mask.contains(QPoint(x, y)), bool(winstub::PtInRegion(region, x, y))) << x << "," << y;
    // A release in the cut-off corner is no click (QTest reads (0, 0) as "the centre").
    ASSERT_FALSE(winstub::PtInRegion(region, 1, 0));
    host.control->events.clear();
    QTest::mousePress(host.control, Qt::LeftButton, {}, QPoint(50, 15));
    QTest::mouseRelease(host.control, Qt::LeftButton, {}, QPoint(1, 0));
    EXPECT_EQ(host.control->events, (Events{"MouseDown(1,50,15)", "MouseUp(1)"}));
    // A null region clears the mask entirely.
    winstub::SetWindowRgn(host.control->hWnd(), 0, winstub::TRUE);
    EXPECT_TRUE(host.control->mask().isEmpty());
}
