#pragma once
// The host of a user control: a child window that always receives input (the control's Enabled
// is a property of its own, never the window's), a drawing surface with an hDC, the ambient
// values, the property store calls and the notifications of its window. A control derives from
// it and overrides the UserControl_* notifications; where its own properties share a name with
// the surface's (ForeColor, Font...), it reaches the surface as UserControl::ForeColor(...).
//
// The host calls, in this order: geometry, InitProperties (new) or ReadProperties (stored), then
// Paint when the window is shown or resized; terminate() before the control is destroyed.

#include "forms/DrawingSurface.h"
#include "forms/PropertyBag.h"
#include "forms/StdFont.h"
#include "platform/wintypes.h"

#include <QWidget>

#include <functional>
#include <string>

namespace forms {

struct AmbientProperties {
    bool UserMode = true;              // run mode; False in a designer
    std::string DisplayName;           // the name the host gives the instance
    FontReference Font;                // the host's font
};

class UserControl : public QWidget {
public:
    // The surface's colour before anything sets one.
    static constexpr winstub::COLORREF initialBackColor = RGB(240, 240, 240);

    explicit UserControl(QWidget* parent = nullptr);
    ~UserControl() override;

    // Host side.
    void initializeNew();
    void readFrom(const PropertyBag& store);
    void writeTo(PropertyBag& store);
    // The host's repaint request: raises Paint.
    void requestPaint();
    // Raises Terminate once; later calls do nothing.
    void terminate();
    bool isTerminated() const { return m_terminated; }
    AmbientProperties& Ambient() { return m_ambient; }
    const AmbientProperties& Ambient() const { return m_ambient; }
    // The extender's focus request; it reaches the control as focus gained.
    void SetFocus();
    // Records every property-changed notification (the designer's hook).
    std::function<void(const std::string&)> propertyChangedRecorder;

    // The drawing surface, in pixels.
    float ScaleWidth() const { return float(m_surface.width()); }
    float ScaleHeight() const { return float(m_surface.height()); }
    winstub::HDC hDC();
    winstub::HWND hWnd();
    winstub::COLORREF BackColor() const { return m_surface.BackColor(); }
    void BackColor(winstub::COLORREF NewValue) { m_surface.BackColor(NewValue); }
    winstub::COLORREF ForeColor() const { return m_surface.ForeColor(); }
    void ForeColor(winstub::COLORREF NewValue) { m_surface.ForeColor(NewValue); }
    int FillStyle() const { return m_surface.FillStyle(); }
    void FillStyle(int NewValue) { m_surface.FillStyle(NewValue); }
    FontReference Font() const { return m_surface.Font(); }
    void Font(FontReference NewValue) { m_surface.Font(std::move(NewValue)); }
    float& CurrentX() { return m_surface.CurrentX; }
    float& CurrentY() { return m_surface.CurrentY; }
    void Cls() { m_surface.Cls(); }
    void PSet(int x, int y, winstub::COLORREF color) { m_surface.PSet(x, y, color); }
    void Line(int x1, int y1, int x2, int y2, winstub::COLORREF color) { m_surface.Line(x1, y1, x2, y2, color); }
    void Print(const std::string& text) { m_surface.Print(text); }
    float TextWidth(const std::string& text) const { return m_surface.TextWidth(text); }
    float TextHeight(const std::string& text) const { return m_surface.TextHeight(text); }
    DrawingSurface& surface() { return m_surface; }
    const DrawingSurface& surface() const { return m_surface; }

protected:
    void PropertyChanged(const std::string& name);

    virtual void UserControl_InitProperties() {}
    virtual void UserControl_ReadProperties(const PropertyBag&) {}
    virtual void UserControl_WriteProperties(PropertyBag&) {}
    virtual void UserControl_Paint() {}
    virtual void UserControl_Terminate() {}
    virtual void UserControl_Click() {}
    virtual void UserControl_DblClick() {}
    virtual void UserControl_GotFocus() {}
    virtual void UserControl_LostFocus() {}
    virtual void UserControl_KeyDown(int16_t& /*KeyCode*/, int16_t& /*Shift*/) {}
    virtual void UserControl_KeyPress(int16_t& /*KeyAscii*/) {}
    virtual void UserControl_KeyUp(int16_t& /*KeyCode*/, int16_t& /*Shift*/) {}
    virtual void UserControl_MouseDown(int16_t& /*Button*/, int16_t& /*Shift*/, float& /*X*/, float& /*Y*/) {}
    virtual void UserControl_MouseMove(int16_t& /*Button*/, int16_t& /*Shift*/, float& /*X*/, float& /*Y*/) {}
    virtual void UserControl_MouseUp(int16_t& /*Button*/, int16_t& /*Shift*/, float& /*X*/, float& /*Y*/) {}

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // True when the point lies in the window and in its region.
    bool insideWindow(const QPointF& point) const;
    template <class Handler>
    void deliver(Handler&& handler);

    DrawingSurface m_surface{initialBackColor};
    AmbientProperties m_ambient;
    bool m_sited = false;
    bool m_terminated = false;
    // The release that follows a double click makes MouseUp only, not another Click.
    bool m_releaseEndsDoubleClick = false;
};

} // namespace forms
