#pragma once
// The common-controls horizontal slider: Min, Max, SmallChange (arrow keys), LargeChange (page
// keys), Value, and Scroll on every move the user makes. The slider proper is a child of the
// control's window, so it gets the mouse itself.

#include "forms/Control.h"

#include <QSlider>
#include <QWidget>

#include <functional>

namespace forms {

class Slider : public QWidget, public Control {
public:
    explicit Slider(QWidget* parent = nullptr);

    int Min() const { return m_slider->minimum(); }
    void Min(int NewValue) { m_slider->setMinimum(NewValue); }
    int Max() const { return m_slider->maximum(); }
    void Max(int NewValue) { m_slider->setMaximum(NewValue); }
    void SmallChange(int NewValue) { m_slider->setSingleStep(NewValue); }
    void LargeChange(int NewValue) { m_slider->setPageStep(NewValue); }
    int Value() const { return m_slider->value(); }
    // Setting by code raises no Scroll.
    void Value(int NewValue);
    QSlider* slider() const { return m_slider; }

    std::function<void()> Scroll;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSlider* m_slider;
    bool m_settingByCode = false;
};

} // namespace forms
