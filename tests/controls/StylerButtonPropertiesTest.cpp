#include "ButtonFixtures.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ButtonFont> songTi()
{
    auto font = std::make_shared<ButtonFont>();
    font->Name = "宋体";
    font->Size = 9;
    font->Charset = 134;
    return font;
}

struct Control {
    FakeHost host;
    ImageSurface surface{100, 30};
    StylerButton button{host, surface};
};

} // namespace

TEST(StylerButtonProperties, NewControlTakesTheNewValues)
{
    Control control;
    control.button.InitProperties();
    StylerButton& b = control.button;
    EXPECT_EQ(b.Caption(), "StylerButton7");
    EXPECT_EQ(b.Font(), control.host.font);
    EXPECT_EQ(b.CaptionEffectColor(), 0xFFFFFF);
    EXPECT_EQ(b.CaptionDisableColor(), 0xD4D4D4) << "Theme's disabled colour is overwritten last";
    EXPECT_EQ(b.Theme(), 1);
    EXPECT_EQ(b.CaptionAlignment(), 5);
    EXPECT_EQ(b.IconAlignment(), 1);
    EXPECT_EQ(b.CaptionEffect(), 1);
    EXPECT_EQ(b.ShadowOffsetX(), 2);
    EXPECT_EQ(b.ShadowOffsetY(), 2);
    EXPECT_EQ(b.TransparencyICO(), 100);
    EXPECT_EQ(b.RoundedValue(), 5);
    EXPECT_TRUE(b.Enabled());
    EXPECT_TRUE(b.FocusDottedRect());
    EXPECT_FALSE(b.Icon());
    EXPECT_TRUE(control.host.timerActive);
    EXPECT_EQ(control.host.timerInterval, 50);

    Control designer;
    designer.host.runMode = false;
    designer.button.InitProperties();
    EXPECT_FALSE(designer.host.timerActive);
}

TEST(StylerButtonProperties, ReadingAppliesDefaultsInOrder)
{
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, PropertyValue>> stored;
        std::function<void(const StylerButton&, const FakeHost&)> check;
    };
    const std::vector<Row> rows = {
        {"empty store",
         {},
         [](const StylerButton& b, const FakeHost& host) {
             EXPECT_EQ(b.CaptionEffectColor(), 0xC8C8C8);
             EXPECT_EQ(b.CaptionDisableColor(), 0xD4D4D4);
             EXPECT_EQ(b.Caption(), "");
             EXPECT_EQ(b.Theme(), 1);
             EXPECT_TRUE(b.Enabled());
             EXPECT_EQ(b.Font(), host.font);
             EXPECT_TRUE(host.timerActive);
         }},
        {"rotation button in lower case",
         {{"caption", std::string("逆时针旋转")},
          {"captiondisablecolor", int32_t(0x00C8B69A)},
          {"captioneffectcolor", int32_t(0xFFFFFF)},
          {"theme", int32_t(3)},
          {"enabled", false},
          {"font", songTi()}},
         [](const StylerButton& b, const FakeHost&) {
             EXPECT_EQ(b.Caption(), "逆时针旋转");
             EXPECT_EQ(b.Theme(), 3);
             EXPECT_EQ(b.CaptionDisableColor(), 0xC8B69A);
             EXPECT_FALSE(b.Enabled());
             EXPECT_EQ(b.CaptionEffectColor(), 0xFFFFFF);
             EXPECT_EQ(b.Font()->Name, "宋体");
         }},
        {"theme alone",
         {{"theme", int32_t(3)}},
         [](const StylerButton& b, const FakeHost&) { EXPECT_EQ(b.CaptionDisableColor(), 0xD4D4D4); }},
        {"offsets after the alignment",
         {{"captionalignment", int32_t(7)}, {"captionoffsetx", int16_t(3)}, {"captionoffsety", int16_t(4)}},
         [](const StylerButton& b, const FakeHost&) {
             EXPECT_EQ(b.CaptionAlignment(), 7);
             EXPECT_EQ(b.CaptionOffsetX(), 3);
             EXPECT_EQ(b.CaptionOffsetY(), 4);
         }},
        {"usable icon source",
         {{"iconsource", std::string("C:\\a.ico")}, {"icon", true}},
         [](const StylerButton& b, const FakeHost& host) {
             EXPECT_TRUE(b.Icon());
             EXPECT_TRUE(host.boxes.empty());
         }},
        {"short icon source",
         {{"iconsource", std::string("a.ico")}, {"icon", true}},
         [](const StylerButton& b, const FakeHost& host) {
             EXPECT_FALSE(b.Icon());
             ASSERT_EQ(host.boxes.size(), 1u);
             EXPECT_EQ(host.boxes[0].prompt.rfind("Incorrect Source!", 0), 0u);
         }},
        {"transparency", {{"transparencyico", uint8_t(50)}},
         [](const StylerButton& b, const FakeHost&) { EXPECT_EQ(b.TransparencyICO(), 50); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Control control;
        MapStore store;
        for (const auto& [key, value] : row.stored)
            store.set(key, value);
        control.button.ReadProperties(store);
        row.check(control.button, control.host);
    }
}

TEST(StylerButtonProperties, NewControlWritesOnlyCaptionAndEffectColour)
{
    Control control;
    control.button.InitProperties();
    MapStore store;
    control.button.WriteProperties(store);
    EXPECT_EQ(store.writtenKeys, (std::vector<std::string>{"Caption", "CaptionEffectColor"}));
}

TEST(StylerButtonProperties, AllNineteenSurviveAWriteAndRead)
{
    Control source;
    StylerButton& b = source.button;
    b.InitProperties();
    b.setCaption("保 存");
    b.setIconSource("C:\\icons\\save.ico");
    b.setForeColor(rgbOf(1, 2, 3));
    b.setTheme(6);
    b.setCaptionDisableColor(0x00BAB6B7);
    b.setCaptionEffectColor(rgbOf(9, 9, 9));
    b.setCaptionEffect(5);
    b.setCaptionAlignment(9);
    b.setCaptionOffsetX(2);
    b.setCaptionOffsetY(3);
    b.setShadowOffsetX(4);
    b.setShadowOffsetY(1);
    b.setFocusDottedRect(false);
    b.setFont(songTi());
    b.setIcon(true);
    b.setRoundedValue(7);
    b.setTransparencyICO(40);
    b.setIconAlignment(2);
    b.setEnabled(false);
    MapStore store;
    b.WriteProperties(store);
    EXPECT_EQ(store.writtenKeys.size(), 19u);

    Control target;
    target.button.ReadProperties(store);
    const StylerButton& r = target.button;
    EXPECT_EQ(r.Caption(), b.Caption());
    EXPECT_EQ(r.IconSource(), b.IconSource());
    EXPECT_EQ(r.ForeColor(), b.ForeColor());
    EXPECT_EQ(r.Theme(), 6);
    EXPECT_EQ(r.CaptionDisableColor(), 0x00BAB6B7);
    EXPECT_EQ(r.CaptionEffectColor(), b.CaptionEffectColor());
    EXPECT_EQ(r.CaptionEffect(), 5);
    EXPECT_EQ(r.CaptionAlignment(), 9);
    EXPECT_EQ(r.CaptionOffsetX(), 2);
    EXPECT_EQ(r.CaptionOffsetY(), 3);
    EXPECT_EQ(r.ShadowOffsetX(), 4);
    EXPECT_EQ(r.ShadowOffsetY(), 1);
    EXPECT_FALSE(r.FocusDottedRect());
    EXPECT_FALSE(r.Enabled());
    EXPECT_EQ(*r.Font(), *b.Font());
    EXPECT_TRUE(r.Icon());
    EXPECT_EQ(r.RoundedValue(), 7);
    EXPECT_EQ(r.TransparencyICO(), 40);
    EXPECT_EQ(r.IconAlignment(), 2);
}

TEST(StylerButtonProperties, SettersNotifyOnceAndThemeColoursOnlyWhileDisabled)
{
    Control control;
    StylerButton& b = control.button;
    b.InitProperties();
    b.setCaptionOffsetX(3);
    b.setCaptionOffsetY(4);
    control.host.notifications.clear();
    b.setCaptionAlignment(7);
    EXPECT_EQ(b.CaptionOffsetX(), 0);
    EXPECT_EQ(b.CaptionOffsetY(), 0);
    EXPECT_EQ(control.host.notifications, std::vector<std::string>{"CaptionAlignment"});

    const std::pair<int, int32_t> rows[] = {{1, 0xBAB6B7}, {3, 0xC8B69A}, {7, 0xBAC7C9}, {10, 0xBAC7C9}};
    b.setEnabled(false);
    for (const auto& [theme, colour] : rows) {
        control.host.notifications.clear();
        b.setTheme(theme);
        EXPECT_EQ(b.CaptionDisableColor(), colour) << theme;
        EXPECT_EQ(control.host.notifications, std::vector<std::string>{"Theme"});
    }
    b.setEnabled(true);
    b.setCaptionDisableColor(0x123456);
    b.setTheme(3);
    EXPECT_EQ(b.CaptionDisableColor(), 0x123456);
}

TEST(StylerButtonProperties, IconNeedsASourceLongerThanSevenCharacters)
{
    const std::string title = "Zevade Duzave 2007 Ver.1.0.0.";
    const std::string tail = "\r\nIcon Image Extention is: \r\n"
                             "*.bmp / *.gif / *.jpg / *.ico / *.png / *.wmf / *.emf / *.cur / *.jpeg\r\n\r\n"
                             "For Example:\r\nC:\\My Pic.bmp";
    struct Row {
        std::string source;
        bool accepted;
        std::string prompt;
    };
    const Row rows[] = {
        {"", false, "Null Value!\r\n\r\nPlaese Enter Icon Image Source in IconSource." + tail},
        {"1234567", false, "Incorrect Source!\r\n\r\nPlaese Enter Correct Source in IconSource." + tail},
        {"12345678", true, ""},
    };
    for (const Row& row : rows) {
        Control control;
        control.button.InitProperties();
        control.button.setIconSource(row.source);
        control.host.notifications.clear();
        control.button.setIcon(true);
        EXPECT_EQ(control.button.Icon(), row.accepted) << row.source;
        EXPECT_EQ(control.host.notifications, std::vector<std::string>{"Icon"});
        if (row.accepted) {
            EXPECT_TRUE(control.host.boxes.empty());
        } else {
            ASSERT_EQ(control.host.boxes.size(), 1u);
            EXPECT_EQ(control.host.boxes[0].prompt, row.prompt);
            EXPECT_EQ(control.host.boxes[0].title, title);
            EXPECT_EQ(control.host.boxes[0].buttons, 0);
        }
    }
}

TEST(StylerButtonProperties, TransparencyOutsidePercentBecomesOneHundred)
{
    const std::pair<int16_t, int16_t> rows[] = {{-1, 100}, {101, 100}, {0, 0}, {100, 100}, {37, 37}};
    for (const auto& [value, expected] : rows) {
        Control control;
        control.button.InitProperties();
        control.button.setTransparencyICO(value);
        EXPECT_EQ(control.button.TransparencyICO(), expected) << value;
        const bool complained = value < 0 || value > 100;
        ASSERT_EQ(control.host.boxes.size(), complained ? 1u : 0u) << value;
        if (complained) {
            EXPECT_EQ(control.host.boxes[0].prompt, "Please Enter Between 0 TO 100 Value");
            EXPECT_EQ(control.host.boxes[0].buttons, 16);
            EXPECT_EQ(control.host.boxes[0].title, "Snipwell");
        }
    }
}
