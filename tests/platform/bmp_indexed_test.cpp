// Uncompressed indexed BMPs whose header, colour table and data offset disagree, through the
// picture loader and GDI+: the rows come from the data offset, the colours from the table the
// header gives as far as the file holds it before the rows, an index past it is black, and rows
// that do not all lie in the file are no picture.

#include "platform/gdi_objects.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_objects.h"
#include "support/gdiplus_fixtures.h"
#include "support/little_endian.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace winstub;
using Bytes = std::vector<uint8_t>;

namespace {

const std::vector<fixtures::Rgb> colours = {{200, 10, 20}, {30, 210, 40}, {50, 60, 220}, {120, 130, 140}};

uint32_t colourOf(char index)
{
    if (index == 'k')
        return 0;   // black
    const fixtures::Rgb& c = colours.at(size_t(index - '0'));
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// 4 x 2 pixels at 4 bits, top row first: 0 1 2 3 / 3 2 1 0.
const Bytes indexes = {0, 1, 2, 3, 3, 2, 1, 0};

Bytes fourBitFile(bool topDown = false)
{
    return fixtures::buildBmp(4, 2, 4, colours, indexes, topDown);
}

struct Case {
    std::string name;
    Bytes file;
    std::vector<std::string> rows;   // top row first; empty: no picture
};

std::vector<Case> cases()
{
    std::vector<Case> table;
    const std::vector<std::string> picture = {"0123", "3210"};
    table.push_back({"as written", fourBitFile(), picture});
    table.push_back({"rows stored top row first", fourBitFile(true), picture});

    Bytes intoHeaders = fourBitFile();
    littleendian::setDword(intoHeaders, 10, 20);   // inside the info header: the rows follow the table
    table.push_back({"data offset inside the headers", intoHeaders, picture});

    Bytes gap = fourBitFile();
    const uint32_t rowsAt = 14 + 40 + 16;
    gap.insert(gap.begin() + rowsAt, {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33});
    littleendian::setDword(gap, 10, rowsAt + 8);
    table.push_back({"bytes between the table and the rows", gap, picture});

    Bytes twoColours = fourBitFile();
    littleendian::setDword(twoColours, 46, 2);   // biClrUsed
    table.push_back({"indexes past the table biClrUsed gives", twoColours, {"01kk", "kk10"}});

    Bytes rowsCut = fourBitFile();
    rowsCut.pop_back();
    table.push_back({"last row one byte short", rowsCut, {}});

    Bytes offsetPastEnd = fourBitFile();
    littleendian::setDword(offsetPastEnd, 10, uint32_t(offsetPastEnd.size() + 1));
    table.push_back({"data offset past the end", offsetPastEnd, {}});
    return table;
}

void expectRows(const Case& c, const char* road, int width, int height, uint32_t alpha,
                const std::function<uint32_t(int, int)>& pixel)
{
    ASSERT_EQ(width, int(c.rows.front().size())) << c.name << ", " << road;
    ASSERT_EQ(height, int(c.rows.size())) << c.name << ", " << road;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(pixel(x, y), alpha << 24 | colourOf(c.rows[size_t(y)][size_t(x)]))
                << c.name << ", " << road << " at " << x << "," << y;
}

TEST(BmpIndexed, RowsComeFromTheDataOffsetWithTheTableTheHeaderGivesOnBothDecoders)
{
    const gdiplusfixtures::Session gdiplus;
    for (const Case& c : cases()) {
        const IPicturePtr picture = fixtures::loadPicture(c.file);
        gdiplusfixtures::MemoryStream stream;
        stream.data = c.file;
        GpImage image = 0;
        const GpStatus loaded = GdipLoadImageFromStream(&stream, &image);
        GdiplusImageObject* object = loaded == Ok ? gdiplusImage(image) : nullptr;
        if (c.rows.empty()) {
            EXPECT_FALSE(picture) << c.name;
            EXPECT_FALSE(object && object->decodeFully() == Ok) << c.name;
            GdipDisposeImage(image);
            continue;
        }
        // The picture loader's bitmap: GDI's fourth byte stays 0.
        ASSERT_TRUE(picture) << c.name;
        const BitmapObject* bitmap = bitmapObject(HBITMAP(picture->Handle()));
        ASSERT_TRUE(bitmap && bitmap->bitCount == 32) << c.name;
        expectRows(c, "picture loader", bitmap->width, bitmap->height, 0,
                   [&](int x, int y) { return reinterpret_cast<const uint32_t*>(bitmap->deviceRow(y))[x]; });
        ASSERT_TRUE(object && object->decodeFully() == Ok) << c.name;
        const QImage shown = object->orientedCopy();
        expectRows(c, "GDI+", shown.width(), shown.height(), 255,
                   [&](int x, int y) { return reinterpret_cast<const uint32_t*>(shown.constScanLine(y))[x]; });
        GdipDisposeImage(image);
    }
}

} // namespace
