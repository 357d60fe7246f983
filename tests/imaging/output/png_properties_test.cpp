/*
 * Tests the PNG property store kept by c32bppDIB, set through PngPropertySet and read through
 * PngPropertyGet. It covers the answers given before any store exists, how the first set creates a
 * store and moves PNG saving onto the own writer, how text values and keywords are cleaned and
 * matched, and how time stamp, background and filter values are converted. Some tests save the
 * image and read the resulting chunks to see what reached the file. The last test checks
 * DateValue's serial numbers and its text round trip on their own.
 */
#include "OutputFixtures.h"

#include "imaging/c32bppDIB.h"
#include "imaging/output/DateValue.h"
#include "imaging/output/cPNGwriter.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

namespace {

// Returns a marker that no expected value equals when the property is empty or not a std::string,
// so a type mismatch fails the comparison instead of throwing std::bad_any_cast.
std::string text(const std::any& value)
{
    const auto* s = std::any_cast<std::string>(&value);
    return s ? *s : std::string("<not text>");
}

// The image's PNG stream through its own writer (a store exists).
std::vector<outputfixture::Chunk> ownWriterChunks(c32bppDIB& image)
{
    std::vector<uint8_t> png;
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; after a failed save the chunks of whatever is in the buffer are still listed.
    EXPECT_TRUE(image.SaveToStream_PNG(png));
    return outputfixture::listChunks(png);
}

std::string textChunk(const std::vector<outputfixture::Chunk>& chunks, const std::string& keyword)
{
    for (const auto& chunk : chunks) {
        if (chunk.type != "tEXt")
            continue;
        const std::string data(chunk.data.begin(), chunk.data.end());
        if (data.substr(0, data.find('\0')) == keyword)
            return data.substr(data.find('\0') + 1);
    }
    return "<none>";
}

} // namespace

TEST(PngProperties, DefaultsWithoutAStore)
{
    c32bppDIB image;
    // With no store the background comes back as int16_t -1, while a store answers with int32_t
    // (next test). Text-like ids, including the plain id 3, read as empty text.
    EXPECT_EQ(std::any_cast<int16_t>(image.PngPropertyGet(pngBackgroundColor)), -1);
    EXPECT_EQ(std::any_cast<DateValue>(image.PngPropertyGet(pngTimeStamp)), DateValue());
    EXPECT_EQ(text(image.PngPropertyGet(pngFilterMode)), "");
    EXPECT_EQ(text(image.PngPropertyGet(pngTitle)), "");
    EXPECT_EQ(text(image.PngPropertyGet(3)), "");
    // Removing one property needs a store and fails, but pngClearAll reports success even with
    // nothing to clear.
    EXPECT_FALSE(image.PngPropertySet(pngTitle));   // removal without a store
    EXPECT_TRUE(image.PngPropertySet(pngClearAll));
}

TEST(PngProperties, RefusedSetStillMakesTheStore)
{
    auto image = outputfixture::makeImage(2, 1, {0xFF102030, 0xFF405060}, false);
    // Id 3 is refused, yet afterwards the getter answers in the store's form: int32_t values, and
    // an empty any for id 3 instead of empty text.
    EXPECT_FALSE(image->PngPropertySet(3, std::string("x")));
    EXPECT_EQ(std::any_cast<int32_t>(image->PngPropertyGet(pngBackgroundColor)), -1);
    EXPECT_EQ(std::any_cast<int32_t>(image->PngPropertyGet(pngFilterMode)), 0);
    EXPECT_FALSE(image->PngPropertyGet(3).has_value());
    // The own writer runs first now: its IHDR says palette, where GDI+ writes RGBA.
    const auto chunks = ownWriterChunks(*image);
    ASSERT_FALSE(chunks.empty());
    // Byte 9 of IHDR's data is the colour type; 3 is palette, which two opaque colours give.
    EXPECT_EQ(chunks[0].data[9], 3);
    // After pngClearAll the next save no longer writes a palette image, so the own writer is no
    // longer the one saving.
    EXPECT_TRUE(image->PngPropertySet(pngClearAll));
    std::vector<uint8_t> png;
    ASSERT_TRUE(image->SaveToStream_PNG(png));
    EXPECT_NE(outputfixture::listChunks(png)[0].data[9], 3);
}

TEST(PngProperties, TextsAreCleaned)
{
    c32bppDIB image;
    struct Row {
        const char* name;
        std::string value;
        std::string stored;
    };
    // Every set returns true; the stored value shows the cleaning. Line breaks become LF, any
    // other control character or any multi-byte character empties the whole value, and text past
    // 32700 bytes is cut to 32700.
    const std::vector<Row> rows = {
        {"CR LF and CR become LF", "A\r\nB\rC", "A\nB\nC"},
        {"tab and LF pass", "a\tb\nc", "a\tb\nc"},
        {"a control character rejects all", "bell\x07", ""},
        {"a two-byte character rejects all", "\xe4\xb8\xad", ""},   // 中
        {"longer than 32700", std::string(32705, 'q'), std::string(32700, 'q')},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(image.PngPropertySet(pngTitle, row.value)) << row.name;
        EXPECT_EQ(text(image.PngPropertyGet(pngTitle)), row.stored) << row.name;
    }
    // A number is stored as its text. A set with no value removes the property, so the second
    // removal has nothing left and fails.
    EXPECT_TRUE(image.PngPropertySet(pngSoftware, int32_t(42)));
    EXPECT_EQ(text(image.PngPropertyGet(pngSoftware)), "42");
    EXPECT_TRUE(image.PngPropertySet(pngSoftware));
    EXPECT_EQ(text(image.PngPropertyGet(pngSoftware)), "");
    EXPECT_FALSE(image.PngPropertySet(pngSoftware));   // no longer set
}

TEST(PngProperties, CustomKeywords)
{
    auto image = outputfixture::makeImage(1, 1, {0xFF000000}, false);
    // The keyword is trimmed and its inner run of spaces collapsed to one, giving "my key" in the
    // chunk; the lookup by "MY KEY" shows reading ignores case.
    EXPECT_TRUE(image->PngPropertySet(pngCustomKeyword, std::string("x"), "  my   key  "));
    EXPECT_EQ(text(image->PngPropertyGet(pngCustomKeyword, "MY KEY")), "x");
    EXPECT_EQ(textChunk(ownWriterChunks(*image), "my key"), "x");
    // A keyword that differs only in case replaces the same entry, and the chunk takes the new
    // spelling.
    EXPECT_TRUE(image->PngPropertySet(pngCustomKeyword, std::string("y"), "My Key"));
    EXPECT_EQ(textChunk(ownWriterChunks(*image), "My Key"), "y");
    EXPECT_FALSE(image->PngPropertySet(pngCustomKeyword, std::any(), "my key"));   // removal is exact
    EXPECT_TRUE(image->PngPropertySet(pngCustomKeyword, std::any(), "My Key"));
    EXPECT_EQ(text(image->PngPropertyGet(pngCustomKeyword, "My Key")), "");

    // Standard keywords reach the standard properties, but reading them needs a custom entry.
    EXPECT_TRUE(image->PngPropertySet(pngCustomKeyword, std::string("z"), "title"));
    EXPECT_EQ(text(image->PngPropertyGet(pngTitle)), "z");
    EXPECT_EQ(text(image->PngPropertyGet(pngCustomKeyword, "Title")), "");
    EXPECT_FALSE(image->PngPropertySet(pngCustomKeyword, std::any(), "Title"));
    EXPECT_TRUE(image->PngPropertySet(pngCustomKeyword, std::string("v"), "other"));
    EXPECT_EQ(text(image->PngPropertyGet(pngCustomKeyword, "Title")), "z");
    EXPECT_TRUE(image->PngPropertySet(pngCustomKeyword, std::any(), "Title"));
    EXPECT_EQ(text(image->PngPropertyGet(pngTitle)), "");

    // A keyword that trims to nothing or holds a control character is refused; an 85-character
    // keyword is cut to 79 and is found by those 79.
    EXPECT_FALSE(image->PngPropertySet(pngCustomKeyword, std::string("v"), "   "));
    EXPECT_FALSE(image->PngPropertySet(pngCustomKeyword, std::string("v"), "bad\x01key"));
    EXPECT_TRUE(image->PngPropertySet(pngCustomKeyword, std::string("long"), std::string(85, 'k')));
    EXPECT_EQ(text(image->PngPropertyGet(pngCustomKeyword, std::string(79, 'k'))), "long");
}

TEST(PngProperties, KeywordCodesInAWesternCodePage)
{
    // Code page 1252 for narrow text: keyword characters are checked by their code in that page.
    // No-break space (160) counts as a space, codes 127 and 128 are refused, 233 is allowed,
    // matching the PNG keyword range 32–126 and 161–255.
    winstub::ScopedProfile profile;
    profile->narrowCodePage = 1252;
    c32bppDIB image;
    EXPECT_TRUE(image.PngPropertySet(pngCustomKeyword, std::string("nbsp"), "a\xc2\xa0" "b"));   // U+00A0
    EXPECT_EQ(text(image.PngPropertyGet(pngCustomKeyword, "a b")), "nbsp");
    EXPECT_FALSE(image.PngPropertySet(pngCustomKeyword, std::string("v"), "\xe2\x82\xac"));   // euro, code 128
    EXPECT_FALSE(image.PngPropertySet(pngCustomKeyword, std::string("v"), "del\x7f"));
    EXPECT_TRUE(image.PngPropertySet(pngCustomKeyword, std::string("v"), "caf\xc3\xa9"));   // é, code 233
    // In this code page the title keeps its two-byte character, unlike the default profile of
    // TextsAreCleaned, where such a character empties the value.
    EXPECT_TRUE(image.PngPropertySet(pngTitle, std::string("caf\xc3\xa9")));
    EXPECT_EQ(text(image.PngPropertyGet(pngTitle)), "caf\xc3\xa9");
}

TEST(PngProperties, RemovingMovesTheLastEntryIntoTheGap)
{
    auto image = outputfixture::makeImage(1, 1, {0xFF000000}, false);
    for (const char* keyword : {"A", "B", "C"})
        ASSERT_TRUE(image->PngPropertySet(pngCustomKeyword, std::string(keyword) + "v", keyword));
    ASSERT_TRUE(image->PngPropertySet(pngCustomKeyword, std::any(), "A"));
    std::vector<std::string> order;
    for (const auto& chunk : ownWriterChunks(*image))
        if (chunk.type == "tEXt")
            order.emplace_back(chunk.data.begin(), chunk.data.begin() + 1);
    // Removing "A" from A, B, C moves the last entry, C, into its slot.
    EXPECT_EQ(order, (std::vector<std::string>{"C", "B"}));
    ASSERT_TRUE(image->PngPropertySet(pngCustomKeyword, std::any(), "B"));
    ASSERT_TRUE(image->PngPropertySet(pngCustomKeyword, std::any(), "C"));
    // Bit 1024 is clear again: a standard keyword no longer reads through it.
    ASSERT_TRUE(image->PngPropertySet(pngTitle, std::string("t")));
    // No custom entries remain, so a keyword read of a standard property finds nothing even though
    // the title is set.
    EXPECT_EQ(text(image->PngPropertyGet(pngCustomKeyword, "Title")), "");
}

TEST(PngProperties, TimeStampColourAndFilterValues)
{
    c32bppDIB image;
    // Text that is not a date and a bare number are refused as time stamps; a DateValue or a date
    // text is taken.
    EXPECT_FALSE(image.PngPropertySet(pngTimeStamp, std::string("abc")));
    EXPECT_FALSE(image.PngPropertySet(pngTimeStamp, 12.5));
    DateValue date;
    ASSERT_TRUE(DateValue::fromParts({2023, 12, 31, 23, 59, 58}, date));
    EXPECT_TRUE(image.PngPropertySet(pngTimeStamp, date));
    EXPECT_EQ(std::any_cast<DateValue>(image.PngPropertyGet(pngTimeStamp)), date);
    // Date text without seconds is read with seconds 0; removal resets the stamp to a default
    // DateValue.
    EXPECT_TRUE(image.PngPropertySet(pngTimeStamp, std::string("2020/2/29 8:05")));
    DateValue leap;
    ASSERT_TRUE(DateValue::fromParts({2020, 2, 29, 8, 5, 0}, leap));
    EXPECT_EQ(std::any_cast<DateValue>(image.PngPropertyGet(pngTimeStamp)), leap);
    EXPECT_TRUE(image.PngPropertySet(pngTimeStamp));
    EXPECT_EQ(std::any_cast<DateValue>(image.PngPropertyGet(pngTimeStamp)), DateValue());

    EXPECT_TRUE(image.PngPropertySet(pngBackgroundColor, int32_t(0x12345678)));
    // Only the low 24 bits are kept, 0x12345678 giving 0x345678; the refused text below leaves
    // that value in place.
    EXPECT_EQ(std::any_cast<int32_t>(image.PngPropertyGet(pngBackgroundColor)), 0x345678);
    EXPECT_FALSE(image.PngPropertySet(pngBackgroundColor, std::string("red")));
    EXPECT_EQ(std::any_cast<int32_t>(image.PngPropertyGet(pngBackgroundColor)), 0x345678);
    EXPECT_TRUE(image.PngPropertySet(pngBackgroundColor, 2.5));   // halves go to even
    EXPECT_EQ(std::any_cast<int32_t>(image.PngPropertyGet(pngBackgroundColor)), 2);
    // 3e10 is outside the int32_t range and is refused; removal brings back -1.
    EXPECT_FALSE(image.PngPropertySet(pngBackgroundColor, 3e10));
    EXPECT_TRUE(image.PngPropertySet(pngBackgroundColor));
    EXPECT_EQ(std::any_cast<int32_t>(image.PngPropertyGet(pngBackgroundColor)), -1);

    // Spaces around filter mode text are ignored; removal resets the mode to 0.
    EXPECT_TRUE(image.PngPropertySet(pngFilterMode, std::string(" 9 ")));
    EXPECT_EQ(std::any_cast<int32_t>(image.PngPropertyGet(pngFilterMode)), 9);
    EXPECT_TRUE(image.PngPropertySet(pngFilterMode));
    EXPECT_EQ(std::any_cast<int32_t>(image.PngPropertyGet(pngFilterMode)), 0);
}

TEST(DateValue, TextsAndParts)
{
    struct Row {
        DateValue::Parts parts;
        double serial;
        const char* text;
    };
    // Serials count days from 1899/12/30 with the fraction as time of day: 2000/1/1 is 36526, noon
    // adds 0.5, and 6:00 on day zero is 0.25. toText leaves out a midnight time and leaves out the
    // date of day zero, and fromText reads both short forms back.
    const Row rows[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0, "1899/12/30"},
        {{2000, 1, 1, 0, 0, 0}, 36526.0, "2000/1/1"},
        {{2000, 1, 1, 12, 0, 0}, 36526.5, "2000/1/1 12:00:00"},
        {{1899, 12, 30, 6, 0, 0}, 0.25, "6:00:00"},
    };
    for (const Row& row : rows) {
        DateValue date;
        ASSERT_TRUE(DateValue::fromParts(row.parts, date));
        EXPECT_DOUBLE_EQ(date.serial, row.serial);
        EXPECT_EQ(date.toText(), row.text);
        DateValue back;
        ASSERT_TRUE(DateValue::fromText(row.text, back));
        EXPECT_EQ(back, date);
    }
    DateValue date;
    // Refused: empty, no digits, 30 February, month 13, hour 25, a two-part text and trailing junk
    // after a valid date.
    for (const char* bad : {"", "abc", "2020/2/30", "2020/13/1", "25:00", "1/2", "2020/1/1 x"})
        EXPECT_FALSE(DateValue::fromText(bad, date)) << bad;
}
