/*
 * Wraps a child QSlider that fills the control. Its value changes reach Scroll, except those made
 * through Value(int).
 */
#include "forms/Slider.h"

namespace forms {

Slider::Slider(QWidget* parent) : QWidget(parent), Control(this), m_slider(new QSlider(Qt::Horizontal, this))
{
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(10);
    setFocusProxy(m_slider);
    QObject::connect(m_slider, &QSlider::valueChanged, [this](int) {
        // The flag is set only around setValue in Value(int), so changes made by code skip Scroll.
        if (m_settingByCode || !Scroll)
            return;
        try {
            Scroll();
        } catch (...) {
            // No handler's failure may leave the Qt signal.
        }
    });
}

void Slider::Value(int NewValue)
{
    m_settingByCode = true;
    m_slider->setValue(NewValue);
    m_settingByCode = false;
}

void Slider::resizeEvent(QResizeEvent*)
{
    m_slider->setGeometry(rect());
}

} // namespace forms
