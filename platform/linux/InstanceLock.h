// One running copy per login session and display: an flock on a file in the runtime folder,
// held for the whole run. A killed holder leaves nothing behind that blocks the next start.
#pragma once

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

    // True when another process holds the same lock. A lock that could not be made at all (no
    // runtime folder, say) is not held elsewhere: the program then runs.
    bool heldElsewhere() const { return m_heldElsewhere; }
    QString path() const { return m_path; }

    // The display as one text per display, however it is written. X11: ":82", ":82.0",
    // "unix:82.0" and "unix:82" all give ":82" (a screen number names a screen of the same
    // display); a host name stays. Wayland: a socket path in the runtime folder gives its bare
    // name. Anything else stays as written.
    static QString normalizedDisplay(const QString &display, const QString &runtimeFolder);

private:
    QString m_path;
    int m_fd = -1;
    bool m_heldElsewhere = false;
};

} // namespace tockel
