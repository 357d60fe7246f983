/*
 * Wraps a single-selection list so that Click comes from three places: a left release that follows
 * a left press or double-click on a row, a key that changes the current row, and code that sets
 * ListIndex to a different row. m_pressOnRow carries the press into the release that follows it.
 */
#include "forms/ListBox.h"

#include <QMouseEvent>

namespace forms {

ListBox::ListBox(QWidget* parent) : QListWidget(parent), Control(this)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The system's list box cuts a row wider than itself at its edge, with no ellipsis; it scrolls
    // only up and down.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    // Row clicks are the list's own; the shared filter must not turn them into a second Click.
    viewport()->setMouseTracking(true);
}

void ListBox::AddItem(const std::string& item)
{
    addItem(QString::fromStdString(item));
}

void ListBox::Clear()
{
    clear();
}

std::string ListBox::List(int index) const
{
    const QListWidgetItem* row = item(index);
    return row ? row->text().toStdString() : std::string();
}

void ListBox::ListIndex(int NewValue)
{
    // Values outside -1 to count-1, and the row already current, are ignored and raise no Click;
    // -1 is accepted as no row.
    if (NewValue < -1 || NewValue >= count() || NewValue == currentRow())
        return;
    setCurrentRow(NewValue);
    raiseClick();
}

void ListBox::BackColor(winstub::COLORREF color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
    setPalette(palette);
}

void ListBox::ForeColor(winstub::COLORREF color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
    setPalette(palette);
}

void ListBox::raiseClick()
{
    // A disabled box or an unset handler raises nothing, and any exception from the handler is
    // swallowed so it does not unwind into Qt's event handling.
    if (!Enabled() || !Click)
        return;
    try {
        Click();
    } catch (...) {
    }
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    // Records whether a left press landed on a row, so a click on the empty space below the rows
    // raises no Click.
    m_pressOnRow = event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) != nullptr;
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (m_pressOnRow && event->button() == Qt::LeftButton)
        raiseClick();
    // Cleared after every release, so a later release with no matching press on a row raises
    // nothing.
    m_pressOnRow = false;
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // A double-click counts as a press on the row, so its release raises a second Click.
    m_pressOnRow = event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) != nullptr;
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    // Click follows only keys that actually change the current row; an arrow key at the first or
    // last row moves nothing and raises none.
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before)
        raiseClick();
}

} // namespace forms
