#pragma once
// A straight line between two points of its container (X1, Y1)-(X2, Y2) in twips, in a colour and
// a pixel width. It takes no mouse input.

#include "forms/Control.h"
#include "platform/wintypes.h"

#include <QWidget>

namespace forms {

class Line : public QWidget, public Control {
public:
    explicit Line(QWidget* parent = nullptr);

    void setEnds(float x1, float y1, float x2, float y2);
    void BorderColor(winstub::COLORREF color);
    void BorderWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    winstub::COLORREF m_borderColor = 0;
    int m_borderWidth = 1;
};

} // namespace forms
