#pragma once
// The user32 view of the runtime's windows: window handles, the cursor position and the window
// under a point. The window runtime registers each of its windows here and answers the
// window-at-point question, because only it knows the stacking and the window shapes; tests
// replace both the cursor and the lookup.

#include "platform/wintypes.h"

#include <functional>

namespace winstub {

// What a registered window does when user32 calls reach it.
class WindowEndpoint {
public:
    virtual ~WindowEndpoint() = default;
    // SetWindowRgn handed the window a new region (0 = none); the window owns it from now on.
    virtual void windowRegionChanged(HRGN region, bool redraw) = 0;
};

HWND registerWindow(WindowEndpoint* endpoint);
// The handle goes stale at once, so a late call on it fails as for a destroyed window.
void unregisterWindow(HWND window);
BOOL IsWindow(HWND window);

// The window takes ownership of the region and releases the one it had; on failure (a stale
// window) the caller still owns it. Returns non-zero on success.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// The region the window owns now, 0 for none.
HRGN windowRegion(HWND window);

BOOL GetCursorPos(POINT* point);
// The topmost visible window at the screen point, children included, honouring window regions.
HWND WindowFromPoint(POINT point);

using CursorPositionSource = std::function<bool(POINT&)>;
using WindowAtPointLookup = std::function<HWND(POINT)>;
// Each returns the one it replaces; an empty function restores the default (the cursor reads
// QCursor::pos(), the lookup answers 0 until the runtime installs its own).
CursorPositionSource setCursorPositionSource(CursorPositionSource source);
WindowAtPointLookup setWindowAtPointLookup(WindowAtPointLookup lookup);

} // namespace winstub
