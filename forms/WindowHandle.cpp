#include "forms/WindowHandle.h"

#include "platform/gdi_qt.h"

#include <QApplication>

#include <unordered_map>

namespace forms {

namespace {

std::unordered_map<winstub::HWND, QWidget*>& widgetsByHandle()
{
    static std::unordered_map<winstub::HWND, QWidget*> widgets;
    return widgets;
}

// The pixels the platform's region holds, taken as they are: a window region becomes the mask.
bool readPlatformRegion(winstub::HRGN region, QRegion& out)
{
    const QRegion* pixels = winstub::regionOf(region);
    if (!pixels)
        return false;
    out = *pixels;
    return true;
}

WindowHandle::RegionReader& regionReader()
{
    static WindowHandle::RegionReader reader;
    return reader;
}

const char* const handleProperty = "snipwellWindowHandle";

winstub::HWND widgetAtPoint(winstub::POINT point)
{
    QWidget* widget = QApplication::widgetAt(QPoint(point.x, point.y));
    return widget ? WindowHandle::of(widget) : 0;
}

// The runtime meets user32 when it is part of the program, not with the first handle asked for:
// every window under a point has a handle whether or not anyone asked for it yet, so comparing
// WindowFromPoint with one's own hWnd gives one answer in either order. Window-at-point answers
// come from the widget tree, window regions are read from the platform's region objects.
[[maybe_unused]] const bool runtimeMeetsUser32 = [] {
    winstub::setWindowAtPointLookup(widgetAtPoint);
    WindowHandle::setRegionReader(readPlatformRegion);
    return true;
}();

} // namespace

WindowHandle::WindowHandle(QWidget* widget) : QObject(widget), m_widget(widget)
{
    m_handle = winstub::registerWindow(this);
    widgetsByHandle()[m_handle] = widget;
    widget->setProperty(handleProperty, QVariant::fromValue<quint32>(m_handle));
}

WindowHandle::~WindowHandle()
{
    widgetsByHandle().erase(m_handle);
    winstub::unregisterWindow(m_handle);
}

winstub::HWND WindowHandle::of(QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant stored = widget->property(handleProperty);
    if (stored.isValid())
        return stored.value<quint32>();
    return (new WindowHandle(widget))->m_handle;
}

QWidget* WindowHandle::widgetOf(winstub::HWND window)
{
    auto it = widgetsByHandle().find(window);
    return it == widgetsByHandle().end() ? nullptr : it->second;
}

void WindowHandle::setRegionReader(RegionReader reader)
{
    regionReader() = std::move(reader);
}

void WindowHandle::windowRegionChanged(winstub::HRGN region, bool redraw)
{
    if (!m_widget)
        return;
    QRegion mask;
    if (!region) {
        m_widget->clearMask();
    } else if (regionReader() && regionReader()(region, mask)) {
        // An empty region hides the whole window; Qt reads an empty mask as "no mask".
        if (mask.isEmpty())
            mask = QRegion(-1, -1, 1, 1);
        // An unchanged mask would only make Qt repaint the window again.
        if (m_widget->mask() != mask)
            m_widget->setMask(mask);
    }
    if (redraw)
        m_widget->update();
}

} // namespace forms
