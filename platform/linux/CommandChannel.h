// Commands for the running copy: a local socket beside the instance lock, in the user's private
// runtime folder. The running copy listens; a later start connects, sends one word on a line and
// waits until the copy answers that it took it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace tockel {

class CommandChannel : public QObject
{
    Q_OBJECT
public:
    CommandChannel(const QString &path, const QStringList &words, QObject *parent = nullptr);
    ~CommandChannel() override;

    // Starts listening, for the user alone. Call it only while holding the instance lock: a socket
    // of this user found then that nothing answers on was left by a copy that was killed, and is
    // replaced; anything else at the path stays, and then errorString() says why it failed.
    bool listen();
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // Hands word to the copy that listens at path. True once that copy answered that it took the
    // word; false when none listens, the word is not one it knows, or no answer came in time.
    static bool send(const QString &path, const QString &word, int timeoutMs);

    // The socket's path beside the instance lock's file.
    static QString pathBesideLock(const QString &lockPath);

Q_SIGNALS:
    // One of the known words arrived. Emitted from the event loop after the sender has its
    // answer, so a handler may run a modal window.
    void received(const QString &word);

private:
    void serve(QLocalSocket *socket);
    bool removeLeftover();

    QString m_path;
    QString m_error;
    QStringList m_words;
    QLocalServer *m_server = nullptr;
};

} // namespace tockel
