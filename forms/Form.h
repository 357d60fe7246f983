#pragma once
// A window of the runtime: client size and position in twips, caption, icon, background colour,
// border hints, centring, modal showing through the services seam, and the window's handlers
// (Load, Activate, QueryUnload, Unload, Click, MouseMove). A window without an owner is a normal
// top-level window with a taskbar entry of its own; one with an owner is its dialog.

#include "forms/Control.h"
#include "forms/WindowManagerHints.h"
#include "platform/wintypes.h"

#include <QDialog>
#include <QIcon>

namespace forms {

// Border styles of a window.
constexpr int vbBSNone = 0;
constexpr int vbFixedSingle = 1;
constexpr int vbSizable = 2;
constexpr int vbFixedDialog = 3;

// The properties that decide a window's title bar and the functions its border offers.
struct TitleBarProperties {
    int borderStyle = vbSizable;
    bool caption = false;
    bool controlBox = true;
    bool minButton = false;
    bool maxButton = false;
    bool moveable = true;
};
WindowManagerHints::Offer offerOf(const TitleBarProperties& properties);

// Why a window is being closed.
constexpr int vbFormControlMenu = 0;
constexpr int vbFormCode = 1;

class Form : public QDialog, public Control {
public:
    explicit Form(QWidget* parent = nullptr);

    void Caption(const std::string& text);
    std::string Caption() const;
    void BackColor(winstub::COLORREF color);
    winstub::COLORREF BackColor() const { return m_backColor; }
    void Icon(const QIcon& icon) { setWindowIcon(icon); }
    // No frame for vbBSNone, a fixed size for the fixed styles; with the button properties it
    // decides which title-bar buttons the window offers (offer()).
    void BorderStyle(int style);
    void MinButton(bool shown);
    void MaxButton(bool shown);
    void ControlBox(bool shown);
    // Whether the user may move the window by its title bar; code still places it.
    void Moveable(bool on);
    bool Moveable() const { return m_moveable; }
    // The inner size in twips.
    float ScaleWidth() const { return pixelsToTwips(width()); }
    float ScaleHeight() const { return pixelsToTwips(height()); }
    bool Move(float left, float top, float width, float height) override;
    void centreOnScreen();
    WindowManagerHints::Offer offer() const;

    // Raises Load the first time; modal windows return when they close.
    void Show(bool modal = false);
    // Asks QueryUnload, then closes; False when a handler cancelled.
    bool Unload();

    std::function<void()> Load;
    std::function<void()> Activate;
    std::function<void(int16_t& Cancel, int16_t UnloadMode)> QueryUnload;
    std::function<void()> UnloadHandler;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void reject() override;

private:
    void ensureLoaded();
    void applyTitleBar();
    void applyWindowManagerHints();
    bool askUnload(int16_t mode);
    void finishUnload();

    winstub::COLORREF m_backColor = 0xF0F0F0;
    bool m_loaded = false;
    bool m_fixedSize = false;
    int m_borderStyle = vbSizable;
    bool m_controlBox = true;
    bool m_minButton = false;
    bool m_maxButton = false;
    bool m_moveable = true;
    bool m_closingByCode = false;
};

} // namespace forms
