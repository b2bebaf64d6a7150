// One running copy per login session and display: an flock on a file in a folder only the user
// controls, held for the whole run. A killed holder leaves nothing behind that blocks the next
// start.
//
// The folder is $XDG_RUNTIME_DIR when the user owns it and nobody else may write to it; otherwise
// the private folder "tockel" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made
// with mode 0700. A folder or lock file that belongs to someone else, a folder others may write to
// and a link in place of the lock file are never used.
#pragma once

#include <QByteArray>
#include <QString>

namespace tockel {

class InstanceLock
{
public:
    // name is the lock's name; the display the program runs on is added to it.
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when another process holds the same lock.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // True when no folder fit for the lock was found, or the lock could not be taken there; then
    // problem() says why, and the program must not run unguarded.
    bool failed() const { return !m_held && !m_heldElsewhere; }
    QString problem() const { return m_problem; }
    QString path() const { return m_path; }

    // The display as one text per display, however it is written. X11: ":82", ":82.0",
    // "unix:82.0" and "unix:82" all give ":82" (a screen number names a screen of the same
    // display); a host name stays. Wayland: a socket path in the runtime folder gives its bare
    // name. Anything else stays as written.
    static QString normalizedDisplay(const QString &display, const QString &runtimeFolder);

private:
    bool tryFolder(const QByteArray &folder, const QString &fileName);

    QString m_path;
    QString m_problem;
    int m_fd = -1;
    bool m_held = false;
    bool m_heldElsewhere = false;
};

} // namespace tockel
