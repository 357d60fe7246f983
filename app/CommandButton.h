#pragma once
// The windows' command buttons: a StylerButton hosted in a child window of its own, created from
// the property data the window stores for it. The window's geometry is twips like every other
// control; Enabled is the button's own property, the window always takes input.

#include "controls/ButtonPropertyStore.h"
#include "controls/ButtonSurface.h"
#include "controls/StylerButton.h"
#include "controls/StylerButtonHost.h"
#include "forms/Control.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>

// What a window stores for one button; everything else keeps the control's defaults.
struct ButtonDesign {
    std::string Name;
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    std::string Caption;
    int32_t Theme = 1;
    int32_t CaptionDisableColor = 0xBAB6B7;
    bool Enabled = true;
};

class CommandButton : public QWidget, public forms::Control, public StylerButtonHost, public ButtonSurface {
public:
    CommandButton(QWidget* parent, const ButtonDesign& design);
    ~CommandButton() override;

    StylerButton& button() { return *m_button; }
    std::string Caption() const { return m_button->Caption(); }
    bool Enabled() const { return m_button->Enabled(); }
    void Enabled(bool NewValue) override { m_button->setEnabled(NewValue); }
    // The extender's focus request.
    void SetFocus();
    // The button's look as drawn.
    const QImage& image() const { return m_image; }

    // Raised by the button's Click event.
    std::function<void()> ClickHandler;

    // Mouse positions reach the button in pixels.
    float mouseUnitsPerPixel() const override { return 1.0f; }

    // StylerButtonHost
    bool UserMode() const override { return true; }
    std::string DisplayName() const override { return Name; }
    std::shared_ptr<ButtonFont> Font() const override { return m_hostFont; }
    std::string ExecutableName() const override { return "Snipwell"; }
    void PropertyChanged(const std::string&) override {}
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override;
    void startTimer(int intervalMilliseconds) override;
    void stopTimer() override;
    winstub::POINT cursorPos() override;
    bool isOwnWindowAt(const winstub::POINT& point) override;

    // ButtonSurface
    float ScaleWidth() const override { return float(m_image.width()); }
    float ScaleHeight() const override { return float(m_image.height()); }
    winstub::HDC hDC() const override { return 0; }
    PixelView pixels() override;
    void setForeColor(int32_t colour) override { m_foreColor = colour; }
    int32_t ForeColor() const override { return m_foreColor; }
    void setBackColor(int32_t colour) override;
    int32_t BackColor() const override { return m_backColor; }
    void Cls() override;
    bool setFont(const std::shared_ptr<ButtonFont>& font) override;
    float TextWidth(const std::string& text) override;
    float TextHeight(const std::string& text) override;
    void Print(int32_t x, int32_t y, const std::string& text) override;
    void setWindowRegion(const RegionRects& region) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void repaintButton();

    QImage m_image;
    QFont m_font;
    int32_t m_foreColor = 0;
    int32_t m_backColor = 0xF0F0F0;
    QTimer m_hoverTimer;
    std::shared_ptr<ButtonFont> m_hostFont = std::make_shared<ButtonFont>();
    std::unique_ptr<StylerButton> m_button;
};
