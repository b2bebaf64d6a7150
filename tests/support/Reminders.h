// Stores a reminder of any kind through the recording operation of TCalendar for that kind, so
// that tests name the kind instead of choosing the operation themselves. Needs tockel_core.
#pragma once

#include "core/CalendarClass.h"
#include "core/ReminderKinds.h"

#include <QDateTime>
#include <QString>

namespace tockel::test {

using tockel::ReminderKind;
// The kinds by their bare names, for the tables of the tests.
inline constexpr ReminderKind Once = ReminderKind::Once;
inline constexpr ReminderKind Daily = ReminderKind::Daily;
inline constexpr ReminderKind Weekly = ReminderKind::Weekly;
inline constexpr ReminderKind Monthly = ReminderKind::Monthly;
inline constexpr ReminderKind Yearly = ReminderKind::Yearly;

// key is the weekday of a weekly reminder and the day of a monthly one; the other kinds have none.
inline bool recordReminder(ReminderKind kind, const QString &title, const QDateTime &time,
    int key = 0, const QString &task = {}, const QString &voice = {}, const QString &picture = {})
{
    TCalendar calendar;
    switch (kind) {
    case ReminderKind::Once:
        return calendar.AddOnceReminder(title, task, voice, picture, time);
    case ReminderKind::Daily:
        return calendar.AddDailyReminder(title, task, voice, picture, time);
    case ReminderKind::Weekly:
        return calendar.AddWeeklyReminder(title, task, voice, picture, key, time);
    case ReminderKind::Monthly:
        return calendar.AddMonthlyReminder(title, task, QString::number(key), voice, picture, time);
    case ReminderKind::Yearly:
        return calendar.AddYearlyReminder(title, task, voice, picture, time);
    }
    return false;
}

} // namespace tockel::test
