// Recording reminders of the five kinds into a real database.
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "tests/support/Fakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Reminders.h"

#include <QFile>
#include <QTest>

using namespace tockel::test;

namespace {
// The one moment every reminder is recorded at; it reads back as "2024-03-05 14:30:00" in the
// expected rows of allKindsStoreTheirValues, so changing it means changing those rows too.
const QDateTime When(QDate(2024, 3, 5), QTime(14, 30, 0));
}

// Each test builds its own FakeSeams and AppFolderFixture, records through the real calendar code,
// and reads the outcome back as text with app.rows, so a cell compares as a string and a NULL as
// "<null>".
class TestRecording : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void allKindsStoreTheirValues_data();
    void allKindsStoreTheirValues();
    void textsAreStoredExactly();
    void monthlyDayMustBeANumber_data();
    void monthlyDayMustBeANumber();
    void weekdayMustBeOneToSeven_data();
    void weekdayMustBeOneToSeven();
    void overLongValuesAreRefused_data();
    void overLongValuesAreRefused();
    void missingDatabaseGivesFalseSilently();
};

void TestRecording::allKindsStoreTheirValues_data()
{
    // The key is the weekday for Weekly and the day of the month for Monthly; the other kinds are
    // given 0.
    QTest::addColumn<ReminderKind>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("expected");
    // The five columns all kinds share: title, task, When as text, sound path and picture path;
    // weekly and monthly rows add their key as a sixth column.
    const QStringList common { "t", "task", "2024-03-05 14:30:00", "/v.wav", "/p.jpg" };
    QTest::addRow("once") << Once << 0 << "select Title,Task,AlarmTime,voice,picture from TaskAlarm"
                          << common;
    QTest::addRow("daily") << Daily << 0
                           << "select Title,Task,AlarmTime,voice,picture from Everyday" << common;
    QTest::addRow("weekly 7")
        << Weekly << 7 << "select Title,Task,AlarmTime,Voice,Picture,AlarmWeek from AlarmTaskWeek"
        << (common + QStringList { "7" });
    QTest::addRow("weekly 1")
        << Weekly << 1 << "select Title,Task,AlarmTime,Voice,Picture,AlarmWeek from AlarmTaskWeek"
        << (common + QStringList { "1" });
    QTest::addRow("monthly 31")
        << Monthly << 31 << "select Title,Task,AlarmTime,Voice,Picture,AlarmDay from AlarmTaskMonth"
        << (common + QStringList { "31" });
    // Yearly is read from AlarmDate, and the expected text still has 2024 in it: the year is
    // stored, not dropped.
    QTest::addRow("yearly keeps the year")
        << Yearly << 0 << "select Title,Task,AlarmDate,Voice,Picture from AlarmTaskYear" << common;
}

void TestRecording::allKindsStoreTheirValues()
{
    QFETCH(ReminderKind, kind);
    QFETCH(int, key);
    QFETCH(QString, select);
    QFETCH(QStringList, expected);
    FakeSeams seams;
    AppFolderFixture app;
    QVERIFY(recordReminder(kind, QStringLiteral("t"), When, key, QStringLiteral("task"),
        QStringLiteral("/v.wav"), QStringLiteral("/p.jpg")));
    // Exactly one row, whose cells must equal the expected strings in order.
    QCOMPARE(app.rows(select), QList<QStringList> { expected });
    QVERIFY(seams.messages.shown.isEmpty());
    // The query used for writing must not be left active once recording returns.
    QVERIFY(!DataModule1->ADOQueryTask.active());
}

void TestRecording::textsAreStoredExactly()
{
    FakeSeams seams;
    AppFolderFixture app;
    TCalendar calendar;
    // Quotes, a semicolon and "--" in the title, and CRLF, a backslash, non-Latin text and ":p1"
    // in the task, must come back unchanged.
    const QString title = QStringLiteral("  O'Brien \"x\" ; drop table today; --");
    const QString task = QStringLiteral("line 1\r\nline 2 'q' \\ 日本語 :p1");
    QVERIFY(calendar.AddOnceReminder(title, task, QString(), QString(), When));
    QCOMPARE(app.rows(QStringLiteral("select Title,Task,voice,picture from TaskAlarm")),
        (QList<QStringList> { { title, task, QString(), QString() } }));
    // The count must read 0 from a table that still exists: the "drop table today" inside the
    // title was stored as text, not run.
    QCOMPARE(
        app.rows(QStringLiteral("select count(*) from today")).at(0).at(0), QStringLiteral("0"));
}

void TestRecording::monthlyDayMustBeANumber_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("stored");
    // Only the texts "1" to "31" are stored; the day is given as text, so empty and non-numeric
    // input must be refused too.
    QTest::addRow("empty") << "" << false;
    QTest::addRow("letters") << "x1" << false;
    QTest::addRow("1") << "1" << true;
    QTest::addRow("31") << "31" << true;
    // A day no month has would never fall due.
    QTest::addRow("0") << "0" << false;
    QTest::addRow("32") << "32" << false;
    QTest::addRow("40") << "40" << false;
    QTest::addRow("negative") << "-1" << false;
}

void TestRecording::monthlyDayMustBeANumber()
{
    QFETCH(QString, day);
    QFETCH(bool, stored);
    FakeSeams seams;
    AppFolderFixture app;
    TCalendar calendar;
    QCOMPARE(calendar.AddMonthlyReminder(
                 QStringLiteral("t"), QString(), day, QString(), QString(), When),
        stored);
    // A refused day must also leave the table empty, not only return false.
    QCOMPARE(app.rows(QStringLiteral("select count(*) from AlarmTaskMonth")).at(0).at(0),
        stored ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestRecording::weekdayMustBeOneToSeven_data()
{
    QTest::addColumn<int>("weekday");
    QTest::addColumn<bool>("stored");
    QTest::addRow("Monday") << 1 << true;
    QTest::addRow("Sunday") << 7 << true;
    // 0 is what "no weekday chosen" gave: such a reminder would never fall due.
    QTest::addRow("0") << 0 << false;
    QTest::addRow("8") << 8 << false;
    QTest::addRow("negative") << -3 << false;
}

void TestRecording::weekdayMustBeOneToSeven()
{
    QFETCH(int, weekday);
    QFETCH(bool, stored);
    FakeSeams seams;
    AppFolderFixture app;
    TCalendar calendar;
    QCOMPARE(calendar.AddWeeklyReminder(
                 QStringLiteral("t"), QString(), QString(), QString(), weekday, When),
        stored);
    // With no row, max(AlarmWeek) is NULL, which app.rows gives as "<null>"; with one row it is
    // the weekday, e.g. 7 reads "7".
    QCOMPARE(app.rows(QStringLiteral("select count(*), max(AlarmWeek) from AlarmTaskWeek")),
        (QList<QStringList> { { stored ? QStringLiteral("1") : QStringLiteral("0"),
            stored ? QString::number(weekday) : QStringLiteral("<null>") } }));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRecording::overLongValuesAreRefused_data()
{
    QTest::addColumn<int>("titleLength");
    QTest::addColumn<int>("pathLength");
    QTest::addColumn<bool>("stored");
    // The title is made of é, two bytes each in UTF-8, so 50 of them being stored shows the limit
    // counts 50 characters, not 100 bytes.
    QTest::addRow("title 50") << 50 << 10 << true;
    QTest::addRow("title 51") << 51 << 10 << false;
    QTest::addRow("path 255") << 5 << 255 << true;
    QTest::addRow("path 256") << 5 << 256 << false;
}

void TestRecording::overLongValuesAreRefused()
{
    QFETCH(int, titleLength);
    QFETCH(int, pathLength);
    QFETCH(bool, stored);
    FakeSeams seams;
    AppFolderFixture app;
    const QString title(titleLength, QChar(0x00e9));
    const QString path(pathLength, QLatin1Char('p'));
    // The long path goes into the sound of some kinds and the picture of the others.
    for (ReminderKind kind : { Once, Daily, Weekly, Monthly, Yearly }) {
        // Daily and Monthly get the long path as their picture, the other three as their sound, so
        // the 255 limit is tried on both columns; key 2 is a valid weekday and month day for every
        // kind.
        const bool inPicture = kind == Daily || kind == Monthly;
        QCOMPARE(recordReminder(kind, title, When, 2, QString(), inPicture ? QString() : path,
                     inPicture ? path : QString()),
            stored);
    }
    // Counted over all five tables: 5 when each kind stored its row, 0 when every kind refused.
    int total = 0;
    for (const char *table :
        { "TaskAlarm", "Everyday", "AlarmTaskWeek", "AlarmTaskMonth", "AlarmTaskYear" })
        total += app.rows(QStringLiteral("select count(*) from ") + QLatin1String(table))
                     .at(0)
                     .at(0)
                     .toInt();
    QCOMPARE(total, stored ? 5 : 0);
    QVERIFY(seams.messages.shown.isEmpty());
}

// No box, but a line with the reason for each reminder not recorded.
void TestRecording::missingDatabaseGivesFalseSilently()
{
    // Created before recording, so every line logged during the loop is caught.
    LogCapture log;
    FakeSeams seams;
    // The fixture with false leaves the folder without DB1.MDB, as the check below confirms.
    AppFolderFixture app(false);
    for (ReminderKind kind : { Once, Daily, Weekly, Monthly, Yearly })
        QVERIFY(!recordReminder(kind, QStringLiteral("t"), When, 2));
    QVERIFY(seams.messages.shown.isEmpty());
    // A failed recording must not create the database file as a side effect.
    QVERIFY(!QFile::exists(app.path(QStringLiteral("DB1.MDB"))));
    const QStringList lines = log.of("tockel.db");
    // One line per kind: five kinds, five lines.
    QCOMPARE(lines.size(), 5);
    for (const QString &line : lines)
        QVERIFY2(line.startsWith(QStringLiteral("the reminder t was not recorded: "))
                && line.contains(QStringLiteral("unable to open")),
            qPrintable(line));
}

QTEST_GUILESS_MAIN(TestRecording)
#include "test_recording.moc"
