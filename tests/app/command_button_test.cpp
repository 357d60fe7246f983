/*
 * Tests the CommandButton control in two ways. First, the property data it stores for a design
 * lists only the properties that differ from the control's defaults, and every row carries the
 * same font. Second, a button built from a design and placed on a shown form sits at its twips
 * geometry converted to pixels, reports the design's values and paints its theme's face. It clips
 * its top-left corner, and it fires its click handler only while its own Enabled property is true.
 */
#include "app/CommandButton.h"
#include "forms/Form.h"
#include "tools/support/ScriptedServices.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Takes the vector by value and lowercases each name byte by byte, so the comparison ignores the
// case of stored names; the unsigned char cast keeps std::tolower defined for bytes above 127, as
// in UTF-8 text.
std::vector<std::string> lowerCase(std::vector<std::string> names)
{
    for (std::string& name : names)
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    return names;
}

} // namespace

TEST(CommandButton, StoredDataHoldsOnlyWhatDiffersFromTheControlsDefaults)
{
    struct Row {
        ButtonDesign design;
        std::vector<std::string> keys;
    };
    // Only the second row is enabled and only the third has theme 1, and those are the rows whose
    // keys drop "enabled" and "theme", so enabled true and theme 1 count as defaults here.
    const Row rows[] = {
        {{"RLcom", 2565, 165, 1470, 465, "逆时针旋转", 3, 0xC8B69A, false},
         {"caption", "captiondisablecolor", "captioneffectcolor", "font", "theme", "enabled"}},
        {{"OPENcom", 135, 165, 2220, 480, "导入图片", 6, 0xBAB6B7, true},
         {"caption", "captiondisablecolor", "captioneffectcolor", "font", "theme"}},
        {{"Cropcom", 6540, 10080, 1800, 450, "裁 剪", 1, 0xBAB6B7, false},
         {"caption", "captiondisablecolor", "captioneffectcolor", "font", "enabled"}},
    };
    for (const Row& row : rows) {
        const forms::PropertyBag data = CommandButton::storedData(row.design);
        EXPECT_EQ(lowerCase(data.names()), row.keys) << row.design.Name;
        forms::FontReference font;
        ASSERT_TRUE(forms::toFont(data.ReadProperty("font", forms::FontReference()), font));
        EXPECT_EQ(*font, *forms::makeFont("宋体", 9, 134));
    }
}

TEST(CommandButton, IsAHostedStylerButtonAtItsWindowsTwipsGeometry)
{
    forms::ScriptedServices services;
    forms::Form form;
    form.resize(200, 80);
    auto* button = new CommandButton(&form, {"RLcom", 150, 150, 1470, 465, "逆时针旋转", 3, 0xC8B69A, false});
    int clicks = 0;
    button->ClickHandler = [&] { ++clicks; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Twips become pixels at 15 per pixel: 150 / 15 = 10 for both offsets, 1470 / 15 = 98 wide and
    // 465 / 15 = 31 high.
    EXPECT_EQ(button->geometry(), QRect(10, 10, 98, 31));
    EXPECT_EQ(button->Caption(), "逆时针旋转");
    EXPECT_EQ(button->Theme(), 3);
    EXPECT_EQ(button->CaptionDisableColor(), 0xC8B69A);
    // The design gives no effect colour, so this is the control's default.
    EXPECT_EQ(button->CaptionEffectColor(), 0xFFFFFF);
    EXPECT_FALSE(button->Enabled());
    // The control's Enabled property is false while the Qt widget stays enabled and keeps
    // receiving mouse events, so the first click below reaches the button and is dropped by the
    // control itself.
    EXPECT_TRUE(button->isEnabled()) << "the window always takes input";
    EXPECT_TRUE(button->tmrCheck.Enabled());
    // Theme 3's disabled face with its lower band, and the rounded corner cut from the window.
    EXPECT_EQ(QColor(button->surface().toImage().pixel(50, 0)), QColor(161, 189, 207));
    EXPECT_EQ(QColor(button->surface().toImage().pixel(10, 14)), QColor(163, 203, 223));
    EXPECT_FALSE(button->mask().contains(QPoint(0, 0)));

    // The point (49, 15) lies near the middle of the 98 x 31 button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(49, 15));
    EXPECT_EQ(clicks, 0);
    button->Enabled(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(49, 15));
    EXPECT_EQ(clicks, 1);
}
