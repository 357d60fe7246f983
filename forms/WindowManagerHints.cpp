#include "forms/WindowManagerHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace WindowManagerHints {

namespace {

// The window manager hints of the Motif toolkit, which X11 window managers read for the functions
// and decorations a window wants: flags, functions, decorations, input mode, status.
using MotifHints = std::array<uint32_t, 5>;
constexpr uint32_t motifFunctionsGiven = 1u << 0;
constexpr uint32_t motifAllFunctions = 1u << 0;
constexpr uint32_t motifResize = 1u << 1;
constexpr uint32_t motifMove = 1u << 2;
constexpr uint32_t motifMinimize = 1u << 3;
constexpr uint32_t motifMaximize = 1u << 4;
constexpr uint32_t motifClose = 1u << 5;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

struct X11Window {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;

    explicit operator bool() const { return connection && window; }
};

X11Window x11WindowOf(QWidget& window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window.isWindow())
        return {};
    return {x11->connection(), xcb_window_t(window.winId())};
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

MotifHints motifHintsOf(const X11Window& target, xcb_atom_t hints)
{
    MotifHints values{};
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        target.connection, xcb_get_property(target.connection, 0, target.window, hints, hints, 0, values.size()),
        nullptr));
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == int(sizeof(values)))
        std::memcpy(values.data(), xcb_get_property_value(reply.get()), sizeof(values));
    return values;
}

} // namespace

void forbidMove(QWidget& window)
{
    const X11Window target = x11WindowOf(window);
    if (!target)
        return;
    const xcb_atom_t hints = atomNamed(target.connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    MotifHints values = motifHintsOf(target, hints);
    // Without a list of its own, or with the "all but these" form, the window had every function.
    if (!(values[0] & motifFunctionsGiven) || (values[1] & motifAllFunctions))
        values[1] = motifResize | motifMinimize | motifMaximize | motifClose;
    values[0] |= motifFunctionsGiven;
    values[1] &= ~motifMove;
    xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, hints, hints, 32,
                        uint32_t(values.size()), values.data());
    xcb_flush(target.connection);
}

void showEmptyTitle(QWidget& window)
{
    const X11Window target = x11WindowOf(window);
    if (!target)
        return;
    const xcb_atom_t utf8 = atomNamed(target.connection, "UTF8_STRING");
    for (const xcb_atom_t name : {atomNamed(target.connection, "_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        if (name != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
            xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, name, utf8, 8, 0, "");
    }
    xcb_flush(target.connection);
}

} // namespace WindowManagerHints
