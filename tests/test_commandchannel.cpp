// The command channel beside the instance lock: words handed to the listening copy, refused words,
// no listener, a socket file left by a killed copy, what else may be at its path, and a line that
// is not a command.
#include "platform/linux/CommandChannel.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using tockel::CommandChannel;

namespace {

const QStringList Words { "add", "review", "options", "today", "wallpaper", "about", "exit" };

// Sends from another thread, so that the channel in this thread can answer; returns send's result.
bool sendWhileServing(const QString &path, const QString &word, int timeoutMs)
{
    std::atomic<int> result { -1 };
    std::thread sender([&] { result = CommandChannel::send(path, word, timeoutMs) ? 1 : 0; });
    QDeadlineTimer deadline(timeoutMs + 5000);
    while (result < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    return result == 1;
}

} // namespace

class TestCommandChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void wordsReachTheListener_data();
    void wordsReachTheListener();
    void noListener();
    void socketOfAKilledCopyIsReplaced();
    void whatElseIsAtThePathStays_data();
    void whatElseIsAtThePathStays();
    void socketIsTheUsersAlone();
    void overlongLineIsDropped();
    void onlyTheFirstLineCounts();
    void pathBesideLock_data();
    void pathBesideLock();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_path;
};

void TestCommandChannel::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("irgendwaseinmaliges-:9.socket"));
}

void TestCommandChannel::cleanup()
{
    delete m_dir;
}

void TestCommandChannel::wordsReachTheListener_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("taken");
    for (const QString &word : Words)
        QTest::addRow("%s", qPrintable(word)) << word << true;
    QTest::addRow("unknown word") << "quit" << false;
    QTest::addRow("empty word") << "" << false;
    QTest::addRow("other case") << "Add" << false;
}

// A known word is answered "taken" and then reported; any other is refused and not reported.
void TestCommandChannel::wordsReachTheListener()
{
    QFETCH(QString, word);
    QFETCH(bool, taken);
    tockel::test::LogCapture log;
    CommandChannel channel(m_path, Words);
    QVERIFY(channel.listen());
    QSignalSpy received(&channel, &CommandChannel::received);
    QCOMPARE(sendWhileServing(m_path, word, 5000), taken);
    if (taken) {
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), word);
        QVERIFY(log.of("tockel.command").isEmpty());
    } else {
        QTest::qWait(100);
        QCOMPARE(received.size(), 0);
        // Both ends say why: the copy what it refused, the sender that it was refused.
        const QStringList lines = log.of("tockel.command");
        QVERIFY2(lines.contains(QStringLiteral("refused the unknown command \"%1\"").arg(word)),
            qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(
                     QStringLiteral("the running copy refused the command %1: unknown").arg(word)),
            qPrintable(lines.join('\n')));
    }
    // The channel keeps listening after each sender.
    QVERIFY(sendWhileServing(m_path, QStringLiteral("today"), 5000));
    QTRY_COMPARE(received.size(), taken ? 2 : 1);
}

void TestCommandChannel::noListener()
{
    QVERIFY(!CommandChannel::send(m_path, QStringLiteral("add"), 300));
    // A channel that stopped listening takes nothing either.
    {
        CommandChannel channel(m_path, Words);
        QVERIFY(channel.listen());
    }
    QVERIFY(!QFileInfo::exists(m_path));
    QVERIFY(!CommandChannel::send(m_path, QStringLiteral("add"), 300));
}

// A copy that was killed leaves its socket file; the next copy, holding the lock, listens anyway.
void TestCommandChannel::socketOfAKilledCopyIsReplaced()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray file = QFile::encodeName(m_path);
    QVERIFY(size_t(file.size()) < sizeof(address.sun_path));
    std::copy(file.begin(), file.end(), address.sun_path);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(m_path));
    QVERIFY(!CommandChannel::send(m_path, QStringLiteral("add"), 300));

    CommandChannel channel(m_path, Words);
    QVERIFY(channel.listen());
    QSignalSpy received(&channel, &CommandChannel::received);
    QVERIFY(sendWhileServing(m_path, QStringLiteral("add"), 5000));
    QTRY_COMPARE(received.size(), 1);
}

void TestCommandChannel::whatElseIsAtThePathStays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("another program listening") << "listening";
    QTest::addRow("a file") << "file";
    QTest::addRow("a folder") << "folder";
}

// Only a socket nothing answers on is a leftover: another program's live socket, a file or a
// folder at the path stays, and the channel does not listen.
void TestCommandChannel::whatElseIsAtThePathStays()
{
    QFETCH(QString, kind);
    QLocalServer other;
    if (kind == QLatin1String("listening")) {
        QVERIFY(other.listen(m_path));
    } else if (kind == QLatin1String("file")) {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    } else {
        QVERIFY(QDir().mkdir(m_path));
    }
    CommandChannel channel(m_path, Words);
    QVERIFY(!channel.listen());
    QVERIFY2(channel.errorString().contains(m_path), qPrintable(channel.errorString()));
    QVERIFY(QFileInfo::exists(m_path));
    if (kind == QLatin1String("listening")) {
        QLocalSocket client;
        client.connectToServer(m_path);
        QVERIFY(client.waitForConnected(2000));
        QTRY_VERIFY(other.hasPendingConnections());
    } else if (kind == QLatin1String("file")) {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
    } else {
        QVERIFY(QFileInfo(m_path).isDir());
    }
}

void TestCommandChannel::socketIsTheUsersAlone()
{
    CommandChannel channel(m_path, Words);
    QVERIFY(channel.listen());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(QFileInfo::exists(m_path));
    QCOMPARE(QFileInfo(m_path).permissions() & others, QFile::Permissions());
}

// A sender that writes more than a command's line without an end is cut off, unreported.
void TestCommandChannel::overlongLineIsDropped()
{
    CommandChannel channel(m_path, Words);
    QVERIFY(channel.listen());
    QSignalSpy received(&channel, &CommandChannel::received);
    QLocalSocket socket;
    socket.connectToServer(m_path);
    QVERIFY(socket.waitForConnected(2000));
    socket.write(QByteArray(300, 'a'));
    socket.flush();
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(received.size(), 0);
}

// One command per connection: a second line on it is neither answered nor reported.
void TestCommandChannel::onlyTheFirstLineCounts()
{
    CommandChannel channel(m_path, Words);
    QVERIFY(channel.listen());
    QSignalSpy received(&channel, &CommandChannel::received);
    QLocalSocket socket;
    QByteArray answer;
    connect(&socket, &QLocalSocket::readyRead, this, [&] { answer += socket.readAll(); });
    socket.connectToServer(m_path);
    QVERIFY(socket.waitForConnected(2000));
    socket.write("add\nexit\n");
    socket.flush();
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    answer += socket.readAll();
    QCOMPARE(answer, QByteArray("ok\n"));
    QTRY_COMPARE(received.size(), 1);
    QTest::qWait(100);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("add"));
}

void TestCommandChannel::pathBesideLock_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("socket");
    QTest::addRow("display :0") << "/run/user/1000/irgendwaseinmaliges-:0.lock"
                                << "/run/user/1000/irgendwaseinmaliges-:0.socket";
    QTest::addRow("wayland") << "/run/user/1000/irgendwaseinmaliges-wayland-0.lock"
                             << "/run/user/1000/irgendwaseinmaliges-wayland-0.socket";
    QTest::addRow("no lock file") << ""
                                  << "";
}

void TestCommandChannel::pathBesideLock()
{
    QFETCH(QString, lock);
    QFETCH(QString, socket);
    QCOMPARE(CommandChannel::pathBesideLock(lock), socket);
}

QTEST_GUILESS_MAIN(TestCommandChannel)
#include "test_commandchannel.moc"
