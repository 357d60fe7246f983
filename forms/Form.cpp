#include "forms/Form.h"

#include "forms/Services.h"
#include "forms/WindowManagerHints.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace forms {

namespace {

QColor qtColor(winstub::COLORREF color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace

// Qt makes every window of its dialog class a dialog, and one without a parent transient for a
// hidden window of its own, which a taskbar leaves out. The title bar's buttons are named from the
// start, so that Qt adds none of its defaults for the kind: a window has only the control box
// until it asks for more.
Form::Form(QWidget* parent)
    : QDialog(parent, (parent ? Qt::Dialog : Qt::Window) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Control(this)
{
    setAutoFillBackground(true);
    BackColor(m_backColor);
    Visible(false);
}

void Form::Caption(const std::string& text)
{
    setWindowTitle(QString::fromStdString(text));
    applyTitleBar();
}

std::string Form::Caption() const
{
    return windowTitle().toStdString();
}

void Form::BackColor(winstub::COLORREF color)
{
    m_backColor = color & 0xFFFFFF;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, qtColor(m_backColor));
    setPalette(palette);
}

void Form::BorderStyle(int style)
{
    m_borderStyle = style;
    m_fixedSize = style != vbSizable;
    if (m_fixedSize)
        setFixedSize(size());
    applyTitleBar();
}

void Form::MinButton(bool shown)
{
    m_minButton = shown;
    applyTitleBar();
}

void Form::MaxButton(bool shown)
{
    m_maxButton = shown;
    applyTitleBar();
}

void Form::ControlBox(bool shown)
{
    m_controlBox = shown;
    applyTitleBar();
}

void Form::Moveable(bool on)
{
    m_moveable = on;
    applyWindowManagerHints();
}

// The system's rule for the title bar: a window with no caption, no control box and neither
// minimise nor maximise button has none at all; the control box carries the close button and is
// what the minimise and maximise buttons sit beside, so without it there are none; a fixed dialog
// border never shows them; only a sizable border can be dragged to another size. Every window
// follows it, the runtime's own dialogs too.
WindowManagerHints::Offer offerOf(const TitleBarProperties& properties)
{
    WindowManagerHints::Offer offer;
    offer.titleBar = properties.borderStyle != vbBSNone &&
                     (properties.caption || properties.controlBox || properties.minButton || properties.maxButton);
    offer.close = offer.titleBar && properties.controlBox;
    const bool sideButtons = offer.close && properties.borderStyle != vbFixedDialog;
    offer.minimise = sideButtons && properties.minButton;
    offer.maximise = sideButtons && properties.maxButton;
    offer.move = offer.titleBar && properties.moveable;
    offer.resize = properties.borderStyle == vbSizable;
    return offer;
}

WindowManagerHints::Offer Form::offer() const
{
    return offerOf({m_borderStyle, !windowTitle().isEmpty(), m_controlBox, m_minButton, m_maxButton, m_moveable});
}

// Qt's flags say the same for the platforms that read only them; a window manager gets the whole
// offer from applyWindowManagerHints.
void Form::applyTitleBar()
{
    const WindowManagerHints::Offer buttons = offer();
    setWindowFlag(Qt::WindowTitleHint, buttons.titleBar);
    setWindowFlag(Qt::FramelessWindowHint, !buttons.titleBar);
    setWindowFlag(Qt::WindowSystemMenuHint, buttons.close);
    setWindowFlag(Qt::WindowCloseButtonHint, buttons.close);
    setWindowFlag(Qt::WindowMinimizeButtonHint, buttons.minimise);
    setWindowFlag(Qt::WindowMaximizeButtonHint, buttons.maximise);
    applyWindowManagerHints();
}

// Qt writes its own hints whenever it creates the window or its flags or title change; these go
// after them, while the window is created, and at the latest before it is shown.
void Form::applyWindowManagerHints()
{
    if (!testAttribute(Qt::WA_WState_Created))
        return;
    WindowManagerHints::offerOnly(*this, offer());
    if (windowTitle().isEmpty())
        WindowManagerHints::showEmptyTitle(*this);
}

void Form::showEvent(QShowEvent* event)
{
    applyWindowManagerHints();
    QDialog::showEvent(event);
}

bool Form::Move(float left, float top, float width, float height)
{
    if (!Control::Move(left, top, width, height))
        return false;
    // The sizes a window is given are its client size.
    if (m_fixedSize)
        setFixedSize(twipsToPixels(width), twipsToPixels(height));
    return true;
}

void Form::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QPoint corner(available.x() + (available.width() - width()) / 2,
                        available.y() + (available.height() - height()) / 2);
    move(corner);
}

void Form::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (Load)
        Load();
}

void Form::Show(bool modal)
{
    ensureLoaded();
    if (modal) {
        Services::current().runModal(*this);
        return;
    }
    show();
}

bool Form::askUnload(int16_t mode)
{
    int16_t cancel = 0;
    if (QueryUnload)
        QueryUnload(cancel, mode);
    return cancel == 0;
}

bool Form::Unload()
{
    m_closingByCode = true;
    const bool closed = close();
    m_closingByCode = false;
    return closed;
}

void Form::closeEvent(QCloseEvent* event)
{
    if (!askUnload(m_closingByCode ? vbFormCode : vbFormControlMenu)) {
        event->ignore();
        return;
    }
    finishUnload();
    event->accept();
}

void Form::finishUnload()
{
    if (UnloadHandler)
        UnloadHandler();
    m_loaded = false;
    // done() hides without another close request, so QueryUnload is asked once.
    QDialog::done(QDialog::Rejected);
}

void Form::reject()
{
    // Esc and the title bar close through QueryUnload like every other way out; a window without
    // a control box offers neither, and only its own buttons close it.
    if (!m_controlBox && !m_closingByCode)
        return;
    if (askUnload(m_closingByCode ? vbFormCode : vbFormControlMenu))
        finishUnload();
}

bool Form::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && Activate)
        Activate();
    return QDialog::event(event);
}

} // namespace forms
