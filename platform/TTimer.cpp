#include "platform/TTimer.h"

#include "platform/StandardErrorBox.h"

#include <limits>

namespace tockel {

TTimer::TTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TTimer::chunkElapsed);
    restart();
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restart();
}

void TTimer::setInterval(qint64 milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    restart();
}

bool TTimer::isCounting() const
{
    return m_enabled && m_interval > 0 && m_interval <= MaxInterval;
}

void TTimer::restart()
{
    m_timer.stop();
    if (!isCounting())
        return;
    m_remaining = m_interval;
    chunkElapsed();
}

// QTimer counts at most INT_MAX ms, so longer periods are counted in chunks.
void TTimer::chunkElapsed()
{
    if (m_remaining == 0) {
        m_remaining = m_interval;
        // The period restarts before the handler runs, as a periodic timer does; the handler may
        // switch the timer off or give it a new interval, which restarts it.
        const qint64 chunk = std::min<qint64>(m_remaining, std::numeric_limits<int>::max());
        m_remaining -= chunk;
        m_timer.start(static_cast<int>(chunk));
        if (onTimer)
            guarded(onTimer);
        return;
    }
    const qint64 chunk = std::min<qint64>(m_remaining, std::numeric_limits<int>::max());
    m_remaining -= chunk;
    m_timer.start(static_cast<int>(chunk));
}

} // namespace tockel
