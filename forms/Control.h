#pragma once
// What every control of the runtime shares: geometry in twips (15 to a pixel, kept as 32-bit
// floats and never snapped; widget pixels round halves to even), Visible and Enabled, the mouse
// pointer, the mouse events in twips with Click after MouseUp, and the manual drag: a source
// dragged by code, drop targets that hear DragOver and DragDrop in their own twips.

#include "forms/Twips.h"

#include <QCursor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace forms {

// Mouse pointers the windows use.
constexpr int vbDefault = 0;
constexpr int vbArrow = 1;
constexpr int vbSizeNESW = 6;
constexpr int vbSizeNS = 7;
constexpr int vbSizeNWSE = 8;
constexpr int vbSizeWE = 9;
constexpr int vbHourglass = 11;
constexpr int vbSizeAll = 15;
constexpr int vbCustom = 99;

// Drag actions and drag-over states.
// The system calls this one vbCancel too; it shares that name with the message-box answer.
constexpr int vbCancelDrag = 0;
constexpr int vbBeginDrag = 1;
constexpr int vbEndDrag = 2;
constexpr int16_t vbEnter = 0;
constexpr int16_t vbLeave = 1;
constexpr int16_t vbOver = 2;

class ControlEventFilter;

class Control {
public:
    explicit Control(QWidget* widget);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* widget() const { return m_widget; }
    static Control* of(QWidget* widget);

    std::string Name;
    int16_t Index = -1;   // -1 outside a control array

    float Left() const { return m_left; }
    float Top() const { return m_top; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    void Left(float NewValue) { Move(NewValue, m_top, m_width, m_height); }
    void Top(float NewValue) { Move(m_left, NewValue, m_width, m_height); }
    // A negative size is refused (False, nothing changes); 0 is accepted.
    bool Width(float NewValue) { return Move(m_left, m_top, NewValue, m_height); }
    bool Height(float NewValue) { return Move(m_left, m_top, m_width, NewValue); }
    virtual bool Move(float left, float top, float width, float height);
    bool Move(float left, float top) { return Move(left, top, m_width, m_height); }

    bool Visible() const { return m_visible; }
    virtual void Visible(bool NewValue);
    bool Enabled() const { return m_enabled; }
    virtual void Enabled(bool NewValue);

    int MousePointer() const { return m_mousePointer; }
    void MousePointer(int NewValue);
    // The picture and hot spot a custom pointer shows.
    void MouseIcon(const QPixmap& picture, int hotX, int hotY);

    void ToolTipText(const std::string& text);
    void SetFocus();

    // Manual drag of this control: vbBeginDrag while a mouse button is held, vbEndDrag drops,
    // vbCancelDrag abandons.
    void Drag(int action = vbBeginDrag);
    static Control* draggedControl();

    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void(int16_t Button, int16_t Shift, float X, float Y)> MouseDown;
    std::function<void(int16_t Button, int16_t Shift, float X, float Y)> MouseMove;
    std::function<void(int16_t Button, int16_t Shift, float X, float Y)> MouseUp;
    // A control with either handler is a drop target.
    std::function<void(Control* Source, float X, float Y, int16_t State)> DragOver;
    std::function<void(Control* Source, float X, float Y)> DragDrop;

    // Copies what a designer sets (geometry, visibility, pointer, tooltip); array members call it.
    void copyDesignFrom(const Control& original);

    // Mouse positions come in these units (twips unless a control scales in pixels).
    virtual float mouseUnitsPerPixel() const { return twipsPerPixel; }
    // Editing controls still need the mouse themselves (caret, selection); the others are
    // driven by the events alone.
    virtual bool widgetHandlesMouse() const { return false; }

protected:
    void applyGeometry();
    // Windowless controls (labels, images, shapes, lines) lie below windowed siblings.
    void stackAsWindowless();

private:
    friend class ControlEventFilter;
    void dragMove(const QPoint& globalPosition);
    void dragFinish(const QPoint& globalPosition, bool drop);

    QPointer<QWidget> m_widget;
    ControlEventFilter* m_filter = nullptr;
    float m_left = 0;
    float m_top = 0;
    float m_width = 0;
    float m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    int m_mousePointer = vbDefault;
    QCursor m_customCursor;
    std::string m_toolTip;
    QPointer<QWidget> m_dragTarget;
};

} // namespace forms
