// The ICO/CUR reader on icon files the tests build: BMP entries of every depth against Qt's icon
// decoder, PNG entries against the PNG reader, the directory and its validation, the entry choice,
// the bytes it patches in the caller's array, and icon handles.

#include "imaging/readers/cICOparser.h"
#include "imaging/readers/cPNGparser.h"
#include "imaging/readers/IcoFixture.h"
#include "imaging/readers/PngFixture.h"

#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_objects.h"
#include "platform/handle_table.h"
#include "platform/user32_icon.h"
#include "support/fuzz_seeds.h"
#include "support/pixel_compare.h"
#include "support/picture_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>

using namespace icofixture;

struct cICOparserTestAccess {
    // Parses the directory and leaves the view attached, so that the stream-reading properties
    // answer as they do inside LoadStream.
    static bool readDirectory(cICOparser& parser, std::vector<uint8_t>& bytes)
    {
        parser.m_Stream = cICOparser::StreamView(bytes.data(), int64_t(bytes.size()));
        try {
            return parser.ReadDirectory();
        } catch (...) {
            return false;
        }
    }
    static int32_t select(const cICOparser& parser, int32_t width, int32_t height, int32_t bits)
    {
        return parser.SelectBestEntry(width, height, bits);
    }
    static int64_t maskOffset(const cICOparser& parser, int32_t index) { return parser.MaskByteOffset(index); }
};

namespace {

// Qt's decoding of the first image, premultiplied with truncation, bottom row first.
std::vector<uint8_t> qtHostPixels(const std::vector<uint8_t>& file)
{
    QByteArray data(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            const int a = qAlpha(p);
            uint8_t* d = out.data() + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
            if (a == 0)
                continue;
            d[0] = uint8_t(qBlue(p) * a / 255);
            d[1] = uint8_t(qGreen(p) * a / 255);
            d[2] = uint8_t(qRed(p) * a / 255);
            d[3] = uint8_t(a);
        }
    return out;
}

struct Load {
    bool result = false;
    int32_t streamLength = 0;
};

Load loadIcon(std::vector<uint8_t>& bytes, c32bppDIB* host, int32_t offset = 0, int32_t length = 0,
              int32_t wantedWidth = 32, int32_t wantedHeight = 32, int32_t wantedBits = 32)
{
    cICOparser parser;
    Load load;
    load.streamLength = length;
    int32_t start = offset;
    load.result = parser.LoadStream(bytes, wantedWidth, wantedHeight, host, start, load.streamLength, wantedBits);
    return load;
}

// A host that already holds a picture, to show that a refusal leaves it alone.
void fillHost(c32bppDIB& host)
{
    ASSERT_TRUE(host.InitializeDIB(3, 2));
    std::memset(host.BitsPointer(), 0x5A, 24);
}

} // namespace

TEST(IcoReader, BmpEntriesOfEveryDepth)
{
    const BmpSpec specs[] = {
        {13, 7, 1},  {16, 16, 4},  {32, 32, 4},  {9, 5, 8},  {48, 16, 8},   {11, 3, 24},
        {32, 32, 24}, {16, 16, 32}, {7, 9, 32}, {256, 256, 8}, {20, 10, 4, 0, -1, false},
        {8, 4, 16},  {5, 3, 16},
    };
    for (const BmpSpec& spec : specs) {
        const BmpEntry entry = bmpEntry(spec);
        std::vector<uint8_t> file = iconFile({dirEntry(entry.data, spec.width, spec.height, spec.bitCount)});
        const std::string name =
            std::to_string(spec.width) + "x" + std::to_string(spec.height) + "@" + std::to_string(spec.bitCount);
        // Qt's icon decoder agrees with the format up to 8 bits; it refuses 16-bit entries, at 24
        // bits it ignores the AND mask and its 32-bit rows are displaced, so there the fixture's
        // own pixels decide.
        if (spec.bitCount <= 8) {
            ASSERT_EQ(qtHostPixels(file), entry.expected) << name;
        }
        c32bppDIB host;
        ASSERT_TRUE(loadIcon(file, &host).result) << name;
        ASSERT_NE(host.Handle(), 0u) << name;
        EXPECT_EQ(host.Width(), spec.width) << name;
        EXPECT_EQ(host.Height(), spec.height) << name;
        EXPECT_TRUE(pixelcompare::samePixels(entry.expected, picturebytes::hostPixels(host), host.Width())) << name;
        if (spec.bitCount == 32) {
            EXPECT_EQ(host.ImageType(), 8) << name;
            EXPECT_TRUE(host.Alpha()) << name;
        } else {
            EXPECT_EQ(host.ImageType(), 3) << name;
            EXPECT_EQ(host.Alpha(), entry.anyMaskBit) << name;
        }
    }
}

TEST(IcoReader, CursorsAndSpecialAlpha)
{
    // The same entries in a cursor file give the cursor codes.
    for (int bits : {4, 32}) {
        const BmpEntry entry = bmpEntry({16, 16, bits});
        std::vector<uint8_t> file = iconFile({dirEntry(entry.data, 16, 16, bits)}, 2);
        c32bppDIB host;
        EXPECT_TRUE(loadIcon(file, &host).result);
        EXPECT_EQ(host.ImageType(), bits == 32 ? 12 : 5);
        EXPECT_TRUE(pixelcompare::samePixels(entry.expected, picturebytes::hostPixels(host), host.Width()));
    }
    // A 32-bit entry whose alpha is all 0 comes out fully transparent: its mask is not consulted.
    const BmpEntry clear = bmpEntry({16, 16, 32, 0, -1, true, true});
    std::vector<uint8_t> file = iconFile({dirEntry(clear.data, 16, 16, 32)});
    c32bppDIB host;
    EXPECT_TRUE(loadIcon(file, &host).result);
    EXPECT_TRUE(pixelcompare::samePixels(std::vector<uint8_t>(16 * 16 * 4, 0), picturebytes::hostPixels(host), 16));
}

TEST(IcoReader, DirectoryProperties)
{
    // 32 x 32 at 4 bits: 40 header + 64 table + 512 colour bits + 128 mask = 744 bytes.
    const BmpEntry four = bmpEntry({32, 32, 4});
    ASSERT_EQ(four.data.size(), 744u);
    // 16 x 16 at 4 bits with a table of 8: the colour bits follow the short table.
    const BmpEntry shortTable = bmpEntry({16, 16, 4, 8});
    ASSERT_EQ(shortTable.data.size(), 264u);
    const BmpEntry wide = bmpEntry({48, 16, 8});
    const BmpEntry big = bmpEntry({256, 256, 32, 0, -1, false});
    std::vector<uint8_t> file = iconFile({dirEntry(four.data, 32, 32, 0), dirEntry(shortTable.data, 16, 16, 4),
                                          dirEntry(wide.data, 48, 16, 8), dirEntry(big.data, 256, 256, 32)});
    const int64_t off1 = 6 + 16 * 4, off2 = off1 + 744;

    cICOparser parser;
    ASSERT_TRUE(cICOparserTestAccess::readDirectory(parser, file));
    EXPECT_EQ(parser.IconCount(), 4);
    EXPECT_EQ(parser.bitDepth(1), 4);   // from the header, the directory said 0
    EXPECT_EQ(parser.ColorCount(1), 16);
    EXPECT_EQ(parser.ColorByteOffset(1), off1 + 104);
    EXPECT_EQ(cICOparserTestAccess::maskOffset(parser, 1), off1 + 616);
    EXPECT_EQ(parser.ColorCount(2), 8);
    EXPECT_EQ(parser.ColorByteOffset(2), off2 + 72);
    EXPECT_EQ(parser.Width(3), 48);
    EXPECT_EQ(parser.Height(3), 16);
    EXPECT_EQ(parser.Width(4), 256);
    EXPECT_EQ(parser.Height(4), 256);
    EXPECT_EQ(parser.ColorCount(4), 0);
    EXPECT_FALSE(parser.IsIconPNG(4));
    // The 256 x 256 entry's mask rows are 32 bytes.
    EXPECT_EQ(cICOparserTestAccess::maskOffset(parser, 4), int64_t(file.size()) - 32 * 256);

    // Without a host, LoadStream parses the directory only.
    cICOparser directoryOnly;
    int32_t start = 0, length = 0, bits = 32;
    EXPECT_TRUE(directoryOnly.LoadStream(file, 32, 32, nullptr, start, length, bits));
    EXPECT_EQ(length, int32_t(file.size()));   // 0 became the array's size
    EXPECT_EQ(directoryOnly.IconCount(), 4);
    EXPECT_EQ(directoryOnly.bitDepth(1), 4);
    EXPECT_EQ(directoryOnly.Width(4), 256);

    // The short table's colours are the ones decoded.
    std::vector<uint8_t> single = iconFile({dirEntry(shortTable.data, 16, 16, 4)});
    c32bppDIB host;
    EXPECT_TRUE(loadIcon(single, &host).result);
    EXPECT_TRUE(pixelcompare::samePixels(shortTable.expected, picturebytes::hostPixels(host), host.Width()));
    EXPECT_TRUE(pixelcompare::samePixels(qtHostPixels(single), picturebytes::hostPixels(host), host.Width()));
}

TEST(IcoReader, BestEntryChoice)
{
    struct Size {
        int width, height, bits;
    };
    struct Row {
        std::vector<Size> entries;
        int chosen;
    };
    // Wanted: 32 x 32 at 32 bits.
    const Row rows[] = {
        {{{16, 16, 32}, {32, 32, 32}, {48, 48, 32}}, 2},   // exact: score 0
        {{{48, 48, 8}, {64, 64, 32}}, 1},                  // scores 56 and 64
        {{{16, 16, 32}, {24, 24, 32}}, 2},                 // second pass: 64 and 32
        {{{16, 16, 32}, {64, 16, 32}, {32, 32, 32}}, 2},   // 32 - 32 + 0 = 0, taken at once
        {{{16, 16, 32}, {48, 48, 4}, {48, 48, 8}}, 3},     // 16 + 16 + 24 beats 16 + 16 + 28
        {{{48, 48, 8}, {48, 48, 8}}, 1},                   // a tie keeps the first
        {{{16, 16, 8}, {16, 16, 8}}, 2},                   // second pass tie: the later entry, met first
    };
    for (const Row& row : rows) {
        std::vector<DirEntry> entries;
        std::string name;
        for (const Size& s : row.entries) {
            entries.push_back(dirEntry(bmpEntry({s.width, s.height, s.bits}).data, s.width, s.height, s.bits));
            name += std::to_string(s.width) + "x" + std::to_string(s.height) + "@" + std::to_string(s.bits) + " ";
        }
        std::vector<uint8_t> file = iconFile(entries);
        cICOparser parser;
        ASSERT_TRUE(cICOparserTestAccess::readDirectory(parser, file)) << name;
        EXPECT_EQ(cICOparserTestAccess::select(parser, 32, 32, 32), row.chosen) << name;

        // LoadStream decodes the chosen entry.
        c32bppDIB host;
        EXPECT_TRUE(loadIcon(file, &host).result) << name;
        const Size& s = row.entries[size_t(row.chosen - 1)];
        EXPECT_EQ(host.Width(), s.width) << name;
        EXPECT_EQ(host.Height(), s.height) << name;
    }

    // A single entry is taken whatever its bit count.
    BmpSpec odd{16, 16, 32};
    odd.headerBitCount = 64;
    std::vector<uint8_t> file = iconFile({dirEntry(bmpEntry(odd).data, 16, 16, 32)});
    cICOparser parser;
    ASSERT_TRUE(cICOparserTestAccess::readDirectory(parser, file));
    EXPECT_EQ(parser.bitDepth(1), 64);
    EXPECT_EQ(cICOparserTestAccess::select(parser, 32, 32, 32), 1);
    // ... and the system call refuses such a depth: taken as an icon, no image.
    c32bppDIB host;
    EXPECT_TRUE(loadIcon(file, &host).result);
    EXPECT_EQ(host.Handle(), 0u);
}

TEST(IcoReader, PngEntries)
{
    const PngFixture png = pngfixture::make({256, 256, 6, 8, 0, false, 7});
    const BmpEntry small = bmpEntry({16, 16, 8});
    std::vector<uint8_t> file = iconFile({dirEntry(small.data, 16, 16, 8), dirEntry(png.file, 256, 256, 0)});

    cICOparser parser;
    ASSERT_TRUE(cICOparserTestAccess::readDirectory(parser, file));
    EXPECT_TRUE(parser.IsIconPNG(2));
    EXPECT_FALSE(parser.IsIconPNG(1));
    EXPECT_EQ(parser.Width(2), 256);
    EXPECT_EQ(parser.Height(2), 256);
    EXPECT_EQ(parser.bitDepth(2), 32);   // RGBA

    c32bppDIB host;
    EXPECT_TRUE(loadIcon(file, &host, 0, 0, 256, 256).result);
    EXPECT_EQ(host.ImageType(), 11);
    c32bppDIB reference;
    cPNGparser pngReader;
    ASSERT_TRUE(pngReader.LoadStream(png.file, reference, 0, int32_t(png.file.size())));
    EXPECT_TRUE(pixelcompare::samePixels(picturebytes::hostPixels(reference), picturebytes::hostPixels(host), host.Width()));

    // PNG colour types give the bit count a zero directory field leaves open.
    struct DepthRow {
        int colorType, depth, bits;
    };
    for (const DepthRow& row : {DepthRow{2, 8, 24}, DepthRow{0, 16, 32}, DepthRow{4, 8, 32}, DepthRow{3, 4, 4}}) {
        const PngFixture entry = pngfixture::make({5, 3, row.colorType, row.depth});
        std::vector<uint8_t> one = iconFile({dirEntry(entry.file, 5, 3, 0)});
        cICOparser p;
        ASSERT_TRUE(cICOparserTestAccess::readDirectory(p, one)) << row.colorType;
        EXPECT_EQ(p.bitDepth(1), row.bits) << row.colorType;
    }

    // A PNG entry cut inside its header is refused with the directory.
    std::vector<uint8_t> cut = iconFile({dirEntry(std::vector<uint8_t>(png.file.begin(), png.file.begin() + 20), 0, 0, 0)});
    c32bppDIB untouched;
    EXPECT_FALSE(loadIcon(cut, &untouched).result);

    // "IHDR" where a BMP header keeps its bit count, but no PNG signature: the directory is
    // invalid.
    std::vector<uint8_t> broken = png.file;
    broken[1] = 'X';
    std::vector<uint8_t> bad = iconFile({dirEntry(broken, 0, 0, 32)});
    EXPECT_FALSE(loadIcon(bad, &untouched).result);
}

TEST(IcoReader, SkippedEntryChosenInTheSecondPass)
{
    // Entry 1 has no bit count anywhere (the directory turns invalid), entry 2 is a PNG whose
    // check makes it valid again; the second pass scores entry 1 as 32 and picks it.
    BmpSpec none{16, 16, 8};
    none.headerBitCount = 0;
    const PngFixture png = pngfixture::make({16, 16, 6, 8});
    std::vector<uint8_t> file = iconFile({dirEntry(bmpEntry(none).data, 16, 16, 0), dirEntry(png.file, 16, 16, 32)});
    c32bppDIB host;
    EXPECT_TRUE(loadIcon(file, &host).result);
    EXPECT_EQ(host.Handle(), 0u);
}

TEST(IcoReader, PatchesTheCallersArray)
{
    BmpSpec spec{16, 16, 8};
    spec.headerBitCount = 0;
    const BmpEntry entry = bmpEntry(spec);
    std::vector<uint8_t> file = iconFile({dirEntry(entry.data, 16, 16, 8)});
    const std::vector<uint8_t> original = file;
    const size_t off = 22;
    c32bppDIB host;
    ASSERT_TRUE(loadIcon(file, &host).result);
    EXPECT_TRUE(pixelcompare::samePixels(entry.expected, picturebytes::hostPixels(host), host.Width()));   // decoded as 8 bits

    std::vector<uint8_t> expected = original;
    expected[off + 14] = 8;                  // the directory's bit count
    set32(expected, off + 8, 16);            // biHeight: the colour image alone
    set32(expected, off + 20, 0);            // biSizeImage
    set32(expected, off + 24, 0);            // resolutions
    set32(expected, off + 28, 0);
    set32(expected, off + 32, 256);          // biClrUsed := ColorCount
    EXPECT_EQ(file, expected);
}

TEST(IcoReader, DirectoryRejections)
{
    const BmpEntry entry = bmpEntry({16, 16, 4});
    const std::vector<uint8_t> good = iconFile({dirEntry(entry.data, 16, 16, 4)});
    struct Row {
        const char* name;
        size_t at;
        uint32_t value;
        int width;   // 2 or 4 bytes
    };
    const Row rows[] = {
        {"idReserved 1", 0, 1, 2},
        {"idType 3", 2, 3, 2},
        {"idType 0", 2, 0, 2},
        {"idCount 0", 4, 0, 2},
        {"idCount -1", 4, 0xFFFF, 2},
        {"idCount past the stream", 4, 100, 2},
        {"size past the stream", entryField(0, 8), uint32_t(entry.data.size() + 1), 4},
        {"size below 16", entryField(0, 8), 15, 4},
        {"offset past the end", entryField(0, 12), uint32_t(good.size()), 4},
        {"offset near 2^32", entryField(0, 12), 0xFFFFFFF0u, 4},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> file = good;
        if (row.width == 2) {
            file[row.at] = uint8_t(row.value);
            file[row.at + 1] = uint8_t(row.value >> 8);
        } else {
            set32(file, row.at, row.value);
        }
        const std::vector<uint8_t> before = file;
        c32bppDIB host;
        fillHost(host);
        const auto previous = picturebytes::hostPixels(host);
        EXPECT_FALSE(loadIcon(file, &host).result) << row.name;
        EXPECT_TRUE(pixelcompare::samePixels(previous, picturebytes::hostPixels(host), host.Width())) << row.name;   // untouched
        EXPECT_EQ(file, before) << row.name;                 // nothing written
    }

    // Two entries sharing one image: each fits, their sizes together do not.
    {
        std::vector<uint8_t> shared = iconFile({dirEntry(entry.data, 16, 16, 4), dirEntry({}, 16, 16, 4)});
        for (int k = 0; k < 8; ++k)
            shared[entryField(1, 8) + size_t(k)] = shared[entryField(0, 8) + size_t(k)];
        c32bppDIB host;
        EXPECT_FALSE(loadIcon(shared, &host).result);
    }

    // Ranges outside the array, and stream lengths that cut the directory.
    std::vector<uint8_t> file = good;
    c32bppDIB host;
    EXPECT_FALSE(loadIcon(file, &host, int32_t(file.size()) + 1).result);
    EXPECT_FALSE(loadIcon(file, &host, -1).result);
    EXPECT_FALSE(loadIcon(file, &host, 0, int32_t(file.size()) + 1).result);
    EXPECT_FALSE(loadIcon(file, &host, 0, 5).result);
    EXPECT_FALSE(loadIcon(file, &host, 0, int32_t(file.size()) - 1).result);
    std::vector<uint8_t> empty;
    EXPECT_FALSE(loadIcon(empty, &host).result);
}

TEST(IcoReader, EntryDataOutsideTheEntryGivesNoImage)
{
    // The directory is valid, the chosen entry is not decodable: taken as an icon, no image.
    const BmpEntry entry = bmpEntry({16, 16, 24});
    struct Row {
        const char* name;
        size_t at;       // within the entry
        uint32_t value;
    };
    const Row rows[] = {
        {"header size past the entry", 0, 100000},
        {"header size below 40", 0, 12},
        {"width 1000", 4, 1000},
        {"run-length compression", 16, 1},
        {"two planes", 12, 2},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> data = entry.data;
        if (row.at == 12)
            data[12] = uint8_t(row.value);
        else
            set32(data, row.at, row.value);
        std::vector<uint8_t> file = iconFile({dirEntry(data, 16, 16, 24)});
        c32bppDIB host;
        fillHost(host);
        EXPECT_TRUE(loadIcon(file, &host).result) << row.name;
        EXPECT_EQ(host.Handle(), 0u) << row.name;
    }
    // Too few bytes for the colour bits, and for a 32-bit entry's alpha.
    for (int bits : {24, 32}) {
        const BmpEntry e = bmpEntry({16, 16, bits});
        std::vector<uint8_t> data(e.data.begin(), e.data.begin() + 40 + 16 * 16 * bits / 8 - 1);
        std::vector<uint8_t> file = iconFile({dirEntry(data, 16, 16, bits)});
        c32bppDIB host;
        EXPECT_TRUE(loadIcon(file, &host).result) << bits;
        EXPECT_EQ(host.Handle(), 0u) << bits;
    }
    // A directory size larger than the entry's image: the colour bits it asks for are not there.
    const BmpEntry tiny = bmpEntry({4, 4, 1});
    std::vector<uint8_t> file = iconFile({dirEntry(tiny.data, 200, 200, 1)});
    c32bppDIB host;
    EXPECT_TRUE(loadIcon(file, &host).result);
    EXPECT_EQ(host.Handle(), 0u);
}

TEST(IcoReader, ImageTheCapRefusesGivesNoImage)
{
    const BmpEntry entry = bmpEntry({32, 32, 8});
    std::vector<uint8_t> file = iconFile({dirEntry(entry.data, 32, 32, 8)});
    winstub::ScopedProfile profile;
    profile->pixelMemoryCap = 32 * 32 * 2;   // between w * h and 4 * w * h
    c32bppDIB host;
    EXPECT_TRUE(loadIcon(file, &host).result);
    EXPECT_EQ(host.Handle(), 0u);
}

TEST(IcoReader, StartOffsetIsHonoured)
{
    const BmpEntry four = bmpEntry({32, 32, 4});
    const BmpEntry alpha = bmpEntry({16, 16, 32});
    const PngFixture png = pngfixture::make({24, 24, 6, 8});
    for (const std::vector<uint8_t>& icon :
         {iconFile({dirEntry(four.data, 32, 32, 4)}), iconFile({dirEntry(alpha.data, 16, 16, 32)}),
          iconFile({dirEntry(png.file, 24, 24, 32)})}) {
        std::vector<uint8_t> alone = icon;
        c32bppDIB atZero;
        ASSERT_TRUE(loadIcon(alone, &atZero).result);

        std::vector<uint8_t> inside(100 + icon.size() + 50, 0xEE);
        std::copy(icon.begin(), icon.end(), inside.begin() + 100);
        c32bppDIB at100;
        const Load load = loadIcon(inside, &at100, 100, int32_t(icon.size()));
        EXPECT_TRUE(load.result);
        EXPECT_EQ(at100.ImageType(), atZero.ImageType());
        EXPECT_TRUE(pixelcompare::samePixels(picturebytes::hostPixels(atZero), picturebytes::hostPixels(at100), atZero.Width()));
        // Length 0: to the end of the array.
        c32bppDIB toTheEnd;
        EXPECT_TRUE(loadIcon(inside, &toTheEnd, 100, 0).result);
        EXPECT_TRUE(pixelcompare::samePixels(picturebytes::hostPixels(atZero), picturebytes::hostPixels(toTheEnd), atZero.Width()));
        // The bytes before the range are never touched.
        EXPECT_EQ(std::vector<uint8_t>(inside.begin(), inside.begin() + 100), std::vector<uint8_t>(100, 0xEE));
    }
}

namespace {

winstub::HBITMAP bitmap32(int width, int height, const std::vector<uint32_t>& pixels)
{
    auto bitmap = std::make_unique<winstub::BitmapObject>();
    bitmap->allocate(width, height, 32, false, winstub::ImageMemory::Zeroed);
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap->deviceRow(y), &pixels[size_t(y * width)], size_t(width) * 4);
    return winstub::HandleTable::instance().add(winstub::ObjectKind::Bitmap, std::move(bitmap));
}

// A 1-bpp bitmap from a predicate over (x, device row).
template <typename Bit>
winstub::HBITMAP bitmap1(int width, int height, Bit bit)
{
    auto bitmap = std::make_unique<winstub::BitmapObject>();
    bitmap->allocate(width, height, 1, false, winstub::ImageMemory::Zeroed);
    bitmap->colorTable = {winstub::RGBQUAD{0, 0, 0, 0}, winstub::RGBQUAD{255, 255, 255, 0}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bit(x, y))
                bitmap->deviceRow(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
    return winstub::HandleTable::instance().add(winstub::ObjectKind::Bitmap, std::move(bitmap));
}

winstub::HICON makeIcon(winstub::HBITMAP colour, winstub::HBITMAP mask, bool isIcon = true)
{
    winstub::ICONINFO info;
    info.fIcon = isIcon ? winstub::TRUE : winstub::FALSE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    const winstub::HICON icon = winstub::CreateIconIndirect(&info);
    winstub::DeleteObject(colour);
    winstub::DeleteObject(mask);
    return icon;
}

// Host pixel (x, y from the top).
std::array<int, 4> at(const c32bppDIB& host, int x, int y)
{
    const uint8_t* p = host.BitsPointer() + (size_t(host.Height() - 1 - y) * size_t(host.Width()) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(IcoReader, IconHandles)
{
    using winstub::HandleTable;
    using winstub::ObjectKind;
    const size_t bitmapsBefore = HandleTable::instance().liveCount(ObjectKind::Bitmap);

    // 32-bit colour with straight alpha: premultiplied, the mask ignored.
    {
        std::vector<uint32_t> pixels(4 * 2, 0xFF102030u);
        pixels[1] = 0x80C8C8C8u;   // alpha 128, colour 200
        pixels[2] = 0x00FFFFFFu;   // alpha 0
        winstub::HICON icon = makeIcon(bitmap32(4, 2, pixels), bitmap1(4, 2, [](int, int) { return true; }));
        cICOparser parser;
        c32bppDIB host;
        ASSERT_TRUE(parser.ConvertstdPicTo32bpp(icon, host));
        EXPECT_EQ(host.ImageType(), 8);
        EXPECT_TRUE(host.Alpha());
        EXPECT_EQ(parser.IconCount(), 1);
        EXPECT_EQ(at(host, 0, 0), (std::array<int, 4>{0x30, 0x20, 0x10, 255}));
        EXPECT_EQ(at(host, 1, 0), (std::array<int, 4>{100, 100, 100, 128}));
        EXPECT_EQ(at(host, 2, 0), (std::array<int, 4>{0, 0, 0, 0}));
        winstub::DestroyIcon(icon);
    }
    // Colour without alpha, as a cursor: the AND mask decides.
    {
        std::vector<uint32_t> pixels(3 * 2, 0x00112233u);
        winstub::HICON icon =
            makeIcon(bitmap32(3, 2, pixels), bitmap1(3, 2, [](int x, int y) { return x == 1 && y == 0; }), false);
        cICOparser parser;
        c32bppDIB host;
        ASSERT_TRUE(parser.ConvertstdPicTo32bpp(icon, host));
        EXPECT_EQ(host.ImageType(), 5);
        EXPECT_TRUE(host.Alpha());
        EXPECT_EQ(at(host, 0, 0), (std::array<int, 4>{0x33, 0x22, 0x11, 255}));
        EXPECT_EQ(at(host, 1, 0), (std::array<int, 4>{0, 0, 0, 0}));
        EXPECT_EQ(at(host, 1, 1), (std::array<int, 4>{0x33, 0x22, 0x11, 255}));
        winstub::DestroyIcon(icon);
    }
    // Monochrome: the mask bitmap's top half is the image (XOR), its bottom half the AND mask.
    {
        const auto bits = [](int x, int y) {
            if (y < 2)
                return x == 0;            // XOR: column 0 white
            return x == 2 && y == 2;      // AND: (2, 0) transparent
        };
        winstub::HICON icon = makeIcon(0, bitmap1(3, 4, bits));
        cICOparser parser;
        c32bppDIB host;
        ASSERT_TRUE(parser.ConvertstdPicTo32bpp(icon, host));
        EXPECT_EQ(host.Width(), 3);
        EXPECT_EQ(host.Height(), 2);
        EXPECT_EQ(host.ImageType(), 3);
        EXPECT_TRUE(host.Alpha());
        EXPECT_EQ(at(host, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
        EXPECT_EQ(at(host, 1, 0), (std::array<int, 4>{0, 0, 0, 255}));
        EXPECT_EQ(at(host, 2, 0), (std::array<int, 4>{0, 0, 0, 0}));
        EXPECT_EQ(at(host, 2, 1), (std::array<int, 4>{0, 0, 0, 255}));
        EXPECT_EQ(parser.Width(1), 3);
        EXPECT_EQ(parser.bitDepth(1), 1);
        winstub::DestroyIcon(icon);
    }
    // No handle, a handle of another kind, an icon too large for an entry: False, no image.
    {
        cICOparser parser;
        c32bppDIB host;
        winstub::HICON none = 0;
        EXPECT_FALSE(parser.ConvertstdPicTo32bpp(none, host));
        winstub::HICON notAnIcon = bitmap32(2, 2, std::vector<uint32_t>(4, 0));
        EXPECT_FALSE(parser.ConvertstdPicTo32bpp(notAnIcon, host));
        winstub::DeleteObject(notAnIcon);
        for (int side : {257, 300}) {
            winstub::HICON large = makeIcon(bitmap32(side, 2, std::vector<uint32_t>(size_t(side) * 2, 0xFF000000u)),
                                            bitmap1(side, 2, [](int, int) { return false; }));
            EXPECT_FALSE(parser.ConvertstdPicTo32bpp(large, host)) << side;
            EXPECT_EQ(host.Handle(), 0u);
            EXPECT_EQ(parser.IconCount(), 0);
            winstub::DestroyIcon(large);
        }
        winstub::HICON mono = makeIcon(0, bitmap1(8, 2 * 257, [](int, int) { return false; }));
        EXPECT_FALSE(parser.ConvertstdPicTo32bpp(mono, host));
        winstub::DestroyIcon(mono);
    }
    // The icon's bitmaps are always deleted.
    EXPECT_EQ(HandleTable::instance().liveCount(ObjectKind::Bitmap), bitmapsBefore);
}

// The fuzz target's seeds (written with --write-seeds, see support/fuzz_seeds.h); the first byte
// of each is the target's choice of wanted size and depth.
const fuzzseeds::Registration icoSeeds([] {
    const PngFixture png = pngfixture::make({8, 8, 6, 8});
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } seeds[] = {
        {"bmp4", iconFile({dirEntry(bmpEntry({8, 8, 4}).data, 8, 8, 4)})},
        {"bmp1_cursor", iconFile({dirEntry(bmpEntry({9, 3, 1}).data, 9, 3, 1)}, 2)},
        {"bmp32", iconFile({dirEntry(bmpEntry({6, 6, 32}).data, 6, 6, 32)})},
        {"three_entries", iconFile({dirEntry(bmpEntry({4, 4, 8}).data, 4, 4, 8),
                                    dirEntry(bmpEntry({8, 8, 24}).data, 8, 8, 24), dirEntry(png.file, 8, 8, 32)})},
        {"png", iconFile({dirEntry(png.file, 8, 8, 0)})},
    };
    std::vector<fuzzseeds::Seed> written;
    for (const auto& seed : seeds) {
        std::vector<uint8_t> bytes{0x05};
        bytes.insert(bytes.end(), seed.file.begin(), seed.file.end());
        written.push_back({"ico_fuzz", seed.name, bytes});
    }
    return written;
});
