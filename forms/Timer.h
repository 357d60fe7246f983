#pragma once
// The runtime's timer control: an interval in milliseconds and an Enabled switch, raising its
// Timer event on the user-interface thread. Tests tick it by hand instead of waiting.

#include <QObject>
#include <QTimer>

#include <functional>

namespace forms {

class Timer : public QObject {
public:
    explicit Timer(QObject* parent = nullptr);

    int Interval() const { return m_interval; }
    void Interval(int NewValue);
    bool Enabled() const { return m_enabled; }
    // The handler may switch the timer off and on again inside its own tick.
    void Enabled(bool NewValue);

    // Raises the Timer event as if the interval had elapsed, only while the timer runs.
    void tick();

    std::function<void()> onTimer;

private:
    void restart();
    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
};

} // namespace forms
