/*
 * Binds each Qt widget to a Control that keeps geometry in twips, turns the widget's mouse events
 * into handler calls, and runs a manual drag. A dynamic property on the widget stores the Control
 * pointer, so Control::of finds it from any widget, including drop targets found by hit-testing.
 * ControlEventFilter, parented to the widget, raises MouseDown, MouseMove, MouseUp, Click and
 * DblClick in mouseUnitsPerPixel units. While its control is dragging, the filter sends moves and
 * the release to dragMove and dragFinish instead. The file-level currentDrag names the single
 * dragging control: Drag starts it and grabs the mouse, and dragFinish ends it and delivers
 * DragDrop.
 */
#include "forms/Control.h"

#include "forms/InputCodes.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>

namespace forms {

namespace {

const char* const controlProperty = "snipwellControl";
// Holds at most one control; it is cleared when the drag ends or the dragging control is
// destroyed.
Control* currentDrag = nullptr;

// vbDefault and vbCustom are handled by MousePointer before this is reached; any other unknown
// code falls back to the arrow.
Qt::CursorShape cursorShapeOf(int pointer)
{
    switch (pointer) {
    case vbArrow: return Qt::ArrowCursor;
    case vbSizeNESW: return Qt::SizeBDiagCursor;
    case vbSizeNS: return Qt::SizeVerCursor;
    case vbSizeNWSE: return Qt::SizeFDiagCursor;
    case vbSizeWE: return Qt::SizeHorCursor;
    case vbHourglass: return Qt::WaitCursor;
    case vbSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

bool isDropTarget(QWidget* widget)
{
    Control* control = Control::of(widget);
    // A control is a target only while at least one of the two drag handlers is set.
    return control && (control->DragOver || control->DragDrop);
}

bool covers(QWidget* widget, const QPoint& globalPosition)
{
    const QPoint local = widget->mapFromGlobal(globalPosition);
    if (!widget->rect().contains(local))
        return false;
    // A masked widget covers only its mask region.
    return widget->mask().isEmpty() || widget->mask().contains(local);
}

// The topmost visible drop target under the point, looking below controls that are none.
QWidget* dropTargetIn(QWidget* widget, const QPoint& globalPosition)
{
    const QObjectList& children = widget->children();
    // Later children sit above earlier ones, so the reverse scan tries the topmost first. A
    // covering child that is not a target and holds none lets the scan go on to the siblings below
    // it, and finally to this widget.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (!child || !child->isVisible() || child->isWindow() || !covers(child, globalPosition))
            continue;
        if (QWidget* found = dropTargetIn(child, globalPosition))
            return found;
    }
    return isDropTarget(widget) ? widget : nullptr;
}

} // namespace

// Turns the widget's Qt mouse events into the control's events, in its units.
class ControlEventFilter : public QObject {
public:
    // Parented to the widget, Qt deletes it with the widget; detach leaves it harmless when the
    // Control dies first.
    explicit ControlEventFilter(Control* control) : QObject(control->widget()), m_control(control) {}
    void detach() { m_control = nullptr; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once detached, or for any other object, events pass on untouched.
        if (!m_control || watched != m_control->widget())
            return false;
        try {
            return handle(event);
        } catch (...) {
            // No exception of a window's handler may leave a Qt event handler.
            return true;
        }
    }

private:
    bool handle(QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return mouse(static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }

    bool mouse(QMouseEvent* event)
    {
        Control* control = m_control;
        QWidget* widget = control->widget();
        // A disabled control swallows every mouse event without raising handlers.
        if (!control->Enabled())
            return true;
        const float scale = control->mouseUnitsPerPixel();
        // With 15 twips per pixel, a position of (10, 4) pixels gives X = 150 and Y = 60.
        const float x = float(event->position().x()) * scale;
        const float y = float(event->position().y()) * scale;
        const int16_t shift = shiftCode(event->modifiers());
        const QPoint global = event->globalPosition().toPoint();
        // True keeps the event from the widget; editing controls still get it for their caret and
        // selection.
        const bool consumed = !control->widgetHandlesMouse();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_releaseEndsDoubleClick = false;
            if (control->MouseDown)
                control->MouseDown(buttonCode(event->button()), shift, x, y);
            return consumed;
        case QEvent::MouseMove:
            if (currentDrag == control) {
                control->dragMove(global);
                return true;
            }
            if (control->MouseMove)
                control->MouseMove(buttonsCode(event->buttons()), shift, x, y);
            return consumed;
        case QEvent::MouseButtonRelease: {
            if (currentDrag == control) {
                // A drag ends in a drop; the source gets neither MouseUp nor Click.
                control->dragFinish(global, true);
                return true;
            }
            // A Click needs a left release inside the widget that does not end a double click.
            const bool clicks = event->button() == Qt::LeftButton && !m_releaseEndsDoubleClick &&
                                widget->rect().contains(event->position().toPoint());
            m_releaseEndsDoubleClick = false;
            // MouseUp may delete the widget or the Control, so Click is raised only if the widget
            // still exists and the filter was not detached.
            QPointer<QWidget> alive(widget);
            if (control->MouseUp)
                control->MouseUp(buttonCode(event->button()), shift, x, y);
            if (clicks && alive && m_control && control->Click)
                control->Click();
            return consumed;
        }
        case QEvent::MouseButtonDblClick:
            // A non-left double click counts as another press.
            if (event->button() != Qt::LeftButton) {
                if (control->MouseDown)
                    control->MouseDown(buttonCode(event->button()), shift, x, y);
                return consumed;
            }
            // The release after a left double click raises MouseUp but no Click, giving MouseDown,
            // MouseUp, Click, DblClick, MouseUp.
            m_releaseEndsDoubleClick = true;
            if (control->DblClick)
                control->DblClick();
            return consumed;
        default:
            return false;
        }
    }

    Control* m_control;
    bool m_releaseEndsDoubleClick = false;
};

Control::Control(QWidget* widget) : m_widget(widget)
{
    // Mouse tracking lets MouseMove fire without a button held.
    widget->setProperty(controlProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    widget->setMouseTracking(true);
    m_filter = new ControlEventFilter(this);
    widget->installEventFilter(m_filter);
    // The size starts from the widget's current pixels converted to twips; left and top stay 0.
    m_width = pixelsToTwips(widget->width());
    m_height = pixelsToTwips(widget->height());
}

Control::~Control()
{
    if (currentDrag == this)
        currentDrag = nullptr;
    // m_widget is null when the widget died first, and its filter went with it.
    if (m_widget) {
        m_filter->detach();
        m_widget->setProperty(controlProperty, QVariant());
    }
}

Control* Control::of(QWidget* widget)
{
    if (!widget)
        return nullptr;
    const QVariant stored = widget->property(controlProperty);
    return stored.isValid() ? reinterpret_cast<Control*>(stored.value<quintptr>()) : nullptr;
}

void Control::applyGeometry()
{
    if (!m_widget)
        return;
    // Negative pixel sizes from rounding are clamped to 0.
    m_widget->setGeometry(twipsToPixels(m_left), twipsToPixels(m_top), std::max(0, twipsToPixels(m_width)),
                          std::max(0, twipsToPixels(m_height)));
}

bool Control::Move(float left, float top, float width, float height)
{
    // Negative sizes and non-finite values are refused with nothing changed; 0 is accepted.
    if (width < 0 || height < 0 || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) ||
        !std::isfinite(height))
        return false;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    applyGeometry();
    return true;
}

void Control::Visible(bool NewValue)
{
    m_visible = NewValue;
    if (m_widget)
        m_widget->setVisible(NewValue);
}

void Control::Enabled(bool NewValue)
{
    m_enabled = NewValue;
    if (m_widget)
        m_widget->setEnabled(NewValue);
}

void Control::MousePointer(int NewValue)
{
    m_mousePointer = NewValue;
    if (!m_widget)
        return;
    // Unsetting the cursor lets the parent's cursor show.
    if (NewValue == vbDefault)
        m_widget->unsetCursor();
    else if (NewValue == vbCustom)
        m_widget->setCursor(m_customCursor);
    else
        m_widget->setCursor(cursorShapeOf(NewValue));
}

void Control::MouseIcon(const QPixmap& picture, int hotX, int hotY)
{
    // The cursor is stored even when the pointer is not vbCustom, so a later
    // MousePointer(vbCustom) uses it.
    m_customCursor = QCursor(picture, hotX, hotY);
    if (m_mousePointer == vbCustom && m_widget)
        m_widget->setCursor(m_customCursor);
}

void Control::ToolTipText(const std::string& text)
{
    m_toolTip = text;
    if (m_widget)
        m_widget->setToolTip(QString::fromStdString(text));
}

void Control::SetFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

void Control::stackAsWindowless()
{
    if (!m_widget || !m_widget->parentWidget())
        return;
    // The widget goes under the first sibling in child order that is not windowless, which puts it
    // below the windowed siblings. With none, it stays where it is. It is marked afterwards so
    // that later windowless controls skip it.
    for (QObject* sibling : m_widget->parentWidget()->children()) {
        auto* widget = qobject_cast<QWidget*>(sibling);
        if (!widget || widget == m_widget)
            continue;
        if (!widget->property("snipwellWindowless").toBool()) {
            m_widget->stackUnder(widget);
            break;
        }
    }
    m_widget->setProperty("snipwellWindowless", true);
}

void Control::copyDesignFrom(const Control& original)
{
    Move(original.m_left, original.m_top, original.m_width, original.m_height);
    // The cursor is copied before MousePointer so that a vbCustom pointer shows the copied
    // picture.
    m_customCursor = original.m_customCursor;
    MousePointer(original.m_mousePointer);
    ToolTipText(original.m_toolTip);
    Enabled(original.m_enabled);
}

Control* Control::draggedControl()
{
    return currentDrag;
}

void Control::Drag(int action)
{
    if (action == vbBeginDrag) {
        // Beginning while another control drags ends that drag without a drop.
        if (currentDrag && currentDrag != this)
            currentDrag->dragFinish(QCursor::pos(), false);
        currentDrag = this;
        m_dragTarget = nullptr;
        if (m_widget)
            m_widget->grabMouse();
        return;
    }
    // Only the current drag reacts: vbEndDrag drops at the cursor, and any other action abandons
    // the drag.
    if (currentDrag == this)
        dragFinish(QCursor::pos(), action == vbEndDrag);
}

void Control::dragMove(const QPoint& globalPosition)
{
    if (!m_widget)
        return;
    QWidget* target = dropTargetIn(m_widget->window(), globalPosition);
    // The previous target hears vbLeave in its own units before the new one is told anything.
    if (m_dragTarget && m_dragTarget != target) {
        if (Control* previous = Control::of(m_dragTarget); previous && previous->DragOver) {
            const QPoint local = m_dragTarget->mapFromGlobal(globalPosition);
            const float scale = previous->mouseUnitsPerPixel();
            previous->DragOver(this, float(local.x()) * scale, float(local.y()) * scale, vbLeave);
        }
    }
    // A target hears vbEnter on the first move over it and vbOver on each move after that.
    const bool entering = target && target != m_dragTarget;
    m_dragTarget = target;
    if (!target)
        return;
    Control* control = Control::of(target);
    if (!control || !control->DragOver)
        return;
    const QPoint local = target->mapFromGlobal(globalPosition);
    const float scale = control->mouseUnitsPerPixel();
    control->DragOver(this, float(local.x()) * scale, float(local.y()) * scale, entering ? vbEnter : vbOver);
}

void Control::dragFinish(const QPoint& globalPosition, bool drop)
{
    // State is cleared before any handler runs, so a DragDrop handler may start a new drag.
    currentDrag = nullptr;
    m_dragTarget = nullptr;
    if (m_widget)
        m_widget->releaseMouse();
    if (!drop || !m_widget)
        return;
    // The target is found again at the release point, which may differ from the last move's
    // target.
    QWidget* target = dropTargetIn(m_widget->window(), globalPosition);
    Control* control = Control::of(target);
    if (!control || !control->DragDrop)
        return;
    const QPoint local = target->mapFromGlobal(globalPosition);
    const float scale = control->mouseUnitsPerPixel();
    control->DragDrop(this, float(local.x()) * scale, float(local.y()) * scale);
}

} // namespace forms
