/*
 * Checks icon and cursor handles. They come either from icon files loaded as pictures or from
 * CreateIconIndirect over bitmaps the helpers register directly in the handle table. GetIconInfo
 * hands out new colour and mask bitmaps that the caller must delete, and the tests check their
 * bits through device rows. DrawIcon and DrawIconEx draw onto a SurfaceDC whose pixels are then
 * read back. A final test wraps recorded metafiles in an OLE picture and renders them.
 */
#include "picture_fixtures.h"

#include "platform/gdi_objects.h"
#include "platform/metafile_recording.h"
#include "platform/picture_objects.h"
#include "platform/user32_icon.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace winstub;
using namespace fixtures;

namespace {

// 1-bpp rows store the leftmost pixel in the top bit; for example, x = 9 reads byte 1 shifted
// right by 6.
bool maskBit(HBITMAP mask, int x, int deviceRow)
{
    BitmapObject* bitmap = bitmapObject(mask);
    return (bitmap->deviceRow(deviceRow)[x / 8] >> (7 - x % 8)) & 1;
}

void deleteBitmap(HBITMAP bitmap)
{
    // Zero handles are skipped, so an absent colour bitmap can be passed as is.
    if (bitmap)
        HandleTable::instance().remove(bitmap, ObjectKind::Bitmap);
}

// A 1-bpp bitmap from rows of '0'/'1', top row first.
HBITMAP monoBitmap(const std::vector<std::string>& rows)
{
    auto bitmap = std::make_unique<BitmapObject>();
    // The width comes from the first row's length. Colour entry 0 is black and entry 1 is white,
    // so a set bit means white.
    bitmap->allocate(int32_t(rows[0].size()), int32_t(rows.size()), 1, false, winstub::ImageMemory::Zeroed);
    bitmap->colorTable = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '1')
                bitmap->deviceRow(int32_t(y))[x / 8] |= uint8_t(0x80 >> (x % 8));
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
}

HBITMAP colourBitmap(int width, int height, const std::vector<uint32_t>& pixels)
{
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->allocate(width, height, 32, false, winstub::ImageMemory::Zeroed);
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap->deviceRow(y), &pixels[size_t(y * width)], size_t(width) * 4);
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
}

} // namespace

TEST(Icons, IconInfoHandsOutColourAndMaskBitmapsTheCallerDeletes)
{
    Bytes pixels(8 * 4), mask(8 * 4);
    for (int i = 0; i < 32; ++i) {
        // Indexes alternate between 1 (red) and 2 (green) in the palette below.
        pixels[size_t(i)] = uint8_t(i % 2 + 1);
        mask[size_t(i)] = i < 8 ? 1 : 0;   // the top row transparent
    }
    IPicturePtr picture = loadPicture(buildIcon(8, 4, 4, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}}, pixels, mask));
    ASSERT_TRUE(picture);
    // Counting live bitmaps first checks that GetIconInfo creates exactly two new ones.
    const size_t bitmapsBefore = HandleTable::instance().liveCount(ObjectKind::Bitmap);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(picture->Handle(), &info));
    EXPECT_TRUE(info.fIcon);
    ASSERT_NE(info.hbmColor, 0u);
    ASSERT_NE(info.hbmMask, 0u);
    const BitmapObject* colour = bitmapObject(info.hbmColor);
    const BitmapObject* maskBitmap = bitmapObject(info.hbmMask);
    EXPECT_EQ(colour->bitCount, 32);
    EXPECT_EQ(maskBitmap->bitCount, 1);
    EXPECT_EQ(maskBitmap->height, 4);
    for (int i = 0; i < 32; ++i) {
        const int x = i % 8, y = i / 8;
        EXPECT_EQ(maskBit(info.hbmMask, x, y), mask[size_t(i)] == 1) << i;
        // Colours are compared only where the mask is 0, so the transparent top row is not
        // checked.
        const uint8_t* p = const_cast<BitmapObject*>(colour)->deviceRow(y) + 4 * x;
        if (!mask[size_t(i)]) {
            // Red {255, 0, 0} becomes B G R A 0, 0, 255, 0, with the fourth byte 0 for a 4-bpp
            // source.
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                      (pixels[size_t(i)] == 1 ? std::array<int, 4>{0, 0, 255, 0} : std::array<int, 4>{0, 255, 0, 0}))
                << i;
        }
    }
    EXPECT_EQ(HandleTable::instance().liveCount(ObjectKind::Bitmap), bitmapsBefore + 2);
    deleteBitmap(info.hbmColor);
    deleteBitmap(info.hbmMask);
    // A null handle fails, and so does a handle that was just deleted and was never an icon.
    EXPECT_FALSE(GetIconInfo(0, &info));
    EXPECT_FALSE(GetIconInfo(info.hbmMask, &info));
}

TEST(Icons, AlphaIconKeepsStraightAlphaAndBlendsWhenDrawn)
{
    // Top-left opaque red, top-right half-transparent white, bottom row fully transparent.
    Bytes pixels = {0, 0, 255, 255, 255, 255, 255, 128, 0, 0, 0, 0, 9, 9, 9, 0};
    // The AND mask {0, 0, 1, 1} marks the bottom row transparent.
    IPicturePtr picture = loadPicture(buildIcon(2, 2, 32, {}, pixels, {0, 0, 1, 1}));
    ASSERT_TRUE(picture);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(picture->Handle(), &info));
    const uint8_t* half = bitmapObject(info.hbmColor)->deviceRow(0) + 4;
    // The half-transparent white stays 255 in each channel with alpha 128, so it is kept straight
    // and not premultiplied.
    EXPECT_EQ((std::array<int, 4>{half[0], half[1], half[2], half[3]}), (std::array<int, 4>{255, 255, 255, 128}));
    deleteBitmap(info.hbmColor);
    deleteBitmap(info.hbmMask);

    SurfaceDC surface(2, 2);
    // Widths of 0 draw the icon at its own 2 x 2 size.
    ASSERT_TRUE(DrawIconEx(surface.dc(), 0, 0, picture->Handle(), 0, 0, 0, 0, DI_NORMAL));
    const uint8_t* red = surface.pixel(0, 0);
    const uint8_t* blended = surface.pixel(1, 0);
    EXPECT_EQ((std::array<int, 4>{red[0], red[1], red[2], red[3]}), (std::array<int, 4>{0, 0, 255, 255}));
    // White at alpha 128 over the zeroed surface gives 255 * 128 / 255, which is 128, in every
    // channel and in the fourth byte.
    EXPECT_EQ((std::array<int, 4>{blended[0], blended[1], blended[2], blended[3]}), (std::array<int, 4>{128, 128, 128, 128}));
    // The transparent bottom row leaves the zeroed destination as it was.
    EXPECT_EQ(surface.pixel(0, 1)[3], 0);
}

TEST(Icons, MonochromeIconKeepsTheAndMaskWhereABottomUpReadStarts)
{
    // Icon 4 x 2. XOR half first (top), AND half below it, as this stand-in lays them out.
    const HBITMAP mask = monoBitmap({"1100", "0000", "0011", "0011"});
    // A mask with no colour bitmap makes a monochrome icon half as tall as the mask.
    ICONINFO create{TRUE, 0, 0, mask, 0};
    const HICON icon = CreateIconIndirect(&create);
    ASSERT_NE(icon, 0u);
    // Deleting the source mask straight away shows the icon keeps its own copy.
    deleteBitmap(mask);

    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_EQ(info.hbmColor, 0u);
    const BitmapObject* maskBitmap = bitmapObject(info.hbmMask);
    EXPECT_EQ(maskBitmap->height, 4);
    // Memory rows 0 and 1 (what GetDIBits returns first for a bottom-up read) are the AND bits.
    EXPECT_EQ(const_cast<BitmapObject*>(maskBitmap)->bits()[0], 0x30);
    EXPECT_EQ(const_cast<BitmapObject*>(maskBitmap)->bits()[4], 0x30);
    deleteBitmap(info.hbmMask);

    SurfaceDC surface(4, 2);
    // The 0x20 fill shows where the icon leaves the destination alone.
    surface.fill(0x20);
    ASSERT_TRUE(DrawIcon(surface.dc(), 0, 0, icon));
    // Pixel (0, 0) takes XOR row "1100" and AND row "0011" at column 0.
    EXPECT_EQ(surface.pixel(0, 0)[0], 0xFF);   // AND 0, XOR 1: white
    EXPECT_EQ(surface.pixel(1, 1)[0], 0x00);   // AND 0, XOR 0: black
    EXPECT_EQ(surface.pixel(3, 0)[0], 0x20);   // AND 1: the destination stays
    EXPECT_EQ(surface.pixel(3, 0)[3], 0x00);   // ... with its fourth byte cleared, as GDI does
    EXPECT_TRUE(DestroyIcon(icon));
    // A second destroy of the same handle fails.
    EXPECT_FALSE(DestroyIcon(icon));
}

TEST(Icons, CreateIconIndirectCopiesTheBitmaps)
{
    // Only pixel (1, 0) of the cursor is transparent.
    const HBITMAP mask = monoBitmap({"01", "00"});
    const HBITMAP colour = colourBitmap(2, 2, {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC});
    // fIcon FALSE makes a cursor with its hotspot at 1, 1.
    ICONINFO create{FALSE, 1, 1, mask, colour};
    const HICON cursor = CreateIconIndirect(&create);
    ASSERT_NE(cursor, 0u);
    deleteBitmap(mask);
    deleteBitmap(colour);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 1u);
    EXPECT_TRUE(maskBit(info.hbmMask, 1, 0));
    EXPECT_FALSE(maskBit(info.hbmMask, 0, 0));
    // Device row 1, column 1 is the fourth pixel given, 0x00AABBCC, which the copy keeps.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(bitmapObject(info.hbmColor)->deviceRow(1))[1], 0x00AABBCCu);
    deleteBitmap(info.hbmColor);
    deleteBitmap(info.hbmMask);
    // A stretched draw takes the nearest icon pixel.
    SurfaceDC surface(4, 4);
    ASSERT_TRUE(DrawIconEx(surface.dc(), 0, 0, cursor, 4, 4, 0, 0, DI_NORMAL));
    // Stretching 2 x 2 to 4 x 4 maps (3, 3) back to icon pixel (1, 1), which is opaque.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(surface.pixel(3, 3))[0], 0x00AABBCCu);
    EXPECT_TRUE(DestroyCursor(cursor));
    ICONINFO noMask{TRUE, 0, 0, 0, 0};
    // With neither a mask nor a colour bitmap, no icon is made.
    EXPECT_EQ(CreateIconIndirect(&noMask), 0u);
}

TEST(Metafiles, RecordedDrawingRendersWithTheFourthByteCleared)
{
    QPicture drawing;
    {
        QPainter painter(&drawing);
        // Red fills the left half of a 10 x 10 recording.
        painter.fillRect(QRect(0, 0, 5, 10), QColor(255, 0, 0));
    }
    const HENHMETAFILE metafile = recordEnhMetafile(drawing, 10, 10);
    ASSERT_NE(metafile, 0u);
    EXPECT_EQ(GetObjectType(metafile), OBJ_ENHMETAFILE);
    // 16 is the byte size of this description. Passing FALSE for ownership below leaves the
    // metafile with the caller, as the check after reset shows.
    PICTDESC description{16, UINT(PICTYPE_ENHMETAFILE), metafile, 0};
    void* out = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, FALSE, &out), S_OK);
    IPicturePtr picture = IPicturePtr::adopt(static_cast<IPicture*>(out));
    EXPECT_EQ(picture->Type(), PICTYPE_ENHMETAFILE);
    EXPECT_EQ(picture->Width(), pixelsToHimetric(10));

    // The metafile trick: pre-fill with 255, draw, and what is still 255 was not drawn.
    SurfaceDC surface(20, 20);
    // Every byte starts at 255, so any pixel the render touches can be told apart.
    surface.fill(0xFF);
    ASSERT_EQ(picture->Render(surface.dc(), 0, 0, 20, 20, 0, picture->Height(), picture->Width(),
                              -picture->Height(), nullptr),
              S_OK);
    const uint8_t* drawn = surface.pixel(4, 10);
    const uint8_t* untouched = surface.pixel(15, 10);
    // Drawn red has its fourth byte cleared to 0, while the untouched pixel keeps all four bytes
    // at 255.
    EXPECT_EQ((std::array<int, 4>{drawn[0], drawn[1], drawn[2], drawn[3]}), (std::array<int, 4>{0, 0, 255, 0}));
    EXPECT_EQ((std::array<int, 4>{untouched[0], untouched[1], untouched[2], untouched[3]}),
              (std::array<int, 4>{255, 255, 255, 255}));
    // The 10 x 10 recording renders at 20 x 20, so the red half covers columns 0 to 9 on every
    // row, down to row 19.
    EXPECT_EQ(surface.pixel(9, 19)[3], 0);   // scaled twice: columns 0..9 drawn

    picture.reset();
    EXPECT_EQ(GetObjectType(metafile), OBJ_ENHMETAFILE);   // not the picture's to delete
    EXPECT_TRUE(DeleteEnhMetaFile(metafile));
    const HMETAFILE plain = recordMetafile(drawing, 10, 10);
    EXPECT_EQ(GetObjectType(plain), OBJ_METAFILE);
    EXPECT_TRUE(DeleteMetaFile(plain));
    // A zero width yields no metafile.
    EXPECT_EQ(recordEnhMetafile(drawing, 0, 10), 0u);
}
