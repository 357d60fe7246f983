// Copies of the whole image into another image: block copies, GDI+ copies, mirror copies and
// resampled copies, including the reused-target, lost-alpha and self-copy faults.

#include "drawing_fixtures.h"

#include "imaging/c32bppDIB.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <memory>

using namespace winstub;
using namespace drawing;

namespace {

// A 4 x 4 semi-transparent image: (x, y) = (10 x, 10 y, 5, 128), premultiplied.
void translucent(c32bppDIB& image)
{
    ASSERT_TRUE(image.InitializeDIB(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(image, x, y, {10 * x, 10 * y, 5, 128});
    image.Alpha(true);
}

} // namespace

TEST(CopyImageTo, NewTargetAtTheSameSizeIsABlockCopy)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 5, 3);
    image.HighQualityInterpolation(false);
    image.gdiToken(77);
    std::shared_ptr<c32bppDIB> copy;
    image.CopyImageTo(copy);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Width(), 5);
    ASSERT_EQ(copy->Height(), 3);
    EXPECT_TRUE(pixelcompare::samePixels({image.BitsPointer(), 5 * 3 * 4}, {copy->BitsPointer(), 5 * 3 * 4}, 5));
    EXPECT_EQ(copy->gdiToken(), 77u);
    EXPECT_FALSE(copy->HighQualityInterpolation());
    EXPECT_EQ(copy->isGDIplusEnabled(), image.isGDIplusEnabled());
    EXPECT_FALSE(copy->Alpha());
    EXPECT_EQ(copy->ImageType(), image.ImageType());

    // Nothing happens without an image.
    c32bppDIB empty;
    std::shared_ptr<c32bppDIB> none;
    empty.CopyImageTo(none);
    EXPECT_FALSE(none);
}

TEST(CopyImageTo, MirrorCopyWithGDIplusOff)
{
    ScopedProfile profile;
    c32bppDIB image;
    numbered(image, 5, 3);
    image.isGDIplusEnabled(false);
    std::shared_ptr<c32bppDIB> copy;
    image.CopyImageTo(copy, -5, 0);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Width(), 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(pixel(*copy, x, y), pixel(image, 4 - x, y)) << x << "," << y;

    std::shared_ptr<c32bppDIB> upsideDown;
    image.CopyImageTo(upsideDown, 5, -3);
    ASSERT_TRUE(upsideDown);
    EXPECT_EQ(pixel(*upsideDown, 1, 0), pixel(image, 1, 2));
}

TEST(CopyImageTo, ScaledCopyWithoutGDIplusKeepsAlpha)
{
    // AlphaBlend on, high quality off, GDI+ off: the copy is resampled straight into the target
    // by nearest neighbour, alpha included (drawing through a 24-bit DC would lose it).
    ScopedProfile profile;
    c32bppDIB image;
    translucent(image);
    image.isGDIplusEnabled(false);
    image.HighQualityInterpolation(false);
    ASSERT_TRUE(image.isAlphaBlendFriendly());
    std::shared_ptr<c32bppDIB> copy;
    CallLog::reset();
    image.CopyImageTo(copy, 2, 2);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Width(), 2);
    ASSERT_EQ(copy->Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(pixel(*copy, x, y), pixel(image, 2 * x, 2 * y + 1)) << x << "," << y;
    EXPECT_TRUE(copy->Alpha());
    EXPECT_EQ(CallLog::current().setDIBitsToDevice, 0);

    // High quality on: bilinear into the target.
    image.HighQualityInterpolation(true);
    std::shared_ptr<c32bppDIB> smooth;
    image.CopyImageTo(smooth, 8, 8);
    ASSERT_TRUE(smooth);
    EXPECT_EQ(pixel(*smooth, 0, 7), pixel(image, 0, 3));
    EXPECT_EQ(pixel(*smooth, 1, 7), (Bgra{5, 30, 5, 128}));
}

TEST(CopyImageTo, ReusedTargetIsErasedFirst)
{
    // GDI+ on: a semi-transparent source into a target of the requested size that was opaque
    // red gives exactly what a fresh target gets.
    ScopedProfile profile;
    c32bppDIB image;
    translucent(image);
    ASSERT_TRUE(image.isGDIplusEnabled());
    image.HighQualityInterpolation(true);

    std::shared_ptr<c32bppDIB> fresh;
    image.CopyImageTo(fresh, 8, 8);
    ASSERT_TRUE(fresh);

    auto reused = std::make_shared<c32bppDIB>();
    ASSERT_TRUE(reused->InitializeDIB(8, 8));
    fill(*reused, {0, 0, 255, 255});
    CallLog::reset();
    image.CopyImageTo(reused, 8, 8);
    EXPECT_EQ(CallLog::current().gdipDrawImage, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixel(*reused, x, y), pixel(*fresh, x, y)) << x << "," << y;
    EXPECT_LT(pixel(*reused, 3, 3).r, 20);
    EXPECT_TRUE(reused->Alpha());
}

TEST(CopyImageTo, OntoItselfAtAnotherSizeGoesThroughATemporary)
{
    ScopedProfile profile;
    c32bppDIB reference;
    translucent(reference);
    reference.isGDIplusEnabled(false);
    reference.HighQualityInterpolation(false);
    std::shared_ptr<c32bppDIB> expected;
    reference.CopyImageTo(expected, 2, 2);
    ASSERT_TRUE(expected);

    auto image = std::make_shared<c32bppDIB>();
    translucent(*image);
    image->isGDIplusEnabled(false);
    image->HighQualityInterpolation(false);
    std::shared_ptr<c32bppDIB> self = image;
    image->CopyImageTo(self, 2, 2);
    EXPECT_EQ(self.get(), image.get());
    ASSERT_EQ(image->Width(), 2);
    ASSERT_EQ(image->Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(pixel(*image, x, y), pixel(*expected, x, y)) << x << "," << y;
    EXPECT_TRUE(image->Alpha());

    // At its own size nothing changes.
    const Bgra before = pixel(*image, 1, 1);
    image->CopyImageTo(self);
    EXPECT_EQ(pixel(*image, 1, 1), before);
}

TEST(CopyImageTo, SameSizeTargetAndKeptBytes)
{
    ScopedProfile profile;
    c32bppDIB image;
    translucent(image);
    Access::keepBytes(image, Bytes{1, 2, 3});
    auto target = std::make_shared<c32bppDIB>();
    ASSERT_TRUE(target->InitializeDIB(4, 4));
    fill(*target, {9, 9, 9, 9});
    target->Alpha(false);
    image.CopyImageTo(target, 0, 0, true);
    EXPECT_EQ(pixel(*target, 3, 3), pixel(image, 3, 3));
    EXPECT_TRUE(target->Alpha());
    EXPECT_EQ(Access::keptBytes(*target), (Bytes{1, 2, 3}));

    // A target of another size is made anew at the requested size.
    auto other = std::make_shared<c32bppDIB>();
    ASSERT_TRUE(other->InitializeDIB(9, 9));
    image.isGDIplusEnabled(false);
    image.CopyImageTo(other, 2, 3);
    EXPECT_EQ(other->Width(), 2);
    EXPECT_EQ(other->Height(), 3);
    EXPECT_TRUE(Access::keptBytes(*other).empty());
}
