#include "forms/WindowHandle.h"

#include "platform/gdi_region.h"

#include <QApplication>

#include <unordered_map>

namespace forms {

namespace {

std::unordered_map<winstub::HWND, QWidget*>& widgetsByHandle()
{
    static std::unordered_map<winstub::HWND, QWidget*> widgets;
    return widgets;
}

// The pixels a region covers, row by row as runs; window regions are small (a button's outline).
bool readRegion(winstub::HRGN region, QRegion& out)
{
    winstub::RECT box;
    const int kind = winstub::GetRgnBox(region, &box);
    if (kind == winstub::REGION_ERROR)
        return false;
    QRegion result;
    if (kind != winstub::NULLREGION) {
        const int64_t area = (int64_t(box.right) - box.left) * (int64_t(box.bottom) - box.top);
        if (area > (int64_t(1) << 24))
            return false;
        for (int y = box.top; y < box.bottom; ++y) {
            int runStart = -1;
            for (int x = box.left; x <= box.right; ++x) {
                const bool inside = x < box.right && winstub::PtInRegion(region, x, y);
                if (inside && runStart < 0)
                    runStart = x;
                if (!inside && runStart >= 0) {
                    result += QRect(runStart, y, x - runStart, 1);
                    runStart = -1;
                }
            }
        }
    }
    out = result;
    return true;
}

WindowHandle::RegionReader& regionReader()
{
    static WindowHandle::RegionReader reader = readRegion;
    return reader;
}

const char* const handleProperty = "snipwellWindowHandle";

winstub::HWND widgetAtPoint(winstub::POINT point)
{
    QWidget* widget = QApplication::widgetAt(QPoint(point.x, point.y));
    return widget ? WindowHandle::of(widget) : 0;
}

} // namespace

WindowHandle::WindowHandle(QWidget* widget) : QObject(widget), m_widget(widget)
{
    m_handle = winstub::registerWindow(this);
    widgetsByHandle()[m_handle] = widget;
    widget->setProperty(handleProperty, QVariant::fromValue<quint32>(m_handle));
    static const bool installed = [] {
        winstub::setWindowAtPointLookup(widgetAtPoint);
        return true;
    }();
    (void)installed;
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
