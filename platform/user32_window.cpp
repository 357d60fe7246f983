/*
 * Keeps one handle-table entry per runtime window, holding its endpoint and the region it owns,
 * and answers the cursor and window-under-point calls through two replaceable functions.
 * SetWindowRgn gives a region to the entry and tells the endpoint; the entry drops its region's
 * table entry when the region is replaced or the entry is destroyed.
 */
#include "platform/user32_window.h"

#include "platform/handle_table.h"

#include <QCursor>

namespace winstub {

namespace {

class WindowObject : public StandInObject {
public:
    explicit WindowObject(WindowEndpoint* endpoint) : endpoint(endpoint) {}
    ~WindowObject() override { releaseRegion(); }
    // Clears the field after removing the region, so a second call does nothing.
    void releaseRegion()
    {
        if (region)
            HandleTable::instance().remove(region, ObjectKind::Region);
        region = 0;
    }
    WindowEndpoint* endpoint;
    HRGN region = 0;
};

WindowObject* windowObject(HWND window)
{
    return HandleTable::instance().get<WindowObject>(window, ObjectKind::Window);
}

bool readQtCursor(POINT& point)
{
    const QPoint position = QCursor::pos();
    point.x = position.x();
    point.y = position.y();
    return true;
}

CursorPositionSource& cursorSource()
{
    // Starts as the QCursor reader; setCursorPositionSource never leaves it empty, so GetCursorPos
    // calls it without a check.
    static CursorPositionSource source = readQtCursor;
    return source;
}

WindowAtPointLookup& windowLookup()
{
    static WindowAtPointLookup lookup;
    return lookup;
}

} // namespace

HWND registerWindow(WindowEndpoint* endpoint)
{
    if (!endpoint)
        return 0;
    return HandleTable::instance().add(ObjectKind::Window, std::make_unique<WindowObject>(endpoint));
}

void unregisterWindow(HWND window)
{
    HandleTable::instance().remove(window, ObjectKind::Window);
}

BOOL IsWindow(HWND window)
{
    return HandleTable::instance().find(window, ObjectKind::Window) ? TRUE : FALSE;
}

int SetWindowRgn(HWND window, HRGN region, BOOL redraw)
{
    WindowObject* object = windowObject(window);
    if (!object)
        return 0;
    // Passing the region the window already holds keeps it; only a different region releases the
    // old one.
    if (object->region != region)
        object->releaseRegion();
    object->region = region;
    object->endpoint->windowRegionChanged(region, redraw != FALSE);
    return 1;
}

HRGN windowRegion(HWND window)
{
    WindowObject* object = windowObject(window);
    return object ? object->region : 0;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    // Read into a local so *point stays untouched when the source fails.
    POINT position;
    if (!cursorSource()(position))
        return FALSE;
    *point = position;
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    if (!windowLookup())
        return 0;
    const HWND window = windowLookup()(point);
    // The lookup may answer a window that has since been unregistered; IsWindow turns that into 0.
    return IsWindow(window) ? window : 0;
}

CursorPositionSource setCursorPositionSource(CursorPositionSource source)
{
    CursorPositionSource previous = std::move(cursorSource());
    cursorSource() = source ? std::move(source) : CursorPositionSource(readQtCursor);
    return previous;
}

WindowAtPointLookup setWindowAtPointLookup(WindowAtPointLookup lookup)
{
    WindowAtPointLookup previous = std::move(windowLookup());
    windowLookup() = std::move(lookup);
    return previous;
}

} // namespace winstub
