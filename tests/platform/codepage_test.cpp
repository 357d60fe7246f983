#include "platform/codepage.h"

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
