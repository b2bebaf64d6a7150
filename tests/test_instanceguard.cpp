// Where the instance lock lives: a runtime folder only the user controls, else the private folder
// in the cache, never a shared or foreign folder or a link; no lock at all when no such folder can
// be had. And the signals that end the program: caught, and the real program ends as on "exit".
#include "platform/linux/CommandChannel.h"
#include "platform/linux/ExitSignals.h"
#include "platform/linux/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using tockel::InstanceLock;

namespace {

// The lock file is this name, "-", the display and ".lock"; its socket uses the same name with
// ".socket", as the paths in prepare and signalEndsTheProgram show.
const QString LockName = QStringLiteral("irgendwaseinmaliges");
// A user id that is not the one running the test (nobody).
constexpr uid_t OtherUser = 65534;

// Each value is one folder arrangement made by prepare; lockPlace uses the cases where a lock is
// still taken, in the runtime folder or in cache/tockel, and noSafePlace the three where none is.
enum class Setup {
    PrivateRuntime,
    Unset,
    SharedRuntime,
    ForeignRuntime,
    RuntimeIsLink,
    LockIsLink,
    ForeignLock,
    FolderAtLock,
    CacheFolderLeftOpen,
    CacheFolderForeign,
    CacheInSharedFolder,
    CacheInOpenFolder,
    CacheIsFile,
};

// Sets the variables for one case and puts the old values back.
class Environment
{
public:
    // qgetenv gives a null array for an unset variable, and the destructor uses that to unset it
    // again instead of setting it empty.
    Environment()
    {
        for (const char *name :
            { "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "DISPLAY", "WAYLAND_DISPLAY" })
            m_saved.append({ name, qgetenv(name) });
    }
    ~Environment()
    {
        for (const auto &[name, value] : std::as_const(m_saved)) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    QList<QPair<const char *, QByteArray>> m_saved;
};

// Creates an empty file, or empties one that exists; false if it cannot be opened for writing.
bool makeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

bool chownTo(const QString &path, uid_t user)
{
    // lchown changes the owner of a link itself, not of what it points at, and group -1 leaves the
    // group unchanged; giving a file to another user normally needs root.
    return ::lchown(QFile::encodeName(path).constData(), user, gid_t(-1)) == 0;
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    // lstat reads a link's own mode; the mask keeps the permission, setuid, setgid and sticky
    // bits, and a path that cannot be read gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestInstanceGuard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void lockPlace_data();
    void lockPlace();
    void noSafePlace_data();
    void noSafePlace();
    void signalsAreCaught_data();
    void signalsAreCaught();
    void signalEndsTheProgram_data();
    void signalEndsTheProgram();
    void programWithoutSafePlaceSaysSo();

private:
    // Prepares the folders of one case below root; false when the case needs root and this is not.
    bool prepare(Setup setup, const QString &root);
};

// Every case starts from the same base: a run folder of mode 0700 as XDG_RUNTIME_DIR, a cache path
// that is not yet made, display ":51" and no Wayland name. The switch then changes one thing. It
// returns false when a step fails or when a case needs root, and the callers skip the case either
// way.
bool TestInstanceGuard::prepare(Setup setup, const QString &root)
{
    const QString runtime = root + QStringLiteral("/run");
    const QString cache = root + QStringLiteral("/cache");
    // With display ":51" this is "<root>/run/irgendwaseinmaliges-:51.lock", the path a lock in the
    // runtime folder takes.
    const QString lock = runtime + QStringLiteral("/") + LockName + QStringLiteral("-:51.lock");
    const bool root_ = ::geteuid() == 0;
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qputenv("DISPLAY", ":51");
    qunsetenv("WAYLAND_DISPLAY");
    switch (setup) {
    case Setup::PrivateRuntime:
        return true;
    case Setup::Unset:
        qunsetenv("XDG_RUNTIME_DIR");
        return true;
    case Setup::SharedRuntime:
        // World-writable with the sticky bit, like a shared temporary folder.
        return ::chmod(QFile::encodeName(runtime).constData(), 01777) == 0;
    case Setup::ForeignRuntime:
        return root_ && chownTo(runtime, OtherUser);
    // The real folder is private, so the link in XDG_RUNTIME_DIR is the only thing that makes this
    // place unfit.
    case Setup::RuntimeIsLink: {
        const QString real = root + QStringLiteral("/real");
        QDir().mkpath(real);
        ::chmod(QFile::encodeName(real).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/link")));
        return QFile::link(real, root + QStringLiteral("/link"));
    }
    // The target is made empty, and lockPlace checks afterwards that it is still empty.
    case Setup::LockIsLink:
        return makeFile(root + QStringLiteral("/target"))
            && QFile::link(root + QStringLiteral("/target"), lock);
    case Setup::ForeignLock:
        return root_ && makeFile(lock) && chownTo(lock, OtherUser);
    case Setup::FolderAtLock:
        return QDir().mkpath(lock);
    // The program's own cache folder exists but is readable by group and others; lockPlace still
    // expects the lock there, with the folder's group and other bits cleared.
    case Setup::CacheFolderLeftOpen:
        qunsetenv("XDG_RUNTIME_DIR");
        return QDir().mkpath(cache + QStringLiteral("/tockel"))
            && ::chmod(QFile::encodeName(cache + QStringLiteral("/tockel")).constData(), 0755) == 0;
    case Setup::CacheFolderForeign:
        qunsetenv("XDG_RUNTIME_DIR");
        return root_ && QDir().mkpath(cache + QStringLiteral("/tockel"))
            && chownTo(cache + QStringLiteral("/tockel"), OtherUser);
    // A sticky shared cache still gets a lock; the same folder open to all without the sticky bit
    // is refused with "is not a folder of this user".
    case Setup::CacheInSharedFolder:
        qunsetenv("XDG_RUNTIME_DIR");
        return QDir().mkpath(cache) && ::chmod(QFile::encodeName(cache).constData(), 01777) == 0;
    case Setup::CacheInOpenFolder:
        qunsetenv("XDG_RUNTIME_DIR");
        return QDir().mkpath(cache) && ::chmod(QFile::encodeName(cache).constData(), 0777) == 0;
    // The runtime path is relative and the cache path is a plain file, so no place can be used.
    case Setup::CacheIsFile:
        qputenv("XDG_RUNTIME_DIR", "relative/run");
        return makeFile(cache);
    }
    return false;
}

// Signals this process was started with ignored would stay ignored, in it and in its children.
void TestInstanceGuard::initTestCase()
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        std::signal(signalNumber, SIG_DFL);
}

void TestInstanceGuard::lockPlace_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("inRuntime");
    // Only a private runtime folder keeps the lock; every other case falls back to cache/tockel.
    QTest::addRow("private runtime folder") << Setup::PrivateRuntime << true;
    QTest::addRow("no runtime folder") << Setup::Unset << false;
    QTest::addRow("runtime folder writable by all") << Setup::SharedRuntime << false;
    QTest::addRow("runtime folder of another user") << Setup::ForeignRuntime << false;
    QTest::addRow("runtime folder is a link") << Setup::RuntimeIsLink << false;
    QTest::addRow("link in place of the lock") << Setup::LockIsLink << false;
    QTest::addRow("lock file of another user") << Setup::ForeignLock << false;
    QTest::addRow("folder in place of the lock") << Setup::FolderAtLock << false;
    QTest::addRow("own cache folder left open") << Setup::CacheFolderLeftOpen << false;
    QTest::addRow("cache in a sticky shared folder") << Setup::CacheInSharedFolder << false;
}

// Each case gives one lock that a second taker finds held, in a folder only this user controls.
void TestInstanceGuard::lockPlace()
{
    QFETCH(Setup, setup);
    QFETCH(bool, inRuntime);
    // Declared first, so the variables are put back on every way out, including QSKIP and failed
    // checks, which return from the function.
    Environment environment;
    QTemporaryDir dir;
    if (!prepare(setup, dir.path()))
        QSKIP("this case needs root to make another user's files");
    // The trailing slash keeps startsWith from matching a sibling such as "run2"; it is chopped
    // off again for the socket check.
    const QString folder = inRuntime ? dir.path() + QStringLiteral("/run/")
                                     : dir.path() + QStringLiteral("/cache/tockel/");
    InstanceLock first(LockName);
    QVERIFY2(!first.failed(), qPrintable(first.problem()));
    QVERIFY(!first.heldElsewhere());
    QVERIFY2(first.path().startsWith(folder), qPrintable(first.path()));
    // The folder that holds the lock must have no group or other bits set.
    QCOMPARE(modeOf(QFileInfo(first.path()).path()) & 077, mode_t(0));
    InstanceLock second(LockName);
    // A second taker in the same process finds the lock held and gets the same path.
    QVERIFY(second.heldElsewhere());
    QCOMPARE(second.path(), first.path());
    // section(u'/', 0, -2) drops the last part, so "<folder>/x.socket" becomes "<folder>", which
    // shows the socket is placed beside the lock.
    QCOMPARE(tockel::CommandChannel::pathBesideLock(second.path()).section(u'/', 0, -2),
        folder.chopped(1));
    // Whatever a link in place of the lock points at is left as it was.
    if (setup == Setup::LockIsLink)
        QCOMPARE(QFileInfo(dir.path() + QStringLiteral("/target")).size(), 0);
}

void TestInstanceGuard::noSafePlace_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("reason");
    QTest::addRow("cache folder of another user")
        << Setup::CacheFolderForeign << "belongs to another user";
    QTest::addRow("cache in a folder open to all")
        << Setup::CacheInOpenFolder << "is not a folder of this user";
    QTest::addRow("cache is a file, runtime relative")
        << Setup::CacheIsFile << "is not an absolute path";
}

// No folder fit for the lock: no lock is taken, none is held elsewhere, and the reason is given.
void TestInstanceGuard::noSafePlace()
{
    QFETCH(Setup, setup);
    QFETCH(QString, reason);
    Environment environment;
    QTemporaryDir dir;
    if (!prepare(setup, dir.path()))
        QSKIP("this case needs root to make another user's files");
    InstanceLock lock(LockName);
    QVERIFY(lock.failed());
    QVERIFY(!lock.heldElsewhere());
    QVERIFY2(lock.problem().contains(reason), qPrintable(lock.problem()));
    QCOMPARE(lock.path(), QString());
}

void TestInstanceGuard::signalsAreCaught_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addRow("SIGTERM") << int(SIGTERM);
    QTest::addRow("SIGINT") << int(SIGINT);
    QTest::addRow("SIGHUP") << int(SIGHUP);
}

void TestInstanceGuard::signalsAreCaught()
{
    QFETCH(int, signalNumber);
    // Without this object the raised signal would end the test process, since initTestCase set the
    // default action.
    tockel::ExitSignals signals_;
    QSignalSpy received(&signals_, &tockel::ExitSignals::received);
    QCOMPARE(::raise(signalNumber), 0);
    // QTRY_COMPARE lets the event loop run, so the emission may come after raise returns.
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
}

void TestInstanceGuard::signalEndsTheProgram_data()
{
    signalsAreCaught_data();
}

// The real program, sent a signal to end: exits with 0, its socket gone, its lock free.
void TestInstanceGuard::signalEndsTheProgram()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the runtime folder in dir, the socket is dir/irgendwaseinmaliges-:52.socket; when it
    // appears, the program is listening.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":52"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TOCKEL_APP_EXECUTABLE), QStringList());
    QVERIFY(program.waitForStarted());
    const QString socket = dir.filePath(LockName + QStringLiteral("-:52.socket"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    QVERIFY(program.waitForFinished(20000));
    // A normal exit with 0 shows the program caught the signal and ended itself; the default
    // action would have been reported as a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socket));
    // Made only now, after the program got its variables from env; the test process's own
    // variables are restored at the end.
    Environment environment;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    qputenv("DISPLAY", ":52");
    qunsetenv("WAYLAND_DISPLAY");
    InstanceLock next(LockName);
    QVERIFY(!next.failed());
    QVERIFY(!next.heldElsewhere());
}

// With no folder fit for the lock the program says so in its log and does not listen for commands.
void TestInstanceGuard::programWithoutSafePlaceSaysSo()
{
    // Root is needed to give cache/tockel to another user; together with the shared runtime
    // folder, this leaves no place fit for the lock.
    if (::geteuid() != 0)
        QSKIP("this case needs root to make another user's folder");
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(cache + QStringLiteral("/tockel")));
    QVERIFY(chownTo(cache + QStringLiteral("/tockel"), OtherUser));
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":53"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TOCKEL_APP_EXECUTABLE), QStringList());
    QVERIFY(program.waitForStarted());
    QByteArray log;
    // Standard error is read as it arrives and added to log until the line appears or 20 seconds
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += program.readAllStandardError()).contains("Tockel does not start"), 20000);
    QVERIFY2(log.contains("belongs to another user"), log.constData());
    // The box waits for an answer; nothing listens meanwhile.
    QCOMPARE(QDir(shared).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
        QStringList());
    QCOMPARE(QDir(cache + QStringLiteral("/tockel"))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
        QStringList());
    program.kill();
    program.waitForFinished();
}

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "test_instanceguard.moc"
