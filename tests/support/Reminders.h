// Stores a reminder of any kind through the recording operation of TCalendar for that kind, so
// that tests name the kind instead of choosing the operation themselves. Needs tockel_core.
#pragma once

#include "core/CalendarClass.h"

#include <QDateTime>
#include <QString>

namespace tockel::test {

enum ReminderKind { Once, Daily, Weekly, Monthly, Yearly };

// key is the weekday of a weekly reminder and the day of a monthly one; the other kinds have none.
inline bool recordReminder(ReminderKind kind, const QString &title, const QDateTime &time,
    int key = 0, const QString &task = {}, const QString &voice = {}, const QString &picture = {})
{
    TCalendar calendar;
    switch (kind) {
    case Once:
        return calendar.AddOnceReminder(title, task, voice, picture, time);
    case Daily:
        return calendar.AddDailyReminder(title, task, voice, picture, time);
    case Weekly:
        return calendar.AddWeeklyReminder(title, task, voice, picture, key, time);
    case Monthly:
        return calendar.AddMonthlyReminder(title, task, QString::number(key), voice, picture, time);
    case Yearly:
        return calendar.AddYearlyReminder(title, task, voice, picture, time);
    }
    return false;
}

} // namespace tockel::test
