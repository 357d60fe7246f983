/*
 * Checks the bundled pictures against fixed numbers. Frame pictures are checked by number for
 * their size, an opaque border, a transparent opening and their redrawing at other sizes. The
 * three cropping examples, the two pointer pictures with their hot spots and the application icon
 * at one size are checked too.
 */
#include "assets/ApplicationIcon.h"
#include "assets/CroppingExamples.h"
#include "assets/FramePictures.h"
#include "assets/PointerPictures.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(FramePictures, SizesAndTransparentInside)
{
    // Entry k - 1 is the size of frame k, and the loop indexes it for every number up to count.
    const QSize expected[] = {{358, 441}, {390, 567}, {260, 378}, {295, 413}, {413, 579}, {709, 531},
                              {591, 591}, {531, 531}, {413, 531}, {390, 567}, {413, 531}, {400, 560},
                              {413, 531}, {413, 567}, {413, 472}, {496, 602}, {400, 571}, {400, 596},
                              {400, 561}, {400, 537}, {400, 300}, {300, 400}, {300, 300}};
    for (int number = 1; number <= FramePictures::count; ++number) {
        const QImage image = FramePictures::picture(number);
        // ASSERT ends the test at the first wrong size, because the pixel checks below read
        // positions derived from that size.
        ASSERT_EQ(image.size(), expected[number - 1]) << "Im" << number;
        EXPECT_EQ(FramePictures::pictureSize(number), image.size());
        // The border is opaque, the middle of the upper area lets the photo through.
        EXPECT_EQ(qAlpha(image.pixel(1, image.height() / 3)), 255) << "Im" << number;
        // (1, h/3) lies on the left border, while (w/2 + 3, h/5) lies inside the opening.
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2 + 3, image.height() / 5)), 0) << "Im" << number;
    }
    // Both 0 and 24 fall outside the frame numbers, and each gives a null image.
    EXPECT_TRUE(FramePictures::picture(0).isNull());
    EXPECT_TRUE(FramePictures::picture(24).isNull());
}

TEST(CroppingExamples, ThreeOpaquePicturesOfTheControlSize)
{
    for (int example = 1; example <= 3; ++example) {
        const QImage image = CroppingExamples::picture(example);
        ASSERT_EQ(image.size(), QSize(411, 575));
        EXPECT_FALSE(image.hasAlphaChannel());
        // Each example is also written to the current directory as cropping-example-N.png so it
        // can be looked at.
        image.save(QDir::current().filePath(QStringLiteral("cropping-example-%1.png").arg(example)));
    }
    EXPECT_TRUE(CroppingExamples::picture(4).isNull());
}

TEST(PointerPictures, HotSpotsLieOnThePointersOutline)
{
    const auto busy = PointerPictures::busy();
    const auto hand = PointerPictures::hand();
    EXPECT_EQ(busy.hotSpot, QPoint(2, 4));
    EXPECT_EQ(hand.hotSpot, QPoint(12, 1));
    EXPECT_GT(qAlpha(busy.image.pixel(busy.hotSpot)), 0);
    // For the hand, the opaque pixel is checked one row below the hot spot.
    EXPECT_GT(qAlpha(hand.image.pixel(hand.hotSpot.x(), hand.hotSpot.y() + 1)), 0);
    EXPECT_EQ(ApplicationIcon::picture(48).size(), QSize(48, 48));
}

TEST(FramePictures, DrawnAtAnySizeWithTheBorderOnEveryEdge)
{
    for (int number = 1; number <= FramePictures::count; ++number) {
        const QSize own = FramePictures::pictureSize(number);
        // Asking for the picture's own size must give exactly the image the one-argument call
        // gives.
        EXPECT_EQ(FramePictures::picture(number, own), FramePictures::picture(number)) << "Im" << number;
        const QImage shrunk = FramePictures::picture(number, own / 5);
        // QSize division rounds each side, so frame 1's 358 x 441 becomes 72 x 88.
        ASSERT_EQ(shrunk.size(), own / 5) << "Im" << number;
        const int right = shrunk.width() - 1;
        const int bottom = shrunk.height() - 1;
        for (const QPoint& edge : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                                   QPoint(right / 2, 1), QPoint(1, bottom / 2)})
            EXPECT_EQ(shrunk.pixel(edge), qRgb(255, 40, 40)) << "Im" << number << " at " << edge.x() << "," << edge.y();
    }
    // An empty size or a number out of range gives a null image.
    EXPECT_TRUE(FramePictures::picture(1, QSize()).isNull());
    EXPECT_TRUE(FramePictures::picture(24, QSize(10, 10)).isNull());
}
