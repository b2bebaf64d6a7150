#include "platform/linux/InstanceLock.h"

#include "platform/linux/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tockel {

namespace {

QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

QByteArray homeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home;
    const passwd *user = ::getpwuid(::geteuid());
    return user && user->pw_dir ? QByteArray(user->pw_dir) : QByteArray();
}

QString displayName(const QString &runtime)
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    display = InstanceLock::normalizedDisplay(display, runtime);
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return display;
}

} // namespace

InstanceLock::InstanceLock(const QString &name)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString display = displayName(shown(runtime));
    QStringList reasons;
    if (!runtime.isEmpty()) {
        const QString why = whyNotPrivate(runtime);
        if (why.isEmpty()) {
            if (tryFolder(runtime, name + QLatin1Char('-') + display + QStringLiteral(".lock")))
                return;
            reasons << m_problem;
        } else {
            reasons << QStringLiteral("XDG_RUNTIME_DIR is not private (%1)").arg(why);
        }
    }
    // The cache folder may be shared by machines (a home on the network): the host is named.
    QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    if (!cacheHome.startsWith('/')) {
        const QByteArray home = homeFolder();
        cacheHome = home.isEmpty() ? QByteArray() : home + QByteArrayLiteral("/.cache");
    }
    QString why;
    const QByteArray fallback = makePrivateFolder(cacheHome, QByteArrayLiteral("tockel"), &why);
    if (!fallback.isEmpty()) {
        QString host = QSysInfo::machineHostName();
        host.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (tryFolder(fallback,
                name + QLatin1Char('-') + host + QLatin1Char('-') + display
                    + QStringLiteral(".lock")))
            return;
        reasons << m_problem;
    } else {
        reasons << why;
    }
    m_path.clear();
    m_problem = reasons.join(QStringLiteral("; "));
}

bool InstanceLock::tryFolder(const QByteArray &folder, const QString &fileName)
{
    const QByteArray file = folder + '/' + QFile::encodeName(fileName);
    m_path = shown(file);
    const int fd
        = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        m_problem = errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(m_path)
                                   : systemFailure(file);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        m_problem = QStringLiteral("%1 is not a file of this user").arg(m_path);
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            m_heldElsewhere = true;
            return true;
        }
        errno = error;
        m_problem = systemFailure(file);
        return false;
    }
    m_fd = fd;
    m_held = true;
    return true;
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
