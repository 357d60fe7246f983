#pragma once
// A StylerButton hosted on a shown window of the runtime (offscreen), with the cursor position
// and the window-at-point answer injected at the platform, scripted message boxes and a record
// of every event the button raises. Looks are driven through input, never by poking flags.

#include "controls/StylerButton.h"
#include "forms/Form.h"
#include "tools/support/ScriptedServices.h"
#include "forms/WindowHandle.h"
#include "platform/user32_window.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline int32_t rgbOf(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

inline std::string describe(const QColor& c)
{
    return "(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

// GetCursorPos and WindowFromPoint answer what the test says, until the guard goes.
class InjectedCursor {
public:
    InjectedCursor()
    {
        m_previousSource = winstub::setCursorPositionSource([this](winstub::POINT& point) {
            point = position;
            return true;
        });
        m_previousLookup = winstub::setWindowAtPointLookup([this](winstub::POINT) { return windowUnder; });
    }
    ~InjectedCursor()
    {
        winstub::setCursorPositionSource(m_previousSource);
        winstub::setWindowAtPointLookup(m_previousLookup);
    }
    InjectedCursor(const InjectedCursor&) = delete;
    InjectedCursor& operator=(const InjectedCursor&) = delete;

    winstub::POINT position{500, 300};
    winstub::HWND windowUnder = 0;

private:
    winstub::CursorPositionSource m_previousSource;
    winstub::WindowAtPointLookup m_previousLookup;
};

struct HostedButton {
    enum class Start { New, Stored, Unsited };

    explicit HostedButton(int width = 100, int height = 30, Start start = Start::New,
                          const forms::PropertyBag& stored = {})
    {
        form.resize(width + 40, height + 40);
        button = new StylerButton(&form);
        button->setGeometry(10, 10, width, height);
        button->Ambient().DisplayName = "StylerButton7";
        // The window handle exists before the lookups are replaced, so the runtime's own
        // installation on its first window cannot undo them.
        (void)button->hWnd();
        cursor = std::make_unique<InjectedCursor>();
        other = new QWidget(&form);
        other->setGeometry(width + 15, 0, 20, 20);
        other->setFocusPolicy(Qt::StrongFocus);
        if (start == Start::New)
            button->initializeNew();
        else if (start == Start::Stored)
            button->readFrom(stored);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // An activated window focuses its first control; the looks start unfocused.
        other->setFocus(Qt::OtherFocusReason);
        recordEvents();
    }

    ~HostedButton()
    {
        cursor.reset();
    }

    void recordEvents()
    {
        if (!button)
            return;
        StylerButtonEvents& e = button->events;
        e.Click = [this] { log.push_back("Click"); };
        e.DoubleClick = [this] { log.push_back("DoubleClick"); };
        e.KeyDown = [this](int16_t& code, int16_t& shift) {
            log.push_back("KeyDown(" + std::to_string(code) + "," + std::to_string(shift) + ")");
        };
        e.KeyUp = [this](int16_t& code, int16_t&) { log.push_back("KeyUp(" + std::to_string(code) + ")"); };
        e.KeyPress = [this](int16_t& ascii) { log.push_back("KeyPress(" + std::to_string(ascii) + ")"); };
        e.MouseDown = [this](int16_t& b, int16_t&, float& x, float& y) {
            log.push_back("MouseDown(" + std::to_string(b) + "," + std::to_string(int(x)) + "," + std::to_string(int(y)) + ")");
        };
        e.MouseUp = [this](int16_t& b, int16_t&, float&, float&) { log.push_back("MouseUp(" + std::to_string(b) + ")"); };
        e.MouseMove = [](int16_t&, int16_t&, float&, float&) {};
        e.MouseEnters = [this](int32_t x, int32_t y) {
            log.push_back("MouseEnters(" + std::to_string(x) + "," + std::to_string(y) + ")");
        };
        e.MouseLeaves = [this](int32_t x, int32_t y) {
            log.push_back("MouseLeaves(" + std::to_string(x) + "," + std::to_string(y) + ")");
        };
    }

    // The cursor over the button (or elsewhere), then one tick of the hover timer.
    void hover(bool over = true)
    {
        cursor->windowUnder = over ? button->hWnd() : 0;
        button->tmrCheck.tick();
    }
    void press() { QTest::mousePress(button, Qt::LeftButton, {}, centre()); }
    void release() { QTest::mouseRelease(button, Qt::LeftButton, {}, centre()); }
    QPoint centre() const { return QPoint(button->width() / 2, button->height() / 2); }

    QImage pixels() const { return button->surface().toImage(); }
    QColor at(int x, int y) const { return pixels().pixelColor(x, y); }

    forms::ScriptedServices services;
    forms::Form form;
    StylerButton* button = nullptr;
    QWidget* other = nullptr;
    std::unique_ptr<InjectedCursor> cursor;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;
