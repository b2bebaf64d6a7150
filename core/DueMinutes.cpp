/*
 * Turns local wall-clock times into a running minute count (Julian day × 1440 + minute of day) and
 * back, and finds the next unchecked minute after the last one recorded.
 */
#include "core/DueMinutes.h"

namespace tockel {

DueMinutes::Minute DueMinutes::minuteOf(const QDateTime &localTime)
{
    const QTime time = localTime.time();
    return localTime.date().toJulianDay() * 1440 + time.hour() * 60 + time.minute();
}

QDate DueMinutes::dateOf(Minute minute)
{
    return QDate::fromJulianDay(minute / 1440);
}

int DueMinutes::minuteOfDay(Minute minute)
{
    return int(minute % 1440);
}

std::optional<DueMinutes::Minute> DueMinutes::next(const QDateTime &now) const
{
    const Minute current = minuteOf(now);
    if (!m_last || *m_last - current > MaxCatchUp)
        return current;
    if (*m_last >= current)
        return std::nullopt;
    // With last = current − 5 it gives last + 1; with last two days back it gives current − 1439,
    // the oldest minute a catch-up keeps.
    return std::max(*m_last + 1, current - MaxCatchUp + 1);
}

int DueMinutes::msecsToNextMinute(const QDateTime &now)
{
    const QTime time = now.time();
    return 60000 - (time.second() * 1000 + time.msec());
}

} // namespace tockel
