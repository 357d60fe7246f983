#pragma once
// The user32 handle of a widget, made on first use and gone with the widget. It also answers the
// window-at-point question for the whole runtime (topmost visible widget, masks honoured) and
// turns SetWindowRgn into the widget's mask.

#include "platform/user32_window.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>

namespace forms {

class WindowHandle : public QObject, private winstub::WindowEndpoint {
public:
    static winstub::HWND of(QWidget* widget);
    static QWidget* widgetOf(winstub::HWND window);

    // Converts a region handle to the pixels it covers. The runtime installs the platform's reader
    // with its first window handle; tests may replace it.
    using RegionReader = std::function<bool(winstub::HRGN, QRegion&)>;
    static void setRegionReader(RegionReader reader);

    ~WindowHandle() override;

private:
    explicit WindowHandle(QWidget* widget);
    void windowRegionChanged(winstub::HRGN region, bool redraw) override;

    QPointer<QWidget> m_widget;
    winstub::HWND m_handle = 0;
};

} // namespace forms
