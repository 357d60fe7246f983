#include "ButtonFixtures.h"

#include <gtest/gtest.h>

namespace {

// A button with every event recorded in order; handlers may be replaced per case.
struct Recorded {
    FakeHost host;
    ImageSurface surface{100, 30};
    std::unique_ptr<StylerButton> owned = std::make_unique<StylerButton>(host, surface);
    StylerButton& button = *owned;
    std::vector<std::string> log;

    Recorded()
    {
        button.InitProperties();
        button.events.Click = [this] { log.push_back("Click"); };
        button.events.DoubleClick = [this] { log.push_back("DoubleClick"); };
        button.events.KeyDown = [this](int16_t& code, int16_t& shift) {
            log.push_back("KeyDown(" + std::to_string(code) + "," + std::to_string(shift) + ")");
        };
        button.events.KeyUp = [this](int16_t& code, int16_t&) { log.push_back("KeyUp(" + std::to_string(code) + ")"); };
        button.events.KeyPress = [this](int16_t& ascii) { log.push_back("KeyPress(" + std::to_string(ascii) + ")"); };
        button.events.MouseDown = [this](int16_t& b, int16_t&, float&, float&) {
            log.push_back("MouseDown(" + std::to_string(b) + ")");
        };
        button.events.MouseUp = [this](int16_t& b, int16_t&, float&, float&) {
            log.push_back("MouseUp(" + std::to_string(b) + ")");
        };
        button.events.MouseMove = [this](int16_t&, int16_t&, float&, float&) { log.push_back("MouseMove"); };
        button.events.MouseEnters = [this](int32_t x, int32_t y) {
            log.push_back("MouseEnters(" + std::to_string(x) + "," + std::to_string(y) + ")");
        };
        button.events.MouseLeaves = [this](int32_t x, int32_t y) {
            log.push_back("MouseLeaves(" + std::to_string(x) + "," + std::to_string(y) + ")");
        };
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST(StylerButtonState, KeyboardAndMouseSequences)
{
    {
        Recorded r;
        r.button.onKeyDown(32, 0);
        EXPECT_TRUE(r.button.isPressed());
        r.button.onKeyUp(32, 0);
        EXPECT_FALSE(r.button.isPressed());
        EXPECT_EQ(r.log, (Log{"KeyDown(32,0)", "KeyUp(32)"})) << "Space never clicks";
    }
    {
        Recorded r;
        r.button.onKeyPress(13);
        EXPECT_EQ(r.log, (Log{"KeyPress(13)", "Click"}));
        EXPECT_FALSE(r.button.isPressed());
    }
    {
        Recorded r;
        r.button.events.KeyPress = [&](int16_t& ascii) {
            r.log.push_back("KeyPress");
            ascii = 0;
        };
        r.button.onKeyPress(13);
        EXPECT_EQ(r.log, Log{"KeyPress"});
    }
    {
        Recorded r;
        r.button.events.KeyDown = [&](int16_t& code, int16_t&) {
            r.log.push_back("KeyDown");
            code = 0;
        };
        r.button.onKeyDown(32, 0);
        EXPECT_FALSE(r.button.isPressed());
    }
    {
        Recorded r;
        r.button.onMouseDown(1, 0, 5, 5);
        EXPECT_TRUE(r.button.isPressed());
        r.button.onMouseUp(1, 0, 5, 5);
        EXPECT_FALSE(r.button.isPressed());
        r.button.onMouseDown(2, 0, 5, 5);
        EXPECT_FALSE(r.button.isPressed());
        r.button.onMouseDown(3, 0, 5, 5);
        EXPECT_FALSE(r.button.isPressed());
        EXPECT_EQ(r.log, (Log{"MouseDown(1)", "MouseUp(1)", "MouseDown(2)", "MouseDown(3)"}));
    }
}

TEST(StylerButtonState, PressedLookNeverOutlivesDisablingOrLosingFocus)
{
    {
        Recorded r;
        r.button.events.MouseDown = [&](int16_t&, int16_t&, float&, float&) { r.button.setEnabled(false); };
        r.button.onMouseDown(1, 0, 5, 5);
        EXPECT_FALSE(r.button.isPressed());
    }
    {
        Recorded r;
        r.button.onGotFocus();
        r.button.onKeyDown(32, 0);
        ASSERT_TRUE(r.button.isPressed());
        r.button.onLostFocus();
        EXPECT_FALSE(r.button.isPressed());
        EXPECT_FALSE(r.button.isFocused());
    }
    {
        // The crop button disables itself in its own Click: the release came first, so nothing
        // is left pressed once the window enables it again.
        Recorded r;
        r.button.events.Click = [&] { r.button.setEnabled(false); };
        r.button.onMouseDown(1, 0, 5, 5);
        r.button.onMouseUp(1, 0, 5, 5);
        r.button.onClick();
        r.button.setEnabled(true);
        EXPECT_FALSE(r.button.isPressed());
    }
}

TEST(StylerButtonState, DisabledButtonRaisesNothingAndKeepsItsFlags)
{
    Recorded r;
    r.button.setEnabled(false);
    r.log.clear();
    r.button.onClick();
    r.button.onDoubleClick();
    r.button.onKeyDown(32, 0);
    r.button.onKeyPress(13);
    r.button.onKeyUp(32, 0);
    r.button.onMouseDown(1, 0, 1, 1);
    r.button.onMouseMove(0, 0, 1, 1);
    r.button.onMouseUp(1, 0, 1, 1);
    r.button.onGotFocus();
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(r.button.isPressed());
    EXPECT_FALSE(r.button.isFocused());

    r.host.cursorOverOwnWindow = true;
    r.host.tick(r.button);
    EXPECT_FALSE(r.button.isHovered());
    EXPECT_TRUE(r.host.timerActive) << "the timer keeps running while disabled";
}

TEST(StylerButtonState, FocusRepaintsOnceEachWay)
{
    Recorded r;
    int regionsBefore = r.surface.regionChanges;
    r.button.onGotFocus();
    EXPECT_TRUE(r.button.isFocused());
    EXPECT_EQ(r.surface.regionChanges, regionsBefore + 1);
    r.button.onLostFocus();
    EXPECT_FALSE(r.button.isFocused());
    EXPECT_EQ(r.surface.regionChanges, regionsBefore + 2);
}

TEST(StylerButtonState, HoverTimerRaisesEnterAndLeaveWithScreenCoordinates)
{
    Recorded r;
    r.host.cursor = {640, 410};
    r.host.cursorOverOwnWindow = true;
    bool timerDuringHandler = true;
    r.button.events.MouseEnters = [&](int32_t x, int32_t y) {
        r.log.push_back("MouseEnters(" + std::to_string(x) + "," + std::to_string(y) + ")");
        timerDuringHandler = r.host.timerActive;
    };
    const int regionsBefore = r.surface.regionChanges;
    r.host.tick(r.button);
    EXPECT_TRUE(r.button.isHovered());
    EXPECT_EQ(r.surface.regionChanges, regionsBefore + 1);
    EXPECT_FALSE(timerDuringHandler);
    EXPECT_TRUE(r.host.timerActive);
    EXPECT_EQ(r.button.cursorPos().x, 640);
    r.host.tick(r.button);
    EXPECT_EQ(r.log, Log{"MouseEnters(640,410)"});

    r.host.cursorOverOwnWindow = false;   // a covering window or a child is not the button
    r.host.cursor = {700, 20};
    r.host.tick(r.button);
    EXPECT_FALSE(r.button.isHovered());
    EXPECT_EQ(r.log, (Log{"MouseEnters(640,410)", "MouseLeaves(700,20)"}));

    r.host.cursorOverOwnWindow = true;
    r.host.tick(r.button);
    r.button.setEnabled(false);
    r.host.cursorOverOwnWindow = false;
    r.host.tick(r.button);
    EXPECT_TRUE(r.button.isHovered()) << "a button disabled under the cursor keeps its hover flag";
}

TEST(StylerButtonState, TerminateStopsTheTimerEvenFromInsideItsHandler)
{
    {
        Recorded r;
        r.button.onGotFocus();
        r.button.onMouseDown(1, 0, 1, 1);
        r.button.Terminate();
        EXPECT_FALSE(r.host.timerActive);
        EXPECT_FALSE(r.button.isPressed());
        EXPECT_FALSE(r.button.isFocused());
        EXPECT_FALSE(r.button.isHovered());
    }
    {
        Recorded r;
        r.host.cursorOverOwnWindow = true;
        r.button.events.MouseEnters = [&](int32_t, int32_t) { r.button.Terminate(); };
        r.host.tick(r.button);
        EXPECT_FALSE(r.host.timerActive);
    }
    {
        Recorded r;
        r.host.cursorOverOwnWindow = true;
        r.button.events.MouseEnters = [&](int32_t, int32_t) { r.owned.reset(); };
        StylerButton* raw = r.owned.get();
        raw->tmrCheck_Timer();
        EXPECT_FALSE(r.owned);
        EXPECT_FALSE(r.host.timerActive);
    }
}
