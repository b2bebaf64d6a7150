// The main window while another program holds the database locked: the due checks and wallpaper
// changes fail through their usual boxes after a short wait, the tray keeps answering, a timer
// whose handler fails on every tick never stacks its boxes, and nothing is half-written.
#include "app/TheGlobal.h"
#include "app/test.h"
#include "core/Data.h"
#include "tests/support/Fakes.h"
#include "tests/support/PictureFiles.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <sqlite3.h>
#include <thread>

using namespace tockel::test;

namespace {

// Another program's exclusive transaction on the file, for the life of the object.
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString &file)
    {
        if (sqlite3_open(QFile::encodeName(file).constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open the database to lock it");
        if (sqlite3_exec(m_db, "BEGIN EXCLUSIVE; insert into today(title,task) values('x','y')",
                nullptr, nullptr, nullptr)
            != SQLITE_OK)
            qFatal("cannot lock the database");
    }
    ~ExclusiveLock()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }

private:
    sqlite3 *m_db = nullptr;
};

qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

class TestDbLock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void trayAnswersWhileTheDatabaseIsLocked();
    void lockedStatementFailsWholeAndBriefly();
    void failingTimerNeverStacksItsBoxes();
};

// Clicks on the tray icon come from outside the GUI thread at a steady pace while the due check
// runs every 100 ms against a locked file: each is answered within the busy wait's bound.
void TestDbLock::trayAnswersWhileTheDatabaseIsLocked()
{
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    form.Timer1->setEnabled(false);
    form.Timer2->setEnabled(false);
    ExclusiveLock lock(app.path(QStringLiteral("DB1.MDB")));
    form.Timer3->setInterval(100);
    form.Timer3->setEnabled(true);

    std::atomic<bool> stop { false };
    QAtomicInteger<qint64> worst = 0;
    std::atomic<int> answered { 0 };
    std::atomic<int> sent { 0 };
    std::thread clicker([&] {
        while (!stop) {
            const qint64 sentAt = monotonicMs();
            ++sent;
            QMetaObject::invokeMethod(
                &form,
                [&, sentAt] {
                    form.WMTrayNotify(QSystemTrayIcon::Context);
                    form.bsSkinPopupMenu1->hide();
                    const qint64 latency = monotonicMs() - sentAt;
                    if (latency > worst.loadRelaxed())
                        worst.storeRelaxed(latency);
                    ++answered;
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    QTest::qWait(5000);
    stop = true;
    clicker.join();
    QTRY_COMPARE(answered.load(), sent.load());
    form.Timer3->setEnabled(false);
    qInfo(
        "tray: %d clicks, worst answer %lld ms while locked", answered.load(), worst.loadRelaxed());

    // The checks ran into the lock and reported it the usual way.
    bool locked = false;
    for (const QString &text : seams.messages.texts())
        locked = locked || text.startsWith(QStringLiteral("database is locked"));
    QVERIFY2(locked, qPrintable(seams.messages.texts().join(u'|')));
    // Before, each statement waited five seconds for the lock on the GUI thread.
    QVERIFY2(worst.loadRelaxed() < 2500, qPrintable(QString::number(worst.loadRelaxed())));
}

// An insert that meets the lock fails with the engine's message after the short wait, writes
// nothing, and the statements right after it fail without waiting again.
void TestDbLock::lockedStatementFailsWholeAndBriefly()
{
    FakeSeams seams;
    AppFolderFixture app;
    QString result;
    {
        ExclusiveLock lock(app.path(QStringLiteral("DB1.MDB")));
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 5; ++i) {
            ExecSql(QStringLiteral("insert into HveApp(filename) values('/p/%1.bmp')").arg(i),
                result, DataModule1->ADOQueryComm);
            QCOMPARE(result, QStringLiteral("database is locked\r\n错误"));
        }
        const qint64 elapsed = timer.elapsed();
        qInfo("five statements against the lock: %lld ms", elapsed);
        QVERIFY2(elapsed >= BusyWaitMs - 50, "the first statement did not wait for the lock");
        QVERIFY2(elapsed < 3 * BusyWaitMs, "each statement waited for the lock anew");
    }
    QCOMPARE(seams.messages.shown.size(), 5);
    QCOMPARE(app.rows(QStringLiteral("select count(*) from HveApp")),
        QList<QStringList> { { QStringLiteral("0") } });
    QCOMPARE(app.rows(QStringLiteral("select count(*) from today")),
        QList<QStringList> { { QStringLiteral("0") } });
    // Released: the next statement goes through.
    ExecSql(QStringLiteral("insert into HveApp(filename) values('/p/after.bmp')"), result,
        DataModule1->ADOQueryComm);
    QCOMPARE(result, QStringLiteral("Success"));
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp")),
        QList<QStringList> { { QStringLiteral("/p/after.bmp") } });
}

// The wallpaper rotation every 50 ms against a locked file: each change fails in a box that stays
// open for 300 ms. The rotation's next ticks never open a box inside it.
void TestDbLock::failingTimerNeverStacksItsBoxes()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.writeFile(QStringLiteral("WallPaper/a.bmp"), bmpBytes(quadrants(16, 12)));
    TForm1 form;
    form.Timer1->setEnabled(false);
    form.Timer3->setEnabled(false);
    int depth = 0;
    int deepest = 0;
    seams.messages.whileOpen = [&](const tockel::MessageRequest &) {
        deepest = std::max(deepest, ++depth);
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
    };
    ExclusiveLock lock(app.path(QStringLiteral("DB1.MDB")));
    form.Timer2->setInterval(50);
    form.Timer2->setEnabled(true);
    QTest::qWait(2000);
    form.Timer2->setEnabled(false);
    QTRY_COMPARE(depth, 0);
    QVERIFY(seams.messages.shown.size() >= 2);
    QCOMPARE(deepest, 1);
}

QTEST_MAIN(TestDbLock)
#include "test_dblock.moc"
