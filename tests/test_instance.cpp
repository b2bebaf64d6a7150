// One running copy per session and display, and the command line, checked on the real program.
#include "platform/linux/InstanceLock.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the real program as child processes, each case with its own runtime and config folder, and
// checks from outside that one copy runs per display, that other spellings of a display meet the
// same lock, and how the command line is answered.
class TestInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void secondStartExitsAtOnce();
    void secondStartWithDisplayWrittenAnotherWay_data();
    void secondStartWithDisplayWrittenAnotherWay();
    void normalizedDisplay_data();
    void normalizedDisplay();
    void otherDisplayRuns();
    void killedHolderLeavesNoStaleLock();
    void lockInProcess();
    void answersWithoutStarting_data();
    void answersWithoutStarting();
    void exitHandedToTheRunningCopy();

private:
    QProcess *start(const QString &display, const QStringList &args = {});
    bool answers(QProcess *copy, const QString &display);
    QTemporaryDir *m_runtime = nullptr;
    QList<QProcess *> m_processes;
};

// Runs before each test function and before each data row, so every case starts with an empty
// folder and cannot find a lock or socket left by an earlier case.
void TestInstance::init()
{
    m_runtime = new QTemporaryDir;
}

// Copies are killed and waited for before the folder is deleted, so none is left running on files
// that are being removed; the list is cleared for the next case.
void TestInstance::cleanup()
{
    for (QProcess *p : m_processes) {
        p->kill();
        p->waitForFinished();
        delete p;
    }
    m_processes.clear();
    delete m_runtime;
}

// Starts a copy without waiting for it; callers then wait with answers() or waitForFinished().
// Both XDG variables point at the case's folder, so the lock, the socket and any settings land
// there, and the offscreen platform lets the copy run without a display server.
QProcess *TestInstance::start(const QString &display, const QStringList &args)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtime->path());
    env.insert(QStringLiteral("DISPLAY"), display);
    // Removed so the copy sees only the display given here, not a Wayland session the test may run
    // in.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(TOCKEL_APP_EXECUTABLE), args);
    m_processes << p;
    return p;
}

// True once the copy answers a line on the socket beside its lock (it holds the lock and its event
// loop runs); false when it ends first or no answer comes within a minute. An unknown word is
// refused and changes nothing.
bool TestInstance::answers(QProcess *copy, const QString &display)
{
    // Built the way the socket beside the lock is named: for ":46.0" this is
    // "<runtime>/irgendwaseinmaliges-:46.socket", the same file that a copy started with ":46"
    // uses.
    const QString socket = m_runtime->path() + QStringLiteral("/irgendwaseinmaliges-")
        + tockel::InstanceLock::normalizedDisplay(display, m_runtime->path())
        + QStringLiteral(".socket");
    const QDeadlineTimer deadline(60000);
    while (copy->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QLocalSocket channel;
        channel.connectToServer(socket);
        // Fails while the copy has not yet opened its server, and on a socket file left behind by
        // a killed copy.
        if (channel.waitForConnected(1000)) {
            channel.write("anyone there\n");
            // Waits in steps of up to five seconds for a whole line; a refusal counts too, since
            // any reply shows the event loop is running.
            while (!channel.canReadLine() && channel.waitForReadyRead(5000)) { }
            if (channel.canReadLine())
                return true;
        }
        if (copy->waitForFinished(100))
            return false;
    }
    return false;
}

void TestInstance::secondStartExitsAtOnce()
{
    QProcess *first = start(QStringLiteral(":41"));
    // The first copy must hold the lock and be listening before the second starts, or both would
    // race for the lock.
    QVERIFY(answers(first, QStringLiteral(":41")));
    QProcess *second = start(QStringLiteral(":41"));
    // The second copy must end by itself within 20 seconds, normally and with code 0.
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(answers(first, QStringLiteral(":41"))); // keeps running
}

void TestInstance::secondStartWithDisplayWrittenAnotherWay_data()
{
    // Each row gives one display in two spellings that normalize to the same name.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addRow("screen number added") << QStringLiteral(":46") << QStringLiteral(":46.0");
    QTest::addRow("screen number left out") << QStringLiteral(":47.0") << QStringLiteral(":47");
    QTest::addRow("local socket named") << QStringLiteral(":48") << QStringLiteral("unix:48.0");
}

// The second spelling must find the first copy's lock and exit at once, so the lock is named by
// the normalized display.
void TestInstance::secondStartWithDisplayWrittenAnotherWay()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QProcess *running = start(first);
    QVERIFY(answers(running, first));
    QProcess *again = start(second);
    QVERIFY(again->waitForFinished(20000));
    QCOMPARE(again->exitStatus(), QProcess::NormalExit);
    QCOMPARE(again->exitCode(), 0);
    QVERIFY(answers(running, first));
}

void TestInstance::normalizedDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("normalized");
    // normalizedDisplay gets the same folder in the test below, so only the first Wayland path
    // counts as inside the runtime folder.
    const QString runtime = QStringLiteral("/run/user/1000");
    QTest::addRow("plain") << QStringLiteral(":82") << QStringLiteral(":82");
    QTest::addRow("screen 0") << QStringLiteral(":82.0") << QStringLiteral(":82");
    QTest::addRow("screen 1") << QStringLiteral(":82.1") << QStringLiteral(":82");
    QTest::addRow("unix socket, screen") << QStringLiteral("unix:82.0") << QStringLiteral(":82");
    QTest::addRow("unix socket") << QStringLiteral("unix:82") << QStringLiteral(":82");
    // The leading zero is dropped, so ":082" and ":82" share one lock.
    QTest::addRow("leading zero") << QStringLiteral(":082") << QStringLiteral(":82");
    QTest::addRow("other display") << QStringLiteral(":8") << QStringLiteral(":8");
    // The host is lowercased and the screen number dropped, but the host stays in the name.
    QTest::addRow("remote host keeps its name")
        << QStringLiteral("Box.example:10.0") << QStringLiteral("box.example:10");
    // Not folded into ":10" the way "unix:" is, so a TCP display keeps a lock of its own.
    QTest::addRow("local TCP is another transport")
        << QStringLiteral("localhost:10") << QStringLiteral("localhost:10");
    QTest::addRow("not a display number") << QStringLiteral(":abc") << QStringLiteral(":abc");
    QTest::addRow("wayland name") << QStringLiteral("wayland-0") << QStringLiteral("wayland-0");
    QTest::addRow("wayland path in the runtime folder")
        << runtime + QStringLiteral("/wayland-0") << QStringLiteral("wayland-0");
    QTest::addRow("wayland path elsewhere")
        << QStringLiteral("/tmp/wayland-0") << QStringLiteral("/tmp/wayland-0");
    QTest::addRow("none") << QString() << QString();
}

void TestInstance::normalizedDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, normalized);
    QCOMPARE(tockel::InstanceLock::normalizedDisplay(display, QStringLiteral("/run/user/1000")),
        normalized);
}

// Different displays get different locks, so a copy on ":43" runs beside the one on ":42" and both
// answer.
void TestInstance::otherDisplayRuns()
{
    QProcess *first = start(QStringLiteral(":42"));
    QVERIFY(answers(first, QStringLiteral(":42")));
    QProcess *other = start(QStringLiteral(":43"));
    QVERIFY(answers(other, QStringLiteral(":43")));
    QVERIFY(answers(first, QStringLiteral(":42")));
}

void TestInstance::killedHolderLeavesNoStaleLock()
{
    QProcess *first = start(QStringLiteral(":44"));
    QVERIFY(answers(first, QStringLiteral(":44")));
    // kill() gives the copy no chance to release anything; the next copy must still get the lock,
    // so the lock does not outlive its holder.
    first->kill();
    QVERIFY(first->waitForFinished());
    // Its socket file is left behind, but only a running copy answers on it.
    QProcess *next = start(QStringLiteral(":44"));
    QVERIFY(answers(next, QStringLiteral(":44")));
}

void TestInstance::lockInProcess()
{
    // Set in the test process itself, because InstanceLock reads its folder and display from the
    // environment.
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
    qputenv("DISPLAY", ":45");
    {
        tockel::InstanceLock a(QStringLiteral("irgendwaseinmaliges"));
        QVERIFY(!a.heldElsewhere());
        QVERIFY(a.path().startsWith(m_runtime->path()));
        // A second lock object in the same process also finds the lock held.
        tockel::InstanceLock b(QStringLiteral("irgendwaseinmaliges"));
        QVERIFY(b.heldElsewhere());
    }
    // a and b were destroyed at the end of the block, so the lock is free again for c.
    tockel::InstanceLock c(QStringLiteral("irgendwaseinmaliges"));
    QVERIFY(!c.heldElsewhere());
}

void TestInstance::answersWithoutStarting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("running"); // whether a copy runs on the display already
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The expected --version output is built from the version that the build passes in, and it
    // ends with a newline.
    const QString version = QStringLiteral("Tockel " TOCKEL_TEST_VERSION "\n");
    QTest::addRow("help") << QStringList { "--help" } << false << 0 << "Usage: Tockel "
                          << "";
    QTest::addRow("help beside a running copy")
        << QStringList { "--help" } << true << 0 << "Usage: Tockel "
        << "";
    QTest::addRow("version") << QStringList { "--version" } << false << 0 << version << "";
    QTest::addRow("unknown argument") << QStringList { "--some", "args" } << false << 2 << ""
                                      << "Tockel: unknown argument '--some'";
    // A wrong argument is answered by this start itself with code 2, even while a copy runs.
    QTest::addRow("unknown argument beside a running copy")
        << QStringList { "--some" } << true << 2 << ""
        << "Usage: Tockel ";
    // Two commands at once are refused with code 2 while a copy runs.
    QTest::addRow("two commands") << QStringList { "--add", "--today" } << true << 2 << ""
                                  << "one option at a time";
    // With no copy to end, --exit exits with 0 and prints nothing on either stream.
    QTest::addRow("exit with no copy running") << QStringList { "--exit" } << false << 0 << ""
                                               << "";
}

// Help, version, a wrong argument and --exit with nothing to end are answered at once; the running
// copy, if any, goes on.
void TestInstance::answersWithoutStarting()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, running);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess *first = nullptr;
    if (running) {
        first = start(QStringLiteral(":46"));
        QVERIFY(answers(first, QStringLiteral(":46")));
    }
    // This start uses the same display as the running copy, so it meets the held lock.
    QProcess *p = start(QStringLiteral(":46"), arguments);
    QVERIFY(p->waitForFinished(20000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), exitCode);
    const QString stdOut = QString::fromLocal8Bit(p->readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p->readAllStandardError());
    // An empty expectation means the stream must be empty; otherwise stdout need only begin with
    // the text and stderr only contain it.
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    if (err.isEmpty())
        QCOMPARE(stdErr, QString());
    else
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    // A wrong argument gets what was wrong, the two usage lines and where to read more.
    if (exitCode == 2) {
        QCOMPARE(stdErr.count(QLatin1Char('\n')), 4);
        QVERIFY(stdErr.contains(QLatin1String("Usage: Tockel ")));
        QVERIFY(stdErr.endsWith(QLatin1String("Try 'Tockel --help' for more.\n")));
    }
    if (first)
        QVERIFY(answers(first, QStringLiteral(":46")));
}

// A later start with --exit hands it to the running copy, which ends; both exit with 0.
void TestInstance::exitHandedToTheRunningCopy()
{
    QProcess *first = start(QStringLiteral(":47"));
    QVERIFY(answers(first, QStringLiteral(":47")));
    QProcess *second = start(QStringLiteral(":47"), { QStringLiteral("--exit") });
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // The running copy ends by itself, normally and with 0, once the second start has handed over
    // --exit.
    QVERIFY(first->waitForFinished(20000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    // The lock is free again: the next start runs.
    QProcess *next = start(QStringLiteral(":47"));
    QVERIFY(answers(next, QStringLiteral(":47")));
}

QTEST_GUILESS_MAIN(TestInstance)
#include "test_instance.moc"
