// Reminders added through TCalendar survive a kill -9 at any moment: every add that was reported
// is in the database afterwards, nothing is there twice, and the file passes SQLite's integrity
// check. A child copy of this program adds reminders until it is killed.
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "tests/support/Fakes.h"
#include "tests/support/Reminders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <csignal>
#include <random>
#include <unistd.h>

using namespace tockel::test;

namespace {

const char ChildSwitch[] = "--add-until-killed";

// The child: adds reminders of all five kinds, titles "r<n>" from n = first on, and writes each
// number to stdout once its add has been reported done.
int addUntilKilled(const QString &folder, qint64 first)
{
    AppFolder = folder;
    TDataModule1 module;
    DataModule1 = &module;
    module.ADOConnection1.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder
        + QStringLiteral("DB1.MDB;Persist Security Info=False"));
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 30));
    // A long text, so that adds spill over pages and the journal has work to do.
    const QString task = QString(1500, QLatin1Char('t'));
    const QString ready = QStringLiteral("ready\n");
    if (::write(1, ready.toLatin1().constData(), size_t(ready.size())) < 0)
        return 2;
    for (qint64 n = first;; ++n) {
        const QString title = QStringLiteral("r%1").arg(n);
        const auto kind = ReminderKind(n % 5);
        const bool ok = recordReminder(kind, title, when, kind == Monthly ? 7 : 3, task);
        if (!ok)
            return 3;
        const QByteArray line = QByteArray::number(n) + '\n';
        if (::write(1, line.constData(), size_t(line.size())) < 0)
            return 2;
    }
}

} // namespace

class TestKillAdds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportedAddsSurviveKill();
};

void TestKillAdds::reportedAddsSurviveKill()
{
    AppFolderFixture app;
    // Fixed seed: the same kill moments on every run.
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> delay(0, 400);
    QSet<qint64> reported;
    QSet<qint64> inFlight;
    qint64 next = 0;
    int kills = 0;
    for (int round = 0; round < 24; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QLatin1String(ChildSwitch), app.folder(), QString::number(next) });
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() != QProcess::Running, 60000);
        QCOMPARE(child.readLine(), QByteArray("ready\n"));
        QTest::qWait(delay(random));
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        ++kills;
        qint64 last = next - 1;
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            bool ok = false;
            const qint64 n = line.toLongLong(&ok);
            QVERIFY2(ok && n == last + 1, line.constData());
            reported.insert(n);
            last = n;
        }

        QCOMPARE(app.rows(QStringLiteral("PRAGMA integrity_check")),
            QList<QStringList> { QStringList { QStringLiteral("ok") } });
        QSet<qint64> stored;
        for (const char *table :
            { "TaskAlarm", "Everyday", "AlarmTaskWeek", "AlarmTaskMonth", "AlarmTaskYear" }) {
            const auto rows
                = app.rows(QStringLiteral("select title from %1").arg(QLatin1String(table)));
            for (const QStringList &row : rows) {
                const qint64 n = row.at(0).mid(1).toLongLong();
                QVERIFY2(!stored.contains(n), qPrintable(row.at(0)));
                stored.insert(n);
            }
        }
        for (const qint64 n : std::as_const(reported))
            QVERIFY2(stored.contains(n), qPrintable(QStringLiteral("r%1 lost").arg(n)));
        // Unreported rows can only be the adds that were under way when a kill came.
        inFlight.insert(last + 1);
        for (const qint64 n : stored - reported)
            QVERIFY2(
                inFlight.contains(n), qPrintable(QStringLiteral("r%1 was never added").arg(n)));
        next = last + 2;
    }
    QCOMPARE(kills, 24);
    QVERIFY2(reported.size() > 24, "the adds were too few to show anything");
    qInfo("%d kills, %lld adds reported", kills, qint64(reported.size()));
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], ChildSwitch) == 0) {
        QCoreApplication app(argc, argv);
        return addUntilKilled(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    }
    QCoreApplication app(argc, argv);
    TestKillAdds test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_killadds.moc"
