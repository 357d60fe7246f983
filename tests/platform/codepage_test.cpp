#include "platform/codepage.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

using namespace winstub;

TEST(CodePage, ConvertsChineseBetweenUtf8AndCodePage936)
{
    // "证照" is D6 A4 D5 D5 in code page 936.
    const std::string utf8 = "\xE8\xAF\x81\xE7\x85\xA7.jpg";
    const std::string narrow = "\xD6\xA4\xD5\xD5.jpg";
    std::string converted;
    ASSERT_TRUE(utf8ToNarrow(utf8, converted));
    EXPECT_EQ(converted, narrow);
    ASSERT_TRUE(narrowToUtf8(narrow, converted));
    EXPECT_EQ(converted, utf8);
    ASSERT_TRUE(narrowToUtf8("", converted));
    EXPECT_EQ(converted, "");
}

TEST(CodePage, RefusesTextTheOtherSideCannotHold)
{
    std::string converted = "untouched";
    EXPECT_FALSE(narrowToUtf8("\xD6", converted));               // lead byte without its trail byte
    EXPECT_EQ(converted, "");
    EXPECT_FALSE(utf8ToNarrow("\xF0\x9F\x98\x80", converted));   // an emoji has no code-page form
    EXPECT_FALSE(utf8ToNarrow("\xC3", converted));               // broken UTF-8
}

TEST(CodePage, WideTextRoundTripsAndRefusesUnpairedSurrogates)
{
    ScopedProfile profile;
    const std::string text = "\xE7\x85\xA7 \xF0\x9F\x98\x80";   // 照, a space and a character past the basic plane
    std::u16string wide;
    ASSERT_TRUE(utf8ToUtf16(text, wide));
    EXPECT_EQ(wide, (std::u16string{u'\u7167', u' ', char16_t(0xD83D), char16_t(0xDE00)}));
    std::string back;
    ASSERT_TRUE(utf16ToUtf8(wide, back));
    EXPECT_EQ(back, text);
    EXPECT_FALSE(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800)}, back));
    EXPECT_FALSE(utf8ToUtf16("\xFF", wide));
}

TEST(CodePage, LossyConversionReplacesOnlyTheMissingCharacters)
{
    ScopedProfile profile;
    std::string expected;
    ASSERT_TRUE(utf8ToNarrow("\xE7\x85\xA7/", expected));
    EXPECT_EQ(utf8ToNarrowLossy("\xE7\x85\xA7/\xF0\x9F\x98\x80\xE0\xB9\x84"), expected + "??");
}
