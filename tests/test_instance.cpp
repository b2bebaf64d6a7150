// One running copy per session and display, checked on the real program.
#include "platform/linux/InstanceLock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void secondStartExitsAtOnce();
    void otherDisplayRuns();
    void killedHolderLeavesNoStaleLock();
    void lockInProcess();

private:
    QProcess *start(const QString &display, const QStringList &args = {});
    QTemporaryDir *m_runtime = nullptr;
    QList<QProcess *> m_processes;
};

void TestInstance::init()
{
    m_runtime = new QTemporaryDir;
}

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

QProcess *TestInstance::start(const QString &display, const QStringList &args)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtime->path());
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(TOCKEL_APP_EXECUTABLE), args);
    m_processes << p;
    return p;
}

void TestInstance::secondStartExitsAtOnce()
{
    QProcess *first = start(QStringLiteral(":41"));
    QVERIFY(first->waitForStarted());
    QVERIFY(!first->waitForFinished(3000)); // keeps running
    QProcess *second
        = start(QStringLiteral(":41"), { QStringLiteral("--some"), QStringLiteral("args") });
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestInstance::otherDisplayRuns()
{
    QProcess *first = start(QStringLiteral(":42"));
    QVERIFY(first->waitForStarted());
    QVERIFY(!first->waitForFinished(2000));
    QProcess *other = start(QStringLiteral(":43"));
    QVERIFY(other->waitForStarted());
    QVERIFY(!other->waitForFinished(3000));
}

void TestInstance::killedHolderLeavesNoStaleLock()
{
    QProcess *first = start(QStringLiteral(":44"));
    QVERIFY(first->waitForStarted());
    QVERIFY(!first->waitForFinished(2000));
    first->kill();
    QVERIFY(first->waitForFinished());
    QProcess *next = start(QStringLiteral(":44"));
    QVERIFY(next->waitForStarted());
    QVERIFY(!next->waitForFinished(3000));
}

void TestInstance::lockInProcess()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
    qputenv("DISPLAY", ":45");
    {
        tockel::InstanceLock a(QStringLiteral("irgendwaseinmaliges"));
        QVERIFY(!a.heldElsewhere());
        QVERIFY(a.path().startsWith(m_runtime->path()));
        tockel::InstanceLock b(QStringLiteral("irgendwaseinmaliges"));
        QVERIFY(b.heldElsewhere());
    }
    tockel::InstanceLock c(QStringLiteral("irgendwaseinmaliges"));
    QVERIFY(!c.heldElsewhere());
}

QTEST_GUILESS_MAIN(TestInstance)
#include "test_instance.moc"
