// The hidden main window: the wallpaper action, the three timers, the start-up sequence, the tray
// buttons, the menu and the close request, with the fake clock and seams.
#include "app/TheGlobal.h"
#include "app/test.h"
#include "core/Data.h"
#include "forms/Unit1.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/StandardErrorBox.h"
#include "tests/support/Fakes.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/PictureFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPropertyAnimation>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tockel::test;

namespace {

// Closes today's list as soon as it is showing, as a user would.
void closeListWhenShown(int *seen)
{
    // Polls every 20 ms. While Form2 is null the callback calls closeListWhenShown again, which
    // queues a fresh single shot, so it keeps waiting across any number of event-loop turns until
    // today's list exists. The list is then counted once and rejected.
    QTimer::singleShot(20, [seen] {
        if (!Form2) {
            closeListWhenShown(seen);
            return;
        }
        ++*seen;
        Form2->reject();
        // Jumping the hide animation to its full duration ends it at once. The callers check Form2
        // right after the list closes and expect it to be null.
        if (QPropertyAnimation *animation = Form2->hideAnimation())
            animation->setCurrentTime(animation->duration());
    });
}

// Each picture is a 64x48 bitmap made by quadrants and written under WallPaper/. The wallpaper
// action picks its source from there, as the HveApp rows in the tests show.
void addPicture(AppFolderFixture &app, const QString &name)
{
    app.writeFile(QStringLiteral("WallPaper/") + name, bmpBytes(quadrants(64, 48)));
}

// Writes one key into the fixture's cfg.ini through TIniFile. Callers do this before building
// TForm1 so that StartUp reads the value.
void writeSetting(
    AppFolderFixture &app, const QString &section, const QString &key, const QString &value)
{
    TIniFile(app.path(QStringLiteral("cfg.ini"))).WriteString(section, key, value);
}

} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data fills the rows for the
// slot of the same name.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wallpaperActionRendersAndApplies();
    void wallpaperActionUsesTheShellOnAnActiveDesktop();
    void wallpaperActionWithoutFolderStillSetsTheDay();
    void failingWallpaperActionKeepsTheDay();
    void dayChangeRunsOnceAfterMidnight();
    void dueCheckPausesItsTimerAndRestartsIt();
    void dueCheckAimsAtTheNextMinute_data();
    void dueCheckAimsAtTheNextMinute();
    void dueChecksGoOnFromTheLastCheckedMinute();
    void exitDuringAReminderBoxEndsTheCheck();
    void startUpWithoutSettings();
    void startUpWheelInterval_data();
    void startUpWheelInterval();
    void startUpAutoRun_data();
    void startUpAutoRun();
    void startUpWithRemindersTodayPlaysAndShowsTheList();
    void startUpWithMissingDatabaseStopsAtTheWallpaper();
    void startUpWorkAfterTheIcon();
    void monitorChangeFitsTheWallpaperAgain();
    void trayButtons();
    void trayIconWaitsForAHost_data();
    void trayIconWaitsForAHost();
    void trayClicksAreHandledAfterTheCall_data();
    void trayClicksAreHandledAfterTheCall();
    void menuItemsInOrder();
    void exportedMenuOpensTodaysList();
    void exportedMenuCommandsRunAfterTheCall_data();
    void exportedMenuCommandsRunAfterTheCall();
    void menuCommandsOpenTheirDialogs_data();
    void menuCommandsOpenTheirDialogs();
    void secondDialogOfTheSameKindOpensOnTop();
    void closeRequestOnlyHides();
};

void TestMainWindow::wallpaperActionRendersAndApplies()
{
    FakeSeams seams;
    AppFolderFixture app;
    addPicture(app, QStringLiteral("a.bmp"));
    TForm1 form;
    form.ActionWallPaperExecute();
    const QString rendered = app.path(QStringLiteral("tmp.bmp"));
    // The four writes come in this order: tiling off, the wallpaper set to tmp.bmp in the app
    // folder (the rendered copy, not a.bmp), style 0, and then one change notice.
    QCOMPARE(seams.desktop.calls,
        (QStringList { QStringLiteral("write(TileWallPaper=0)"),
            QStringLiteral("write(WallPaper=%1)").arg(rendered),
            QStringLiteral("write(WallPaperStyle=0)"), QStringLiteral("change()") }));
    // HveApp gains one row per change, holding the full path of the source picture.
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp")),
        QList<QStringList> { { app.path(QStringLiteral("WallPaper/a.bmp")) } });
    // The day is written as year-month-day without leading zeros and comes from the fake clock's
    // date.
    QCOMPARE(LastWallpaperDay, QStringLiteral("2024-3-5"));
}

void TestMainWindow::wallpaperActionUsesTheShellOnAnActiveDesktop()
{
    FakeSeams seams;
    // On an active desktop a single shell call with the rendered file takes the place of the four
    // writes.
    seams.desktop.activeDesktop = true;
    AppFolderFixture app;
    addPicture(app, QStringLiteral("a.bmp"));
    TForm1 form;
    form.ActionWallPaperExecute();
    QCOMPARE(seams.desktop.calls,
        QStringList { QStringLiteral("shell(%1)").arg(app.path(QStringLiteral("tmp.bmp"))) });
}

void TestMainWindow::wallpaperActionWithoutFolderStillSetsTheDay()
{
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    form.ActionWallPaperExecute(); // no settings file and no WallPaper folder: "None"
    QCOMPARE(LastWallpaperDay, QStringLiteral("2024-3-5"));
    QDir().mkpath(app.path(QStringLiteral("WallPaper"))); // an empty folder: "not found"
    // Moving the clock a day ahead makes the second run fall on a new day, so the day has to
    // advance again.
    seams.clock.current = seams.clock.current.addDays(1);
    form.ActionWallPaperExecute();
    QCOMPARE(LastWallpaperDay, QStringLiteral("2024-3-6"));
    QVERIFY(seams.desktop.calls.isEmpty());
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestMainWindow::failingWallpaperActionKeepsTheDay()
{
    FakeSeams seams;
    seams.desktop.failWrites = true;
    AppFolderFixture app;
    addPicture(app, QStringLiteral("a.bmp"));
    TForm1 form;
    // Called directly, the failing desktop write escapes as a tockel::Error.
    QVERIFY_THROWS_EXCEPTION(tockel::Error, form.ActionWallPaperExecute());
    // The day is not marked as done when the change failed.
    QVERIFY(LastWallpaperDay.isEmpty());
    // A timer runs its handler through the standard error box guard.
    QVERIFY(!tockel::guarded(form.Timer2->onTimer));
    // Through the guard the error becomes exactly one critical box carrying the error's text,
    // instead of an exception leaving the timer.
    QCOMPARE(seams.messages.shown.size(), 1);
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Critical);
    QCOMPARE(
        seams.messages.shown.at(0).text, QStringLiteral("Failed to set data for 'TileWallPaper'"));
    QVERIFY(LastWallpaperDay.isEmpty());
}

void TestMainWindow::dayChangeRunsOnceAfterMidnight()
{
    FakeSeams seams;
    // The clock starts five minutes before midnight, so the next day is one tick away.
    seams.clock.current = QDateTime(QDate(2024, 3, 5), QTime(23, 55));
    AppFolderFixture app;
    addPicture(app, QStringLiteral("a.bmp"));
    addPicture(app, QStringLiteral("b.bmp"));
    TForm1 form;
    form.ActionWallPaperExecute();
    // The HveApp row count after the first change is the baseline for the ticks that follow.
    const int afterFirst
        = app.rows(QStringLiteral("select count(*) from HveApp")).at(0).at(0).toInt();
    form.Timer1Timer(); // same day: nothing
    QCOMPARE(
        app.rows(QStringLiteral("select count(*) from HveApp")).at(0).at(0).toInt(), afterFirst);
    seams.clock.current = QDateTime(QDate(2024, 3, 6), QTime(0, 4));
    form.Timer1Timer(); // the first tick of the new day changes the wallpaper
    QCOMPARE(LastWallpaperDay, QStringLiteral("2024-3-6"));
    const int afterSecond
        = app.rows(QStringLiteral("select count(*) from HveApp")).at(0).at(0).toInt();
    // The new day's tick adds exactly one HveApp row.
    QCOMPARE(afterSecond, afterFirst + 1);
    seams.clock.current = QDateTime(QDate(2024, 3, 6), QTime(0, 14));
    form.Timer1Timer(); // later ticks of that day do nothing
    QCOMPARE(
        app.rows(QStringLiteral("select count(*) from HveApp")).at(0).at(0).toInt(), afterSecond);
}

void TestMainWindow::dueCheckPausesItsTimerAndRestartsIt()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(QStringLiteral("insert into Everyday(Title,Task,AlarmTime,voice,picture) "
                            "values('t','k','2020-01-01 14:30:00','',''),"
                            "('u','v','2020-01-01 14:33:00','','')"));
    TForm1 form;
    // Timer3 is running with a one-minute interval from construction on, before any StartUp.
    QVERIFY(form.Timer3->enabled());
    QCOMPARE(form.Timer3->interval(), 60000);
    QList<bool> timerWasOn;
    // The fake box calls this while each reminder box is open. It records whether the due timer is
    // still on, and during the first box only it moves the clock forward.
    seams.messages.whileOpen = [&](const tockel::MessageRequest &) {
        timerWasOn << form.Timer3->enabled();
        // The first box stays open five minutes and a quarter second.
        if (timerWasOn.size() == 1)
            seams.clock.current = seams.clock.current.addMSecs(300250);
    };
    form.Timer3Timer();
    // The minute that passed while the box was open is checked as soon as the box is closed;
    // its reminder says when it was due.
    QCOMPARE(seams.messages.texts(),
        (QStringList { QStringLiteral("t\rk"), QStringLiteral("u (due at 14:33)\rv") }));
    // Both entries are false: the due timer is paused for every box and not only the first.
    QCOMPARE(timerWasOn, (QList<bool> { false, false }));
    // The clock started at 14:30:00.000 and gained 300250 ms, so it now reads 14:35:00.250. That
    // leaves 60000 − 250 = 59750 ms to 14:36.
    QVERIFY(form.Timer3->enabled());
    QVERIFY(form.Timer3->isCounting());
    // The next check comes at the start of the next minute.
    QCOMPARE(form.Timer3->interval(), 59750);
}

void TestMainWindow::dueCheckAimsAtTheNextMinute_data()
{
    // checkEnds is the clock time when the check finishes. interval is the wait the timer should
    // then have to the start of the next minute.
    QTest::addColumn<QTime>("checkEnds");
    QTest::addColumn<qint64>("interval");
    // Exactly on the minute the wait is a full 60000 ms, not 0.
    QTest::addRow("at the minute's start") << QTime(14, 30, 0) << qint64(60000);
    QTest::addRow("60 ms late") << QTime(14, 30, 0, 60) << qint64(59940);
    // 14:30:30.500 is 30500 ms into the minute: 60000 − 30500 = 29500.
    QTest::addRow("half a minute late") << QTime(14, 30, 30, 500) << qint64(29500);
    // One millisecond before 14:31, the wait is 1 ms.
    QTest::addRow("in the last millisecond") << QTime(14, 30, 59, 999) << qint64(1);
}

void TestMainWindow::dueCheckAimsAtTheNextMinute()
{
    QFETCH(QTime, checkEnds);
    QFETCH(qint64, interval);
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    // The clock is set after the form is built. With no reminders stored, the check only sets the
    // timer.
    seams.clock.current = QDateTime(QDate(2024, 3, 5), checkEnds);
    form.Timer3Timer();
    QCOMPARE(form.Timer3->interval(), interval);
    QVERIFY(form.Timer3->isCounting());
}

void TestMainWindow::dueChecksGoOnFromTheLastCheckedMinute()
{
    FakeSeams seams;
    AppFolderFixture app;
    // Four daily reminders, one per minute from 14:29 to 14:32. The date part plays no role for
    // Everyday rows.
    app.exec(QStringLiteral("insert into Everyday(Title,Task,AlarmTime,voice,picture) "
                            "values('14:29','','2020-01-01 14:29:00','',''),"
                            "('14:30','','2020-01-01 14:30:00','',''),"
                            "('14:31','','2020-01-01 14:31:00','',''),"
                            "('14:32','','2020-01-01 14:32:00','','')"));
    TForm1 form;
    // Ticks that come late each minute: 14:30:59.95, then 14:32:00.02. No minute is left out;
    // the one caught up says when it was due.
    seams.clock.current = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 59, 950));
    form.Timer3Timer();
    seams.clock.current = QDateTime(QDate(2024, 3, 5), QTime(14, 32, 0, 20));
    form.Timer3Timer();
    // A third call at the same instant. Across the three calls each minute from 14:30 to 14:32
    // appears once, and 14:29 is never shown.
    form.Timer3Timer();
    QCOMPARE(seams.messages.texts(),
        (QStringList { QStringLiteral("14:30\r"), QStringLiteral("14:31 (due at 14:31)\r"),
            QStringLiteral("14:32\r") }));
}

void TestMainWindow::exitDuringAReminderBoxEndsTheCheck()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString picture = app.writeFile(QStringLiteral("p.bmp"), bmpBytes(quadrants(64, 48)));
    const QString sound = app.writeFile(QStringLiteral("s.wav"), "RIFF");
    // Both rows fall on the same minute and share one sound and one picture, so a second box would
    // follow the first.
    app.exec(QStringLiteral("insert into Everyday(Title,Task,AlarmTime,voice,picture) "
                            "values('first','','2020-01-01 14:30:00','%1','%2'),"
                            "('second','','2020-01-01 14:30:00','%1','%2')")
                 .arg(sound, picture));
    TForm1 form;
    // The cast depends on the fake seams supplying a FakePlayer as the form's media player.
    auto *player = static_cast<FakePlayer *>(form.MediaPlayer1.get());
    seams.messages.whileOpen = [&](const tockel::MessageRequest &) {
        // Inside the first box 90 seconds pass and exit runs, as if the user quit while the box
        // was up.
        seams.clock.current = seams.clock.current.addSecs(90);
        form.ActionExitExecute();
    };
    form.Timer3Timer();
    // No wallpaper for the first, nothing at all of the second, and no further check.
    QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("first\r") });
    // The box's sound stops with the box.
    QCOMPARE(player->calls,
        (QStringList { QStringLiteral("open(%1)").arg(sound), QStringLiteral("play"),
            QStringLiteral("stop") }));
    QVERIFY(seams.desktop.calls.isEmpty());
    // Exit has switched the due timer off, so no later check fires.
    QVERIFY(!form.Timer3->enabled());
    // exit() leaves this thread's event loops refusing to run until the application's own loop
    // has run once; later tests need them.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void TestMainWindow::startUpWithoutSettings()
{
    FakeSeams seams;
    AppFolderFixture app;
    addPicture(app, QStringLiteral("a.bmp"));
    TForm1 form;
    form.StartUp();
    // With no cfg.ini, the day and due timers run and the wheel timer (Timer2) stays off.
    QVERIFY(form.Timer1->enabled());
    QVERIFY(!form.Timer2->enabled());
    QVERIFY(form.Timer3->enabled());
    // No Autorun setting means nothing is written to the autostart entries.
    QVERIFY(seams.autoStart.values.isEmpty());
    QCOMPARE(LastWallpaperDay, QStringLiteral("2024-3-5"));
    // The four desktop calls are the same sequence the wallpaper action makes.
    QCOMPARE(seams.desktop.calls.size(), 4);
    QVERIFY(form.MediaPlayer1);
    // A player exists but is not used, since no reminder falls on today.
    QVERIFY(static_cast<FakePlayer *>(form.MediaPlayer1.get())->calls.isEmpty());
}

void TestMainWindow::startUpWheelInterval_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<bool>("counting");
    // The stored value is in seconds: 600 becomes 600000 ms.
    QTest::addRow("600 seconds") << "600" << true << qint64(600000) << true;
    // 0 leaves the timer enabled but never counting.
    QTest::addRow("0 never fires") << "0" << true << qint64(0) << false;
    // A value that is not a number leaves the timer disabled with its interval at 1000.
    QTest::addRow("letters leave it off") << "ten" << false << qint64(1000) << false;
    // 5000000 seconds is 5000000000 ms, which is kept but is beyond a 32-bit int's 2147483647, so
    // the timer does not count.
    QTest::addRow("too large for the timer") << "5000000" << true << qint64(5000000000) << false;
}

void TestMainWindow::startUpWheelInterval()
{
    QFETCH(QString, stored);
    QFETCH(bool, enabled);
    QFETCH(qint64, interval);
    QFETCH(bool, counting);
    FakeSeams seams;
    AppFolderFixture app;
    writeSetting(app, QStringLiteral("WallPaper"), QStringLiteral("Wheel Interval"), stored);
    TForm1 form;
    form.StartUp();
    QCOMPARE(form.Timer2->enabled(), enabled);
    QCOMPARE(form.Timer2->interval(), interval);
    QCOMPARE(form.Timer2->isCounting(), counting);
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestMainWindow::startUpAutoRun_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("after");
    // The application's own path is the value expected once autorun adds its entry.
    const QString self = QCoreApplication::applicationFilePath();
    // "true" with no entry yet writes this program's path under the key Tockel.
    QTest::addRow("true adds it") << "true"
                                  << "" << self;
    // An existing entry pointing elsewhere is left as it is.
    QTest::addRow("true keeps another path") << "true"
                                             << "/elsewhere/Tockel"
                                             << "/elsewhere/Tockel";
    // The comparison is case-sensitive: "True" adds nothing.
    QTest::addRow("True in other case") << "True"
                                        << ""
                                        << "";
    // "false" never deletes an entry that is already there.
    QTest::addRow("false never removes") << "false"
                                         << "/elsewhere/Tockel"
                                         << "/elsewhere/Tockel";
}

void TestMainWindow::startUpAutoRun()
{
    QFETCH(QString, stored);
    QFETCH(QString, existing);
    QFETCH(QString, after);
    FakeSeams seams;
    AppFolderFixture app;
    if (!existing.isEmpty())
        seams.autoStart.values[QStringLiteral("Tockel")] = existing;
    writeSetting(app, QStringLiteral("Run"), QStringLiteral("Autorun"), stored);
    TForm1 form;
    form.StartUp();
    // value() yields an empty string when there is no entry, so an empty after means nothing was
    // written.
    QCOMPARE(seams.autoStart.values.value(QStringLiteral("Tockel")), after);
}

void TestMainWindow::startUpWithRemindersTodayPlaysAndShowsTheList()
{
    FakeSeams seams;
    AppFolderFixture app;
    // REMINDER.WAV in the app folder is the sound played with today's list.
    const QString sound = app.writeFile(QStringLiteral("REMINDER.WAV"), "RIFF");
    app.exec(QStringLiteral("insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) "
                            "values('today','k','2024-03-05 07:00:00','','')"));
    TForm1 form;
    int shown = 0;
    // StartUp returns only once the list has closed, so the closer has to be queued before the
    // call.
    closeListWhenShown(&shown);
    form.StartUp();
    QCOMPARE(shown, 1);
    QVERIFY(!Form2);
    // The sound plays while the list shows and stops when it closes.
    auto *player = static_cast<FakePlayer *>(form.MediaPlayer1.get());
    QCOMPARE(player->calls,
        (QStringList { QStringLiteral("open(%1)").arg(sound), QStringLiteral("play"),
            QStringLiteral("stop") }));
    // The player ends stopped; it does not just have stop recorded in its calls.
    QVERIFY(!player->isPlaying());

    // Without the sound the list still opens.
    QFile::remove(sound);
    // A second form on the same folder, now without the sound. shown keeps counting, so it should
    // reach 2.
    TForm1 second;
    closeListWhenShown(&shown);
    second.StartUp();
    QCOMPARE(shown, 2);
    QVERIFY(static_cast<FakePlayer *>(second.MediaPlayer1.get())->calls.isEmpty());
}

void TestMainWindow::startUpWorkAfterTheIcon()
{
    FakeSeams seams;
    // A host present at start lets the icon be made at once.
    seams.trayHost.kind = tockel::TrayHost::Kind::XEmbed;
    AppFolderFixture app;
    addPicture(app, QStringLiteral("a.bmp"));
    app.exec(QStringLiteral("insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) "
                            "values('today','k','2024-03-05 07:00:00','','')"));
    TForm1 form;
    // StartUp now only makes the icon and leaves the rest of the sequence to the event loop.
    form.setStartWorkAfterIcon(true);
    int shown = 0;
    closeListWhenShown(&shown);
    form.StartUp();
    QStringList order;
    // The start's own command, as the program queues it after the start: it waits for the
    // sequence and runs inside today's list.
    form.runAfterStartUp([&order] {
        // Form2 being set tells whether the command ran while today's list was open.
        order << (Form2 ? QStringLiteral("command in the list") : QStringLiteral("command"));
    });
    // Only the icon so far: no wallpaper change, no timers, no list.
    QVERIFY(form.trayIcon());
    QVERIFY(seams.desktop.calls.isEmpty());
    QVERIFY(!form.Timer1->enabled());
    QVERIFY(order.isEmpty());
    // QTRY_COMPARE spins the event loop, which lets the deferred sequence run: the wallpaper, the
    // timers, the list and the queued command.
    QTRY_COMPARE(shown, 1);
    QCOMPARE(LastWallpaperDay, QStringLiteral("2024-3-5"));
    QCOMPARE(seams.desktop.calls.size(), 4);
    QVERIFY(form.Timer1->enabled());
    QCOMPARE(order, QStringList { QStringLiteral("command in the list") });

    // Once the sequence ran, work goes straight to the event queue.
    form.runAfterStartUp([&order] { order << QStringLiteral("later"); });
    // The work is posted rather than run inside the call, so it has not run yet.
    QCOMPARE(order.size(), 1);
    QTRY_COMPARE(order.size(), 2);
}

void TestMainWindow::startUpWithMissingDatabaseStopsAtTheWallpaper()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    addPicture(app, QStringLiteral("a.bmp"));
    TForm1 form;
    // The start throws before the day timer and the wheel timer are switched on. Timer3, on from
    // construction, stays on, and no wallpaper day is recorded.
    QVERIFY_THROWS_EXCEPTION(tockel::Error, form.StartUp());
    QVERIFY(!form.Timer1->enabled());
    QVERIFY(!form.Timer2->enabled());
    QVERIFY(form.Timer3->enabled());
    QVERIFY(LastWallpaperDay.isEmpty());
}

void TestMainWindow::monitorChangeFitsTheWallpaperAgain()
{
    FakeSeams seams;
    seams.desktop.activeDesktop = true;
    AppFolderFixture app;
    addPicture(app, QStringLiteral("a.bmp"));
    TForm1 form;
    form.StartUp();
    const QString rendered = app.path(QStringLiteral("tmp.bmp"));
    QCOMPARE(seams.desktop.calls, QStringList { QStringLiteral("shell(%1)").arg(rendered) });
    // StartUp has installed a handler on the fake desktop for monitor changes.
    QVERIFY(seams.desktop.monitorsChanged);

    // A monitor of another size comes: a burst of changes, one fitting once they settle.
    seams.desktop.monitorList = { { QStringLiteral("DP-1"), QSize(1024, 768), {} },
        { QStringLiteral("DP-2"), QSize(1920, 1080), {} } };
    // Two changes in a row stand for the burst.
    seams.desktop.monitorsChanged();
    seams.desktop.monitorsChanged();
    // Two calls in total means the start-up call plus a single one for the whole burst.
    QTRY_COMPARE(seams.desktop.calls.size(), 2);
    QCOMPARE(seams.desktop.calls.last(), QStringLiteral("shell(%1)").arg(rendered));
    // The larger monitor gets its own rendered bitmap named after its size.
    QVERIFY(QFileInfo::exists(app.path(QStringLiteral("tmp-1920x1080.bmp"))));
    // The smaller monitor shows the common bitmap, fitted to it.
    QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("tmp-1024x768.bmp"))));
    // Fitting again reuses the same source picture and records no new HveApp row.
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp")),
        QList<QStringList> { { app.path(QStringLiteral("WallPaper/a.bmp")) } });
}

void TestMainWindow::trayButtons()
{
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    int lists = 0;
    // A left click while the list is open does nothing; then the list is closed.
    std::function<void()> whenShown = [&] {
        if (!Form2) {
            QTimer::singleShot(10, whenShown);
            return;
        }
        TForm2 *open = Form2;
        // A second left click while the list is open. Counting the visible TForm2 windows shows
        // that no second list appeared.
        form.WMTrayNotify(QSystemTrayIcon::Trigger);
        for (QWidget *w : QApplication::topLevelWidgets())
            lists += qobject_cast<TForm2 *>(w) && w->isVisible() ? 1 : 0;
        QCOMPARE(Form2, open);
        Form2->reject();
        if (QPropertyAnimation *animation = Form2->hideAnimation())
            animation->setCurrentTime(animation->duration());
    };
    QTimer::singleShot(10, whenShown);
    // This call returns only after the list it opened has closed.
    form.WMTrayNotify(QSystemTrayIcon::Trigger);
    QCOMPARE(lists, 1);
    QVERIFY(!Form2);
    form.WMTrayNotify(QSystemTrayIcon::DoubleClick); // ignored
    QVERIFY(!Form2);
    form.WMTrayNotify(QSystemTrayIcon::Context);
    // The popup is shown later, not inside the call, hence the QTRY.
    QTRY_VERIFY(form.bsSkinPopupMenu1->isVisible());
    form.ActionHide->trigger();
    QTRY_VERIFY(!form.bsSkinPopupMenu1->isVisible());
}

using Kind = tockel::TrayHost::Kind;

void TestMainWindow::trayIconWaitsForAHost_data()
{
    QTest::addColumn<Kind>("atStart");
    // Each entry in later is applied in turn through become() once the tray icon has been added.
    QTest::addColumn<QList<Kind>>("later"); // the host's changes after the start, in order
    QTest::addColumn<bool>("icon");
    // exportedMenu is true only when the host that ends up holding the icon is a StatusNotifier
    // host.
    QTest::addColumn<bool>("exportedMenu");
    QTest::addRow("xembed tray at start") << Kind::XEmbed << QList<Kind> {} << true << false;
    QTest::addRow("status notifier host at start")
        << Kind::StatusNotifier << QList<Kind> {} << true << true;
    QTest::addRow("no host yet") << Kind::None << QList<Kind> {} << false << false;
    QTest::addRow("xembed tray later")
        << Kind::None << QList<Kind> { Kind::XEmbed } << true << false;
    QTest::addRow("status notifier host later")
        << Kind::None << QList<Kind> { Kind::StatusNotifier } << true << true;
    // A panel that is both kinds registers one, then the other: the icon takes the second.
    QTest::addRow("xembed, then status notifier from the same panel")
        << Kind::None << QList<Kind> { Kind::XEmbed, Kind::StatusNotifier } << true << true;
    QTest::addRow("host gone again before it settled")
        << Kind::None << QList<Kind> { Kind::StatusNotifier, Kind::None } << false << false;
}

void TestMainWindow::trayIconWaitsForAHost()
{
    QFETCH(Kind, atStart);
    QFETCH(QList<Kind>, later);
    QFETCH(bool, icon);
    QFETCH(bool, exportedMenu);
    // A short settle time, so that the waits below stay short.
    const int settleMs = 50;
    FakeSeams seams;
    seams.trayHost.kind = atStart;
    TForm1 form;
    form.setTraySettleInterval(settleMs);
    form.AddTrayIcon();
    // With a host at start the icon is made straight away. Without one the form watches for a host
    // instead.
    QCOMPARE(form.trayIcon() != nullptr, atStart != Kind::None);
    QCOMPARE(seams.trayHost.watching, atStart == Kind::None);
    for (Kind kind : later)
        seams.trayHost.become(kind);
    // The icon comes a moment after the host, once the host has settled: not at once.
    if (atStart == Kind::None)
        QVERIFY(!form.trayIcon());
    if (icon)
        QTRY_VERIFY_WITH_TIMEOUT(form.trayIcon(), 10000);
    else
        QTest::qWait(5 * settleMs);
    QCOMPARE(form.trayIcon() != nullptr, icon);
    // The form keeps watching exactly as long as it has no icon.
    QCOMPARE(seams.trayHost.watching, !icon);
    if (icon)
        QCOMPARE(form.trayIcon()->contextMenu(), exportedMenu ? form.exportedMenu() : nullptr);
    // Only one icon, and none after exit.
    seams.trayHost.become(Kind::XEmbed);
    QTRY_VERIFY_WITH_TIMEOUT(form.trayIcon(), 10000);
    QTest::qWait(5 * settleMs);
    // However the host changed, the form owns only one QSystemTrayIcon.
    QCOMPARE(form.findChildren<QSystemTrayIcon *>().size(), 1);
    form.RemoveTrayIcon();
    QVERIFY(!form.trayIcon());
    QVERIFY(!seams.trayHost.watching);
}

void TestMainWindow::trayClicksAreHandledAfterTheCall_data()
{
    QTest::addColumn<Kind>("host");
    QTest::addRow("xembed") << Kind::XEmbed;
    QTest::addRow("status notifier") << Kind::StatusNotifier;
}

// The icon's signal comes from inside a tray host's bus call (or an X event); a modal window
// opened there would hold the call's answer until it closes.
void TestMainWindow::trayClicksAreHandledAfterTheCall()
{
    QFETCH(Kind, host);
    FakeSeams seams;
    seams.trayHost.kind = host;
    AppFolderFixture app;
    TForm1 form;
    form.AddTrayIcon();
    QVERIFY(form.trayIcon());

    bool inCall = true;
    bool openedInCall = false;
    QTimer watchdog;
    watchdog.setInterval(20);
    // Fires every 20 ms. A list seen while inCall is still true would mean it opened inside the
    // emit, so the flag is set and the list is closed.
    connect(&watchdog, &QTimer::timeout, [&] {
        if (inCall && Form2) {
            openedInCall = true;
            Form2->reject();
        }
    });
    watchdog.start();
    // The emit runs the form's slot in this call. Whatever it opens must wait until the emit has
    // returned.
    Q_EMIT form.trayIcon()->activated(QSystemTrayIcon::Trigger);
    inCall = false;
    QVERIFY(!openedInCall);
    QVERIFY(!Form2);
    int lists = 0;
    closeListWhenShown(&lists);
    QTRY_COMPARE(lists, 1);
    QTRY_VERIFY(!Form2);

    Q_EMIT form.trayIcon()->activated(QSystemTrayIcon::Context);
    // Right after the emit the popup is not yet up; it shows on a later event-loop turn.
    QVERIFY(!form.bsSkinPopupMenu1->isVisible());
    QTRY_VERIFY(form.bsSkinPopupMenu1->isVisible());
    form.ActionHide->trigger();
    QTRY_VERIFY(!form.bsSkinPopupMenu1->isVisible());
}

void TestMainWindow::menuItemsInOrder()
{
    FakeSeams seams;
    TForm1 form;
    // The separators are written as "-". Every item that is not a separator must carry an icon.
    const QStringList expected { "Add A New Reminder", "Reminder Review", "-", "Options", "-",
        "Hide This PopMenu", "-", "About", "-", "exit" };
    // The menu exported to StatusNotifier hosts lists the popup's items after today's list.
    const QList<QPair<QMenu *, QStringList>> menus { { form.bsSkinPopupMenu1, expected },
        { form.exportedMenu(), QStringList { "Today's Reminders", "-" } + expected } };
    for (const auto &[menu, items] : menus) {
        QStringList seen;
        for (QAction *a : menu->actions()) {
            // This form is built without an AppFolderFixture; only the menus' contents are read.
            seen << (a->isSeparator() ? QStringLiteral("-") : a->text());
            QVERIFY(a->isSeparator() || !a->icon().isNull());
        }
        QCOMPARE(seen, items);
    }
}

// The exported menu's first item opens today's list once the host's call is answered.
void TestMainWindow::exportedMenuOpensTodaysList()
{
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    // value(0) gives null for an empty menu, so the QVERIFY fails rather than the trigger
    // crashing.
    QAction *today = form.exportedMenu()->actions().value(0);
    QVERIFY(today);
    today->trigger();
    // trigger() returns before the list exists; it opens afterwards.
    QVERIFY(!Form2);
    int lists = 0;
    closeListWhenShown(&lists);
    QTRY_COMPARE(lists, 1);
    QTRY_VERIFY(!Form2);
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestMainWindow::exportedMenuCommandsRunAfterTheCall_data()
{
    // Reuses the rows of menuCommandsOpenTheirDialogs. Only their caption column is read here.
    menuCommandsOpenTheirDialogs_data();
}

// A host's click on an exported item is answered at once; the dialog opens after.
void TestMainWindow::exportedMenuCommandsRunAfterTheCall()
{
    QFETCH(QString, caption);
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    QAction *item = nullptr;
    // Keeps the last action whose text equals the caption, or null if none matches.
    for (QAction *a : form.exportedMenu()->actions())
        item = a->text() == caption ? a : item;
    QVERIFY(item);
    bool inCall = true;
    QString seen;
    bool openedInCall = false;
    QTimer watcher;
    watcher.setInterval(20);
    // Any modal dialog is recorded by title and closed. openedInCall notes whether it appeared
    // before trigger() returned.
    connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            openedInCall = inCall;
            seen = modal->windowTitle();
            modal->close();
        }
    });
    watcher.start();
    item->trigger();
    inCall = false;
    QVERIFY(!openedInCall);
    QTRY_COMPARE(seen, caption);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestMainWindow::menuCommandsOpenTheirDialogs_data()
{
    // action is the QAction's object name; caption is the title the opened dialog must carry.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addRow("add") << "ActionAddRmd"
                         << "Add A New Reminder";
    QTest::addRow("review") << "ActionReminderReview"
                            << "Reminder Review";
    QTest::addRow("options") << "ActionOptions"
                             << "Options";
    QTest::addRow("about") << "ActionAbout"
                           << "About";
}

// Each command opens a fresh dialog modally; the command returns once it is closed.
void TestMainWindow::menuCommandsOpenTheirDialogs()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    QString seen;
    // The handler has to be set up before the trigger, since the trigger blocks until the dialog
    // is closed.
    whenModalShown([&](QWidget *modal) {
        seen = modal->windowTitle();
        modal->close();
    });
    form.findChild<QAction *>(action)->trigger();
    QCOMPARE(seen, caption);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestMainWindow::secondDialogOfTheSameKindOpensOnTop()
{
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    int open = 0;
    // Within the first dialog's handler a second handler is set up and Options is triggered again.
    // That nested trigger returns only after the second dialog closes, and then the first one is
    // closed.
    whenModalShown([&](QWidget *first) {
        // The tray menu works while the first is open: a second options dialog opens on top.
        whenModalShown([&](QWidget *second) {
            // Counted while the second dialog is open: both Options windows are visible, so open
            // reaches 2.
            for (QWidget *w : QApplication::topLevelWidgets())
                open += w->isVisible() && w->windowTitle() == QLatin1String("Options") ? 1 : 0;
            QVERIFY(second != first);
            second->close();
        });
        form.ActionOptions->trigger();
        first->close();
    });
    form.ActionOptions->trigger();
    QCOMPARE(open, 2);
}

void TestMainWindow::closeRequestOnlyHides()
{
    FakeSeams seams;
    TForm1 form;
    form.show();
    QVERIFY(form.isVisible());
    // close() reports that the window did not close, yet the window ends up hidden.
    QVERIFY(!form.close());
    QVERIFY(!form.isVisible());
}

// QTEST_MAIN makes the QApplication and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
