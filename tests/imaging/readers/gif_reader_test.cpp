// The GIF reader: the first frame through the system picture loader, compared with giflib's own
// decode; the transparent index; the outcomes of damaged and hostile streams.

#include "imaging/readers/ReaderFixtures.h"

#include "imaging/c32bppDIB.h"
#include "imaging/readers/cGIFparser.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

using namespace readerfixtures;

namespace {

// Two separate results of one load. taken is what LoadStream returns, and image is whether the
// host ended up holding a picture. They can disagree: a stream cut inside its image data is taken
// but leaves no image.
struct Outcome {
    bool taken = false;
    bool image = false;
};

// A negative length means from offset to the end of the array. For example, a 100-byte array with
// offset 5 passes a length of 95. An explicit length is passed as given, even if it runs past the
// array.
Outcome load(const Bytes& bytes, c32bppDIB& host, int32_t offset = 0, int32_t length = -1)
{
    cGIFparser parser;
    Outcome outcome;
    outcome.taken = parser.LoadStream(bytes, host, offset, length < 0 ? int32_t(bytes.size()) - offset : length);
    // Judged from the host's handle alone, not from LoadStream's return value.
    outcome.image = host.Handle() != 0;
    return outcome;
}

// Builds count RGB triples, with each byte wrapping through uint8_t. seed shifts every channel so
// that two tables with different seeds differ. For example, palette(16, 3) starts with (3, 9,
// 252).
Bytes palette(int count, int seed)
{
    Bytes out;
    for (int i = 0; i < count; ++i) {
        out.push_back(uint8_t(seed + 37 * i));
        out.push_back(uint8_t(seed * 3 + 11 * i));
        out.push_back(uint8_t(255 - 5 * i - seed));
    }
    return out;
}

// Row-major indexes, each taken modulo colours so that it stays within [0, colours). For example,
// (x 1, y 1) gives (5 + 3 + 1) % 16 = 9.
Bytes indexes(int width, int height, int colours)
{
    Bytes out(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[size_t(y) * size_t(width) + size_t(x)] = uint8_t((x * 5 + y * 3 + x * y) % colours);
    return out;
}

// Only the size and indexes are set; placement, tables, control and interlacing keep GifFrame's
// defaults.
GifFrame frame(int width, int height, int colours)
{
    GifFrame f;
    f.width = width;
    f.height = height;
    f.indexes = indexes(width, height, colours);
    return f;
}

// The host against giflib's decode of the first frame: the frame's size, every pixel the colour
// of its index, opaque (or 0 where the index is the transparent one).
void expectFirstFrame(const c32bppDIB& host, const Bytes& gif, int transparentIndex, const char* name)
{
    // The decoded width must be positive so that a failed decode stops here instead of passing an
    // empty pixel loop.
    const GifOracle oracle = giflibDecode(gif);
    ASSERT_GT(oracle.width, 0) << name;
    ASSERT_EQ(host.Width(), oracle.width) << name;
    ASSERT_EQ(host.Height(), oracle.height) << name;
    for (int y = 0; y < oracle.height; ++y)
        for (int x = 0; x < oracle.width; ++x) {
            const unsigned index = oracle.indexes[size_t(y) * size_t(oracle.width) + size_t(x)];
            const uint8_t* rgb = oracle.palette.data() + 3 * index;
            // The transparent index maps to 0 in all four channels, including alpha. Indexes are
            // never negative, so -1 makes every pixel opaque ARGB from the stream's table.
            const uint32_t expected = int(index) == transparentIndex
                ? 0u
                : 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
            ASSERT_EQ(hostPixel(host, x, y), expected) << name << " at " << x << "," << y;
        }
}

TEST(GifReader, FirstFrameDecodesAsGiflibDecodesIt)
{
    GifSpec plain;
    plain.screenWidth = 7;
    plain.screenHeight = 5;
    plain.globalPalette = palette(16, 3);
    plain.frames = {frame(7, 5, 16)};

    // The frame sits at (10, 20) on a 40 x 40 screen, but the host must still come out at the
    // frame's 7 x 5 size.
    GifSpec placed = plain;
    placed.screenWidth = 40;
    placed.screenHeight = 40;
    placed.frames[0].left = 10;
    placed.frames[0].top = 20;

    GifSpec animated = plain;
    animated.frames.push_back(frame(7, 5, 3));
    // The second frame is a single index, 9, throughout. A reader that decoded past the first
    // frame would show it and fail the pixel comparison.
    animated.frames[1].indexes.assign(animated.frames[1].indexes.size(), 9);

    // The control extension is present but has no transparent index set, so the host must still
    // report no alpha.
    GifSpec opaqueControl = plain;
    opaqueControl.frames[0].control = true;

    GifSpec extensions = plain;
    extensions.extensions = {
        {APPLICATION_EXT_FUNC_CODE, {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, 0, 0}}},
        {COMMENT_EXT_FUNC_CODE, {Bytes(200, 'c'), Bytes(3, 'd')}},
        {PLAINTEXT_EXT_FUNC_CODE, {Bytes(12, 0), Bytes(5, 't')}},
    };
    extensions.frames[0].control = true;

    GifSpec local = plain;
    local.frames[0].localPalette = palette(16, 90);

    // 19 rows, not a multiple of 8, so the interlace passes end on partial groups.
    GifSpec interlaced = plain;
    interlaced.screenWidth = 6;
    interlaced.screenHeight = 19;
    interlaced.frames = {frame(6, 19, 16)};
    interlaced.frames[0].interlace = true;

    GifSpec wide = plain;
    wide.screenWidth = 300;
    wide.screenHeight = 3;
    // A full 256-entry table with indexes up to 255, across rows 300 pixels wide.
    wide.globalPalette = palette(256, 1);
    wide.frames = {frame(300, 3, 256)};

    const struct {
        const char* name;
        GifSpec spec;
    } cases[] = {
        {"global table", plain},
        {"frame inside a larger screen", placed},
        {"animation", animated},
        {"control extension without transparency", opaqueControl},
        {"application, comment and plain text extensions", extensions},
        {"local table", local},
        {"interlaced", interlaced},
        {"256 colours", wide},
    };
    // Each case encodes its own stream and loads it into a fresh host. None of the cases is
    // transparent, hence Alpha false and -1 below.
    for (const auto& c : cases) {
        const Bytes gif = gifFile(c.spec);
        c32bppDIB host;
        const Outcome outcome = load(gif, host);
        ASSERT_TRUE(outcome.taken && outcome.image) << c.name;
        EXPECT_EQ(host.ImageType(), itcGif) << c.name;
        EXPECT_FALSE(host.Alpha()) << c.name;
        expectFirstFrame(host, gif, -1, c.name);
    }
}

TEST(GifReader, TransparentIndexBecomesTransparentBlackAndColoursComeFromTheStream)
{
    // Entries 2 and 5 of the local table hold the same colour; only index 5 is transparent.
    GifSpec spec;
    spec.screenWidth = 9;
    spec.screenHeight = 4;
    spec.globalPalette = palette(8, 200);
    spec.frames = {frame(9, 4, 8)};
    spec.frames[0].localPalette = palette(8, 20);
    // Copies entry 2 (bytes 6 to 8) over entry 5 (bytes 15 to 17). A reader that matched the
    // transparent colour instead of the index would also clear the index-2 pixels.
    std::copy_n(spec.frames[0].localPalette.begin() + 6, 3, spec.frames[0].localPalette.begin() + 15);
    spec.frames[0].control = true;
    spec.frames[0].transparentIndex = 5;

    GifSpec global = spec;
    // Without the local table, the same indexes and transparent index 5 are read against the
    // global table.
    global.frames[0].localPalette.clear();

    GifSpec interlaced = spec;
    // Replacing the frames drops the control settings copied from spec, so they are set again
    // here, with index 0 this time.
    interlaced.frames = {frame(9, 21, 8)};
    interlaced.screenHeight = 21;
    interlaced.frames[0].interlace = true;
    interlaced.frames[0].control = true;
    interlaced.frames[0].transparentIndex = 0;

    const struct {
        const char* name;
        GifSpec spec;
    } cases[] = {{"local table", spec}, {"global table", global}, {"interlaced", interlaced}};
    for (const auto& c : cases) {
        const Bytes gif = gifFile(c.spec);
        c32bppDIB host;
        const Outcome outcome = load(gif, host);
        ASSERT_TRUE(outcome.taken && outcome.image) << c.name;
        EXPECT_EQ(host.ImageType(), itcGif) << c.name;
        EXPECT_TRUE(host.Alpha()) << c.name;
        expectFirstFrame(host, gif, c.spec.frames[0].transparentIndex, c.name);
    }

    // Interlaced rows land where the encoder's input had them.
    const Bytes gif = gifFile(interlaced);
    // Also checks giflib's de-interlacing against the encoder's input, so the oracle's row order
    // can be relied on in the loop above.
    ASSERT_EQ(giflibDecode(gif).indexes, interlaced.frames[0].indexes);
}

TEST(GifReader, LastControlExtensionDecidesTransparency)
{
    const Bytes table = palette(4, 50);
    const Bytes pixels = indexes(5, 3, 4);
    // Both streams carry two control extensions before a single image and differ only in their
    // order. Index 1 must be transparent only when the set comes last.
    const Bytes setThenClear = GifBytes()
        .header("GIF89a", 5, 3, table).control(true, 1).control(false, 0).image(5, 3, {}, 2, pixels).trailer().bytes();
    const Bytes clearThenSet = GifBytes()
        .header("GIF89a", 5, 3, table).control(false, 0).control(true, 1).image(5, 3, {}, 2, pixels).trailer().bytes();

    // One host is reused for both loads. The second load must replace the first picture, including
    // its alpha flag.
    c32bppDIB host;
    ASSERT_TRUE(load(setThenClear, host).image);
    EXPECT_FALSE(host.Alpha());
    expectFirstFrame(host, setThenClear, -1, "set, then clear");

    ASSERT_TRUE(load(clearThenSet, host).image);
    EXPECT_TRUE(host.Alpha());
    expectFirstFrame(host, clearThenSet, 1, "clear, then set");
}

TEST(GifReader, IndexesBeyondTheTableTakeTheBytesThatFollowIt)
{
    // A two-entry table, but 2-bit codes give indexes up to 3: their "colours" are the six bytes
    // after the table (here the start of the control extension), as long as those are in the
    // stream.
    const Bytes table = {10, 20, 30, 40, 50, 60};
    const Bytes pixels = {0, 1, 2, 3, 3, 2};
    const Bytes gif = GifBytes().header("GIF87a", 3, 2, table).control(true, 0).image(3, 2, {}, 2, pixels).trailer().bytes();
    c32bppDIB host;
    const Outcome outcome = load(gif, host);
    ASSERT_TRUE(outcome.taken && outcome.image);
    // Colours are read at 13 + 3 * index: 13 header bytes, then three bytes per entry. Index 1
    // gives 16, index 2 gives 19 (past the six-byte table), and index 3 gives 22.
    auto colourAt = [&](size_t position) {
        return 0xFF000000u | uint32_t(gif[position]) << 16 | uint32_t(gif[position + 1]) << 8 | gif[position + 2];
    };
    // Index 0 is the control extension's transparent index.
    EXPECT_EQ(hostPixel(host, 0, 0), 0u);
    EXPECT_EQ(hostPixel(host, 1, 0), colourAt(16));
    EXPECT_EQ(hostPixel(host, 2, 0), colourAt(19));
    EXPECT_EQ(hostPixel(host, 0, 1), colourAt(22));
    EXPECT_EQ(hostPixel(host, 2, 1), colourAt(19));
}

TEST(GifReader, OutcomesOfStreamsThatAreNotWholeGifs)
{
    const Bytes table = palette(4, 7);
    const Bytes pixels = indexes(6, 4, 4);
    const Bytes good = GifBytes().header("GIF89a", 6, 4, table).image(6, 4, {}, 2, pixels).trailer().bytes();
    const Bytes capitals = GifBytes().header("GIF89A", 6, 4, table).image(6, 4, {}, 2, pixels).trailer().bytes();
    const Bytes noTable = GifBytes().header("GIF89a", 6, 4, {}).image(6, 4, {}, 2, pixels).trailer().bytes();
    const Bytes noImage = GifBytes().header("GIF89a", 6, 4, table).trailer().bytes();
    // Dropping four bytes removes the trailer and the end of the image data.
    const Bytes cutInImage(good.begin(), good.end() - 4);
    // One byte short of the 13-byte signature and screen header.
    const Bytes cutInHeader(good.begin(), good.begin() + 12);
    // Block structure intact, LZW minimum code size impossible: the picture loader cannot decode
    // the frame.
    Bytes badCodes = good;
    // 13 + table.size() is where the image descriptor starts, since this stream has no extensions.
    // The descriptor is 10 bytes long, so the byte written here is the one after it.
    badCodes[13 + table.size() + 10] = 11;
    // The stream is padded by five bytes on each side. Offset 5 with good.size() selects exactly
    // the whole stream.
    Bytes wrapped(5, 0x47);
    wrapped.insert(wrapped.end(), good.begin(), good.end());
    wrapped.insert(wrapped.end(), 5, 0x47);

    const struct {
        const char* name;
        Bytes bytes;
        int32_t offset;
        int32_t length;
        bool taken;
        bool image;
    } cases[] = {
        {"whole", good, 0, -1, true, true},
        {"signature in capitals", capitals, 0, -1, true, true},
        {"inside a larger array", wrapped, 5, int32_t(good.size()), true, true},
        {"no colour table", noTable, 0, -1, false, false},
        {"trailer before any image", noImage, 0, -1, false, false},
        {"not a GIF", Bytes(40, 'x'), 0, -1, false, false},
        {"five bytes", Bytes{'G', 'I', 'F', '8', '9'}, 0, -1, false, false},
        {"range past the array", good, 4, int32_t(good.size()), false, false},
        {"cut inside the image data", cutInImage, 0, -1, true, false},
        {"cut inside the screen header", cutInHeader, 0, -1, true, false},
        {"undecodable codes", badCodes, 0, -1, false, false},
    };
    // Refusals give neither result. Streams cut after the signature are taken but give no image.
    for (const auto& c : cases) {
        c32bppDIB host;
        const Outcome outcome = load(c.bytes, host, c.offset, c.length);
        EXPECT_EQ(outcome.taken, c.taken) << c.name;
        EXPECT_EQ(outcome.image, c.image) << c.name;
    }
}

TEST(GifReader, HugeFramesAreRefusedBeforeAllocating)
{
    // The cap on pixel memory holds only for this test's scope.
    winstub::ScopedProfile profile;
    profile->pixelMemoryCap = 8192;
    const Bytes table = palette(4, 7);
    // A 65535 x 65535 frame declared in a few dozen bytes: the picture loader refuses it by the
    // cap before it allocates, so there is no picture to take.
    Bytes huge = GifBytes().header("GIF89a", 1, 1, table).image(1, 1, {}, 2, {1}).trailer().bytes();
    // The descriptor starts after the header and table. Its width and height words sit at +5 and
    // +7, after the separator and the left and top words, so 0xFF in both bytes declares 65535.
    const size_t descriptor = 13 + table.size();
    for (size_t at : {descriptor + 5, descriptor + 7})
        huge[at] = huge[at + 1] = 0xFF;
    c32bppDIB host;
    Outcome outcome = load(huge, host);
    EXPECT_FALSE(outcome.taken);
    EXPECT_FALSE(outcome.image);

    // Indexes that fit under the cap, a 32-bpp image that does not: taken, no image.
    const Bytes between = GifBytes().header("GIF89a", 64, 64, table).image(64, 64, {}, 2, indexes(64, 64, 4)).trailer().bytes();
    outcome = load(between, host);
    EXPECT_TRUE(outcome.taken);
    EXPECT_FALSE(outcome.image);
}

TEST(GifReader, EveryTruncationFailsCleanly)
{
    GifSpec spec;
    spec.screenWidth = 12;
    spec.screenHeight = 5;
    spec.globalPalette = palette(16, 9);
    spec.frames = {frame(12, 5, 16)};
    spec.frames[0].control = true;
    spec.frames[0].transparentIndex = 3;
    const Bytes gif = gifFile(spec);
    // Before the six signature bytes are complete the stream is not a GIF. After them it is taken,
    // and every cut that reaches into the blocks leaves no image; only the trailer, which the
    // rebuilt stream writes anew, may be missing.
    constexpr size_t signatureLength = 6;
    // Index of the final byte. Only prefixes that reach at least this far still decode.
    const size_t trailerAt = gif.size() - 1;
    // Every prefix shorter than the whole file is tried, with offset 0 and an explicit length.
    for (size_t size = 0; size < gif.size(); ++size) {
        c32bppDIB host;
        const Outcome outcome = load(gif, host, 0, int32_t(size));
        // Six bytes hold the full signature. Shorter prefixes are not recognised as GIF at all.
        EXPECT_EQ(outcome.taken, size >= signatureLength) << size;
        EXPECT_EQ(outcome.image, size >= trailerAt) << size;
        if (outcome.image) {
            EXPECT_EQ(host.Width(), 12) << size;
            EXPECT_EQ(host.Height(), 5) << size;
        }
    }
}

} // namespace
