/*
 * Drives StylerButton with Qt input events sent to the hosted widget. It checks the fixture's
 * event log, the pressed, focused and hovered flags, and repaints counted as GradientFill calls in
 * the stub call log. Handlers in events take their arguments by reference and can cancel a click
 * or a press by changing them. The tmrCheck timer compares the cursor stub's position and
 * windowUnder with the button to raise MouseEnters and MouseLeaves, and terminate stops it even
 * from inside a handler.
 */
#include "ButtonFixtures.h"

#include "platform/call_log.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

namespace {

// Follows Qt's order for a double click: a full press and release, then a MouseButtonDblClick sent
// directly in place of a second press, then the second release.
void sendDoubleClick(QWidget* widget, const QPoint& at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    const QPointF point(at);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, point, widget->mapToGlobal(point), Qt::LeftButton,
                            Qt::LeftButton, {});
    QApplication::sendEvent(widget, &doubleClick);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// QTest reads (0, 0) as "the centre", so releases at exact points are sent as they are.
void sendRelease(QWidget* widget, Qt::MouseButton button, const QPoint& at)
{
    const QPointF point(at);
    // The released button is named, and the held-buttons state is NoButton, as after a real
    // release.
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), button, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
}

// Returns how many GradientFill calls action made, as the difference in the stub's running
// counter; tests compare it with one requestPaint to show exactly one repaint.
int gradientFills(const std::function<void()>& action)
{
    const int before = winstub::CallLog::current().gradientFill;
    action();
    return winstub::CallLog::current().gradientFill - before;
}

} // namespace

TEST(StylerButtonState, MouseGivesDownUpThenClickOnlyForALeftReleaseInside)
{
    HostedButton host;
    QTest::mouseClick(host.button, Qt::LeftButton, {}, QPoint(50, 15));
    // The left button is reported as 1 together with the press position; Click follows MouseUp
    // only for a left release inside the button's region.
    EXPECT_EQ(host.log, (Log{"MouseDown(1,50,15)", "MouseUp(1)", "Click"}));
    EXPECT_FALSE(host.button->isPressed());

    struct Row {
        const char* name;
        Qt::MouseButton button;
        QPoint release;
        Log expected;
    };
    const Row rows[] = {
        {"right button", Qt::RightButton, {50, 15}, {"MouseDown(2,50,15)", "MouseUp(2)"}},
        {"released beside the button", Qt::LeftButton, {150, 15}, {"MouseDown(1,50,15)", "MouseUp(1)"}},
        // The rounded region of RoundedValue 5 leaves the corner pixel to the window below.
        {"released in the cut-off corner", Qt::LeftButton, {0, 0}, {"MouseDown(1,50,15)", "MouseUp(1)"}},
    };
    // Each row either presses with the right button or releases outside the region. None of the
    // logs contains Click, and only a left press sets the pressed flag.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.log.clear();
        QTest::mousePress(host.button, row.button, {}, QPoint(50, 15));
        EXPECT_EQ(host.button->isPressed(), row.button == Qt::LeftButton);
        sendRelease(host.button, row.button, row.release);
        EXPECT_EQ(host.log, row.expected);
        EXPECT_FALSE(host.button->isPressed());
    }

    host.log.clear();
    sendDoubleClick(host.button, QPoint(20, 10));
    // Click comes on the first release and DoubleClick stands in for a second MouseDown; the final
    // MouseUp brings no further Click.
    EXPECT_EQ(host.log, (Log{"MouseDown(1,20,10)", "MouseUp(1)", "Click", "DoubleClick", "MouseUp(1)"}));
}

// KeyDown and KeyUp carry the key code (32 Space, 13 Return, 65 A) and a shift mask, where Shift
// gives 1 and Shift plus Control 3. KeyPress carries the character: 97 for a, 1 for
// Control+Shift+A.
TEST(StylerButtonState, KeysInTheSystemsCodes)
{
    HostedButton host;
    host.button->SetFocus();
    ASSERT_TRUE(host.button->isFocused());

    QTest::keyPress(host.button, Qt::Key_Space);
    EXPECT_TRUE(host.button->isPressed());
    // A held key repeats its press; the release the window system sends between repeats is not
    // the real one.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Space, {}, " ", true);
    QApplication::sendEvent(host.button, &repeatRelease);
    EXPECT_TRUE(host.button->isPressed());
    QTest::keyRelease(host.button, Qt::Key_Space);
    EXPECT_FALSE(host.button->isPressed());
    EXPECT_EQ(host.log, (Log{"KeyDown(32,0)", "KeyPress(32)", "KeyUp(32)"})) << "Space never clicks";

    host.log.clear();
    QTest::keyClick(host.button, Qt::Key_Return);
    // Return clicks inside KeyPress, before KeyUp, which Space never does.
    EXPECT_EQ(host.log, (Log{"KeyDown(13,0)", "KeyPress(13)", "Click", "KeyUp(13)"}));
    host.log.clear();
    QTest::keyClick(host.button, Qt::Key_A);
    QTest::keyPress(host.button, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(host.log, (Log{"KeyDown(65,0)", "KeyPress(97)", "KeyUp(65)", "KeyDown(16,1)", "KeyDown(17,3)",
                             "KeyDown(65,3)", "KeyPress(1)"}));
}

TEST(StylerButtonState, HandlersChangeTheirArgumentsByReference)
{
    HostedButton host;
    host.button->SetFocus();
    host.button->events.KeyPress = [&](int16_t& ascii) {
        host.log.push_back("KeyPress");
        // Zeroing the character cancels the Click that Return would raise.
        ascii = 0;
    };
    QTest::keyClick(host.button, Qt::Key_Return);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "Click"), 0);

    // A key code zeroed in KeyDown keeps Space from pressing the button.
    host.button->events.KeyDown = [](int16_t& code, int16_t&) { code = 0; };
    QTest::keyPress(host.button, Qt::Key_Space);
    EXPECT_FALSE(host.button->isPressed());
    QTest::keyRelease(host.button, Qt::Key_Space);

    // Turning a left press into button 2 leaves the button unpressed, as a right press would.
    host.button->events.MouseDown = [](int16_t& button, int16_t&, float&, float&) { button = 2; };
    host.press();
    EXPECT_FALSE(host.button->isPressed());
    host.release();
}

TEST(StylerButtonState, PressedLookNeverOutlivesDisablingOrLosingFocus)
{
    {
        HostedButton host;
        host.button->events.MouseDown = [&](int16_t&, int16_t&, float&, float&) { host.button->Enabled(false); };
        host.press();
        EXPECT_FALSE(host.button->isPressed());
        host.release();
    }
    {
        HostedButton host;
        host.button->SetFocus();
        QTest::keyPress(host.button, Qt::Key_Space);
        ASSERT_TRUE(host.button->isPressed());
        // Tabbing to the other widget clears both the pressed and the focused flag.
        host.other->setFocus(Qt::TabFocusReason);
        EXPECT_FALSE(host.button->isPressed());
        EXPECT_FALSE(host.button->isFocused());
    }
    {
        // The crop button disables itself in its own Click: the release came first, so nothing
        // is left pressed once the window enables it again.
        HostedButton host;
        host.button->events.Click = [&] { host.button->Enabled(false); };
        QTest::mouseClick(host.button, Qt::LeftButton, {}, host.centre());
        host.button->Enabled(true);
        EXPECT_FALSE(host.button->isPressed());
        host.button->requestPaint();
        EXPECT_NE(describe(host.at(60, 2)), describe({119, 146, 186})) << "theme 1's pressed face";
    }
}

// Enabled(false) only silences the control. The widget stays enabled and still receives mouse, key
// and focus events, but no handler runs, nothing is pressed, the focus flag stays as it was, and
// hover is ignored.
TEST(StylerButtonState, DisabledButtonRaisesNothingButItsWindowStillTakesInput)
{
    HostedButton host;
    host.button->SetFocus();
    host.button->Enabled(false);
    EXPECT_TRUE(host.button->isEnabled()) << "the window is never disabled";
    host.log.clear();
    QTest::mouseClick(host.button, Qt::LeftButton, {}, host.centre());
    sendDoubleClick(host.button, host.centre());
    QTest::keyClick(host.button, Qt::Key_Space);
    QTest::keyClick(host.button, Qt::Key_Return);
    host.other->setFocus();
    host.button->SetFocus();
    EXPECT_TRUE(host.log.empty());
    EXPECT_FALSE(host.button->isPressed());
    EXPECT_TRUE(host.button->isFocused()) << "focus changes only while enabled";

    host.hover();
    EXPECT_FALSE(host.button->isHovered());
    EXPECT_TRUE(host.button->tmrCheck.Enabled()) << "the timer keeps running while disabled";
}

TEST(StylerButtonState, FocusFollowsSetFocusTabAndDeactivation)
{
    HostedButton host;
    // Each change of focus repaints once: as many gradient fills as one host Paint in that look.
    const int focusing = gradientFills([&] { host.button->SetFocus(); });
    EXPECT_TRUE(host.button->isFocused());
    EXPECT_EQ(focusing, gradientFills([&] { host.button->requestPaint(); }));
    const int leaving = gradientFills([&] { host.other->setFocus(Qt::TabFocusReason); });
    EXPECT_FALSE(host.button->isFocused());
    EXPECT_EQ(leaving, gradientFills([&] { host.button->requestPaint(); }));
    // A nonzero count keeps the equality checks from passing when no repaint happened at all.
    EXPECT_GT(leaving, 0);
    host.button->SetFocus();
    // Another window coming up (a modal box, say) takes the focus away too.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // A focus-out caused by window deactivation clears the focused flag as well, not only a focus
    // move inside the window.
    QApplication::sendEvent(host.button, &deactivated);
    EXPECT_FALSE(host.button->isFocused());
}

// MouseEnters gets the cursor's screen position and runs with tmrCheck paused; the timer is
// running again afterwards.
TEST(StylerButtonState, HoverTimerRaisesEnterAndLeaveWithScreenCoordinates)
{
    HostedButton host;
    host.cursor->position = {640, 410};
    bool timerDuringHandler = true;
    host.button->events.MouseEnters = [&](int32_t x, int32_t y) {
        host.log.push_back("MouseEnters(" + std::to_string(x) + "," + std::to_string(y) + ")");
        timerDuringHandler = host.button->tmrCheck.Enabled();
    };
    const int entering = gradientFills([&] { host.hover(); });
    EXPECT_TRUE(host.button->isHovered());
    EXPECT_EQ(entering, gradientFills([&] { host.button->requestPaint(); })) << "one repaint";
    EXPECT_FALSE(timerDuringHandler);
    EXPECT_TRUE(host.button->tmrCheck.Enabled());
    EXPECT_EQ(host.button->cursorPos().x, 640);
    // Once the button is hovered, a further tick repaints nothing and raises no second
    // MouseEnters.
    EXPECT_EQ(gradientFills([&] { host.hover(); }), 0) << "a second tick over the button changes nothing";
    EXPECT_EQ(host.log, Log{"MouseEnters(640,410)"});

    // A covering window or a child answers with its own handle: that is outside the button.
    host.cursor->position = {700, 20};
    // The other widget is reported under the cursor, so the tick raises MouseLeaves with the new
    // screen position.
    host.cursor->windowUnder = forms::WindowHandle::of(host.other);
    host.button->tmrCheck.tick();
    EXPECT_FALSE(host.button->isHovered());
    EXPECT_EQ(host.log, (Log{"MouseEnters(640,410)", "MouseLeaves(700,20)"}));

    host.hover();
    host.button->Enabled(false);
    // Moving off after disabling leaves the hover flag set.
    host.hover(false);
    EXPECT_TRUE(host.button->isHovered()) << "a button disabled under the cursor keeps its hover flag";
}

// terminate clears the pressed, focused and hovered flags and stops tmrCheck. It may be called
// from a handler the timer is running, and the timer also copes with its button being deleted
// inside that handler.
TEST(StylerButtonState, TerminateStopsTheTimerEvenFromInsideItsHandler)
{
    {
        HostedButton host;
        host.button->SetFocus();
        host.hover();
        host.press();
        host.button->terminate();
        EXPECT_FALSE(host.button->tmrCheck.Enabled());
        EXPECT_FALSE(host.button->isPressed());
        EXPECT_FALSE(host.button->isFocused());
        EXPECT_FALSE(host.button->isHovered());
    }
    {
        HostedButton host;
        host.button->events.MouseEnters = [&](int32_t, int32_t) { host.button->terminate(); };
        host.hover();
        // Stopped from inside MouseEnters, the timer stays stopped: no restart follows the
        // handler.
        EXPECT_FALSE(host.button->tmrCheck.Enabled());
    }
    {
        HostedButton host;
        host.button->events.MouseEnters = [&](int32_t, int32_t) {
            delete host.button;
            host.button = nullptr;
        };
        // With the button's own handle under the cursor, the tick raises MouseEnters, whose
        // handler deletes the button; the tick must return without touching it.
        host.cursor->windowUnder = host.button->hWnd();
        host.button->tmrCheck.tick();
        EXPECT_EQ(host.button, nullptr);
    }
}
