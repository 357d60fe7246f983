/*
 * Exercises StylerButton's stored properties through the HostedButton fixture. It covers the
 * values a new control starts with and how readFrom applies a PropertyBag with case-insensitive
 * keys in a fixed order. It also checks which keys writeTo emits and what setters do on the side.
 * Setters report names through propertyChangedRecorder, and rejected icon or transparency values
 * raise prompts that the fixture collects in services.messageBoxes.
 */
#include "ButtonFixtures.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <functional>

using forms::PropertyBag;

namespace {

// A font given by name, size and a third value; the rotation row compares the font read back
// against a fresh one by value.
forms::FontReference songTi()
{
    return forms::makeFont("宋体", 9, 134);
}

} // namespace

// Checks the defaults of a freshly created control, then the designer case. With UserMode false,
// the hover timer stays off whether the control was initialized new or read from an empty bag.
TEST(StylerButtonProperties, NewControlTakesTheNewValuesAndRunsItsTimerOnlyInRunMode)
{
    HostedButton host;
    const StylerButton& b = *host.button;
    EXPECT_EQ(b.Caption(), "StylerButton7");
    EXPECT_EQ(b.Font(), b.Ambient().Font);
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
    // A control created in run mode starts its hover timer at once, with an interval of 50.
    EXPECT_TRUE(b.tmrCheck.Enabled());
    EXPECT_EQ(b.tmrCheck.Interval(), 50);

    for (bool stored : {false, true}) {
        HostedButton designer(100, 30, HostedButton::Start::Unsited);
        // UserMode is cleared before either initializer runs, so the initializer already sees
        // designer mode.
        designer.button->Ambient().UserMode = false;
        if (stored)
            designer.button->readFrom(PropertyBag{});
        else
            designer.button->initializeNew();
        EXPECT_FALSE(designer.button->tmrCheck.Enabled()) << stored;
    }
}

TEST(StylerButtonProperties, ReadingAppliesDefaultsInOrder)
{
    struct Row {
        const char* name;
        PropertyBag stored;
        std::function<void(const HostedButton&)> check;
    };
    // Each row reads a bag into a fresh host and checks only the properties it concerns; keys
    // missing from the bag fall back to defaults.
    const std::vector<Row> rows = {
        {"empty store",
         {},
         [](const HostedButton& h) {
             const StylerButton& b = *h.button;
             // Reading an empty store gives the effect colour 0xC8C8C8, not the 0xFFFFFF a new
             // control gets, and an empty caption instead of the control's name.
             EXPECT_EQ(b.CaptionEffectColor(), 0xC8C8C8);
             EXPECT_EQ(b.CaptionDisableColor(), 0xD4D4D4);
             EXPECT_EQ(b.Caption(), "");
             EXPECT_EQ(b.Theme(), 1);
             EXPECT_TRUE(b.Enabled());
             EXPECT_EQ(b.Font(), b.Ambient().Font);
             EXPECT_TRUE(b.tmrCheck.Enabled());
         }},
        {"rotation button in lower case",
         {{"caption", std::string("逆时针旋转")},
          {"captiondisablecolor", int32_t(0x00C8B69A)},
          {"captioneffectcolor", int32_t(0xFFFFFF)},
          {"theme", int32_t(3)},
          {"enabled", false},
          {"font", songTi()}},
         [](const HostedButton& h) {
             const StylerButton& b = *h.button;
             EXPECT_EQ(b.Caption(), "逆时针旋转");
             EXPECT_EQ(b.Theme(), 3);
             EXPECT_EQ(b.CaptionDisableColor(), 0xC8B69A);
             EXPECT_FALSE(b.Enabled());
             EXPECT_EQ(b.CaptionEffectColor(), 0xFFFFFF);
             EXPECT_EQ(*b.Font(), *songTi());
         }},
        {"mixed-case keys", {{"CAPTION", std::string("保 存")}, {"Theme", int32_t(6)}},
         [](const HostedButton& h) {
             // Keys match regardless of case, so CAPTION and Theme are read as caption and theme.
             EXPECT_EQ(h.button->Caption(), "保 存");
             EXPECT_EQ(h.button->Theme(), 6);
         }},
        {"theme alone", {{"theme", int32_t(3)}},
         [](const HostedButton& h) { EXPECT_EQ(h.button->CaptionDisableColor(), 0xD4D4D4); }},
        {"offsets after the alignment",
         {{"captionalignment", int32_t(7)}, {"captionoffsetx", int16_t(3)}, {"captionoffsety", int16_t(4)}},
         [](const HostedButton& h) {
             // The offsets survive only because they are applied after the alignment, whose setter
             // resets both offsets to 0.
             EXPECT_EQ(h.button->CaptionAlignment(), 7);
             EXPECT_EQ(h.button->CaptionOffsetX(), 3);
             EXPECT_EQ(h.button->CaptionOffsetY(), 4);
         }},
        {"usable icon source", {{"iconsource", std::string("C:\\a.ico")}, {"icon", true}},
         [](const HostedButton& h) {
             EXPECT_TRUE(h.button->Icon());
             EXPECT_TRUE(h.services.messageBoxes.empty());
         }},
        {"short icon source", {{"iconsource", std::string("a.ico")}, {"icon", true}},
         [](const HostedButton& h) {
             // With icon true but a five-character source, reading turns the icon off and shows
             // the same prompt as the Icon setter.
             EXPECT_FALSE(h.button->Icon());
             ASSERT_EQ(h.services.messageBoxes.size(), 1u);
             EXPECT_EQ(h.services.messageBoxes[0].text.rfind("Incorrect Source!", 0), 0u);
         }},
        {"transparency", {{"transparencyico", uint8_t(50)}},
         [](const HostedButton& h) { EXPECT_EQ(h.button->TransparencyICO(), 50); }},
    };
    for (const Row& row : rows) {
        // Tags any failure with the row name, since the checks inside the lambdas do not mention
        // their row.
        SCOPED_TRACE(row.name);
        HostedButton host(100, 30, HostedButton::Start::Stored, row.stored);
        row.check(host);
    }
}

TEST(StylerButtonProperties, NewControlWritesOnlyCaptionAndEffectColour)
{
    HostedButton host;
    PropertyBag store;
    host.button->writeTo(store);
    // Names come out capitalised and in this order; the new control's other properties are not
    // written at all.
    EXPECT_EQ(store.names(), (std::vector<std::string>{"Caption", "CaptionEffectColor"}));
}

// Each setter below moves its property away from the new-control value, so writeTo emits all 19
// keys and reading them into a second host restores each one.
TEST(StylerButtonProperties, AllNineteenSurviveAWriteAndRead)
{
    HostedButton source;
    StylerButton& b = *source.button;
    b.Caption("保 存");
    b.IconSource("C:\\icons\\save.ico");
    b.ForeColor(rgbOf(1, 2, 3));
    b.Theme(6);
    b.CaptionDisableColor(0x00BAB6B7);
    b.CaptionEffectColor(rgbOf(9, 9, 9));
    b.CaptionEffect(5);
    // The alignment is set before the offsets, because its setter resets both offsets to 0.
    b.CaptionAlignment(9);
    b.CaptionOffsetX(2);
    b.CaptionOffsetY(3);
    b.ShadowOffsetX(4);
    b.ShadowOffsetY(1);
    b.FocusDottedRect(false);
    b.Font(forms::makeFont("Tahoma", 12));
    b.Icon(true);
    b.RoundedValue(7);
    b.TransparencyICO(40);
    b.IconAlignment(2);
    // Disabling comes after Theme and CaptionDisableColor, and Theme rewrites the disable colour
    // only while the button is disabled.
    b.Enabled(false);
    PropertyBag store;
    b.writeTo(store);
    EXPECT_EQ(store.size(), 19u);

    HostedButton target(100, 30, HostedButton::Start::Stored, store);
    const StylerButton& r = *target.button;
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

// Checks which names the setters report, and that Theme replaces CaptionDisableColor with a theme
// colour only while the button is disabled.
TEST(StylerButtonProperties, SettersNotifyOnceAndThemeColoursOnlyWhileDisabled)
{
    HostedButton host;
    StylerButton& b = *host.button;
    std::vector<std::string> notified;
    b.propertyChangedRecorder = [&](const std::string& name) { notified.push_back(name); };
    b.CaptionOffsetX(3);
    b.CaptionOffsetY(4);
    notified.clear();
    // Changing the alignment zeroes both caption offsets without reporting them, so only
    // CaptionAlignment is recorded.
    b.CaptionAlignment(7);
    EXPECT_EQ(b.CaptionOffsetX(), 0);
    EXPECT_EQ(b.CaptionOffsetY(), 0);
    EXPECT_EQ(notified, std::vector<std::string>{"CaptionAlignment"});

    // Each theme number is paired with the disable colour it sets; themes 7 and 10 share one
    // colour.
    const std::pair<int, int32_t> rows[] = {{1, 0xBAB6B7}, {3, 0xC8B69A}, {7, 0xBAC7C9}, {10, 0xBAC7C9}};
    b.Enabled(false);
    for (const auto& [theme, colour] : rows) {
        notified.clear();
        b.Theme(theme);
        EXPECT_EQ(b.CaptionDisableColor(), colour) << theme;
        EXPECT_EQ(notified, std::vector<std::string>{"Theme"});
    }
    // Once the button is enabled again, Theme(3) keeps a hand-set disable colour instead of
    // applying 0xC8B69A.
    b.Enabled(true);
    b.CaptionDisableColor(0x123456);
    b.Theme(3);
    EXPECT_EQ(b.CaptionDisableColor(), 0x123456);
}

// Icon(true) holds only when IconSource is longer than seven characters, counted as characters and
// not as UTF-8 bytes. Otherwise Icon reads false, and an OK-only box with the fixed title shows
// either the empty-source prompt or the incorrect-source prompt.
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
        // Seven characters in 21 bytes of UTF-8 are still too short; eight are enough.
        {"照片图标文件夹", false, "Incorrect Source!\r\n\r\nPlaese Enter Correct Source in IconSource." + tail},
        {"C:\\图标.ico", true, ""},
    };
    for (const Row& row : rows) {
        HostedButton host;
        // The source is set before the recorder is attached, so only the Icon call is recorded,
        // and it is reported even when refused.
        host.button->IconSource(row.source);
        std::vector<std::string> notified;
        host.button->propertyChangedRecorder = [&](const std::string& name) { notified.push_back(name); };
        host.button->Icon(true);
        EXPECT_EQ(host.button->Icon(), row.accepted) << row.source;
        EXPECT_EQ(notified, std::vector<std::string>{"Icon"});
        if (row.accepted) {
            EXPECT_TRUE(host.services.messageBoxes.empty());
        } else {
            ASSERT_EQ(host.services.messageBoxes.size(), 1u);
            EXPECT_EQ(host.services.messageBoxes[0].text, row.prompt);
            EXPECT_EQ(host.services.messageBoxes[0].title, title);
            EXPECT_EQ(host.services.messageBoxes[0].style, forms::vbOKOnly);
        }
    }
}

// TransparencyICO accepts 0 through 100. Anything else, such as -1 or 101, is stored as 100 after
// a critical box titled with the executable's base name.
TEST(StylerButtonProperties, TransparencyOutsidePercentBecomesOneHundred)
{
    // The box is titled with the program's own name, as the executable is called.
    const std::string programName = QFileInfo(QCoreApplication::arguments().first()).completeBaseName().toStdString();
    const std::pair<int16_t, int16_t> rows[] = {{-1, 100}, {101, 100}, {0, 0}, {100, 100}, {37, 37}};
    for (const auto& [value, expected] : rows) {
        HostedButton host;
        host.button->TransparencyICO(value);
        EXPECT_EQ(host.button->TransparencyICO(), expected) << value;
        // Both ends, 0 and 100, are in range and raise no box.
        const bool complained = value < 0 || value > 100;
        ASSERT_EQ(host.services.messageBoxes.size(), complained ? 1u : 0u) << value;
        if (complained) {
            EXPECT_EQ(host.services.messageBoxes[0].text, "Please Enter Between 0 TO 100 Value");
            EXPECT_EQ(host.services.messageBoxes[0].style, forms::vbCritical);
            EXPECT_EQ(host.services.messageBoxes[0].title, programName);
        }
    }
}
