#include "forms/Timer.h"

namespace forms {

Timer::Timer(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(false);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void Timer::Interval(int NewValue)
{
    m_interval = NewValue < 0 ? 0 : NewValue;
    restart();
}

void Timer::Enabled(bool NewValue)
{
    m_enabled = NewValue;
    restart();
}

void Timer::restart()
{
    // An interval of 0 keeps the timer silent even while Enabled, as the runtime does.
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

void Timer::tick()
{
    if (!m_enabled || m_interval <= 0 || !onTimer)
        return;
    // The handler may destroy the timer's owner, and the timer with it: it runs on a copy.
    const std::function<void()> handler = onTimer;
    handler();
}

} // namespace forms
