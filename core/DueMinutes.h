// The minutes the due check has covered. Each check goes on from the minute after the last one it
// checked up to the current one, so no minute is skipped however late the check runs, and none is
// checked twice when the clock goes back.
#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>

namespace tockel {

class DueMinutes
{
public:
    // A minute of the local wall clock, counted from the start of the Julian calendar. Wall-clock
    // minutes, not elapsed ones: across a daylight-saving switch a reminder at 02:30 falls due
    // once, never twice and never not at all.
    using Minute = qint64;

    // A catch-up reaches back one day: the current minute and the 1439 before it. In one day each
    // every-day reminder comes once, so a catch-up never raises the same reminder twice in a row;
    // older minutes (a long suspend) are dropped rather than raised in a burst.
    static constexpr Minute MaxCatchUp = 24 * 60;

    static Minute minuteOf(const QDateTime &localTime);
    static QDate dateOf(Minute minute);
    static int minuteOfDay(Minute minute);

    // The next minute to check at now, oldest first, or nothing when every minute up to now was
    // checked. Before the first check it is now's minute alone. A clock gone back by up to a day
    // gives nothing until it passes the last checked minute again; further back, it starts afresh.
    std::optional<Minute> next(const QDateTime &now) const;
    // Before the first check: takes the minute before now as checked, so that a first check that
    // fails leaves its minute to the next one. Does nothing later.
    void begin(const QDateTime &now)
    {
        if (!m_last)
            m_last = minuteOf(now) - 1;
    }
    // Records that minute was checked; later checks go on after it.
    void checked(Minute minute) { m_last = minute; }

    std::optional<Minute> last() const { return m_last; }

    // Milliseconds from now to the start of the next minute of the clock, at least 1.
    static int msecsToNextMinute(const QDateTime &now);

private:
    std::optional<Minute> m_last;
};

} // namespace tockel
