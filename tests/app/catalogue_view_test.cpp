#include "AppFixture.h"

#include "app/FrameCatalogue.h"
#include "assets/FramePictures.h"

#include <QFontMetricsF>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <string>

namespace {

// Half-width cells before the size column of a list text ("mm" sizes), -1 for a row without one:
// a Chinese character takes two cells, a blank or a Latin letter one.
int cellsBeforeSize(const QString& text)
{
    const qsizetype size = text.indexOf(QRegularExpression(QStringLiteral("\\d+mmX")));
    if (size < 0)
        return -1;
    int cells = 0;
    for (qsizetype i = 0; i < size; ++i)
        cells += text.at(i).unicode() >= 0x2E80 ? 2 : 1;
    return cells;
}

// Where the last run of ink of a drawn row begins after a gap of at least minimumGap blank
// columns: the size column, as the eye finds it.
int sizeColumnStart(const QImage& rows, const QRect& row, int minimumGap)
{
    const QRgb background = rows.pixel(row.right() - 1, row.center().y());
    int start = -1;
    int gap = minimumGap;
    for (int x = row.left(); x <= row.right(); ++x) {
        bool ink = false;
        for (int y = row.top(); y <= row.bottom() && !ink; ++y)
            ink = qGray(rows.pixel(x, y)) < qGray(background) - 80;
        if (!ink) {
            ++gap;
            continue;
        }
        if (gap >= minimumGap)
            start = x;
        gap = 0;
    }
    return start;
}

// The frame pictures' colours as they show over a mid-grey photo.
const QColor photoGrey(128, 128, 128);
bool isBorder(QRgb pixel)
{
    return qAbs(qRed(pixel) - 255) <= 2 && qAbs(qGreen(pixel) - 40) <= 2 && qAbs(qBlue(pixel) - 40) <= 2;
}
bool isGuide(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) > 150 && qBlue(pixel) > 200;
}

struct Lines {
    int vertical = 0;
    int horizontal = 0;
};

// Guide lines as separate runs of columns (or rows) that are guide-coloured over a quarter of the
// frame's height (or width) at least; the border's two pixels on each side are left out.
int lineCount(const QImage& shown, bool vertical)
{
    const int along = vertical ? shown.height() : shown.width();
    const int across = vertical ? shown.width() : shown.height();
    int lines = 0;
    bool inLine = false;
    for (int i = 2; i < across - 2; ++i) {
        int guide = 0;
        for (int j = 2; j < along - 2; ++j)
            guide += isGuide(vertical ? shown.pixel(i, j) : shown.pixel(j, i)) ? 1 : 0;
        const bool line = guide * 4 >= along;
        lines += line && !inLine ? 1 : 0;
        inLine = line;
    }
    return lines;
}

Lines linesOf(const QImage& shown)
{
    return {lineCount(shown, true), lineCount(shown, false)};
}

// The lines the picture itself has, over the same grey.
Lines linesOfPicture(int number)
{
    QImage picture = FramePictures::picture(number);
    QImage over(picture.size(), QImage::Format_RGB32);
    over.fill(photoGrey);
    QPainter(&over).drawImage(0, 0, picture);
    return linesOf(over);
}

// Every pixel of the outermost rows and columns; empty when they are all the border colour.
std::string edgesMissingTheBorder(const QImage& shown)
{
    std::string missing;
    const auto check = [&](int x, int y, const char* edge) {
        if (!isBorder(shown.pixel(x, y)) && missing.find(edge) == std::string::npos)
            missing += std::string(edge) + " at " + std::to_string(x) + "," + std::to_string(y) + " ";
    };
    for (int x = 0; x < shown.width(); ++x) {
        check(x, 0, "top");
        check(x, shown.height() - 1, "bottom");
    }
    for (int y = 0; y < shown.height(); ++y) {
        check(0, y, "left");
        check(shown.width() - 1, y, "right");
    }
    return missing;
}

// A person's drag of a frame handle to a place on the display box, in the box's pixels.
void dragHandle(PSFor& window, int index, QPoint toOnBox)
{
    QWidget& handle = *window.Node[size_t(index)];
    ASSERT_TRUE(handle.isVisible()) << index;
    QWindow* screen = window.windowHandle();
    QTest::mousePress(screen, Qt::LeftButton, {}, handle.mapTo(&window, handle.rect().center()));
    const QPoint to = window.Pic->mapTo(&window, toOnBox);
    QTest::mouseMove(screen, to);
    QTest::mouseRelease(screen, Qt::LeftButton, {}, to);
}

} // namespace

TEST_F(AppTest, CropFrameShowsItsBorderAndLinesAtEverySize)
{
    QImage grey(600, 400, QImage::Format_RGB32);
    grey.fill(photoGrey);
    ASSERT_TRUE(grey.save(QString::fromStdString(photoPath("grey.png")), "PNG"));
    importPhotos({"grey.png"});
    clickAtPlaceOf(*window->Picv[1]);
    ASSERT_TRUE(window->Pic->isVisible());
    forms::Image& frame = *window->L;
    const QSize box = window->Pic->size();

    const auto shown = [&] { return window->Pic->grab(frame.geometry()).toImage(); };
    for (int row = 0; row < FrameCatalogue::rowCount; ++row) {
        const int number = FrameCatalogue::rows()[size_t(row)].picture;
        if (number == 0)
            continue;
        clickListRow(row);
        ASSERT_TRUE(frame.isVisible()) << row;
        const Lines expected = linesOfPicture(number);
        const auto expectAllLines = [&](const char* size) {
            const QImage image = shown();
            EXPECT_EQ(edgesMissingTheBorder(image), "") << "row " << row << ", " << size << " " << image.width()
                                                        << " x " << image.height();
            const Lines lines = linesOf(image);
            EXPECT_EQ(lines.vertical, expected.vertical) << "row " << row << ", " << size;
            EXPECT_EQ(lines.horizontal, expected.horizontal) << "row " << row << ", " << size;
        };
        expectAllLines("as chosen");

        // Selected, then as small as a handle: the lines merge, the border still closes round it.
        clickAtPlaceOf(frame);
        const double shape = double(frame.height()) / frame.width();
        dragHandle(*window, 7, frame.geometry().topLeft() + QPoint(8, 8));
        EXPECT_LE(frame.width(), 9) << row;
        const QImage smallest = shown();
        EXPECT_EQ(edgesMissingTheBorder(smallest), "") << "row " << row << ", smallest " << smallest.width()
                                                       << " x " << smallest.height();

        // As large as the box holds it: its top-left handle to the box's corner, its bottom-right
        // one as far as the entry's shape lets the frame stay in the box.
        dragHandle(*window, 0, QPoint(0, 0));
        const int largest = int(std::min<double>(box.width(), box.height() / shape)) - 2;
        dragHandle(*window, 7, QPoint(largest, int(largest * shape)));
        EXPECT_NEAR(frame.width(), largest, 1) << row;
        expectAllLines("largest");
    }
}

TEST_F(AppTest, CatalogueSizeColumnLinesUpWithoutHorizontalScrolling)
{
    QListWidget& list = *window->List1;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());

    const double cell = QFontMetricsF(list.font()).horizontalAdvance(QLatin1Char('0'));
    ASSERT_GT(cell, 0);
    // Every Chinese character of a row takes exactly two Latin cells, so the sizes of rows with as
    // many cells before them start at one x, and the others that many cells away.
    int measured = 0;
    double firstOrigin = 0;
    for (int row = 0; row < FrameCatalogue::rowCount; ++row) {
        const QString text = list.item(row)->text();
        const int cells = cellsBeforeSize(text);
        if (cells < 0)
            continue;
        list.scrollToItem(list.item(row));
        const QImage drawn = list.viewport()->grab().toImage();
        const QRect place = list.visualItemRect(list.item(row)) & drawn.rect();
        const int start = sizeColumnStart(drawn, place, int(cell * 1.5));
        ASSERT_GE(start, 0) << row;
        const double origin = start - cells * cell;
        if (measured++ == 0)
            firstOrigin = origin;
        // A digit's own side bearing moves its first ink by a pixel or so.
        EXPECT_NEAR(origin, firstOrigin, 2.0) << "row " << row << " size starts at x " << start;
    }
    EXPECT_EQ(measured, 21);
}

TEST_F(AppTest, CatalogueSeparatorRowsAreCutAtTheListsEdge)
{
    QListWidget& list = *window->List1;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    list.scrollToTop();
    const QRect row = list.visualItemRect(list.item(0));
    const int edge = list.viewport()->width();
    const QImage cut = list.viewport()->grab(row).toImage();
    // The same row with room for all of it: what the narrow list shows must be its left part.
    list.resize(list.width() * 2, list.height());
    const QImage whole = list.viewport()->grab(list.visualItemRect(list.item(0))).toImage();
    ASSERT_GT(whole.width(), edge);
    const QRgb background = whole.pixel(whole.width() - 1, whole.height() / 2);
    int inkBeyondEdge = 0;
    for (int x = edge; x < whole.width(); ++x)
        for (int y = 0; y < whole.height(); ++y)
            inkBeyondEdge += whole.pixel(x, y) != background;
    ASSERT_GT(inkBeyondEdge, 0) << "the separator fits the list: nothing to cut";
    // The row's own outline at the list's edge is drawn either way.
    const int compared = std::min(cut.width(), edge) - 2;
    for (int x = 0; x < compared; ++x)
        for (int y = 0; y < cut.height(); ++y)
            ASSERT_EQ(cut.pixel(x, y), whole.pixel(x, y)) << "x " << x << " y " << y << " of " << compared;
}
