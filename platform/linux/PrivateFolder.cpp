#include "platform/linux/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tockel {

namespace {

QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// Qt keeps paths as text: a folder whose name does not survive the round trip would be opened
// under another name later.
bool roundTrips(const QByteArray &path)
{
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

} // namespace

QString systemFailure(const QByteArray &path)
{
    const int error = errno;
    return QStringLiteral("%1: %2").arg(shown(path), qt_error_string(error));
}

QString whyNotPrivate(const QByteArray &path)
{
    struct stat info;
    if (!path.startsWith('/'))
        return QStringLiteral("'%1' is not an absolute path").arg(shown(path));
    if (::lstat(path.constData(), &info) != 0)
        return systemFailure(path);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(shown(path));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(shown(path));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(shown(path));
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others may write to %1").arg(shown(path));
    if (!roundTrips(path))
        return QStringLiteral("the name of %1 is not valid UTF-8").arg(shown(path));
    return {};
}

QByteArray makePrivateFolder(const QByteArray &parent, const QByteArray &name, QString *why)
{
    if (!parent.startsWith('/')) {
        *why = QStringLiteral("'%1' is not an absolute path").arg(shown(parent));
        return {};
    }
    if (!roundTrips(parent)) {
        *why = QStringLiteral("the name of %1 is not valid UTF-8").arg(shown(parent));
        return {};
    }
    QDir().mkpath(shown(parent));
    // The parent may be a link (to another disk), but nobody else may move what is in it: it is
    // this user's or root's, and others may not write to it unless it is sticky.
    struct stat above;
    if (::stat(parent.constData(), &above) != 0) {
        *why = systemFailure(parent);
        return {};
    }
    if (!S_ISDIR(above.st_mode) || (above.st_uid != ::geteuid() && above.st_uid != 0)
        || ((above.st_mode & (S_IWGRP | S_IWOTH)) && !(above.st_mode & S_ISVTX))) {
        *why = QStringLiteral("%1 is not a folder of this user").arg(shown(parent));
        return {};
    }
    const QByteArray folder = parent + '/' + name;
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        *why = systemFailure(folder);
        return {};
    }
    struct stat info;
    if (::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077))
        ::chmod(folder.constData(), 0700);
    *why = whyNotPrivate(folder);
    return why->isEmpty() ? folder : QByteArray();
}

} // namespace tockel
