// The due-reminder check and the alert, against a real database with a fake clock, boxes, player
// and desktop.
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "core/DueMinutes.h"
#include "platform/Error.h"
#include "tests/support/Fakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Reminders.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <memory>

using namespace tockel::test;

namespace {

const QDateTime At1430 = QDateTime(QDate(2024, 3, 5), QTime(14, 30)); // a Tuesday

// Stores one reminder; key is the weekday or the day of month.
void addReminder(ReminderKind kind, const QString &title, const QDateTime &time, int key = 0,
    const QString &task = {}, const QString &voice = {}, const QString &picture = {})
{
    // QVERIFY returns only from this helper on failure, so the calling test records the failure
    // but keeps running its remaining steps.
    QVERIFY(recordReminder(kind, title, time, key, task, voice, picture));
}

// A real bitmap picture of one colour.
QString writePicture(
    AppFolderFixture &app, const QString &name, const QSize &size, const QColor &colour)
{
    // Format_RGB32 filled with one colour gives every pixel the same value.
    // raisingOrderAndLastWallpaper relies on this when it reads back the rendered wallpaper's size
    // and one pixel.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = app.path(name);
    // qFatal ends the whole test run here. QVERIFY cannot be used because it returns void, and
    // this function must return a QString.
    if (!image.save(path, "BMP"))
        qFatal("cannot write a picture");
    return path;
}

// These are the four calls the fake desktop records for one wallpaper change when the
// active-desktop shell is off, in order: tiling off, the rendered picture's path, style 0, then
// the change notice. raisingOrderAndLastWallpaper expects "shell(path)" instead when the shell is
// on.
QStringList registryCalls(const QString &rendered)
{
    return { QStringLiteral("write(TileWallPaper=0)"),
        QStringLiteral("write(WallPaper=%1)").arg(rendered),
        QStringLiteral("write(WallPaperStyle=0)"), QStringLiteral("change()") };
}

// This is the once-kind selection for 5 March 2024, as the second error box shows it when the
// database cannot be opened. It writes month and day without leading zeros, unlike the count in
// failingCountReachesCaller_data, which writes 03 and 05.
const QString OnceSelectionAt1430 = QStringLiteral(
    "select Title,Task,AlarmTime,Voice,picture from TaskAlarm where year(AlarmTime)=2024 and "
    "month(AlarmTime)=3 and day(AlarmTime)=5");

// Describes one reminder in a data row. key is the weekday (1 Monday to 7 Sunday) for Weekly and
// the day of month for Monthly; it is 0 for the other kinds.
struct Stored
{
    ReminderKind kind;
    int key;
    QDateTime time;
    QString title;
};

// A run of checks against one clock: the clock at the start of each check, and optionally one box
// held open while the clock moves on.
struct ClockRun
{
    // These reminders are recorded one by one through addReminder before the first check.
    QList<Stored> reminders;
    QString insertSql; // many reminders in one statement
    // At each of these times, in turn, FireDueReminders runs with the same DueMinutes, so the
    // catch-up between checks is exercised.
    QList<QDateTime> checks;
    // If it is set, the box whose text starts with this title and '\r' moves the clock to
    // heldUntil while it is open. This is how a user leaving a box open is simulated.
    QString heldTitle;
    QDateTime heldUntil;
    // The expected box titles in the order raised, compared after titlesShown strips the late
    // notes.
    QStringList raised;
};

// The titles of the boxes shown, in order, without the note of a late raise (lateRaiseSaysWhen
// checks that).
QStringList titlesShown(const FakeMessageBoxes &messages)
{
    // Matches only a trailing " (due at HH:MM)", so a "(snoozed)" note or any other bracket in a
    // title is left in place.
    static const QRegularExpression note(QStringLiteral(" \\(due at \\d\\d:\\d\\d\\)$"));
    QStringList titles;
    for (const QString &text : messages.texts())
        titles << text.section(QLatin1Char('\r'), 0, 0).remove(note);
    return titles;
}

// Builds count times starting at from, spaced secondsApart seconds apart. For example, from 13:58
// with count 33 gives 13:58 through 14:30. A clock given in a time zone steps through
// daylight-saving changes in real seconds.
QList<QDateTime> everyMinute(const QDateTime &from, int count, int secondsApart = 60)
{
    QList<QDateTime> times;
    for (int i = 0; i < count; ++i)
        times << from.addSecs(qint64(i) * secondsApart);
    return times;
}

} // namespace

// The metatype declaration lets QTest::addColumn<ClockRun> and QFETCH carry the whole run through
// a data row.
Q_DECLARE_METATYPE(ClockRun)

class TestDue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fallsOnToday_data();
    void fallsOnToday();
    void onlyEveryDayRemindersAreNotToday();
    void failingCountReachesCaller_data();
    void failingCountReachesCaller();
    void raisingOrderAndLastWallpaper_data();
    void raisingOrderAndLastWallpaper();
    void unusablePictureLeavesWallpaper_data();
    void unusablePictureLeavesWallpaper();
    void unplayableSoundShowsItsTextAndGoesOn();
    void missingSoundPlaysNothing();
    void missingDatabaseShowsFirstSelectionOnly();
    void textsShownUnchanged_data();
    void textsShownUnchanged();
    void boxHeldIntoNextMinuteCoversBothMinutes();
    void boxHeldPastMidnightMovesLaterKindsToNewDay();
    void allRowsReadBeforeRaising();
    void changeElsewhereSeenAtTheNextMinute_data();
    void changeElsewhereSeenAtTheNextMinute();
    void unhandledErrorEndsCheckSilently();
    void dueMinutes_data();
    void dueMinutes();
    void everyReminderOnceInOrder_data();
    void everyReminderOnceInOrder();
    void lateRaiseSaysWhen_data();
    void lateRaiseSaysWhen();
    void failedSelectionLeavesItsMinuteToTheNextCheck();
    void exitWhileRaisingRaisesNothingMore_data();
    void exitWhileRaisingRaisesNothingMore();
    void snoozes_data();
    void snoozes();
    void snoozeChoiceRemembered();
    void snoozeKeptWhenSettingsCannotBeWritten();
    void stopSound_data();
    void stopSound();
    void notificationsFollowTheSetting_data();
    void notificationsFollowTheSetting();
};

void TestDue::fallsOnToday_data()
{
    // The column raised says whether FireDueReminders shows the reminder's box at now. The column
    // counted is what HasRemindersToday returns at that same time. The two differ: an every-day
    // reminder never counts, while a once reminder counts all day.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDateTime>("stored");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("raised");
    QTest::addColumn<bool>("counted");

    // 5 March 2024 is a Tuesday, 10 March is a Sunday and 11 March is a Monday.
    const QDate tue(2024, 3, 5);
    const QDate sun(2024, 3, 10);
    const QDate mon(2024, 3, 11);
    const auto at = [](QDate d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); };

    // clang-format off
    QTest::addRow("once in its minute") << int(Once) << 0 << at(tue, 14, 30) << at(tue, 14, 30) << true << true;
    // Any second of the stored minute raises the reminder. 14:30:59 still belongs to 14:30.
    QTest::addRow("once, last second of its minute") << int(Once) << 0 << at(tue, 14, 30) << at(tue, 14, 30, 59) << true << true;
    // A second before the minute raises nothing, but the reminder still counts, because it falls
    // on today's date.
    QTest::addRow("once, a second early") << int(Once) << 0 << at(tue, 14, 30) << at(tue, 14, 29, 59) << false << true;
    QTest::addRow("once, a minute late") << int(Once) << 0 << at(tue, 14, 30) << at(tue, 14, 31) << false << true;
    QTest::addRow("once at 07:00, at 10:00") << int(Once) << 0 << at(tue, 7, 0) << at(tue, 10, 0) << false << true;
    // Stored seconds are ignored. A reminder stored at 14:30:45 is raised by a check at 14:30:05.
    QTest::addRow("once, seconds stored") << int(Once) << 0 << at(tue, 14, 30, 45) << at(tue, 14, 30, 5) << true << true;
    QTest::addRow("once, yesterday") << int(Once) << 0 << at(tue.addDays(-1), 14, 30) << at(tue, 14, 30) << false << false;
    QTest::addRow("once, same day last year") << int(Once) << 0 << at(tue.addYears(-1), 14, 30) << at(tue, 14, 30) << false << false;
    QTest::addRow("every day, any stored date") << int(Daily) << 0 << at(QDate(2001, 1, 1), 8, 15) << at(tue, 8, 15) << true << false;
    QTest::addRow("every day, other minute") << int(Daily) << 0 << at(QDate(2001, 1, 1), 8, 15) << at(tue, 8, 16) << false << false;
    // Weekday keys run from Monday = 1 to Sunday = 7, so 7 matches 10 March and not 11 March.
    QTest::addRow("weekday 7 on a Sunday") << int(Weekly) << 7 << at(tue, 9, 0) << at(sun, 9, 0) << true << true;
    QTest::addRow("weekday 7 on a Monday") << int(Weekly) << 7 << at(tue, 9, 0) << at(mon, 9, 0) << false << false;
    QTest::addRow("weekday 1 on a Monday") << int(Weekly) << 1 << at(tue, 9, 0) << at(mon, 9, 0) << true << true;
    // Key 0 is outside 1 to 7, so it matches no day and counts on none.
    QTest::addRow("weekday 0 on a Sunday") << int(Weekly) << 0 << at(tue, 9, 0) << at(sun, 9, 0) << false << false;
    QTest::addRow("weekday 0 on a Monday") << int(Weekly) << 0 << at(tue, 9, 0) << at(mon, 9, 0) << false << false;
    QTest::addRow("day 5 on the 5th") << int(Monthly) << 5 << at(QDate(2020, 1, 1), 9, 0) << at(tue, 9, 0) << true << true;
    // Day 31 is raised only in months that have a 31st. It is not moved to 30 April or carried
    // over to 1 May.
    QTest::addRow("day 31 on 31 March") << int(Monthly) << 31 << at(tue, 9, 0) << at(QDate(2024, 3, 31), 9, 0) << true << true;
    QTest::addRow("day 31 on 30 April") << int(Monthly) << 31 << at(tue, 9, 0) << at(QDate(2024, 4, 30), 9, 0) << false << false;
    QTest::addRow("day 31 on 1 May") << int(Monthly) << 31 << at(tue, 9, 0) << at(QDate(2024, 5, 1), 9, 0) << false << false;
    QTest::addRow("yearly of another year") << int(Yearly) << 0 << at(QDate(2023, 3, 5), 9, 0) << at(tue, 9, 0) << true << true;
    // A yearly reminder matches on month and day alone, so its own stored year also raises it.
    QTest::addRow("yearly in its own year") << int(Yearly) << 0 << at(QDate(2023, 3, 5), 9, 0) << at(QDate(2023, 3, 5), 9, 0) << true << true;
    QTest::addRow("yearly, other minute") << int(Yearly) << 0 << at(QDate(2023, 3, 5), 9, 0) << at(tue, 9, 1) << false << true;
    QTest::addRow("yearly, next day") << int(Yearly) << 0 << at(QDate(2023, 3, 5), 9, 0) << at(tue.addDays(1), 9, 0) << false << false;
    QTest::addRow("yearly, same day of another month") << int(Yearly) << 0 << at(QDate(2023, 4, 5), 9, 0) << at(tue, 9, 0) << false << false;
    // A 29 February reminder stored in 2020 is raised on 29 February 2024. Both are leap years.
    QTest::addRow("yearly 29 February") << int(Yearly) << 0 << at(QDate(2020, 2, 29), 9, 0) << at(QDate(2024, 2, 29), 9, 0) << true << true;
    // clang-format on
}

void TestDue::fallsOnToday()
{
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(QDateTime, stored);
    QFETCH(QDateTime, now);
    QFETCH(bool, raised);
    QFETCH(bool, counted);

    FakeSeams seams;
    AppFolderFixture app;
    seams.clock.current = now;
    // This branch writes the row with raw SQL because addReminder goes through the recording path,
    // which rejects these keys.
    if (ReminderKind(kind) == Weekly && (key < 1 || key > 7)) {
        // A weekday the recording now refuses, as older databases may hold it.
        app.exec(QStringLiteral("insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime) "
                                "values('R','task',%1,'%2')")
                     .arg(key)
                     .arg(stored.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    } else {
        // The single-argument form is used here. The tests that need minutes remembered between
        // checks pass their own DueMinutes.
        addReminder(ReminderKind(kind), QStringLiteral("R"), stored, key, QStringLiteral("task"));
    }
    FakePlayer player;

    TCalendar().FireDueReminders(player);
    // A box's text is the title, a '\r', then the task.
    QCOMPARE(seams.messages.texts(),
        raised ? QStringList { QStringLiteral("R\rtask") } : QStringList {});

    // The raise's boxes are cleared first, so the next assertion sees only what the count itself
    // shows.
    seams.messages.clear();
    QCOMPARE(TCalendar().HasRemindersToday(), counted);
    QVERIFY(seams.messages.shown.isEmpty());
    // The shared query is closed again once the count returns.
    QVERIFY(!DataModule1->ADOQueryComm.active());

    // Nothing is written to the reminder tables: a raised reminder stays.
    const char *tables[]
        = { "TaskAlarm", "Everyday", "AlarmTaskWeek", "AlarmTaskMonth", "AlarmTaskYear" };
    // tables is indexed by the kind's int value, so this order has to follow ReminderKind's
    // numbering. The single row shows that raising a reminder deletes nothing.
    QCOMPARE(app.rows(QStringLiteral("select count(*) from ") + QLatin1String(tables[kind])),
        QList<QStringList> { { QStringLiteral("1") } });
}

void TestDue::onlyEveryDayRemindersAreNotToday()
{
    FakeSeams seams;
    AppFolderFixture app;
    // Two daily reminders at different minutes still make HasRemindersToday false.
    addReminder(Daily, QStringLiteral("a"), At1430);
    addReminder(Daily, QStringLiteral("b"), At1430.addSecs(3600));
    QVERIFY(!TCalendar().HasRemindersToday());
    // A once reminder at 07:00 on today's date counts even though 14:30 is later than 07:00.
    addReminder(Once, QStringLiteral("c"), QDateTime(At1430.date(), QTime(7, 0)));
    QVERIFY(TCalendar().HasRemindersToday());
}

void TestDue::failingCountReachesCaller_data()
{
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QString>("statement");
    // The first count writes month and day with their leading zeros.
    QTest::addRow("database missing")
        << false
        << QStringLiteral("select count(id) from TaskAlarm where year(AlarmTime)=2024 and "
                          "month(AlarmTime)=03 and day(AlarmTime)=05");
    // The last count still runs after the first one found a reminder.
    QTest::addRow("last table missing")
        << true
        << QStringLiteral("select count(id) from AlarmTaskYear where day(AlarmDate)=5 and "
                          "month(AlarmDate)=3");
}

void TestDue::failingCountReachesCaller()
{
    QFETCH(bool, withDatabase);
    QFETCH(QString, statement);
    FakeSeams seams;
    // false gives a folder without DB1.MDB. missingDatabaseShowsFirstSelectionOnly shows that the
    // failed open does not create it.
    AppFolderFixture app(withDatabase);
    if (withDatabase) {
        addReminder(Once, QStringLiteral("today"), At1430);
        app.exec(QStringLiteral("drop table AlarmTaskYear"));
    }
    // Two boxes come up before the error is thrown: the driver's message, ending in the fixed
    // suffix, then the failing statement on its own.
    QVERIFY_THROWS_EXCEPTION(tockel::Error, TCalendar().HasRemindersToday());
    QCOMPARE(seams.messages.shown.size(), 2);
    QVERIFY(seams.messages.shown[0].text.endsWith(QStringLiteral("\r\n错误")));
    QCOMPARE(seams.messages.shown[1].text, statement);
    // The query is also left closed when the count throws.
    QVERIFY(!DataModule1->ADOQueryComm.active());
}

void TestDue::raisingOrderAndLastWallpaper_data()
{
    // This selects how the fake desktop takes the wallpaper: one shell call when true, the four
    // registry writes when false.
    QTest::addColumn<bool>("activeDesktop");
    QTest::addRow("desktop values") << false;
    QTest::addRow("desktop shell") << true;
}

void TestDue::raisingOrderAndLastWallpaper()
{
    QFETCH(bool, activeDesktop);
    FakeSeams seams;
    AppFolderFixture app;
    seams.desktop.activeDesktop = activeDesktop;
    // Only "RIFF" is written. The test needs the file to exist; missingSoundPlaysNothing shows
    // that a missing file gives no player calls at all.
    const QString soundA = app.writeFile(QStringLiteral("a.wav"), "RIFF");
    const QString soundB = app.writeFile(QStringLiteral("b.wav"), "RIFF");
    const QString pictureA = writePicture(app, QStringLiteral("a.bmp"), { 100, 50 }, Qt::red);
    const QString pictureB = writePicture(app, QStringLiteral("b.bmp"), { 60, 40 }, Qt::blue);
    // Stored weekly first: the once kind is still handled first.
    addReminder(Weekly, QStringLiteral("weekly"), At1430, 2, QStringLiteral("w"), soundB, pictureB);
    addReminder(Monthly, QStringLiteral("monthly"), At1430, 5, QStringLiteral("m"));
    addReminder(Once, QStringLiteral("once"), At1430, 0, QStringLiteral("o"), soundA, pictureA);

    FakePlayer player;
    QList<QStringList> soundsAtBox;
    QList<QStringList> wallpaperAtBox;
    // Takes a snapshot, as each box opens, of what the player and the desktop have received so
    // far. This shows the order of sound, box and wallpaper.
    seams.messages.whileOpen = [&](const tockel::MessageRequest &) {
        soundsAtBox << player.calls;
        wallpaperAtBox << seams.desktop.calls;
    };

    // Expected order: once first, then weekly, then monthly, whatever order the rows were stored
    // in.
    TCalendar().FireDueReminders(player);

    // Every wallpaper is rendered into tmp.bmp in the app folder. The desktop is given that path,
    // not the picture's own.
    const QString rendered = app.path(QStringLiteral("tmp.bmp"));
    const QStringList oneWallpaper = activeDesktop
        ? QStringList { QStringLiteral("shell(%1)").arg(rendered) }
        : registryCalls(rendered);
    QCOMPARE(seams.messages.texts(),
        (QStringList { QStringLiteral("once\ro"), QStringLiteral("weekly\rw"),
            QStringLiteral("monthly\rm") }));
    for (const auto &request : seams.messages.shown)
        QCOMPARE(request.icon, tockel::MessageIcon::None);
    // The sound starts before the box; the wallpaper follows after the box is closed.
    const QStringList firstSound { QStringLiteral("open(%1)").arg(soundA), QStringLiteral("play") };
    // Closing a box stops its sound.
    const QStringList bothSounds = firstSound
        + QStringList { QStringLiteral("stop"), QStringLiteral("close"),
              QStringLiteral("open(%1)").arg(soundB), QStringLiteral("play") };
    // Worked trace. Box 1 sees the once sound opened and playing. Box 2 sees it stopped and
    // closed, then the weekly sound opened and playing. Box 3 (monthly, no sound) sees only a
    // further stop, from closing the weekly box.
    QCOMPARE(soundsAtBox,
        (QList<QStringList> { firstSound, bothSounds, bothSounds + QStringList { "stop" } }));
    // No wallpaper has been set at the first box. The once picture is set after box 1 closes and
    // the weekly picture after box 2, so each later snapshot has one more change.
    QCOMPARE(
        wallpaperAtBox, (QList<QStringList> { {}, oneWallpaper, oneWallpaper + oneWallpaper }));
    // The monthly reminder has no picture: the weekly one's stays.
    QCOMPARE(seams.desktop.calls, oneWallpaper + oneWallpaper);
    // tmp.bmp holds the weekly picture: 60×40 and blue at its centre, not the red 100×50 once
    // picture.
    const QImage shown(rendered);
    QCOMPARE(shown.size(), QSize(60, 40));
    QCOMPARE(QColor(shown.pixel(30, 20)), QColor(Qt::blue));
    // HveApp gets one row per wallpaper applied, holding the source picture's path, in raising
    // order.
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp")),
        (QList<QStringList> { { pictureA }, { pictureB } }));
}

void TestDue::unusablePictureLeavesWallpaper_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addRow("none") << QString();
    QTest::addRow("missing file") << QStringLiteral("missing.bmp");
    QTest::addRow("not a picture") << QStringLiteral("broken.bmp");
}

void TestDue::unusablePictureLeavesWallpaper()
{
    QFETCH(QString, picture);
    FakeSeams seams;
    AppFolderFixture app;
    // broken.bmp is written for every row; only the "not a picture" row uses it.
    app.writeFile(QStringLiteral("broken.bmp"), "this is no bitmap");
    // An empty picture stays empty rather than becoming the folder's path.
    const QString path = picture.isEmpty() ? QString() : app.path(picture);
    addReminder(Once, QStringLiteral("t"), At1430, 0, QStringLiteral("x"), QString(), path);
    FakePlayer player;
    TCalendar().FireDueReminders(player);
    QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("t\rx") });
    QVERIFY(seams.desktop.calls.isEmpty());
    QVERIFY(player.calls.isEmpty());
    // An unusable picture still shows its box, but the desktop is not touched and no HveApp row is
    // written.
    QVERIFY(app.rows(QStringLiteral("select * from HveApp")).isEmpty());
}

void TestDue::unplayableSoundShowsItsTextAndGoesOn()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString sound = app.writeFile(QStringLiteral("noise.mp3"), "not a sound");
    const QString picture = writePicture(app, QStringLiteral("p.bmp"), { 20, 10 }, Qt::green);
    addReminder(Daily, QStringLiteral("t"), At1430, 0, QStringLiteral("x"), sound, picture);
    FakePlayer player;
    // The player's open error becomes a box of its own, shown before the reminder's box. The
    // wallpaper is still set afterwards.
    player.failOpenWith = QStringLiteral("Could not determine type of stream.");
    TCalendar().FireDueReminders(player);
    QCOMPARE(seams.messages.texts(),
        (QStringList {
            QStringLiteral("Could not determine type of stream."), QStringLiteral("t\rx") }));
    QCOMPARE(seams.desktop.calls, registryCalls(app.path(QStringLiteral("tmp.bmp"))));
}

void TestDue::missingSoundPlaysNothing()
{
    FakeSeams seams;
    AppFolderFixture app;
    addReminder(Daily, QStringLiteral("t"), At1430, 0, QStringLiteral("x"),
        app.path(QStringLiteral("gone.wav")));
    FakePlayer player;
    TCalendar().FireDueReminders(player);
    // For a missing file not even an open is tried.
    QVERIFY(player.calls.isEmpty());
    QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("t\rx") });
}

void TestDue::missingDatabaseShowsFirstSelectionOnly()
{
    FakeSeams seams;
    // false gives a folder without the database file.
    AppFolderFixture app(false);
    FakePlayer player;
    // Two checks a minute apart give the same two boxes each time: the open error and the once
    // selection. No later kind's selection is tried after the first one fails.
    for (int check = 1; check <= 2; ++check) {
        seams.messages.clear();
        TCalendar().FireDueReminders(player);
        QCOMPARE(seams.messages.shown.size(), 2);
        QVERIFY(
            seams.messages.shown[0].text.contains(QStringLiteral("unable to open database file")));
        QVERIFY(seams.messages.shown[0].text.endsWith(QStringLiteral("\r\n错误")));
        QCOMPARE(seams.messages.shown[1].text, OnceSelectionAt1430);
        seams.clock.current = seams.clock.current.addSecs(60);
    }
    QVERIFY(player.calls.isEmpty());
    QVERIFY(seams.desktop.calls.isEmpty());
    // Neither failed check creates the database file.
    QVERIFY(!QFile::exists(app.path(QStringLiteral("DB1.MDB"))));
}

void TestDue::textsShownUnchanged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("task");
    QTest::addRow("quotes") << QStringLiteral("O'Brien's \"day\"")
                            << QStringLiteral("it's 'quoted' \\ too");
    // "\r\n" inside a title or task is shown as it is, even though a '\r' also separates the title
    // from the task.
    QTest::addRow("line breaks") << QStringLiteral("two\r\nlines")
                                 << QStringLiteral("first\r\nsecond\nthird");
    QTest::addRow("non-ASCII") << QStringLiteral("Geburtstag Jürgen 生日")
                               << QStringLiteral("Ünïcödé ✓ 错误");
    // With no task the box text ends in the bare '\r'.
    QTest::addRow("empty task") << QStringLiteral("alone") << QString();
}

void TestDue::textsShownUnchanged()
{
    QFETCH(QString, title);
    QFETCH(QString, task);
    FakeSeams seams;
    AppFolderFixture app;
    // Yearly is used because that kind matches at 14:30 from any stored year.
    addReminder(Yearly, title, At1430, 0, task);
    FakePlayer player;
    TCalendar().FireDueReminders(player);
    QCOMPARE(seams.messages.texts(), QStringList { title + QLatin1Char('\r') + task });
}

void TestDue::boxHeldIntoNextMinuteCoversBothMinutes()
{
    FakeSeams seams;
    AppFolderFixture app;
    addReminder(Once, QStringLiteral("A"), At1430);
    addReminder(Daily, QStringLiteral("B"), At1430);
    addReminder(Daily, QStringLiteral("C"), At1430.addSecs(60));
    addReminder(Weekly, QStringLiteral("D"), At1430.addSecs(60), 2);
    addReminder(Daily, QStringLiteral("E"), At1430.addSecs(120));
    // The check starts at 14:30:40. A's box moves the clock to 14:31:05.
    seams.clock.current = At1430.addSecs(40);
    // Only A's box moves the clock, so the later boxes see 14:31:05.
    seams.messages.whileOpen = [&](const tockel::MessageRequest &request) {
        if (request.text.startsWith(QLatin1Char('A')))
            seams.clock.current = At1430.addSecs(65);
    };
    FakePlayer player;
    // Traced result: B was due at 14:30 and is raised during 14:31, so it carries the note. C and
    // D are due at 14:31 and appear without it. E at 14:32 is not yet due.
    TCalendar().FireDueReminders(player);
    // The rest of 14:30 is raised first, late and saying so, then 14:31, which began while the
    // box was open.
    QCOMPARE(seams.messages.texts(),
        (QStringList { QStringLiteral("A\r"), QStringLiteral("B (due at 14:30)\r"),
            QStringLiteral("C\r"), QStringLiteral("D\r") }));
}

void TestDue::boxHeldPastMidnightMovesLaterKindsToNewDay()
{
    FakeSeams seams;
    AppFolderFixture app;
    // The check starts at 23:59 on Tuesday. A's box moves the clock to 00:00:02 on Wednesday.
    const QDateTime lastMinute(QDate(2024, 3, 5), QTime(23, 59));
    const QDateTime midnight(QDate(2024, 3, 6), QTime(0, 0));
    addReminder(Once, QStringLiteral("A"), lastMinute);
    // Weekday 2 is Tuesday and 3 is Wednesday. Both reminders, and the monthly one, are due at
    // 00:00.
    addReminder(Weekly, QStringLiteral("Tuesday"), midnight, 2);
    addReminder(Weekly, QStringLiteral("Wednesday"), midnight, 3);
    addReminder(Monthly, QStringLiteral("sixth"), midnight, 6);
    seams.clock.current = lastMinute;
    seams.messages.whileOpen = [&](const tockel::MessageRequest &request) {
        if (request.text.startsWith(QLatin1Char('A')))
            seams.clock.current = midnight.addSecs(2);
    };
    FakePlayer player;
    TCalendar().FireDueReminders(player);
    // The kinds raised after the box are matched against the new day, Wednesday the 6th. The
    // Tuesday reminder is therefore skipped, and the two due at 00:00 on the 6th carry no late
    // note.
    QCOMPARE(seams.messages.texts(),
        (QStringList {
            QStringLiteral("A\r"), QStringLiteral("Wednesday\r"), QStringLiteral("sixth\r") }));
}

void TestDue::allRowsReadBeforeRaising()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString picture = writePicture(app, QStringLiteral("p.bmp"), { 20, 10 }, Qt::green);
    // Three once reminders share one picture, so each box is followed by a wallpaper change and an
    // HveApp row.
    for (const char *title : { "first", "second", "third" })
        addReminder(Once, QLatin1String(title), At1430, 0, {}, {}, picture);
    // A wallpaper change while the box is open closes the shared connection.
    seams.messages.whileOpen
        = [](const tockel::MessageRequest &) { DataModule1->ADOConnection1.close(); };
    FakePlayer player;
    TCalendar().FireDueReminders(player);
    // Even with the connection closed under it while each box is open, all three rows are raised
    // and all three HveApp rows are written.
    QCOMPARE(seams.messages.texts(),
        (QStringList {
            QStringLiteral("first\r"), QStringLiteral("second\r"), QStringLiteral("third\r") }));
    QCOMPARE(app.rows(QStringLiteral("select count(*) from HveApp")),
        QList<QStringList> { { QStringLiteral("3") } });
}

void TestDue::changeElsewhereSeenAtTheNextMinute_data()
{
    // otherProcess inserts through the sqlite3 command-line program rather than through the
    // fixture's own connection.
    QTest::addColumn<bool>("otherProcess");
    // closedBetween closes our shared connection between the two checks.
    QTest::addColumn<bool>("closedBetween");
    QTest::addRow("another connection, ours open") << false << false;
    QTest::addRow("another connection, ours closed") << false << true;
    QTest::addRow("another process, ours open") << true << false;
    QTest::addRow("another process, ours closed") << true << true;
}

// A check that found nothing at its minute remembers that of an unchanged file; a reminder stored
// meanwhile by another connection or program is raised at the next minute all the same.
void TestDue::changeElsewhereSeenAtTheNextMinute()
{
    QFETCH(bool, otherProcess);
    QFETCH(bool, closedBetween);
    using tockel::DueMinutes;
    FakeSeams seams;
    AppFolderFixture app;
    // A daily reminder at 14:40 gives the first check a table that is not empty but has nothing
    // due at 14:30.
    addReminder(Daily, QStringLiteral("at 14:40"), At1430.addSecs(600));
    FakePlayer player;
    // A single DueMinutes is carried across both checks, so the second check counts as a follow-on
    // and covers only 14:31.
    DueMinutes minutes;
    seams.clock.current = At1430;
    // Marks 14:29 as done, so the first check covers 14:30 as a follow-on check rather than as a
    // first one.
    minutes.checked(DueMinutes::minuteOf(At1430) - 1);
    // The third argument is the exit query; an empty one is passed here.
    TCalendar().FireDueReminders(player, minutes, {});
    QVERIFY(seams.messages.shown.isEmpty());
    if (closedBetween)
        DataModule1->ADOConnection1.close();
    const QString insert = QStringLiteral(
        "insert into Everyday(Title,Task,AlarmTime) values('added','','2024-01-01 14:31:00')");
    if (otherProcess) {
        QProcess sqlite;
        // This needs sqlite3 on the PATH. It writes straight into DB1.MDB, which the fixture's
        // database file is named.
        sqlite.start(QStringLiteral("sqlite3"), { app.path(QStringLiteral("DB1.MDB")), insert });
        QVERIFY2(sqlite.waitForFinished(), "sqlite3 runs");
        QCOMPARE(sqlite.exitCode(), 0);
    } else {
        app.exec(insert);
    }
    seams.clock.current = At1430.addSecs(60);
    TCalendar().FireDueReminders(player, minutes, {});
    QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("added\r") });
}

void TestDue::unhandledErrorEndsCheckSilently()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString picture = writePicture(app, QStringLiteral("p.bmp"), { 20, 10 }, Qt::green);
    addReminder(Once, QStringLiteral("first"), At1430, 0, {}, {}, picture);
    addReminder(Once, QStringLiteral("second"), At1430, 0, {}, {}, picture);
    addReminder(Daily, QStringLiteral("daily"), At1430);
    seams.desktop.failWrites = true;
    FakePlayer player;
    TCalendar().FireDueReminders(player);
    // The failing wallpaper write ends the check: no error box, nothing more raised.
    QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("first\r") });
    // The next check starts afresh.
    seams.desktop.failWrites = false;
    seams.messages.clear();
    TCalendar().FireDueReminders(player);
    QCOMPARE(seams.messages.texts(),
        (QStringList {
            QStringLiteral("first\r"), QStringLiteral("second\r"), QStringLiteral("daily\r") }));
}

void TestDue::dueMinutes_data()
{
    // Rows give the last minute marked as checked, the clock, and the minute next() should return.
    // In every forward row the reach back is the clock's minute and the 1439 before it.
    QTest::addColumn<QDateTime>("last"); // the last minute checked; invalid before the first check
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("next"); // invalid: nothing left to check
    const QDateTime none;
    const QDateTime t = At1430;
    // clang-format off
    QTest::addRow("first check: its own minute") << none << t.addSecs(59) << t;
    // The same minute again: already done, so nothing.
    QTest::addRow("same minute again") << t << t.addSecs(59) << none;
    QTest::addRow("next minute") << t << t.addSecs(60) << t.addSecs(60);
    // Three hours on, the answer is 14:31, the first unchecked minute, not 17:30.
    QTest::addRow("three hours on: the oldest skipped") << t << t.addSecs(3 * 3600) << t.addSecs(60);
    QTest::addRow("a day on: the whole day") << t << t.addDays(1) << t.addSecs(60);
    // Wednesday 14:31 minus 1439 minutes is Tuesday 14:32, so Tuesday 14:31 falls out of reach.
    QTest::addRow("a day and a minute on: a day back") << t << t.addDays(1).addSecs(60) << t.addSecs(120);
    // Friday 14:30 reaches back only to Thursday 14:31. Tuesday and Wednesday are skipped.
    QTest::addRow("three days on: a day back") << t << t.addDays(3) << t.addDays(2).addSecs(60);
    // Behind the last check by up to a day, nothing is checked, so a clock set back repeats
    // nothing.
    QTest::addRow("an hour back") << t << t.addSecs(-3600) << none;
    QTest::addRow("a day back") << t << t.addDays(-1) << none;
    // One minute more than a day back, the record is dropped and the clock's own minute is
    // checked, as on a first check.
    QTest::addRow("more than a day back: afresh") << t << t.addDays(-1).addSecs(-60) << t.addDays(-1).addSecs(-60);
    // Checked up to 23:59 on the 5th, at 00:01:30 the next minute is 00:00 on the 6th.
    QTest::addRow("across midnight") << QDateTime(QDate(2024, 3, 5), QTime(23, 59)) << QDateTime(QDate(2024, 3, 6), QTime(0, 1, 30)) << QDateTime(QDate(2024, 3, 6), QTime(0, 0));
    // clang-format on
}

void TestDue::dueMinutes()
{
    QFETCH(QDateTime, last);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, next);
    using tockel::DueMinutes;
    DueMinutes minutes;
    if (last.isValid())
        minutes.checked(DueMinutes::minuteOf(last));
    // Only the earliest minute still to check comes back.
    const std::optional<DueMinutes::Minute> found = minutes.next(now);
    QCOMPARE(found.has_value(), next.isValid());
    if (found) {
        QCOMPARE(DueMinutes::dateOf(*found), next.date());
        // A Minute splits into a date and a minute of the day. For example, 14:31 gives 14 × 60 +
        // 31 = 871.
        QCOMPARE(DueMinutes::minuteOfDay(*found), next.time().hour() * 60 + next.time().minute());
    }
}

void TestDue::everyReminderOnceInOrder_data()
{
    QTest::addColumn<ClockRun>("run");
    const QDate tue(2024, 3, 5);
    const auto at = [](QDate d, int h, int m, int s = 0, int ms = 0) {
        return QDateTime(d, QTime(h, m, s, ms));
    };

    {
        // The old timer restarted its minute after each check returned, about 60 ms late: each
        // check a little later in its minute, until one minute was skipped altogether.
        ClockRun run;
        // Adds 2000 once reminders, m0 to m1999, one per minute from 14:30. A recursive CTE counts
        // x from 0 to 1999.
        run.insertSql = QStringLiteral(
            "with recursive c(x) as (select 0 union all select x+1 from c where x<1999) "
            "insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) select 'm'||x, '', "
            "datetime('2024-03-05 14:30:00', '+'||x||' minutes'), '', '' from c");
        const QDateTime start = at(tue, 14, 30);
        // Checks come every 60 060 ms. The last k with k × 60 060 < 120 000 000 is 1998, which
        // gives 1999 checks over 2000 minutes, so at least one minute has no check of its own.
        for (qint64 k = 0; k * 60060 < 2000LL * 60000; ++k)
            run.checks << start.addMSecs(k * 60060);
        // The last check is at 119 999 880 ms, minute 1999, so every reminder from m0 to m1999 is
        // expected exactly once.
        const qint64 lastMinute = start.msecsTo(run.checks.last()) / 60000;
        for (qint64 m = 0; m <= lastMinute; ++m)
            run.raised << QStringLiteral("m%1").arg(m);
        QTest::addRow("phase drifting 60 ms a minute for 2000 minutes") << run;
    }
    {
        ClockRun run;
        // Kinds are mixed across 14:30 to 14:36. The yearly one is stored in 2020 and the weekly
        // and monthly keys match Tuesday the 5th.
        run.reminders = { { Once, 0, at(tue, 14, 30), QStringLiteral("A") },
            { Daily, 0, at(tue, 14, 30), QStringLiteral("B") },
            { Yearly, 0, at(QDate(2020, 3, 5), 14, 31), QStringLiteral("C") },
            { Weekly, 2, at(tue, 14, 32), QStringLiteral("D") },
            { Monthly, 5, at(tue, 14, 33), QStringLiteral("E") },
            { Once, 0, at(tue, 14, 34), QStringLiteral("F") },
            { Daily, 0, at(tue, 14, 35), QStringLiteral("G") },
            { Once, 0, at(tue, 14, 36), QStringLiteral("H") } };
        // The 14:29 check raises nothing. A's box is held from 14:30 to 14:35:10, and the catch-up
        // in that same check then raises B to G. H comes at the 14:36 check and the 14:37 check
        // adds nothing.
        run.checks
            = { at(tue, 14, 29), at(tue, 14, 30, 0, 500), at(tue, 14, 36, 0, 10), at(tue, 14, 37) };
        run.heldTitle = QStringLiteral("A");
        run.heldUntil = at(tue, 14, 35, 10);
        run.raised = QStringList { "A", "B", "C", "D", "E", "F", "G", "H" };
        QTest::addRow("box held open five minutes") << run;
    }
    {
        ClockRun run;
        // The 09:59 reminder is due before the first check at 10:00. A first check covers only its
        // own minute, so it never comes.
        run.reminders = { { Once, 0, at(tue, 9, 59), QStringLiteral("before the first check") },
            { Once, 0, at(tue, 10, 0), QStringLiteral("a") },
            { Once, 0, at(tue, 11, 15), QStringLiteral("b") },
            { Daily, 0, at(tue, 12, 59), QStringLiteral("c") },
            { Weekly, 2, at(tue, 13, 0), QStringLiteral("d") },
            { Daily, 0, at(tue, 13, 1), QStringLiteral("e") },
            { Once, 0, at(tue, 13, 2), QStringLiteral("not yet") } };
        // The jump from 10:00 to 13:00:30 catches up b, c and d in minute order. e comes at 13:01,
        // and 13:02 is not reached.
        run.checks = { at(tue, 10, 0), at(tue, 13, 0, 30), at(tue, 13, 1) };
        run.raised = QStringList { "a", "b", "c", "d", "e" };
        QTest::addRow("clock three hours forward") << run;
    }
    {
        // Only the last day is caught up: each every-day reminder comes once.
        const QDate wed = tue.addDays(1);
        const QDate thu = tue.addDays(2);
        const QDate fri = tue.addDays(3);
        ClockRun run;
        run.reminders = { { Once, 0, at(wed, 10, 0), QStringLiteral("Wednesday") },
            { Once, 0, at(thu, 10, 0), QStringLiteral("Thursday 10:00") },
            { Once, 0, at(thu, 10, 1), QStringLiteral("Thursday 10:01") },
            { Daily, 0, at(tue, 10, 1), QStringLiteral("daily 10:01") },
            { Weekly, 4, at(tue, 15, 0), QStringLiteral("Thursdays") },
            { Daily, 0, at(tue, 9, 0), QStringLiteral("daily 09:00") },
            { Monthly, 8, at(tue, 10, 0), QStringLiteral("the 8th") } };
        // Worked trace. The jump from Tuesday 10:00:20 to Friday 10:00:30 reaches back to Thursday
        // 10:01. So Wednesday and Thursday 10:00 are out; Thursday 10:01, Thursday 15:00 (weekday
        // 4), Friday 09:00 and the 8th at Friday 10:00 are in. The Friday 10:01 check brings the
        // daily 10:01 a second time.
        run.checks = { at(tue, 10, 0, 20), at(fri, 10, 0, 30), at(fri, 10, 1) };
        run.raised = QStringList { "Thursday 10:01", "daily 10:01", "Thursdays", "daily 09:00",
            "the 8th", "daily 10:01" };
        QTest::addRow("clock three days forward") << run;
    }
    {
        ClockRun run;
        run.reminders = { { Daily, 0, at(tue, 13, 45), QStringLiteral("before the first check") },
            { Daily, 0, at(tue, 13, 59), QStringLiteral("a") },
            { Once, 0, at(tue, 14, 0), QStringLiteral("b") },
            { Weekly, 2, at(tue, 14, 30), QStringLiteral("c") },
            { Daily, 0, at(tue, 14, 31), QStringLiteral("d") } };
        // Every minute from 13:58 to 14:30, then the clock is set back to 13:30:05 and runs every
        // minute to 14:35:05.
        run.checks = everyMinute(at(tue, 13, 58), 33) + everyMinute(at(tue, 13, 30, 5), 66);
        // Nothing from 13:30 to 14:30 repeats after the clock goes back. The 13:45 reminder,
        // before the first check, never comes. d is raised once the clock passes 14:31.
        run.raised = QStringList { "a", "b", "c", "d" };
        QTest::addRow("clock an hour back") << run;
    }
    // Checks carry this zone, so everyMinute steps in real seconds across the change while
    // reminders keep their wall-clock times.
    const QTimeZone berlin("Europe/Berlin");
    {
        // 31 March 2024: 02:00 becomes 03:00; the reminders of the missing hour come at 03:00.
        const QDate day(2024, 3, 31);
        ClockRun run;
        run.reminders = { { Daily, 0, at(day, 1, 59), QStringLiteral("01:59") },
            { Daily, 0, at(day, 2, 0), QStringLiteral("02:00") },
            { Once, 0, at(day, 2, 30), QStringLiteral("02:30") },
            { Daily, 0, at(day, 3, 0), QStringLiteral("03:00") },
            { Weekly, 7, at(day, 3, 1), QStringLiteral("03:01") } };
        // Six real minutes from 01:57:01 give 01:57, 01:58, 01:59, then 03:00, 03:01 and 03:02
        // local time. The 02:00 and 02:30 reminders are caught up in the check at 03:00.
        run.checks = everyMinute(QDateTime(day, QTime(1, 57, 1), berlin), 6);
        run.raised = QStringList { "01:59", "02:00", "02:30", "03:00", "03:01" };
        QTest::addRow("spring daylight-saving change") << run;
    }
    {
        // 27 October 2024: 03:00 becomes 02:00 again; the repeated hour raises nothing twice.
        const QDate day(2024, 10, 27);
        ClockRun run;
        run.reminders = { { Daily, 0, at(day, 2, 0), QStringLiteral("02:00") },
            { Once, 0, at(day, 2, 30), QStringLiteral("02:30") },
            { Weekly, 7, at(day, 2, 59), QStringLiteral("02:59") },
            { Daily, 0, at(day, 3, 0), QStringLiteral("03:00") },
            { Monthly, 27, at(day, 3, 1), QStringLiteral("03:01") } };
        // 125 real minutes from 01:58:01 cover 01:58 to 02:59 in summer time, 02:00 to 02:59 again
        // in winter time, then 03:00 to 03:02.
        run.checks = everyMinute(QDateTime(day, QTime(1, 58, 1), berlin), 125);
        run.raised = QStringList { "02:00", "02:30", "02:59", "03:00", "03:01" };
        QTest::addRow("autumn daylight-saving change") << run;
    }
}

void TestDue::everyReminderOnceInOrder()
{
    QFETCH(ClockRun, run);
    FakeSeams seams;
    AppFolderFixture app;
    for (const Stored &reminder : std::as_const(run.reminders))
        addReminder(reminder.kind, reminder.title, reminder.time, reminder.key);
    if (!run.insertSql.isEmpty())
        app.exec(run.insertSql);
    // A time in a zone the system cannot resolve is invalid. Checking every time first makes a
    // missing zone database fail here, with a clear message, rather than as wrong titles.
    for (const QDateTime &check : std::as_const(run.checks))
        QVERIFY2(
            check.isValid(), "a check time without its zone: is the zone database (tzdata) there?");
    seams.messages.whileOpen = [&](const tockel::MessageRequest &request) {
        // An exact match is possible because no task is stored.
        if (!run.heldTitle.isEmpty() && request.text == QString(run.heldTitle + QLatin1Char('\r')))
            seams.clock.current = run.heldUntil;
    };
    tockel::DueMinutes minutes;
    FakePlayer player;
    // All checks share one DueMinutes, as successive timer ticks of one running program would.
    for (const QDateTime &check : std::as_const(run.checks)) {
        seams.clock.current = check;
        TCalendar().FireDueReminders(player, minutes, {});
    }
    QCOMPARE(titlesShown(seams.messages), run.raised);
}

void TestDue::lateRaiseSaysWhen_data()
{
    QTest::addColumn<ClockRun>("run");
    const QDate tue(2024, 3, 5);
    const auto at = [](QDate d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); };
    {
        ClockRun run;
        run.reminders = { { Daily, 0, at(tue, 14, 30), QStringLiteral("on time") } };
        // A check within the reminder's own minute adds no note.
        run.checks = { at(tue, 14, 30, 1) };
        run.raised = QStringList { "on time" };
        QTest::addRow("in its minute: no note") << run;
    }
    {
        ClockRun run;
        run.reminders = { { Once, 0, at(tue, 14, 30), QStringLiteral("A") },
            { Daily, 0, at(tue, 14, 30), QStringLiteral("B") },
            { Weekly, 2, at(tue, 14, 31), QStringLiteral("C") },
            { Daily, 0, at(tue, 14, 32), QStringLiteral("D") } };
        // One check at 14:30:10 with A held to 14:32:30. B (14:30) and C (14:31) are then late and
        // say so; D, due at 14:32, is on time.
        run.checks = { at(tue, 14, 30, 10) };
        run.heldTitle = QStringLiteral("A");
        run.heldUntil = at(tue, 14, 32, 30);
        run.raised = QStringList { "A", "B (due at 14:30)", "C (due at 14:31)", "D" };
        QTest::addRow("a box held open") << run;
    }
    {
        ClockRun run;
        run.reminders = { { Once, 0, at(tue, 9, 5), QStringLiteral("slept through") },
            { Monthly, 5, at(tue, 11, 59), QStringLiteral("monthly") },
            { Daily, 0, at(tue, 12, 0), QStringLiteral("now") } };
        // The 09:00 check finds nothing. The 12:00:30 check catches up 09:05 and 11:59 with notes,
        // and raises the 12:00 reminder without one.
        run.checks = { at(tue, 9, 0), at(tue, 12, 0, 30) };
        run.raised
            = QStringList { "slept through (due at 09:05)", "monthly (due at 11:59)", "now" };
        QTest::addRow("the machine slept three hours") << run;
    }
}

// A reminder raised after its minute by the catch-up says when it was due, beside its title.
void TestDue::lateRaiseSaysWhen()
{
    QFETCH(ClockRun, run);
    FakeSeams seams;
    AppFolderFixture app;
    for (const Stored &reminder : std::as_const(run.reminders))
        addReminder(
            reminder.kind, reminder.title, reminder.time, reminder.key, QStringLiteral("x"));
    seams.messages.whileOpen = [&](const tockel::MessageRequest &request) {
        // startsWith is used because every box here has the task "x" after the '\r'.
        if (!run.heldTitle.isEmpty() && request.text.startsWith(run.heldTitle + QLatin1Char('\r')))
            seams.clock.current = run.heldUntil;
    };
    tockel::DueMinutes minutes;
    FakePlayer player;
    for (const QDateTime &check : std::as_const(run.checks)) {
        seams.clock.current = check;
        TCalendar().FireDueReminders(player, minutes, {});
    }
    QStringList expected;
    for (const QString &title : std::as_const(run.raised))
        expected << title + QStringLiteral("\rx");
    QCOMPARE(seams.messages.texts(), expected);
}

void TestDue::failedSelectionLeavesItsMinuteToTheNextCheck()
{
    FakeSeams seams;
    AppFolderFixture app;
    addReminder(Once, QStringLiteral("A"), At1430);
    addReminder(Daily, QStringLiteral("B"), At1430.addSecs(60));
    // Renaming the daily table makes its selection fail while the once table stays readable.
    app.exec(QStringLiteral("alter table Everyday rename to EverydayAway"));
    tockel::DueMinutes minutes;
    FakePlayer player;
    seams.clock.current = At1430.addSecs(5);
    // Checks at 14:30:05 and 14:31:05 give a box pair each. A's once selection succeeds, yet A is
    // not raised.
    TCalendar().FireDueReminders(player, minutes, {});
    seams.clock.current = At1430.addSecs(65);
    TCalendar().FireDueReminders(player, minutes, {});
    // Each check shows the failing selection's two boxes and raises nothing.
    QCOMPARE(seams.messages.shown.size(), 4);
    // The second box of the first pair names the daily selection that failed.
    QCOMPARE(seams.messages.shown[1].text,
        QStringLiteral("select Title,Task,AlarmTime,Voice,picture from Everyday"));
    seams.messages.clear();
    // With the table back, the 14:32:05 check catches up 14:30 and 14:31. Neither was marked as
    // checked, so A and B come, with their late notes stripped by titlesShown.
    app.exec(QStringLiteral("alter table EverydayAway rename to Everyday"));
    seams.clock.current = At1430.addSecs(125);
    TCalendar().FireDueReminders(player, minutes, {});
    QCOMPARE(titlesShown(seams.messages), (QStringList { "A", "B" }));
}

void TestDue::exitWhileRaisingRaisesNothingMore_data()
{
    QTest::addColumn<bool>("soundFails");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("sounds");
    // The first box is the reminder's own: its sound was opened and played, and is stopped when
    // the box closes.
    QTest::addRow("exit chosen while the reminder's box is open")
        << false << QStringList { "first\rx" } << QStringList { "open", "play", "stop" };
    // The open fails, so the error box comes first and exit is chosen there. The reminder's box
    // itself is never shown.
    QTest::addRow("exit chosen while the sound's error box is open")
        << true << QStringList { "no sound here" } << QStringList { "open" };
}

void TestDue::exitWhileRaisingRaisesNothingMore()
{
    QFETCH(bool, soundFails);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, sounds);
    FakeSeams seams;
    AppFolderFixture app;
    const QString sound = app.writeFile(QStringLiteral("a.wav"), "RIFF");
    const QString picture = writePicture(app, QStringLiteral("p.bmp"), { 20, 10 }, Qt::green);
    addReminder(Once, QStringLiteral("first"), At1430, 0, QStringLiteral("x"), sound, picture);
    addReminder(Daily, QStringLiteral("second"), At1430, 0, QStringLiteral("y"), sound, picture);
    // Due a minute later. The clock is moved to 14:31:10 while the first box is open, so only the
    // exit keeps it from being caught up.
    addReminder(Daily, QStringLiteral("later"), At1430.addSecs(60), 0, {}, sound, picture);
    FakePlayer player;
    if (soundFails)
        player.failOpenWith = QStringLiteral("no sound here");
    bool exiting = false;
    // Any box that opens chooses exit and moves the clock on into the next minute.
    seams.messages.whileOpen = [&](const tockel::MessageRequest &) {
        exiting = true;
        seams.clock.current = At1430.addSecs(70);
    };
    tockel::DueMinutes minutes;
    // The exit query is polled by the check. Once it answers true, nothing more is raised, not
    // even the second reminder still due at 14:30.
    TCalendar().FireDueReminders(player, minutes, [&] { return exiting; });
    QCOMPARE(seams.messages.texts(), boxes);
    QStringList played;
    // Keeps only the call name, dropping the file path in brackets.
    for (const QString &call : std::as_const(player.calls))
        played << call.section(QLatin1Char('('), 0, 0);
    QCOMPARE(played, sounds);
    // With the exit chosen, no wallpaper is set and no HveApp row is written, although the raised
    // reminder has a picture.
    QVERIFY(seams.desktop.calls.isEmpty());
    QVERIFY(app.rows(QStringLiteral("select * from HveApp")).isEmpty());
}

namespace {

// Checks against one clock, with snoozes: the answers of the boxes in turn, and the starts of the
// program between checks (the minutes covered start afresh).
struct SnoozeRun
{
    QList<Stored> reminders;
    QList<QDateTime> checks;
    // Before each check at these indexes the DueMinutes is replaced with a fresh one, as at a
    // program start.
    QList<int> restartBefore; // indexes into checks
    // The buttons the fake boxes press, one per box in turn.
    QStringList answers;
    // The snooze lengths chosen, one per snooze in turn. "5 minutes" is the first choice in every
    // box.
    QStringList chosen;
    QString heldTitle; // the box whose title line this is is held open until heldUntil
    QDateTime heldUntil;
    QString deleteAfterFirstBox; // the reminder deleted (as Review does) once the first box closed
    QStringList raised; // the title lines of the boxes, notes included
};

} // namespace

// The metatype declaration lets QTest::addColumn<SnoozeRun> and QFETCH carry the run through a
// data row.
Q_DECLARE_METATYPE(SnoozeRun)

void TestDue::snoozes_data()
{
    QTest::addColumn<SnoozeRun>("run");
    const QDate tue(2024, 3, 5);
    const auto at = [](QDate d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); };
    {
        SnoozeRun run;
        run.reminders = { { Daily, 0, at(tue, 14, 30), QStringLiteral("tea") } };
        // Snoozed with the preselected 5 minutes, tea comes back at 14:35 with a "(snoozed)" note
        // and no late note. OK then ends it.
        run.checks = everyMinute(at(tue, 14, 30, 5), 12);
        run.answers = QStringList { "Snooze", "OK" };
        run.raised = QStringList { "tea", "tea (snoozed)" };
        QTest::addRow("snooze 5 minutes, then OK") << run;
    }
    {
        SnoozeRun run;
        run.reminders = { { Once, 0, at(tue, 14, 30), QStringLiteral("call") } };
        // 14:30 snoozed 10 minutes gives 14:40, snoozed 5 more gives 14:45. Checks run to
        // 14:54:05.
        run.checks = everyMinute(at(tue, 14, 30, 5), 25);
        run.answers = QStringList { "Snooze", "Snooze", "OK" };
        run.chosen = QStringList { "10 minutes", "5 minutes" };
        run.raised = QStringList { "call", "call (snoozed)", "call (snoozed)" };
        QTest::addRow("snoozed again") << run;
    }
    {
        SnoozeRun run;
        run.reminders = { { Daily, 0, at(tue, 23, 55), QStringLiteral("late") } };
        // 23:55 plus 10 minutes comes back at 00:05 on the next day. Checks run to 00:09:02.
        run.checks = everyMinute(at(tue, 23, 55, 2), 15);
        run.answers = QStringList { "Snooze" };
        run.chosen = QStringList { "10 minutes" };
        run.raised = QStringList { "late", "late (snoozed)" };
        QTest::addRow("across midnight") << run;
    }
    {
        SnoozeRun run;
        run.reminders = { { Weekly, 2, at(tue, 14, 30), QStringLiteral("meeting") } };
        // The restart before 14:33 makes the first check cover only 14:33. The weekly reminder is
        // not raised again, and its snooze comes at 14:35 as on time.
        run.checks = QList<QDateTime> { at(tue, 14, 30, 5) } + everyMinute(at(tue, 14, 33), 8);
        run.restartBefore = { 1 };
        run.answers = QStringList { "Snooze" };
        run.raised = QStringList { "meeting", "meeting (snoozed)" };
        QTest::addRow("exit and start again before its minute: raised once at it") << run;
    }
    {
        SnoozeRun run;
        run.reminders = { { Monthly, 5, at(tue, 14, 30), QStringLiteral("rent") } };
        // After the restart the first check is 14:50, well past the 14:35 snooze. The snooze is
        // still raised then, once, with its due time.
        run.checks = QList<QDateTime> { at(tue, 14, 30, 5) } + everyMinute(at(tue, 14, 50), 3);
        run.restartBefore = { 1 };
        run.answers = QStringList { "Snooze" };
        run.raised = QStringList { "rent", "rent (snoozed) (due at 14:35)" };
        QTest::addRow("exit and start again after its minute: raised once at the start") << run;
    }
    {
        SnoozeRun run;
        run.reminders = { { Daily, 0, at(tue, 14, 30), QStringLiteral("A") },
            { Daily, 0, at(tue, 14, 30), QStringLiteral("B") },
            { Daily, 0, at(tue, 14, 36), QStringLiteral("C") } };
        // B, answered OK, is held open to 14:38:30 within the first check. The catch-up then
        // brings A's 14:35 snooze and C at 14:36, both late. The 14:39 check adds nothing.
        run.checks = QList<QDateTime> { at(tue, 14, 30, 5), at(tue, 14, 39, 1) };
        run.answers = QStringList { "Snooze", "OK" };
        run.heldTitle = QStringLiteral("B");
        run.heldUntil = at(tue, 14, 38, 30);
        run.raised = QStringList { "A", "B", "A (snoozed) (due at 14:35)", "C (due at 14:36)" };
        QTest::addRow("snoozed while another box is open: the catch-up raises it") << run;
    }
    {
        SnoozeRun run;
        run.reminders = { { Daily, 0, at(tue, 14, 30), QStringLiteral("gone") },
            { Daily, 0, at(tue, 14, 30), QStringLiteral("kept") } };
        run.checks = everyMinute(at(tue, 14, 30, 5), 12);
        run.answers = QStringList { "Snooze", "Snooze" };
        // Both reminders are snoozed at 14:30. gone's row is deleted before the next check, and
        // its snooze does not come back at 14:35.
        run.deleteAfterFirstBox = QStringLiteral("gone");
        run.raised = QStringList { "gone", "kept", "kept (snoozed)" };
        QTest::addRow("deleting a snoozed reminder drops its snooze") << run;
    }
}

// A snoozed reminder comes back in full at its minute, once, however the program is run.
void TestDue::snoozes()
{
    QFETCH(SnoozeRun, run);
    FakeSeams seams;
    AppFolderFixture app;
    const QString sound = app.writeFile(QStringLiteral("s.wav"), "RIFF");
    const QString picture = writePicture(app, QStringLiteral("p.bmp"), { 20, 10 }, Qt::green);
    for (const Stored &reminder : std::as_const(run.reminders))
        addReminder(reminder.kind, reminder.title, reminder.time, reminder.key, QStringLiteral("x"),
            sound, picture);
    seams.messages.answers = run.answers;
    seams.messages.chosen = run.chosen;
    FakePlayer player;
    QStringList soundsAtBox;
    seams.messages.whileOpen = [&](const tockel::MessageRequest &request) {
        // Records all player opens so far. The i-th box must see i + 1 opens, which shows that
        // every box, snoozed ones included, started a sound.
        soundsAtBox << player.calls.filter(QStringLiteral("open(")).join(QLatin1Char(' '));
        if (!run.heldTitle.isEmpty() && request.text.startsWith(run.heldTitle + QLatin1Char('\r')))
            seams.clock.current = run.heldUntil;
    };
    // Held through a pointer so a restart can swap in a fresh DueMinutes.
    auto minutes = std::make_unique<tockel::DueMinutes>();
    for (int i = 0; i < run.checks.size(); ++i) {
        if (run.restartBefore.contains(i))
            minutes = std::make_unique<tockel::DueMinutes>();
        seams.clock.current = run.checks.at(i);
        TCalendar().FireDueReminders(player, *minutes, {});
        // The deletion runs after the first check that showed any box, and only once, since the
        // title is cleared afterwards.
        if (!run.deleteAfterFirstBox.isEmpty() && !seams.messages.shown.isEmpty()) {
            // Review deletes by the row's id.
            const QString id = app.rows(QStringLiteral("select ID from Everyday where Title = '%1'")
                                            .arg(run.deleteAfterFirstBox))
                                   .value(0)
                                   .value(0);
            QVERIFY(!id.isEmpty());
            app.exec(QStringLiteral("delete from Everyday where ID = %1").arg(id));
            run.deleteAfterFirstBox.clear();
        }
    }
    QStringList titles;
    for (const QString &text : seams.messages.texts())
        titles << text.section(QLatin1Char('\r'), 0, 0);
    QCOMPARE(titles, run.raised);
    // Raised in full: each box had its sound playing, and offered the snooze.
    QCOMPARE(soundsAtBox.size(), run.raised.size());
    for (int i = 0; i < soundsAtBox.size(); ++i)
        QVERIFY2(soundsAtBox.at(i).count(QStringLiteral("open(")) == i + 1,
            qPrintable(soundsAtBox.at(i)));
    for (const tockel::MessageRequest &request : std::as_const(seams.messages.shown)) {
        QCOMPARE(FakeMessageBoxes::buttonTexts(request), (QStringList { "Snooze", "OK" }));
        // Button 1 is OK, so Enter gives OK.
        QCOMPARE(tockel::defaultAnswer(request).button, 1);
        // Escape or the frame's close button is OK, never Snooze.
        QCOMPARE(tockel::closedAnswer(request).button, 1);
        // The five snooze lengths are offered in this order. snoozeChoiceRemembered's index 3 is
        // therefore "30 minutes".
        QCOMPARE(request.choices,
            (QStringList { "5 minutes", "10 minutes", "15 minutes", "30 minutes", "60 minutes" }));
        QVERIFY(request.urgent);
    }
    // Every box, snoozed ones included, sets the wallpaper once, giving one HveApp row each.
    QCOMPARE(app.rows(QStringLiteral("select count(*) from HveApp")).value(0).value(0),
        QString::number(run.raised.size()));
    // Nothing is left to raise.
    QCOMPARE(app.rows(QStringLiteral("select count(*) from Snooze")).value(0).value(0),
        QStringLiteral("0"));
}

// The minutes chosen last are preselected in the next box, also after a start.
void TestDue::snoozeChoiceRemembered()
{
    FakeSeams seams;
    AppFolderFixture app;
    addReminder(Daily, QStringLiteral("a"), At1430);
    addReminder(Daily, QStringLiteral("b"), At1430.addSecs(60));
    seams.messages.answers = QStringList { "Snooze" };
    seams.messages.chosen = QStringList { "30 minutes" };
    tockel::DueMinutes minutes;
    FakePlayer player;
    // Checks at 14:30 and 14:31: a's box is snoozed with 30 minutes, then b's box comes.
    for (const QDateTime &check : everyMinute(At1430, 2)) {
        seams.clock.current = check;
        TCalendar().FireDueReminders(player, minutes, {});
    }
    QCOMPARE(seams.messages.shown.size(), 2);
    // The first box preselects index 0, "5 minutes". The second preselects index 3, the "30
    // minutes" just chosen.
    QCOMPARE(seams.messages.shown.at(0).choice, 0);
    QCOMPARE(seams.messages.shown.at(1).choice, 3);
    QCOMPARE(TCalendar().ReadSnoozeMinutes(), 30);
    // Only a is snoozed. 14:30 plus 30 minutes gives 15:00.
    QCOMPARE(app.rows(QStringLiteral("select Title, AlarmTime from Snooze")),
        (QList<QStringList> { { "a", "2024-03-05 15:00:00" } }));
}

// A settings file that cannot be written loses the remembered minutes only, with a line in the log.
void TestDue::snoozeKeptWhenSettingsCannotBeWritten()
{
    LogCapture log;
    FakeSeams seams;
    AppFolderFixture app;
    // A directory with the settings file's name makes the file impossible to write.
    QVERIFY(QDir().mkpath(app.path(QStringLiteral("cfg.ini"))));
    addReminder(Daily, QStringLiteral("a"), At1430);
    seams.messages.answers = QStringList { "Snooze" };
    seams.messages.chosen = QStringList { "15 minutes" };
    // The player is a temporary that lives until the end of this statement, which spans the whole
    // check.
    TCalendar().FireDueReminders(*std::make_unique<FakePlayer>());
    QCOMPARE(seams.messages.texts(), QStringList { "a\r" });
    // The snooze is still stored: 14:30 plus 15 minutes gives 14:45.
    QCOMPARE(app.rows(QStringLiteral("select Title, AlarmTime from Snooze")),
        (QList<QStringList> { { "a", "2024-03-05 14:45:00" } }));
    // Exactly one line under the tockel.due category mentions the lost minutes.
    QCOMPARE(log.of("tockel.due").filter(QStringLiteral("snooze minutes")).size(), 1);
}

void TestDue::stopSound_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<QStringList>("calls");
    // Stop sound stops the player without closing the box. OK then stops it again, hence two
    // stops.
    QTest::addRow("Stop sound, then OK") << QStringList { "Stop sound", "OK" } << true
                                         << QStringList { "open", "play", "stop", "stop" };
    QTest::addRow("OK stops it") << QStringList { "OK" } << true
                                 << QStringList { "open", "play", "stop" };
    QTest::addRow("Snooze stops it")
        << QStringList { "Snooze" } << true << QStringList { "open", "play", "stop" };
    // With no sound the box offers no Stop sound action and the player is not called.
    QTest::addRow("no sound: no button") << QStringList { "OK" } << false << QStringList {};
}

void TestDue::stopSound()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, withSound);
    QFETCH(QStringList, calls);
    FakeSeams seams;
    AppFolderFixture app;
    const QString sound = withSound ? app.writeFile(QStringLiteral("s.wav"), "RIFF") : QString();
    addReminder(Daily, QStringLiteral("a"), At1430, 0, {}, sound);
    seams.messages.answers = answers;
    FakePlayer player;
    bool playingAtBox = false;
    QStringList actions;
    // Records whether the sound is playing while the box is open, and which extra actions the box
    // offers.
    seams.messages.whileOpen = [&](const tockel::MessageRequest &request) {
        playingAtBox = player.isPlaying();
        for (const tockel::MessageAction &action : request.actions)
            actions << action.text;
    };
    TCalendar().FireDueReminders(player);
    QCOMPARE(playingAtBox, withSound);
    QCOMPARE(actions, withSound ? QStringList { "Stop sound" } : QStringList {});
    QStringList made;
    for (const QString &call : std::as_const(player.calls))
        made << call.section(QLatin1Char('('), 0, 0);
    QCOMPARE(made, calls);
    // However the box was answered, nothing is left playing.
    QVERIFY(!player.isPlaying());
}

void TestDue::notificationsFollowTheSetting_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("sent");
    // Each entry is the title line and task joined by '|'. The snooze row's entry carries both
    // notes because 14:25 is before the check.
    const QStringList both { "a|x", "b (snoozed) (due at 14:25)|y" };
    // With no settings file, notifications are on.
    QTest::addRow("no settings file") << QByteArray() << both;
    QTest::addRow("on") << QByteArray("[Alert]\r\nNotifications=true\r\n") << both;
    QTest::addRow("off") << QByteArray("[Alert]\r\nNotifications=false\r\n") << QStringList {};
}

// Each raised reminder, snoozed ones too, goes to the notifications with the title its box shows.
void TestDue::notificationsFollowTheSetting()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, sent);
    FakeSeams seams;
    AppFolderFixture app;
    if (!settings.isEmpty())
        app.writeFile(QStringLiteral("cfg.ini"), settings);
    addReminder(Daily, QStringLiteral("a"), At1430, 0, QStringLiteral("x"));
    // A snooze row written straight into the table, due at 14:25, is raised by the same check as
    // the daily reminder.
    app.exec(QStringLiteral("insert into Snooze(Kind,Title,Task,AlarmTime) values('Everyday','b',"
                            "'y','2024-03-05 14:25:00')"));
    TCalendar().FireDueReminders(*std::make_unique<FakePlayer>());
    // Both boxes appear whatever the setting; only the notifications follow it.
    QCOMPARE(seams.messages.shown.size(), 2);
    QCOMPARE(seams.notifications.sent, sent);
}

// Runs the tests under a QCoreApplication. Every box, player and desktop here is a fake.
QTEST_GUILESS_MAIN(TestDue)
#include "test_due.moc"
