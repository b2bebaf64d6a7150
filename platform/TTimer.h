// A timer with the framework timer's rules: Enabled, Interval and OnTimer. An interval of 0 never
// fires, an interval that does not fit 32 unsigned bits of milliseconds leaves the timer silent,
// and a new interval or a switch from off to on starts a fresh period. Ticks never come early.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace tockel {

class TTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxInterval = 4294967295LL;

    explicit TTimer(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    qint64 interval() const { return m_interval; }
    void setInterval(qint64 milliseconds);

    // True while a period is counting, i.e. the timer is on and its interval can fire.
    bool isCounting() const;

    // True while the handler runs, its message boxes and dialogs included.
    bool inHandler() const { return m_inHandler; }

    // The handler; it runs through the standard error box guard. Ticks that fall while it still
    // runs are dropped, so a handler never runs inside itself.
    std::function<void()> onTimer;

private:
    void restart();
    void chunkElapsed();

    QTimer m_timer;
    bool m_enabled = true;
    qint64 m_interval = 1000;
    qint64 m_remaining = 0;
    bool m_inHandler = false;
};

} // namespace tockel
