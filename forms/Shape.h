#pragma once
// A rectangle shape: a border of a colour and width, hollow inside. Painted over its container's
// background, it takes no mouse input, so the controls beneath it still get their clicks.

#include "forms/Control.h"
#include "platform/wintypes.h"

#include <QWidget>

namespace forms {

class Shape : public QWidget, public Control {
public:
    explicit Shape(QWidget* parent = nullptr);

    void BorderColor(winstub::COLORREF color);
    winstub::COLORREF BorderColor() const { return m_borderColor; }
    // In pixels; the border grows inwards from the shape's edge.
    void BorderWidth(int width);
    int BorderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    winstub::COLORREF m_borderColor = 0;
    int m_borderWidth = 1;
};

} // namespace forms
