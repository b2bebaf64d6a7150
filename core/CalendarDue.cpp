// The due-reminder check: whether any reminder falls on today, and the alert that raises every
// reminder whose minute has come.
#include "core/CalendarClass.h"

#include "app/TheGlobal.h"
#include "core/Data.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/MessageBoxes.h"
#include "platform/Seams.h"

#include <QList>

namespace {

enum class Kind { Once, Daily, Weekly, Monthly, Yearly };

constexpr Kind Kinds[] = { Kind::Once, Kind::Daily, Kind::Weekly, Kind::Monthly, Kind::Yearly };

// Monday 1 ... Sunday 7, the numbering that AlarmWeek holds.
int weekdayNumber(const QDate &date)
{
    return date.dayOfWeek();
}

// Opens a count selection on ADOQueryComm and reads it. After a failed selection the query is
// closed, so reading it throws and the error reaches the caller.
int countOf(const QString &statement)
{
    AdoQuery &query = DataModule1->ADOQueryComm;
    QString result;
    OpenSql(statement, result, query);
    return query.fieldAsInteger(0);
}

QString dueSelection(Kind kind, const QDate &today)
{
    switch (kind) {
    case Kind::Once:
        return QStringLiteral("select Title,Task,AlarmTime,Voice,picture from TaskAlarm where "
                              "year(AlarmTime)=%1 and month(AlarmTime)=%2 and day(AlarmTime)=%3")
            .arg(today.year())
            .arg(today.month())
            .arg(today.day());
    case Kind::Daily:
        return QStringLiteral("select Title,Task,AlarmTime,Voice,picture from Everyday");
    case Kind::Weekly:
        return QStringLiteral("select Title,Task,AlarmTime,Voice,picture from AlarmTaskWeek where "
                              "AlarmWeek=%1")
            .arg(weekdayNumber(today));
    case Kind::Monthly:
        return QStringLiteral("select Title,Task,AlarmTime,Voice,picture from AlarmTaskMonth where "
                              "AlarmDay=%1")
            .arg(today.day());
    case Kind::Yearly:
        return QStringLiteral("select Title,Task,AlarmDate,Voice,picture from AlarmTaskYear")
            + QStringLiteral(" where day(AlarmDate)=%1 and month(AlarmDate)=%2")
                  .arg(today.day())
                  .arg(today.month());
    }
    return {};
}

struct Reminder
{
    QString title;
    QString task;
    QString voice;
    QString picture;
};

int twoDigits(const QString &text, qsizetype at)
{
    const QChar a = text.at(at);
    const QChar b = text.at(at + 1);
    if (a < QLatin1Char('0') || a > QLatin1Char('9') || b < QLatin1Char('0')
        || b > QLatin1Char('9'))
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

// Hour and minute of the time column of the current row; false when it holds no time. The stored
// form "yyyy-MM-dd HH:mm:ss" is read directly, because the every-day table is read whole at every
// check; anything else goes through the general reader, which refuses a text that is no date-time.
bool timeOfRow(const AdoQuery &query, int &hour, int &minute)
{
    const QVariant value = query.field(2);
    if (value.isNull())
        return false;
    const QString text = value.toString();
    if (text.size() == 19 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')
        && text.at(10) == QLatin1Char(' ') && text.at(13) == QLatin1Char(':')
        && text.at(16) == QLatin1Char(':')) {
        const int century = twoDigits(text, 0);
        const int year = twoDigits(text, 2);
        const int month = twoDigits(text, 5);
        const int day = twoDigits(text, 8);
        const int h = twoDigits(text, 11);
        const int m = twoDigits(text, 14);
        const int s = twoDigits(text, 17);
        if (century >= 0 && year >= 0 && QDate::isValid(century * 100 + year, month, day)
            && QTime::isValid(h, m, s)) {
            hour = h;
            minute = m;
            return true;
        }
    }
    const QDateTime dateTime = query.fieldAsDateTime(2);
    if (!dateTime.isValid())
        return false;
    hour = dateTime.time().hour();
    minute = dateTime.time().minute();
    return true;
}

// Reads every row of the open selection and keeps those due at hour:minute, in the order the
// database gives them. Everything is read before anything is raised: raising may close the
// connection, and with it the selection.
QList<Reminder> readDueRows(AdoQuery &query, int hour, int minute)
{
    if (!query.active())
        throw tockel::Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    QList<Reminder> due;
    for (; !query.eof(); query.next()) {
        int h = 0;
        int m = 0;
        if (!timeOfRow(query, h, m) || h != hour || m != minute)
            continue;
        due.append({ query.fieldAsString(0), query.fieldAsString(1), query.fieldAsString(3),
            query.fieldAsString(4) });
    }
    return due;
}

void raiseReminder(const Reminder &reminder, tockel::MediaPlayer &player)
{
    PlaySoundFile(reminder.voice, player);
    // CR alone puts the task on the line below the title.
    tockel::showMessage(reminder.title + QLatin1Char('\r') + reminder.task);
    const bool activeDesktop = IsActiveDesktopOn();
    TCalendar calendar;
    const QString rendered = calendar.RenderPicture(reminder.picture);
    if (activeDesktop)
        calendar.SetWallpaperByActiveDesktop(rendered);
    else
        calendar.SetWallpaperByRegistry(rendered, QStringLiteral("0"), QStringLiteral("0"));
}

} // namespace

bool TCalendar::HasRemindersToday()
{
    const QString digits = TodayDigits();
    const QDate today = tockel::seams().clock->now().date();
    int total = 0;
    total += countOf(QStringLiteral("select count(id) from TaskAlarm where year(AlarmTime)=")
        + digits.mid(0, 4) + QStringLiteral(" and month(AlarmTime)=") + digits.mid(4, 2)
        + QStringLiteral(" and day(AlarmTime)=") + digits.mid(6, 2));
    total += countOf(QStringLiteral("select count(id) from AlarmTaskWeek where AlarmWeek=")
        + QString::number(weekdayNumber(today)));
    total += countOf(QStringLiteral("select count(id) from AlarmTaskMonth where AlarmDay=")
        + QString::number(today.day()));
    total += countOf(QStringLiteral("select count(id) from AlarmTaskYear where day(AlarmDate)=")
        + QString::number(today.day()) + QStringLiteral(" and month(AlarmDate)=")
        + QString::number(today.month()));
    DataModule1->ADOQueryComm.close();
    return total > 0;
}

void TCalendar::FireDueReminders(tockel::MediaPlayer &Player)
{
    // Whatever the called routines do not handle themselves ends the check, silently.
    try {
        for (const Kind kind : Kinds) {
            // Taken afresh per kind: a box held open into the next minute moves the later kinds on.
            const QDateTime now = tockel::seams().clock->now();
            QString result;
            OpenSql(dueSelection(kind, now.date()), result, DataModule1->ADOQuery1);
            const QList<Reminder> due
                = readDueRows(DataModule1->ADOQuery1, now.time().hour(), now.time().minute());
            for (const Reminder &reminder : due)
                raiseReminder(reminder, Player);
        }
    } catch (...) {
    }
}
