/*
 * Writes X11 window properties over Qt's xcb connection: Motif hints naming the functions and
 * decorations a window gets, and, when neither minimise nor maximise is offered, the toolbar
 * window type put first in its _NET_WM_WINDOW_TYPE list. x11WindowOf finds the connection and
 * native window, and each public function returns early when that target is empty, as on other
 * platforms. Atoms are interned by name, one blocking round trip each. Each public call flushes
 * its changes at the end, and offerOnShow repeats offerOnly on every Show event.
 */
#include "forms/WindowManagerHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace WindowManagerHints {

namespace {

// The window manager hints of the Motif toolkit, which X11 window managers read for the functions
// and decorations a window wants: flags, functions, decorations, input mode, status.
using MotifHints = std::array<uint32_t, 5>;
// Bits of the flags word, telling the manager which of the next two words to read.
constexpr uint32_t motifFunctionsGiven = 1u << 0;
constexpr uint32_t motifDecorationsGiven = 1u << 1;
// Bits of the functions word; they reuse values of other words' bits. Bit 0, "all" in the Motif
// hints, is never set, so only the listed functions are given.
constexpr uint32_t motifResize = 1u << 1;
constexpr uint32_t motifMove = 1u << 2;
constexpr uint32_t motifMinimize = 1u << 3;
constexpr uint32_t motifMaximize = 1u << 4;
constexpr uint32_t motifClose = 1u << 5;
constexpr uint32_t motifDecorBorder = 1u << 1;
constexpr uint32_t motifDecorResizeHandle = 1u << 2;
constexpr uint32_t motifDecorTitle = 1u << 3;
constexpr uint32_t motifDecorMenu = 1u << 4;
constexpr uint32_t motifDecorMinimize = 1u << 5;
constexpr uint32_t motifDecorMaximize = 1u << 6;

// xcb replies are allocated with malloc and must be released with free.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

struct X11Window {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;

    // A zero connection or window marks "not an X11 window", and callers then do nothing.
    explicit operator bool() const { return connection && window; }
};

X11Window x11WindowOf(QWidget& window)
{
    // qGuiApp is null before the application exists, and the X11 interface is null on other
    // platforms.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window.isWindow())
        return {};
    return {x11->connection(), xcb_window_t(window.winId())};
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    // only_if_exists is 0, so the atom is created if new; a failed request gives a null reply and
    // XCB_ATOM_NONE.
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

MotifHints motifHintsFor(const Offer& offer)
{
    // For example, resize and close with nothing else give 2 | 32 = 34.
    const uint32_t functions = (offer.resize ? motifResize : 0) | (offer.move ? motifMove : 0) |
                               (offer.minimise ? motifMinimize : 0) | (offer.maximise ? motifMaximize : 0) |
                               (offer.close ? motifClose : 0);
    uint32_t decorations = 0;
    // Without a title bar the decorations word stays 0, so no border or title is drawn.
    if (offer.titleBar)
        decorations = motifDecorBorder | motifDecorTitle | (offer.resize ? motifDecorResizeHandle : 0) |
                      (offer.close ? motifDecorMenu : 0) | (offer.minimise ? motifDecorMinimize : 0) |
                      (offer.maximise ? motifDecorMaximize : 0);
    return {motifFunctionsGiven | motifDecorationsGiven, functions, decorations, 0, 0};
}

std::vector<xcb_atom_t> windowTypesOf(const X11Window& target, xcb_atom_t property)
{
    std::vector<xcb_atom_t> types;
    // The length is in 32-bit units, so at most 32 atoms are read; any beyond are dropped on
    // rewrite.
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        target.connection, xcb_get_property(target.connection, 0, target.window, property, XCB_ATOM_ATOM, 0, 32),
        nullptr));
    if (!reply || reply->format != 32)
        return types;
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    types.assign(atoms, atoms + count);
    return types;
}

// Some managers (openbox among them) draw minimise and maximise buttons on every normal window or
// dialog and read no hint that takes them away, so minimising a modal dialog hides the whole tool.
// A toolbar is the one kind of managed window they give neither; the types Qt chose stay behind it
// for a manager that does not know it.
void offerNeitherMinimiseNorMaximise(const X11Window& target)
{
    const xcb_atom_t property = atomNamed(target.connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t toolbar = atomNamed(target.connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    if (property == XCB_ATOM_NONE || toolbar == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> types = windowTypesOf(target, property);
    // Already first: skipping the rewrite keeps repeated calls from stacking toolbar entries.
    if (!types.empty() && types.front() == toolbar)
        return;
    types.insert(types.begin(), toolbar);
    xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, property, XCB_ATOM_ATOM, 32,
                        uint32_t(types.size()), types.data());
}

} // namespace

void offerOnly(QWidget& window, const Offer& offer)
{
    const X11Window target = x11WindowOf(window);
    if (!target)
        return;
    // The Motif hints property uses its own atom as its type.
    const xcb_atom_t hints = atomNamed(target.connection, "_MOTIF_WM_HINTS");
    if (hints != XCB_ATOM_NONE) {
        const MotifHints values = motifHintsFor(offer);
        xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, hints, hints, 32,
                            uint32_t(values.size()), values.data());
    }
    if (!offer.minimise && !offer.maximise)
        offerNeitherMinimiseNorMaximise(target);
    xcb_flush(target.connection);
}

void offerOnShow(QWidget& window, const Offer& offer)
{
    class OfferOnShow : public QObject {
    public:
        OfferOnShow(QWidget& window, const Offer& offer) : QObject(&window), m_offer(offer) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Show comes after Qt has written its own hints, so these replace them each time.
            if (event->type() == QEvent::Show && watched->isWidgetType())
                offerOnly(*static_cast<QWidget*>(watched), m_offer);
            // false lets the Show event go on to the window unchanged.
            return false;
        }

    private:
        Offer m_offer;
    };
    // The filter is a child of the window and is deleted with it.
    window.installEventFilter(new OfferOnShow(window, offer));
}

void showEmptyTitle(QWidget& window)
{
    const X11Window target = x11WindowOf(window);
    if (!target)
        return;
    const xcb_atom_t utf8 = atomNamed(target.connection, "UTF8_STRING");
    // Both the modern and the old name property get a zero-length value, only when UTF8_STRING
    // could be interned.
    for (const xcb_atom_t name : {atomNamed(target.connection, "_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        if (name != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
            xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, name, utf8, 8, 0, "");
    }
    xcb_flush(target.connection);
}

} // namespace WindowManagerHints
