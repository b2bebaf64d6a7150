// The due-reminder check: whether any reminder falls on today, and the alert that raises every
// reminder whose minute has come.
#include "core/CalendarClass.h"

#include "app/TheGlobal.h"
#include "core/Data.h"
#include "core/DueMinutes.h"
#include "core/ReminderKinds.h"
#include "core/WallpaperRender.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBoxes.h"
#include "platform/Notifications.h"
#include "platform/Seams.h"

#include <QList>
#include <QMap>
#include <bitset>
#include <functional>
#include <optional>

namespace {

// Opens a count selection on ADOQueryComm and reads it. After a failed selection the query is
// closed, so reading it throws and the error reaches the caller.
int countOf(const QString &statement)
{
    AdoQuery &query = DataModule1->ADOQueryComm;
    QString result;
    OpenSql(statement, result, query);
    return query.fieldAsInteger(0);
}

// The reminders of a kind that fall on the date, with their time.
QString dueSelection(tockel::ReminderKind kind, const QDate &date)
{
    return QStringLiteral("select Title,Task,%1,Voice,picture from %2")
               .arg(tockel::reminderTimeColumn(kind), tockel::reminderTable(kind))
        + tockel::whereFallsOn(kind, date);
}

struct Reminder
{
    QString title;
    QString task;
    QString voice;
    QString picture;
    QString table; // the reminder's table
    QVariant time; // its time column as stored, to find its row again when it is snoozed
    qint64 snoozeId = 0; // the row in Snooze of a snoozed reminder; 0 for a reminder due now
    QVariant reminderId; // of a snoozed reminder: its row in its table, when known
    tockel::DueMinutes::Minute snoozedTo = 0; // of a snoozed reminder: the minute it was put off to
};

// The earliest minute a snooze is put off to, or nothing when none is stored. A database without
// the table (one that could not be upgraded) has none, with a line in the log.
std::optional<tockel::DueMinutes::Minute> firstSnooze()
{
    try {
        AdoQuery query(DataModule1->ADOConnection1);
        query.setSql(QStringLiteral("select min(AlarmTime) from Snooze"));
        query.open();
        if (query.eof() || query.field(0).isNull())
            return std::nullopt;
        const QDateTime at = query.fieldAsDateTime(0);
        if (!at.isValid())
            return std::nullopt;
        return tockel::DueMinutes::minuteOf(at);
    } catch (const std::exception &e) {
        qCWarning(tockel::lcDue, "snoozed reminders cannot be read: %s",
            qUtf8Printable(tockel::errorText(e)));
        return std::nullopt;
    }
}

// Takes every snooze put off to minute or earlier out of the table, oldest first. Each is
// removed before it is raised, so that none is raised twice, even after a crash in its box.
QList<Reminder> takeSnoozes(tockel::DueMinutes::Minute minute)
{
    using tockel::DueMinutes;
    QList<Reminder> taken;
    try {
        AdoQuery query(DataModule1->ADOConnection1);
        const int ofDay = DueMinutes::minuteOfDay(minute);
        const QDateTime end(DueMinutes::dateOf(minute), QTime(ofDay / 60, ofDay % 60, 59));
        query.setSql(QStringLiteral("select ID,Kind,ReminderID,Title,Task,AlarmTime,voice,picture "
                                    "from Snooze where AlarmTime <= :end order by AlarmTime,ID"));
        query.bindValue(QStringLiteral("end"), dateTimeToDb(end));
        query.open();
        for (; !query.eof(); query.next()) {
            Reminder reminder;
            reminder.snoozeId = query.field(0).toLongLong();
            reminder.table = query.fieldAsString(1);
            reminder.reminderId = query.field(2);
            reminder.title = query.fieldAsString(3);
            reminder.task = query.fieldAsString(4);
            reminder.snoozedTo = DueMinutes::minuteOf(query.fieldAsDateTime(5));
            reminder.voice = query.fieldAsString(6);
            reminder.picture = query.fieldAsString(7);
            taken << reminder;
        }
        query.close();
        QList<Reminder> removed;
        for (const Reminder &reminder : std::as_const(taken)) {
            query.setSql(QStringLiteral("delete from Snooze where ID = :id"));
            query.bindValue(QStringLiteral("id"), reminder.snoozeId);
            query.execSql();
            removed << reminder;
        }
        return removed;
    } catch (const std::exception &e) {
        qCWarning(tockel::lcDue, "snoozed reminders cannot be taken: %s",
            qUtf8Printable(tockel::errorText(e)));
        return {};
    }
}

// Stores the reminder again, put off to the minute given. The reminder's row is found by its
// title, text and time, so that deleting the reminder drops the snooze.
void storeSnooze(const Reminder &reminder, tockel::DueMinutes::Minute minute)
{
    using tockel::DueMinutes;
    AdoQuery query(DataModule1->ADOConnection1);
    QVariant reminderId = reminder.reminderId;
    if (reminder.snoozeId == 0 && !reminder.table.isEmpty()) {
        const tockel::ReminderKind *kind = nullptr;
        for (const tockel::ReminderKind &k : tockel::ReminderKinds) {
            if (tockel::reminderTable(k) == reminder.table)
                kind = &k;
        }
        if (kind) {
            query.setSql(QStringLiteral("select ID from %1 where coalesce(Title,'') = :title and "
                                        "coalesce(Task,'') = :task and %2 = :time order by ID")
                             .arg(reminder.table, tockel::reminderTimeColumn(*kind)));
            query.bindValue(QStringLiteral("title"), reminder.title);
            query.bindValue(QStringLiteral("task"), reminder.task);
            query.bindValue(QStringLiteral("time"), reminder.time);
            query.open();
            if (!query.eof())
                reminderId = query.field(0);
            query.close();
        }
    }
    const int ofDay = DueMinutes::minuteOfDay(minute);
    query.setSql(QStringLiteral("insert into Snooze(Kind,ReminderID,Title,Task,AlarmTime,voice,"
                                "picture) values(:kind,:id,:title,:task,:at,:voice,:picture)"));
    query.bindValue(QStringLiteral("kind"), reminder.table);
    query.bindValue(QStringLiteral("id"), reminderId);
    query.bindValue(QStringLiteral("title"), reminder.title);
    query.bindValue(QStringLiteral("task"), reminder.task);
    query.bindValue(QStringLiteral("at"),
        dateTimeToDb(QDateTime(DueMinutes::dateOf(minute), QTime(ofDay / 60, ofDay % 60))));
    query.bindValue(QStringLiteral("voice"), reminder.voice);
    query.bindValue(QStringLiteral("picture"), reminder.picture);
    query.execSql();
}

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

// What the last full reading of a date found, kept with the file's change stamp: the minutes of
// that date that hold a reminder, and the first snooze. While the file is unchanged, a check of
// minutes that hold none reads nothing from the tables.
struct DayIndex
{
    QByteArray stamp;
    QDate date;
    std::bitset<24 * 60> minutes;
    std::optional<tockel::DueMinutes::Minute> firstSnooze;

    bool noneIn(const QByteArray &current, const QDate &day, int from, int to) const
    {
        if (current.isEmpty() || current != stamp || day != date)
            return false;
        for (int minute = std::max(from, 0); minute <= to && minute < 24 * 60; ++minute) {
            if (minutes.test(minute))
                return false;
        }
        return true;
    }
};

DayIndex &dayIndex()
{
    static DayIndex index;
    return index;
}

// The change stamp of the database, opening it when needed; empty when it cannot be had (the
// selections then fail as they would have).
QByteArray databaseStamp()
{
    try {
        DataModule1->ADOConnection1.open();
        return DataModule1->ADOConnection1.changeStamp();
    } catch (const std::exception &) {
        return {};
    }
}

// The reminders of one date whose minutes lie in a range, by minute of the day; within a minute in
// the order of the kinds, then in the order the database gives them. Everything is read before
// anything is raised: raising may close the connection, and with it the selection.
class DayRows
{
public:
    bool covers(const QDate &date, int minute) const
    {
        return m_date == date && minute >= m_from && minute <= m_to;
    }

    void read(const QDate &date, int from, int to)
    {
        clear();
        // Taken before the selections: a change committed while they run makes the next check
        // read again.
        const QByteArray stamp = databaseStamp();
        DayIndex &index = dayIndex();
        if (index.noneIn(stamp, date, from, to)) {
            m_date = date;
            m_from = from;
            m_to = to;
            m_firstSnooze = index.firstSnooze;
            return;
        }
        index = DayIndex();
        std::bitset<24 * 60> seen;
        for (const tockel::ReminderKind kind : tockel::ReminderKinds) {
            AdoQuery &query = DataModule1->ADOQuery1;
            QString result;
            OpenSql(dueSelection(kind, date), result, query);
            if (!query.active())
                throw tockel::Error(
                    QStringLiteral("Cannot perform this operation on a closed dataset"));
            for (; !query.eof(); query.next()) {
                int h = 0;
                int m = 0;
                if (!timeOfRow(query, h, m)) {
                    qCDebug(tockel::lcDue, "a reminder without a readable time is passed over: %s",
                        qUtf8Printable(query.fieldAsString(0)));
                    continue;
                }
                const int minute = h * 60 + m;
                seen.set(minute);
                if (minute < from || minute > to)
                    continue;
                Reminder reminder;
                reminder.title = query.fieldAsString(0);
                reminder.task = query.fieldAsString(1);
                reminder.voice = query.fieldAsString(3);
                reminder.picture = query.fieldAsString(4);
                reminder.table = tockel::reminderTable(kind);
                reminder.time = query.field(2);
                m_rows[minute].append(reminder);
            }
        }
        m_date = date;
        m_from = from;
        m_to = to;
        m_firstSnooze = firstSnooze();
        if (!stamp.isEmpty())
            index = DayIndex { stamp, date, seen, m_firstSnooze };
    }

    // Whether a snooze is put off to minute or earlier.
    bool snoozeDue(tockel::DueMinutes::Minute minute) const
    {
        return m_firstSnooze && *m_firstSnooze <= minute;
    }

    QList<Reminder> take(int minute) { return m_rows.take(minute); }

    void clear()
    {
        m_rows.clear();
        m_date = QDate();
        m_firstSnooze.reset();
    }

private:
    std::optional<tockel::DueMinutes::Minute> m_firstSnooze;
    QDate m_date;
    int m_from = 0;
    int m_to = -1;
    QMap<int, QList<Reminder>> m_rows;
};

// Raises one reminder: its sound, its box, then its picture as the wallpaper. A reminder raised
// after its minute (by the catch-up) says when it was due beside its title; a snoozed one says so.
// The box offers to snooze it and, while its sound plays, to stop the sound; closing the box
// stops the sound. Each box (the sound's error box too) runs the event loop, in which "exit" may
// be chosen: from then on nothing more is raised, and false tells the check to end.
bool raiseReminder(const Reminder &reminder, tockel::DueMinutes::Minute minute,
    tockel::MediaPlayer &player, const std::function<bool()> &stopped)
{
    using tockel::DueMinutes;
    const auto exiting = [&stopped] { return stopped && stopped(); };
    qCInfo(tockel::lcDue, "raising the reminder %s", qUtf8Printable(reminder.title));
    const bool sounding = PlaySoundFile(reminder.voice, player);
    if (exiting())
        return false;
    QString title = reminder.title;
    if (reminder.snoozeId != 0)
        title += QStringLiteral(" (snoozed)");
    if (minute < DueMinutes::minuteOf(tockel::seams().clock->now())) {
        const int ofDay = DueMinutes::minuteOfDay(minute);
        title += QStringLiteral(" (due at %1:%2)")
                     .arg(ofDay / 60, 2, 10, QLatin1Char('0'))
                     .arg(ofDay % 60, 2, 10, QLatin1Char('0'));
    }
    TCalendar settings;
    if (tockel::Notifications *notifications = tockel::seams().notifications;
        notifications && settings.ReadDesktopNotifications())
        notifications->notify(title, reminder.task);
    tockel::MessageRequest request;
    // CR alone puts the task on the line below the title.
    request.text = title + QLatin1Char('\r') + reminder.task;
    // The minutes, Snooze, then OK at the right; OK is the default button.
    constexpr int SnoozeButton = 0;
    request.buttons
        = { { QStringLiteral("Snooze"), tockel::ButtonRole::Other }, tockel::okButton() };
    const QList<int> &choices = TCalendar::SnoozeChoices();
    for (const int minutes : choices)
        request.choices << QStringLiteral("%1 minutes").arg(minutes);
    request.choice = std::max(0, int(choices.indexOf(settings.ReadSnoozeMinutes())));
    if (sounding)
        request.actions = { { QStringLiteral("Stop sound"), [&player] { player.stop(); } } };
    request.urgent = true;
    tockel::MessageAnswer answer = tockel::defaultAnswer(request);
    if (tockel::MessageBoxes *boxes = tockel::seams().messages)
        answer = boxes->show(request);
    if (sounding)
        player.stop();
    if (answer.button == SnoozeButton && answer.choice >= 0 && answer.choice < choices.size()) {
        const int minutes = choices.at(answer.choice);
        try {
            storeSnooze(reminder,
                DueMinutes::minuteOf(tockel::seams().clock->now()) + DueMinutes::Minute(minutes));
        } catch (const std::exception &e) {
            tockel::showMessage(
                QStringLiteral("The reminder could not be snoozed: ") + tockel::errorText(e));
        }
        // The choice is only remembered: a settings file that cannot be written costs nothing more.
        try {
            settings.WriteSnoozeMinutes(minutes);
        } catch (const std::exception &e) {
            qCWarning(tockel::lcDue, "the snooze minutes are not remembered: %s",
                qUtf8Printable(tockel::errorText(e)));
        }
    }
    if (exiting())
        return false;
    const bool activeDesktop = IsActiveDesktopOn();
    TCalendar calendar;
    const QString rendered = calendar.RenderPicture(reminder.picture);
    tockel::applyRendered(calendar, rendered, activeDesktop);
    return true;
}

} // namespace

bool TCalendar::HasRemindersToday()
{
    const QDate today = tockel::seams().clock->now().date();
    int total = 0;
    for (const tockel::ReminderKind kind : tockel::ReminderKinds) {
        if (!tockel::countedAtStartUp(kind))
            continue;
        // A whole date is written as the digits of today's text, month and day with their zeros.
        total += countOf(QStringLiteral("select count(id) from ") + tockel::reminderTable(kind)
            + tockel::whereFallsOn(kind, today, tockel::DateSpelling::Digits));
    }
    DataModule1->ADOQueryComm.close();
    return total > 0;
}

void TCalendar::FireDueReminders(tockel::MediaPlayer &Player)
{
    tockel::DueMinutes minutes;
    FireDueReminders(Player, minutes, {});
}

void TCalendar::FireDueReminders(
    tockel::MediaPlayer &Player, tockel::DueMinutes &Minutes, const std::function<bool()> &Stopped)
{
    using tockel::DueMinutes;
    // Whatever the called routines do not handle themselves ends the check, with a line in the
    // log. A failing selection leaves its minute to the next check; a failure while raising does
    // not, so that nothing is raised twice.
    try {
        DayRows rows;
        Minutes.begin(tockel::seams().clock->now());
        for (;;) {
            if (Stopped && Stopped())
                return;
            // Taken afresh for each minute: a box held open moves now on, and the check goes on
            // until it has caught up.
            const QDateTime now = tockel::seams().clock->now();
            const std::optional<DueMinutes::Minute> minute = Minutes.next(now);
            if (!minute)
                return;
            const QDate date = DueMinutes::dateOf(*minute);
            const int ofDay = DueMinutes::minuteOfDay(*minute);
            if (!rows.covers(date, ofDay)) {
                const DueMinutes::Minute current = DueMinutes::minuteOf(now);
                const int to = DueMinutes::dateOf(current) == date
                    ? DueMinutes::minuteOfDay(current)
                    : 24 * 60 - 1;
                rows.read(date, ofDay, to);
            }
            const QList<Reminder> due = rows.take(ofDay);
            // Snoozes come after the reminders of their minute; one put off to a minute before
            // this check (the program was not running then) comes at the first minute checked.
            const QList<Reminder> snoozed
                = rows.snoozeDue(*minute) ? takeSnoozes(*minute) : QList<Reminder>();
            Minutes.checked(*minute);
            qCDebug(tockel::lcDue, "checked %s %02d:%02d: %d due, %d snoozed",
                qUtf8Printable(date.toString(Qt::ISODate)), ofDay / 60, ofDay % 60, int(due.size()),
                int(snoozed.size()));
            for (const Reminder &reminder : due) {
                if (!raiseReminder(reminder, *minute, Player, Stopped))
                    return;
            }
            for (const Reminder &reminder : snoozed) {
                if (!raiseReminder(reminder, reminder.snoozedTo, Player, Stopped))
                    return;
            }
            // A box was open: the tables may have changed meanwhile, so the next minute reads
            // them afresh.
            if (!due.isEmpty() || !snoozed.isEmpty())
                rows.clear();
        }
    } catch (const std::exception &e) {
        qCWarning(
            tockel::lcDue, "the due check ended early: %s", qUtf8Printable(tockel::errorText(e)));
    } catch (...) {
        qCWarning(tockel::lcDue, "the due check ended early: unknown error");
    }
}
