// Today's list window: the snapshot it builds, its controls, the navigator, closing, and the
// shared connection closing under it.
#include "core/AdoTable.h"
#include "core/Data.h"
#include "forms/Unit1.h"
#include "forms/data/DBGrid.h"
#include "forms/data/DBNavigator.h"
#include "platform/Error.h"
#include "skin/SkinData.h"
#include "tests/support/Fakes.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSplitter>
#include <QSqlDriver>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sqlite3.h>

using namespace tockel::test;

namespace {

// Reads every cell through Qt::EditRole, which gives the stored text. The display role shows the
// task column as a (MEMO) marker, as controls checks.
QList<QStringList> modelRows(const AdoTable *table)
{
    QList<QStringList> out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table->columnCount(); ++c)
            row << table->index(r, c).data(Qt::EditRole).toString();
        out << row;
    }
    return out;
}

void click(TForm2 *form, TbsSkinDBNavigator::NavigateBtn which)
{
    // Fails the test if the button is disabled, because a click on a disabled widget is ignored
    // and the checks after it would run on an unchanged table.
    QToolButton *button = form->bsSkinDBNavigator1->button(which);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs the hiding animation to its end.
void finishClosing(TForm2 *form)
{
    QVERIFY(form->hideAnimation());
    QCOMPARE(form->hideAnimation()->state(), QAbstractAnimation::Running);
    // Setting the current time to the duration ends the animation at once, so its finished
    // handling runs without waiting for the 800 ms collapse.
    form->hideAnimation()->setCurrentTime(form->hideAnimation()->duration());
}

// This is the sqlite3_commit_hook callback. The counter arrives as the hook's user pointer and is
// raised once per commit.
int countCommit(void *count)
{
    ++*static_cast<int *>(count);
    return 0; // lets the commit go on
}

// Counts the commits on the shared connection from now on (the connection stays open).
void countCommits(int *count)
{
    // The QSQLITE driver's handle is a QVariant holding the sqlite3 pointer, and data() points at
    // that pointer. The hook replaces any earlier one on the connection, so the count covers every
    // later commit.
    const QVariant handle = DataModule1->ADOConnection1.database().driver()->handle();
    QVERIFY(handle.isValid());
    sqlite3_commit_hook(*static_cast<sqlite3 *const *>(handle.data()), countCommit, count);
}

} // namespace

class TestTodayList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void snapshot_data();
    void snapshot();
    void rebuildIsOneCommit_data();
    void rebuildIsOneCommit();
    void controls();
    void memoFollowsCurrentRow();
    void navigatorDelete_data();
    void navigatorDelete();
    void missingDatabase();
    void failingSelectionStillOpens();
    void survivesConnectionClose();
    void showTodayListGuard();
    void closeAnimatesThenFrees();
    void tableCloseClosesWindow();
};

void TestTodayList::snapshot_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QList<QStringList>>("expected");

    // 14:30 on Tuesday 5 March 2024. Weekdays run from 1 for Monday to 7 for Sunday, as the Sunday
    // row below shows, so Tuesday is 2.
    const QDateTime tuesday(QDate(2024, 3, 5), QTime(14, 30));
    // Only reminders due this day are listed: the one-off dated today but not tomorrow's or last
    // year's, the daily one, and not the weekly one for day 3, a Wednesday. One-off rows come
    // before daily ones.
    QTest::addRow("mixed set")
        << tuesday
        << QStringList { "insert into TaskAlarm(Title,Task,AlarmTime) values('Dentist','Bring "
                         "card','2024-03-05 09:00:00')",
               "insert into TaskAlarm(Title,Task,AlarmTime) values('Tomorrow','x','2024-03-06 "
               "09:00:00')",
               "insert into TaskAlarm(Title,Task,AlarmTime) values('Last year','x','2023-03-05 "
               "09:00:00')",
               "insert into Everyday(Title,Task,AlarmTime) values('Water','Plants','2024-01-01 "
               "08:00:00')",
               "insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime) "
               "values('Gym','Legs',3,'2024-01-01 18:00:00')" }
        << QList<QStringList> { { "09:00", "Dentist", "Bring card" },
               { "08:00", "Water", "Plants" } };
    // All five kinds are due today, one each. They are listed by kind (one-off, daily, weekly,
    // monthly, yearly) rather than by time, so the 23:59 one-off comes first.
    QTest::addRow("kinds in order")
        << tuesday
        << QStringList { "insert into AlarmTaskYear(Title,Task,AlarmDate) "
                         "values('Y','y','2020-03-05 10:00:00')",
               "insert into AlarmTaskMonth(Title,Task,AlarmDay,AlarmTime) "
               "values('M','m',5,'2024-01-01 10:00:00')",
               "insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime) "
               "values('W','w',2,'2024-01-01 10:00:00')",
               "insert into Everyday(Title,Task,AlarmTime) values('D','d','2024-01-01 10:00:00')",
               "insert into TaskAlarm(Title,Task,AlarmTime) values('O','o','2024-03-05 23:59:00')" }
        << QList<QStringList> { { "23:59", "O", "o" }, { "10:00", "D", "d" }, { "10:00", "W", "w" },
               { "10:00", "M", "m" }, { "10:00", "Y", "y" } };
    // Yearly reminders match on month and day only: the 2023 entry on 03-05 is listed, while 03-06
    // and 04-05 are not.
    QTest::addRow("yearly of another year")
        << tuesday
        << QStringList { "insert into AlarmTaskYear(Title,Task,AlarmDate) "
                         "values('Birthday','Cake','2023-03-05 08:00:00')",
               "insert into AlarmTaskYear(Title,Task,AlarmDate) values('Not today','x','2023-03-06 "
               "08:00:00')",
               "insert into AlarmTaskYear(Title,Task,AlarmDate) values('Other "
               "month','x','2023-04-05 08:00:00')" }
        << QList<QStringList> { { "08:00", "Birthday", "Cake" } };
    const QString monthly31 = "insert into AlarmTaskMonth(Title,Task,AlarmDay,AlarmTime) "
                              "values('Rent','Pay',31,'2024-01-01 09:00:00')";
    QTest::addRow("monthly 31 on the 31st")
        << QDateTime(QDate(2024, 1, 31), QTime(9, 0)) << QStringList { monthly31 }
        << QList<QStringList> { { "09:00", "Rent", "Pay" } };
    // A monthly day 31 is not moved to the last day of a shorter month, so 30 April lists nothing.
    QTest::addRow("monthly 31 on the 30th of a short month") << QDateTime(QDate(2024, 4, 30),
        QTime(9, 0)) << QStringList { monthly31 } << QList<QStringList> {};
    // 10 March 2024 is a Sunday. Day 7 matches it and day 0 does not.
    QTest::addRow("weekday 7 on a Sunday, 0 never")
        << QDateTime(QDate(2024, 3, 10), QTime(9, 0))
        << QStringList { "insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime) "
                         "values('Sunday','s',7,'2024-01-01 09:00:00')",
               "insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime) "
               "values('Zero','z',0,'2024-01-01 09:00:00')" }
        << QList<QStringList> { { "09:00", "Sunday", "s" } };
    // Doubled single quotes are SQL's escape for one quote. The title and task reach the list
    // exactly as stored, line break and all.
    QTest::addRow("quotes, line breaks and other scripts unchanged")
        << tuesday
        << QStringList { "insert into Everyday(Title,Task,AlarmTime) values('O''Brien','Say "
                         "''hi''\r\n"
                         "to \"him\" \\ 日本','2024-01-01 08:00:00')" }
        << QList<QStringList> { { "08:00", "O'Brien", "Say 'hi'\r\nto \"him\" \\ 日本" } };
    // The stale row already in today is removed, and a daily reminder with no task lists an empty
    // task.
    QTest::addRow("old snapshot emptied, empty task kept empty")
        << tuesday
        << QStringList { "insert into today(title,task) values('Stale','old')",
               "insert into Everyday(Title,AlarmTime) values('Bare','2024-01-01 08:00:00')" }
        << QList<QStringList> { { "08:00", "Bare", "" } };
    // Replaces today with an older table that has no time column and marks the file as version 1.
    // Reopening the file has to bring the table up to a form that holds the time.
    QTest::addRow("a database made before the list showed times")
        << tuesday
        << QStringList { "drop table today", "create table today(title VARCHAR(50), task TEXT)",
               "PRAGMA user_version=1",
               "insert into Everyday(Title,Task,AlarmTime) values('Walk','Park','2024-01-01 "
               "07:45:00')" }
        << QList<QStringList> { { "07:45", "Walk", "Park" } };
}

void TestTodayList::snapshot()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, setup);
    QFETCH(QList<QStringList>, expected);
    FakeSeams seams;
    seams.clock.current = now;
    AppFolderFixture app;
    for (const QString &statement : setup)
        app.exec(statement);
    // Opened afresh, as at start: an older file is brought up to date then.
    DataModule1->ADOConnection1.close();

    // FormCreate rebuilds today from the reminder tables and opens ADOTable1 on it.
    auto form = std::make_unique<TForm2>();
    form->FormCreate();
    QVERIFY(seams.messages.shown.isEmpty());
    // Each reminder with its time of day.
    QCOMPARE(app.rows("select AlarmTime, title, task from today"), expected);
    QVERIFY(form->ADOTable1->active());
    // The form's table holds the same rows in the same order. The current record is the first row,
    // or -1 when there are none.
    QCOMPARE(modelRows(form->ADOTable1), expected);
    QCOMPARE(form->ADOTable1->recNo(), expected.isEmpty() ? -1 : 0);
    // The skin is loaded from the default skin's file.
    QCOMPARE(form->bsSkinData1->FileName(), app.path("skins/Autumn/skin.ini"));
    // The reminder tables are left as they were.
    QCOMPARE(app.rows("select count(*) from TaskAlarm").value(0).value(0),
        QString::number(setup.filter("into TaskAlarm").size()));
}

void TestTodayList::rebuildIsOneCommit_data()
{
    QTest::addColumn<int>("perKind");
    QTest::addColumn<bool>("failingKind");
    QTest::addColumn<int>("listed");
    // Five kinds, each with perKind reminders due today and one that is not.
    QTest::addRow("nothing due") << 0 << false << 0;
    QTest::addRow("one of each kind") << 1 << false << 5;
    // listed is five times perKind when every kind is read: 120 per kind gives 600.
    QTest::addRow("hundreds") << 120 << false << 600;
    // The weekly table is missing: the rows of the kinds read before it stay.
    QTest::addRow("a selection failing midway") << 40 << true << 80;
}

void TestTodayList::rebuildIsOneCommit()
{
    QFETCH(int, perKind);
    QFETCH(bool, failingKind);
    QFETCH(int, listed);
    FakeSeams seams;
    seams.clock.current = QDateTime(QDate(2024, 3, 5), QTime(14, 30)); // a Tuesday
    AppFolderFixture app;
    // Adds a stale snapshot row, which the rebuild must remove, and a one-off for tomorrow, which
    // must not be listed.
    app.exec("insert into today(title,task) values('Stale','old')");
    app.exec("insert into TaskAlarm(Title,Task,AlarmTime) values('No','x','2024-03-06 09:00:00')");
    // perKind rows into each reminder table, numbered from 1.
    const auto fill = [&](const QString &into, const QString &values) {
        // The recursive part always yields i = 1, even when perKind is 0. The final where
        // i<=perKind is what leaves the tables empty in the nothing-due row.
        app.exec("with recursive n(i) as (select 1 union all select i+1 from n where i<"
            + QString::number(perKind) + ") insert into " + into + " select " + values
            + " from n where i<=" + QString::number(perKind));
    };
    fill("TaskAlarm(Title,Task,AlarmTime)", "'O'||i,'o','2024-03-05 09:00:00'");
    fill("Everyday(Title,Task,AlarmTime)", "'D'||i,'d','2024-01-01 10:00:00'");
    // The values match Tuesday 5 March: weekday 2, month day 5, and a yearly date on 03-05 of
    // another year.
    fill("AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime)", "'W'||i,'w',2,'2024-01-01 11:00:00'");
    fill("AlarmTaskMonth(Title,Task,AlarmDay,AlarmTime)", "'M'||i,'m',5,'2024-01-01 12:00:00'");
    fill("AlarmTaskYear(Title,Task,AlarmDate)", "'Y'||i,'y','2020-03-05 13:00:00'");
    if (failingKind)
        app.exec("drop table AlarmTaskWeek");
    // Counting starts after the setup, so the setup's own commits are not included.
    int commits = 0;
    countCommits(&commits);
    // A QVERIFY failing inside countCommits only returns from the helper, so the test stops here
    // instead.
    if (QTest::currentTestFailed())
        return;

    auto form = std::make_unique<TForm2>();
    // With the weekly table gone, FormCreate throws the database error to its caller.
    if (failingKind)
        QVERIFY_THROWS_EXCEPTION(tockel::Error, form->FormCreate());
    else
        form->FormCreate();
    // Removing the old snapshot and writing every listed row is a single commit, even when a
    // selection fails midway. The rows read before the failure are kept.
    QCOMPARE(commits, 1);
    QCOMPARE(
        app.rows("select count(*) from today"), QList<QStringList> { { QString::number(listed) } });
    QCOMPARE(
        app.rows("select count(*) from today where title='Stale'"), QList<QStringList> { { "0" } });
    // No box is shown in either case: the failure travels only as the thrown tockel::Error.
    QCOMPARE(seams.messages.shown.isEmpty(), true);
}

void TestTodayList::controls()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('Water','Plants','2024-01-01 "
             "08:00:00')");
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('Call','','2024-01-01 09:00:00')");
    auto form = std::make_unique<TForm2>();
    form->FormCreate();
    form->show();

    QCOMPARE(form->windowTitle(), QStringLiteral("Today Reminder"));
    QCOMPARE(form->clientArea()->size(), QSize(601, 526));
    // Each named child must exist, and QVERIFY2 reports the name that is missing.
    for (const char *name : { "bsSkinPanel2", "bsSkinDBNavigator1", "bsSkinPanel3", "bsSkinDBGrid1",
             "bsSkinSplitter1", "bsSkinPanel4", "bsSkinStdLabel3", "bsSkinDBMemo21" })
        QVERIFY2(form->findChild<QWidget *>(name), name);
    QCOMPARE(form->bsSkinDBNavigator1->height(), 25);
    QCOMPARE(form->bsSkinPanel3->width(), 310);
    QCOMPARE(form->bsSkinSplitter1->handleWidth(), 10);
    QCOMPARE(form->bsSkinStdLabel3->text(), QStringLiteral("Task"));
    QCOMPARE(form->bsSkinStdLabel3->alignment(), Qt::AlignCenter);
    QCOMPARE(form->bsSkinDBMemo21->font().family(), QStringLiteral("Arial"));
    QCOMPARE(form->bsSkinDBMemo21->font().pixelSize(), 14);
    QCOMPARE(form->font().pixelSize(), 13);

    const QStringList names { "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete",
        "nbEdit", "nbPost", "nbCancel", "nbRefresh" };
    // Casting i to NavigateBtn relies on the enum values 0 to 9 running in the order of names,
    // from nbFirst to nbRefresh.
    for (int i = 0; i < names.size(); ++i) {
        QToolButton *button = form->bsSkinDBNavigator1->button(TbsSkinDBNavigator::NavigateBtn(i));
        QCOMPARE(button->objectName(), names.at(i));
        QVERIFY(!button->toolTip().isEmpty());
    }

    // The time first, then the title and the task.
    const AdoTable *table = form->ADOTable1;
    QCOMPARE(table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Time"));
    QCOMPARE(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));
    QCOMPARE(table->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Task"));
    TbsSkinDBGrid *grid = form->bsSkinDBGrid1;
    for (int column = 0; column < 3; ++column)
        QVERIFY(!grid->isColumnHidden(column));
    QVERIFY(grid->columnWidth(1) > grid->columnWidth(2));
    // The time shows whole in its column, beside the title within the grid's panel.
    QCOMPARE(table->index(0, 0).data().toString(), QStringLiteral("08:00"));
    // The time column is wider than the rendered 08:00, and the title column starts inside the
    // visible viewport.
    QVERIFY(grid->fontMetrics().horizontalAdvance(QStringLiteral("08:00")) < grid->columnWidth(0));
    QVERIFY(grid->columnViewportPosition(1) < grid->viewport()->width());
    // The long text shows as the marker in the grid, in capitals when there is text.
    QCOMPARE(table->index(0, 2).data().toString(), QStringLiteral("(MEMO)"));
    QCOMPARE(table->index(1, 2).data().toString(), QStringLiteral("(Memo)"));
    QCOMPARE(table->index(0, 1).data().toString(), QStringLiteral("Water"));
}

void TestTodayList::memoFollowsCurrentRow()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('One','First text','2024-01-01 "
             "08:00:00')");
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('Two','Second text','2024-01-01 "
             "09:00:00')");
    auto form = std::make_unique<TForm2>();
    form->FormCreate();
    form->show();
    // The memo shows the task of the current record, which starts at row 0.
    QCOMPARE(form->bsSkinDBMemo21->toPlainText(), QStringLiteral("First text"));

    // nbNext moves both the table's record and the grid's current row, and the memo follows.
    click(form.get(), TbsSkinDBNavigator::nbNext);
    QCOMPARE(form->ADOTable1->recNo(), 1);
    QCOMPARE(form->bsSkinDBGrid1->currentIndex().row(), 1);
    QCOMPARE(form->bsSkinDBMemo21->toPlainText(), QStringLiteral("Second text"));

    // Text typed in the memo is posted to today when the row changes.
    form->bsSkinDBMemo21->setPlainText(QStringLiteral("Changed"));
    // Setting the memo's text puts the table into Edit, and moving the grid back to row 0 posts
    // it.
    QCOMPARE(form->ADOTable1->state(), AdoTable::State::Edit);
    form->bsSkinDBGrid1->setCurrentIndex(form->ADOTable1->index(0, 0));
    QCOMPARE(form->ADOTable1->recNo(), 0);
    QCOMPARE(
        app.rows("select task from today where title='Two'"), QList<QStringList> { { "Changed" } });
    // The reminder's own table keeps its original task.
    QCOMPARE(app.rows("select task from Everyday where Title='Two'"),
        QList<QStringList> { { "Second text" } });
}

void TestTodayList::navigatorDelete_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<QStringList>>("left");
    QTest::addRow("OK deletes") << true << QList<QStringList> { { "Two" } };
    QTest::addRow("Cancel keeps") << false << QList<QStringList> { { "One" }, { "Two" } };
}

void TestTodayList::navigatorDelete()
{
    QFETCH(bool, answer);
    QFETCH(QList<QStringList>, left);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('One','a','2024-01-01 08:00:00')");
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('Two','b','2024-01-01 09:00:00')");
    auto form = std::make_unique<TForm2>();
    form->FormCreate();
    form->show();

    // The fake box answers with the queued button text, OK or Cancel.
    seams.messages.answers = { answer ? QStringLiteral("OK") : QStringLiteral("Cancel") };
    // Asks to delete the current record, the first row One.
    click(form.get(), TbsSkinDBNavigator::nbDelete);
    QCOMPARE(seams.messages.texts(), QStringList { "Delete record?" });
    QCOMPARE(FakeMessageBoxes::buttonTexts(seams.messages.shown.first()),
        QStringList({ "OK", "Cancel" }));
    QCOMPARE(app.rows("select title from today"), left);
    // The table's record count follows the rows left in today.
    QCOMPARE(form->ADOTable1->recordCount(), int(left.size()));
    // Only the snapshot changes; the reminder stays.
    QCOMPARE(app.rows("select count(*) from Everyday"), QList<QStringList> { { "2" } });
}

void TestTodayList::missingDatabase()
{
    FakeSeams seams;
    // Without the database file, opening fails in FormCreate.
    AppFolderFixture app(false);
    auto form = std::make_unique<TForm2>();
    QVERIFY_THROWS_EXCEPTION(tockel::Error, form->FormCreate());
    // The delete's box, and nothing more until the opener shows the error.
    QCOMPARE(seams.messages.shown.size(), 1);
    QVERIFY(seams.messages.shown.first().text.endsWith(QStringLiteral("\r\n错误")));
    // The table stays closed, the grid stays empty and no skin file is set.
    QVERIFY(!form->ADOTable1->active());
    QCOMPARE(form->bsSkinDBGrid1->model()->rowCount(), 0);
    QVERIFY(form->bsSkinData1->FileName().isEmpty());
    // Opening did not create a new database file in its place.
    QVERIFY(!QFile::exists(app.path("DB1.MDB")));
}

void TestTodayList::failingSelectionStillOpens()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('Water','Plants','2024-01-01 "
             "08:00:00')");
    app.exec("drop table AlarmTaskWeek");
    // The starting values differ from the expected ones, so each check below fails if the timer
    // never ran.
    bool shown = false;
    int rowsShown = -1;
    QString skin = "unset";
    // ShowTodayList returns only after the window is closed and freed. The checks on the open
    // window therefore run from this zero-delay timer, which fires while ShowTodayList is still
    // running.
    QTimer::singleShot(0, [&] {
        QVERIFY(Form2);
        shown = Form2->isVisible();
        // The window opens even though the rebuild failed at the weekly table, but with an empty
        // grid and no skin.
        rowsShown = Form2->bsSkinDBGrid1->model()->rowCount();
        skin = Form2->bsSkinData1->FileName();
        Form2->close();
        finishClosing(Form2);
    });
    ShowTodayList();
    QVERIFY(shown);
    QCOMPARE(rowsShown, 0);
    QVERIFY(skin.isEmpty());
    QVERIFY(!Form2);
    // The error is shown once, as a critical box carrying the database's own text.
    QCOMPARE(seams.messages.shown.size(), 1);
    QCOMPARE(seams.messages.shown.first().icon, tockel::MessageIcon::Critical);
    QVERIFY(seams.messages.shown.first().text.contains(QStringLiteral("no such table")));
}

void TestTodayList::survivesConnectionClose()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('One','a','2024-01-01 08:00:00')");
    app.exec("insert into Everyday(Title,Task,AlarmTime) values('Two','b','2024-01-01 09:00:00')");
    auto form = std::make_unique<TForm2>();
    form->FormCreate();
    form->show();

    // A wallpaper change closes the shared connection while the list is open.
    DataModule1->ADOConnection1.close();
    QVERIFY(!DataModule1->ADOConnection1.connected());
    AdoTable *table = form->ADOTable1;
    // The rows already read stay in the model after the connection is closed.
    QCOMPARE(modelRows(table),
        (QList<QStringList> { { "08:00", "One", "a" }, { "09:00", "Two", "b" } }));

    click(form.get(), TbsSkinDBNavigator::nbNext);
    // Edits row 1's title and posts it. It is written to today with no error box, even though the
    // shared connection is closed.
    QVERIFY(table->setData(table->index(1, 1), QStringLiteral("Two edited")));
    click(form.get(), TbsSkinDBNavigator::nbPost);
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(
        app.rows("select title from today"), (QList<QStringList> { { "One" }, { "Two edited" } }));

    DataModule1->ADOConnection1.close();
    // Inserted directly into the database, so only the refresh can bring it into the table.
    app.exec("insert into today(title,task) values('Three','c')");
    click(form.get(), TbsSkinDBNavigator::nbRefresh);
    QVERIFY(seams.messages.shown.isEmpty());
    // The refresh loads three records and keeps the current record at row 1, so the memo still
    // shows that row's task b.
    QCOMPARE(table->recordCount(), 3);
    QCOMPARE(table->recNo(), 1);
    QCOMPARE(form->bsSkinDBMemo21->toPlainText(), QStringLiteral("b"));
}

void TestTodayList::showTodayListGuard()
{
    FakeSeams seams;
    AppFolderFixture app;
    QPointer<TForm2> first;
    int windows = 0;
    // Runs inside the first ShowTodayList while its window is open.
    QTimer::singleShot(0, [&] {
        first = Form2;
        ShowTodayList(); // a second opening while one is open does nothing
        QCOMPARE(Form2, first.data());
        // Counts every top-level TForm2, which must come to one.
        for (QWidget *w : QApplication::topLevelWidgets())
            windows += qobject_cast<TForm2 *>(w) ? 1 : 0;
        Form2->close();
        finishClosing(Form2);
    });
    // No window exists before the call.
    QVERIFY(!Form2);
    ShowTodayList();
    QCOMPARE(windows, 1);
    // Once the closing animation ends, the window is freed, which nulls the QPointer, and Form2 is
    // cleared.
    QVERIFY(first.isNull());
    QVERIFY(!Form2);
}

void TestTodayList::closeAnimatesThenFrees()
{
    FakeSeams seams;
    AppFolderFixture app;
    // A parentless window shown directly, so each step of its closing can be checked.
    QPointer<TForm2> form = new TForm2;
    form->FormCreate();
    form->show();
    const QRect before = form->geometry();

    // close() is refused while the hiding animation runs, so the window stays visible. The
    // animation runs on geometry for 800 ms and shrinks toward the same centre.
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QPropertyAnimation *animation = form->hideAnimation();
    QVERIFY(animation);
    QCOMPARE(animation->duration(), 800);
    QCOMPARE(animation->propertyName(), QByteArray("geometry"));
    QCOMPARE(animation->endValue().toRect().center(), before.center());
    // A second request while it collapses changes nothing.
    QVERIFY(!form->close());
    // The running animation is not restarted by the second close.
    QCOMPARE(animation->state(), QAbstractAnimation::Running);

    finishClosing(form);
    // When the animation ends, the window is hidden but still alive. It is freed by a deferred
    // delete, which sendPostedEvents processes here.
    QVERIFY(!form.isNull());
    QVERIFY(!form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
}

void TestTodayList::tableCloseClosesWindow()
{
    FakeSeams seams;
    AppFolderFixture app;
    QPointer<TForm2> form = new TForm2;
    form->FormCreate();
    form->show();
    // Closing the form's table starts the same hiding animation as closing the window.
    form->ADOTable1->close();
    QVERIFY(form->hideAnimation());
    finishClosing(form);
    QVERIFY(!form->isVisible());
    // Freed directly here, without waiting for the deferred delete.
    delete form.data();

    // Destroying an open window closes its table and starts nothing.
    QPointer<TForm2> other = new TForm2;
    other->FormCreate();
    other->show();
    delete other.data();
    // The QPointer clears once the object is destroyed, showing that the delete went through.
    QVERIFY(other.isNull());
}

QTEST_MAIN(TestTodayList)
#include "test_todaylist.moc"
