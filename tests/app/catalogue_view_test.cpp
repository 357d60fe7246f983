#include "AppFixture.h"

#include "app/FrameCatalogue.h"

#include <QFontMetricsF>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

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

} // namespace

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
