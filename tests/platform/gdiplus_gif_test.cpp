// GDI+'s GIF decoder against Qt's reading of the same first frames: the canvas around a frame,
// transparency, interlacing and local tables; and a frame whose codes stop early.

#include "platform/environment.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_objects.h"
#include "platform/image_memory.h"
#include "support/gdiplus_fixtures.h"
#include "picture_fixtures.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace winstub;
using fixtures::Bytes;
using fixtures::GifFrame;

namespace {

// The picture GDI+ gives for the bytes as premultiplied ARGB; null when it refuses them.
QImage decodedByGdiplus(const Bytes& bytes, GpStatus* status = nullptr)
{
    // Loading and the full decode are two separate steps. A failure in either one leaves pixels
    // null, and that failing step's status is what gets reported.
    gdiplusfixtures::MemoryStream stream;
    stream.data = bytes;
    GpImage image = 0;
    GpStatus loaded = GdipLoadImageFromStream(&stream, &image);
    QImage pixels;
    if (loaded == Ok) {
        GdiplusImageObject* object = gdiplusImage(image);
        loaded = object->decodeFully();
        if (loaded == Ok)
            pixels = object->orientedCopy();
    }
    GdipDisposeImage(image);
    if (status)
        *status = loaded;
    return pixels;
}

// Qt reads the same bytes and its result is converted to premultiplied ARGB, so its pixel values
// compare directly with decodedByGdiplus. The buffer reads from data, which outlives the reader.
QImage decodedByQt(const Bytes& bytes)
{
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A frame whose indexes cycle through 0..3, so every entry of a four-colour table appears. The i /
// width term shifts each row: with width 6, pixels 0, 1 and 6 get indexes 0, 3 and 3. In the cases
// below, -1 is the opaque setting.
GifFrame frameOf(int left, int top, int width, int height, int transparentIndex)
{
    GifFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.transparentIndex = transparentIndex;
    for (int i = 0; i < width * height; ++i)
        frame.indexes.push_back(uint8_t((i * 7 + i / width) % 4));
    return frame;
}

// Index 0, (10, 20, 30), is the colour in which the cut frame's undecoded rows are expected below.
const std::vector<fixtures::Rgb> greys = {{10, 20, 30}, {200, 200, 200}, {0, 0, 250}, {1, 2, 3}};

TEST(GdiplusGif, FirstFrameAsQtReadsIt)
{
    const gdiplusfixtures::Session gdiplus;
    GifFrame interlaced = frameOf(0, 0, 5, 11, -1);
    interlaced.interlace = true;
    GifFrame local = frameOf(2, 1, 3, 2, 1);
    local.localColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {90, 90, 90}};
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"frame filling its screen", fixtures::encodeGif(6, 4, greys, {frameOf(0, 0, 6, 4, -1)})},
        {"transparent frame filling its screen", fixtures::encodeGif(6, 4, greys, {frameOf(0, 0, 6, 4, 2)})},
        {"interlaced", fixtures::encodeGif(5, 11, greys, {interlaced})},
        {"local table, transparent, inside a larger screen", fixtures::encodeGif(7, 5, greys, {local})},
    };
    // Around an opaque frame: the background index's colour, whichever it is.
    for (uint8_t background : {0, 1, 3}) {
        Bytes placed = fixtures::encodeGif(7, 5, greys, {frameOf(3, 2, 3, 2, -1)});
        // Byte 11 of a GIF is the logical screen's background colour index. The frame covers only
        // columns 3..5 and rows 2..3 of the 7 x 5 screen, so the rest shows that colour.
        placed[11] = background;
        cases.push_back({"opaque frame inside a larger screen", placed});
    }
    // A null GDI+ result fails on the size check.
    for (const Case& c : cases) {
        const QImage ours = decodedByGdiplus(c.bytes);
        const QImage qt = decodedByQt(c.bytes);
        ASSERT_FALSE(qt.isNull()) << c.name;
        ASSERT_EQ(ours.size(), qt.size()) << c.name;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x)
                EXPECT_EQ(ours.pixel(x, y), qt.pixel(x, y)) << c.name << " at " << x << "," << y;
    }
}

TEST(GdiplusGif, CodesEndingEarlyKeepTheRowsDecodedSoFar)
{
    const gdiplusfixtures::Session gdiplus;
    // A 60 x 40 frame of noise, so its codes are many; cut halfway through them.
    GifFrame noisy = frameOf(0, 0, 60, 40, -1);
    // A linear congruential sequence whose top two bits pick each index 0..3. The noise leaves LZW
    // little to compress, so the cut falls well inside the codes.
    uint32_t seed = 3;
    for (uint8_t& index : noisy.indexes) {
        seed = seed * 1664525u + 1013904223u;
        index = uint8_t(seed >> 30);
    }
    const Bytes whole = fixtures::encodeGif(60, 40, greys, {noisy});
    // The first half of the file, ending mid-frame with no trailer.
    const Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / 2));
    const QImage full = decodedByGdiplus(whole);
    const QImage partial = decodedByGdiplus(cut);
    ASSERT_EQ(partial.size(), QSize(60, 40));
    const QRgb background = qRgb(10, 20, 30);
    int rowsKept = 0;
    // Rows that match the whole decode must form one unbroken run from the top. Every other row
    // must be all background, so no row may be partly decoded.
    for (int y = 0; y < 40; ++y) {
        bool kept = true;
        for (int x = 0; x < 60; ++x)
            kept = kept && partial.pixel(x, y) == full.pixel(x, y);
        if (kept) {
            EXPECT_EQ(y, rowsKept) << "decoded rows come first";
            ++rowsKept;
            continue;
        }
        for (int x = 0; x < 60; ++x)
            EXPECT_EQ(partial.pixel(x, y), background) << x << "," << y;
    }
    // With half the codes, the kept rows should be well past the first few and short of all 40.
    EXPECT_GT(rowsKept, 5);
    EXPECT_LT(rowsKept, 40);
}

TEST(GdiplusGif, RefusesBeforeThePixels)
{
    const gdiplusfixtures::Session gdiplus;
    const Bytes whole = fixtures::encodeGif(6, 4, greys, {frameOf(0, 0, 6, 4, -1)});
    // The 13 bytes of header and screen descriptor plus the 12-byte four-colour global table,
    // followed at once by the trailer ';'.
    Bytes noFrame(whole.begin(), whole.begin() + 13 + 12);
    noFrame.push_back(';');
    // Clearing bit 7 of the screen's packed byte drops the global colour table flag.
    Bytes noTable = whole;
    noTable[10] &= 0x7F;   // the frame has no colours of its own either
    // 16000 x 16000 declared by a frame whose codes are a few bytes.
    Bytes huge = whole;
    // Finds the first image separator after the global table. It overwrites the descriptor's
    // little-endian width and height at offsets 5 and 7 with 0x3E80 each.
    for (size_t at = 13 + 12; at + 9 < huge.size(); ++at) {
        if (huge[at] == ',') {
            huge[at + 5] = huge[at + 7] = 0x80;
            huge[at + 6] = huge[at + 8] = 0x3E;
            break;
        }
    }
    for (const Bytes& bytes : {noFrame, noTable, huge}) {
        // Growth from each case's own reset must stay under 1 MiB, far below the 1,024,000,000
        // bytes a 16000 x 16000 four-byte canvas needs. So each refusal has to come before any
        // pixel buffer exists.
        resetImageMemoryPeak();
        const uint64_t before = imageMemoryCounters().heldBytes;
        GpStatus status = Ok;
        EXPECT_TRUE(decodedByGdiplus(bytes, &status).isNull());
        EXPECT_NE(status, Ok);
        EXPECT_LT(imageMemoryCounters().peakBytes - before, uint64_t(1) << 20);
    }
}

} // namespace
