/*
 * Builds the lock path from the runtime folder, the lock name and a normalized display, then opens
 * that file and takes a non-blocking exclusive flock on it. A lock held by another process sets
 * m_heldElsewhere; any other failure is logged and leaves no descriptor. The open descriptor keeps
 * the lock until the destructor closes it.
 */
#include "platform/linux/InstanceLock.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tockel {

namespace {

QString runtimeFolder()
{
    // An unset or missing XDG_RUNTIME_DIR falls back to Qt's runtime location.
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir(xdg).exists())
        return xdg;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString displayName(const QString &runtime)
{
    // The Wayland display wins over the X11 one when both are set.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    display = InstanceLock::normalizedDisplay(display, runtime);
    // Slashes would add folders to the lock path: "/tmp/wayland-0" becomes "_tmp_wayland-0".
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return display;
}

} // namespace

InstanceLock::InstanceLock(const QString &name)
{
    const QString runtime = runtimeFolder();
    m_path = runtime + QLatin1Char('/') + name + QLatin1Char('-') + displayName(runtime)
        + QStringLiteral(".lock");
    const QByteArray file = QFile::encodeName(m_path);
    // O_NOFOLLOW refuses a link at the lock path; O_CLOEXEC keeps started programs from inheriting
    // the descriptor and with it the lock.
    m_fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        qCWarning(lcCommand, "the single-instance lock %s cannot be opened: %s",
            qUtf8Printable(m_path), std::strerror(errno));
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder.
        m_heldElsewhere = (errno == EWOULDBLOCK);
        if (!m_heldElsewhere)
            qCWarning(lcCommand, "the single-instance lock %s cannot be taken: %s",
                qUtf8Printable(m_path), std::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
    }
}

QString InstanceLock::normalizedDisplay(const QString &display, const QString &runtimeFolder)
{
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        if (!runtimeFolder.isEmpty() && display.startsWith(QLatin1Char('/'))) {
            const QFileInfo socket(display);
            if (QDir(socket.path()) == QDir(runtimeFolder))
                return socket.fileName();
        }
        return display;
    }
    QString host = display.left(colon).toLower();
    const QString rest = display.mid(colon + 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    bool ok = false;
    // "unix:82.0" gives host "unix", rest "82.0", number 82, hence ":82"; ":abc" fails and stays
    // as written.
    const uint number = (dot < 0 ? rest : rest.left(dot)).toUInt(&ok);
    if (!ok)
        return display;
    // "unix" asks for the local socket, as an empty host does; "host::N" (DECnet) keeps its form.
    if (host == QLatin1String("unix"))
        host.clear();
    return host + QLatin1Char(':') + QString::number(number);
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tockel
