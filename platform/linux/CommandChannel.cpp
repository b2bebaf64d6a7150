/*
 * Lets the running copy take one-word commands from later starts over a local socket, and lets a
 * later start send one. listen() opens the server, and each connection it accepts goes to serve(),
 * which reads a single line, answers "ok\n" for a word in the known list or "unknown\n" otherwise,
 * closes the connection and only then emits received for a known word. send() is the client side:
 * it keeps trying to connect until its deadline, writes the word and a newline, and counts only an
 * exact "ok\n" answer as success. pathBesideLock() derives the socket path that both sides must
 * agree on.
 */
#include "platform/linux/CommandChannel.h"

#include "platform/Log.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace tockel {

namespace {

// A command is one short word; a longer line is not ours.
constexpr qint64 MaxLine = 64;
// A client that says nothing is dropped after this long.
constexpr int IdleMs = 5000;

// send() compares the whole answer with this exact text, so both ends depend on the same bytes,
// newline included.
const QByteArray Taken = QByteArrayLiteral("ok\n");
const QByteArray Refused = QByteArrayLiteral("unknown\n");

} // namespace

CommandChannel::CommandChannel(const QString &path, const QStringList &words, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_words(words)
{
}

CommandChannel::~CommandChannel()
{
    // Closing the server removes its socket file.
    if (m_server)
        m_server->close();
}

bool CommandChannel::listen()
{
    // An empty path means there is nowhere to put the socket, so the server is never created and
    // later starts cannot reach this copy.
    if (m_path.isEmpty()) {
        qCWarning(lcCommand,
            "commands from later starts cannot reach this copy: no runtime folder for its socket");
        return false;
    }
    if (!m_server) {
        m_server = new QLocalServer(this);
        // With this option Qt restricts the socket's permissions to the user who runs the program.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting clients, so the loop takes
            // all of them.
            while (QLocalSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    // Deletes whatever socket file is at the path first; otherwise listen() would fail on a file
    // left behind by a copy that was killed.
    QLocalServer::removeServer(m_path);
    if (m_server->listen(m_path))
        return true;
    qCWarning(lcCommand, "commands from later starts cannot reach this copy: %s: %s",
        qUtf8Printable(m_path), qUtf8Printable(m_server->errorString()));
    return false;
}

void CommandChannel::serve(QLocalSocket *socket)
{
    // Each accepted socket is freed once its client goes away, whether it closed itself, was
    // refused or was aborted.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The timer is a child of the socket, so it dies with the socket and never fires for a socket
    // that is gone.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
        qCWarning(lcCommand, "a later start said nothing within %d ms; dropped", IdleMs);
        socket->abort();
    });
    idle->start(IdleMs);
    // Runs on every readyRead and once straight away, because the line may already have arrived
    // before the connection was made.
    auto readLine = [this, socket] {
        if (!socket->canReadLine()) {
            // No newline yet but more than MaxLine bytes waiting: for example, 65 bytes with no
            // newline get the connection aborted.
            if (socket->bytesAvailable() > MaxLine) {
                qCWarning(lcCommand, "refused a line longer than %lld bytes",
                    static_cast<long long>(MaxLine));
                socket->abort();
            }
            return;
        }
        // One line per connection: whatever follows it is not read.
        QObject::disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        const QString word = QString::fromUtf8(socket->readLine(MaxLine + 1)).trimmed();
        const bool known = m_words.contains(word);
        socket->write(known ? Taken : Refused);
        socket->flush();
        // This closes only after the pending answer has been written, so the sender still receives
        // it.
        socket->disconnectFromServer();
        if (known)
            qCInfo(lcCommand, "took the command %s", qUtf8Printable(word));
        else
            qCWarning(lcCommand, "refused the unknown command \"%s\"", qUtf8Printable(word));
        // Queued, so the handler runs after serve() returns and the sender already has its answer.
        if (known)
            QMetaObject::invokeMethod(
                this, [this, word] { Q_EMIT received(word); }, Qt::QueuedConnection);
    };
    connect(socket, &QLocalSocket::readyRead, this, readLine);
    readLine();
}

bool CommandChannel::send(const QString &path, const QString &word, int timeoutMs)
{
    // A single deadline covers connecting, writing and reading, so the whole exchange takes at
    // most timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // A copy that holds the lock may still be starting: try again until it listens.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired()) {
            qCWarning(lcCommand, "the running copy cannot be reached at %s: %s",
                qUtf8Printable(path), qUtf8Printable(socket.errorString()));
            return false;
        }
        // A failed connect can return at once, for example when no socket file exists yet, so a 50
        // ms pause stops this from spinning.
        QThread::msleep(50);
    }
    socket.write(word.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(int(qMax<qint64>(0, deadline.remainingTime())))) {
        qCWarning(lcCommand, "the command %s cannot be handed over: %s", qUtf8Printable(word),
            qUtf8Printable(socket.errorString()));
        return false;
    }
    QByteArray answer;
    // Stops at the first newline, after more than MaxLine bytes, or when the deadline passes with
    // nothing more to read.
    while (!answer.contains('\n') && answer.size() <= MaxLine) {
        if (!socket.bytesAvailable()
            && !socket.waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
        answer += socket.readAll();
    }
    if (answer == Taken)
        return true;
    if (answer.isEmpty())
        qCWarning(lcCommand, "the running copy did not answer the command %s: %s",
            qUtf8Printable(word), qUtf8Printable(socket.errorString()));
    else
        qCWarning(lcCommand, "the running copy refused the command %s: %s", qUtf8Printable(word),
            answer.trimmed().constData());
    return false;
}

QString CommandChannel::pathBesideLock(const QString &lockPath)
{
    if (lockPath.isEmpty())
        return QString();
    QString path = lockPath;
    // For example, "a/run.lock" becomes "a/run.socket", while a path without ".lock", such as
    // "a/run", becomes "a/run.socket" too.
    if (path.endsWith(QLatin1String(".lock")))
        path.chop(5);
    return path + QStringLiteral(".socket");
}

} // namespace tockel
