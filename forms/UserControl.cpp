#include "forms/UserControl.h"

#include "forms/InputCodes.h"
#include "forms/WindowHandle.h"

#include <QPainter>
#include <QPointer>
#include <QPaintEvent>

namespace forms {

UserControl::UserControl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_ambient.Font = std::make_shared<StdFont>(interfaceFont());
    m_surface.changed = [this] { update(); };
    m_surface.resize(width(), height());
}

UserControl::~UserControl()
{
    m_surface.changed = nullptr;
}

// No exception of a control's code may leave a Qt event handler.
template <class Handler>
void UserControl::deliver(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
    }
}

void UserControl::initializeNew()
{
    m_sited = true;
    deliver([this] { UserControl_InitProperties(); });
}

void UserControl::readFrom(const PropertyBag& store)
{
    m_sited = true;
    deliver([&] { UserControl_ReadProperties(store); });
}

void UserControl::writeTo(PropertyBag& store)
{
    deliver([&] { UserControl_WriteProperties(store); });
}

void UserControl::requestPaint()
{
    if (m_terminated)
        return;
    deliver([this] { UserControl_Paint(); });
}

void UserControl::terminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    deliver([this] { UserControl_Terminate(); });
}

void UserControl::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void UserControl::PropertyChanged(const std::string& name)
{
    if (propertyChangedRecorder)
        propertyChangedRecorder(name);
}

winstub::HDC UserControl::hDC()
{
    // Whoever fetches the DC draws on it; the window shows the pixels at its next paint.
    update();
    return m_surface.hDC();
}

winstub::HWND UserControl::hWnd()
{
    return WindowHandle::of(this);
}

void UserControl::paintEvent(QPaintEvent* event)
{
    // The surface is the window's pixels: show them, never repaint the control from here.
    QPainter painter(this);
    const QImage image = m_surface.toImage();
    if (image.isNull())
        painter.fillRect(event->rect(), QColor(240, 240, 240));
    else
        painter.drawImage(event->rect().topLeft(), image, event->rect());
}

void UserControl::resizeEvent(QResizeEvent*)
{
    m_surface.resize(width(), height());
    if (m_sited)
        requestPaint();
}

void UserControl::showEvent(QShowEvent*)
{
    // The host asks for a Paint whenever the window is shown, as it does when it is resized.
    if (m_sited)
        requestPaint();
}

bool UserControl::insideWindow(const QPointF& point) const
{
    const QPoint pixel(int(std::floor(point.x())), int(std::floor(point.y())));
    if (!rect().contains(pixel))
        return false;
    return mask().isEmpty() || mask().contains(pixel);
}

void UserControl::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    int16_t button = buttonCode(event->button());
    int16_t shift = shiftCode(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    m_releaseEndsDoubleClick = false;
    deliver([&] { UserControl_MouseDown(button, shift, x, y); });
}

void UserControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    int16_t button = buttonCode(event->button());
    int16_t shift = shiftCode(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    const bool clicks = event->button() == Qt::LeftButton && !m_releaseEndsDoubleClick &&
                        insideWindow(event->position());
    m_releaseEndsDoubleClick = false;
    // MouseUp reaches the control before Click, so a Click handler that disables the control
    // cannot leave its pressed look behind. A MouseUp handler may also delete the control.
    const QPointer<UserControl> alive(this);
    deliver([&] { UserControl_MouseUp(button, shift, x, y); });
    if (clicks && alive)
        deliver([this] { UserControl_Click(); });
}

void UserControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // Down, up, Click, DblClick, up: the second press makes no MouseDown of its own.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    m_releaseEndsDoubleClick = true;
    deliver([this] { UserControl_DblClick(); });
}

void UserControl::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    int16_t button = buttonsCode(event->buttons());
    int16_t shift = shiftCode(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    deliver([&] { UserControl_MouseMove(button, shift, x, y); });
}

void UserControl::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    int16_t keyCode = virtualKeyCode(*event);
    int16_t shift = shiftCode(event->modifiers());
    int16_t keyAscii = keyAsciiOf(*event);
    deliver([&] { UserControl_KeyDown(keyCode, shift); });
    if (keyAscii != 0)
        deliver([&] { UserControl_KeyPress(keyAscii); });
}

void UserControl::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    // X11 sends a release before every repeated press; only the real release counts.
    if (event->isAutoRepeat())
        return;
    int16_t keyCode = virtualKeyCode(*event);
    int16_t shift = shiftCode(event->modifiers());
    deliver([&] { UserControl_KeyUp(keyCode, shift); });
}

void UserControl::focusInEvent(QFocusEvent*)
{
    deliver([this] { UserControl_GotFocus(); });
}

void UserControl::focusOutEvent(QFocusEvent*)
{
    // Every focus loss counts, the window's deactivation included.
    deliver([this] { UserControl_LostFocus(); });
}

} // namespace forms
