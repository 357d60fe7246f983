/*
 * Tests PropertyBag's case-insensitive keys and its reads, which return the default the caller
 * pairs with a key when the key is absent. It also tests writes that store nothing when the value
 * equals its default and remove an entry held under that key. The to* helpers turn a Value into
 * one property's type and return false when the value does not fit or is of the wrong kind.
 */
#include "forms/PropertyBag.h"

#include <gtest/gtest.h>

using namespace forms;

TEST(PropertyBag, KeysMatchWithoutRegardToCase)
{
    PropertyBag store{{"caption", std::string("逆时针旋转")}, {"captiondisablecolor", int32_t(0x00C8B69A)}};
    EXPECT_TRUE(store.contains("Caption"));
    EXPECT_EQ(std::get<std::string>(store.ReadProperty("CAPTION", std::string())), "逆时针旋转");
    EXPECT_EQ(std::get<int32_t>(store.ReadProperty("CaptionDisableColor", int32_t(0))), 0x00C8B69A);
    // Absent keys read as the default the caller pairs with them.
    EXPECT_EQ(std::get<int32_t>(store.ReadProperty("CaptionEffectColor", int32_t(0xC8C8C8))), 0xC8C8C8);
}

TEST(PropertyBag, WritesSkipValuesEqualToTheirDefault)
{
    PropertyBag store;
    store.WriteProperty("Theme", int32_t(1), int32_t(1));
    // The value 100 as a uint8_t compares equal to the default 100 as an int32_t, so nothing is
    // stored.
    store.WriteProperty("TransparencyICO", uint8_t(100), int32_t(100));   // widths differ, value same
    store.WriteProperty("Enabled", true, true);
    store.WriteProperty("Caption", std::string(""), std::string(""));
    // Fonts are compared field by field, so two separately made fonts with the same name, size and
    // charset count as equal.
    store.WriteProperty("Font", makeFont("宋体", 9, 134), makeFont("宋体", 9, 134));   // by fields
    EXPECT_EQ(store.size(), 0u);

    store.WriteProperty("Caption", std::string("裁 剪"), std::string(""));
    store.WriteProperty("Enabled", false, true);
    store.WriteProperty("Font", makeFont("宋体", 9, 134), makeFont("Tahoma", 8.25));
    // names() returns the keys with the spelling used when they were written.
    EXPECT_EQ(store.names(), (std::vector<std::string>{"Caption", "Enabled", "Font"}));

    // Writing the default again removes what a reused store held.
    store.WriteProperty("enabled", true, true);
    EXPECT_FALSE(store.contains("Enabled"));
}

TEST(PropertyBag, ConversionsToPropertyWidths)
{
    struct Row {
        PropertyBag::Value value;
        bool int16Ok;
        int16_t int16Value;
    };
    const Row rows[] = {
        {int32_t(3), true, 3},
        {int32_t(70000), false, 0},
        {uint8_t(40), true, 40},
        {double(2.5), true, 2},   // halves to even
        {true, true, -1},
        {std::string("5"), false, 0},
    };
    for (const Row& row : rows) {
        int16_t out = 0;
        EXPECT_EQ(toInt16(row.value, out), row.int16Ok);
        if (row.int16Ok) {
            EXPECT_EQ(out, row.int16Value);
        }
    }
    bool flag = false;
    EXPECT_TRUE(toBool(int32_t(5), flag));
    EXPECT_TRUE(flag);
    uint8_t byte = 0;
    // -1 is below uint8_t's range of 0 to 255, so the conversion fails.
    EXPECT_FALSE(toUInt8(int32_t(-1), byte));
    FontReference font;
    EXPECT_TRUE(toFont(PropertyBag::Value(makeFont("宋体", 9)), font));
    EXPECT_EQ(font->Name, "宋体");
    std::string text;
    EXPECT_FALSE(toString(int32_t(1), text));
}
