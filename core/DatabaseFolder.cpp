#include "core/DatabaseFolder.h"

#include <QUrl>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr const char *VfsName = "tockel-folder";
constexpr const char FolderLinkPrefix[] = "/proc/self/fd/";
// SQLite's own limit for the full path of a database on Unix.
constexpr qsizetype SqlitePathLimit = 512;

sqlite3_vfs *baseVfs = nullptr;

// Names under /proc/self/fd are kept as they are: the unix layer would resolve the folder's link
// into the long or non-UTF-8 path that this is meant to avoid.
int keepFolderLinkName(sqlite3_vfs *, const char *name, int size, char *out)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(name, FolderLinkPrefix, sizeof FolderLinkPrefix - 1) == 0) {
        if (length + 1 > size_t(size))
            return SQLITE_CANTOPEN;
        std::memcpy(out, name, length + 1);
        return SQLITE_OK;
    }
    return baseVfs->xFullPathname(baseVfs, name, size, out);
}

bool registerVfs()
{
    static const bool registered = [] {
        baseVfs = sqlite3_vfs_find(nullptr);
        if (!baseVfs)
            return false;
        static sqlite3_vfs vfs = *baseVfs;
        vfs.zName = VfsName;
        vfs.pNext = nullptr;
        vfs.xFullPathname = keepFolderLinkName;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered;
}

} // namespace

DatabaseFolder::~DatabaseFolder()
{
    close();
}

bool DatabaseFolder::pathFitsSqlite(const QByteArray &path)
{
    // Leave room for the "-journal" SQLite adds beside the file.
    return path.size() + 8 < SqlitePathLimit && QUtf8StringView(path).isValidUtf8();
}

bool DatabaseFolder::open(const QByteArray &path)
{
    close();
    if (!registerVfs())
        return false;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
    m_fileName = path.mid(slash + 1);
    m_fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return m_fd >= 0;
}

void DatabaseFolder::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString DatabaseFolder::uri(const QString &query) const
{
    const QByteArray path = QByteArray(FolderLinkPrefix) + QByteArray::number(m_fd) + '/'
        + m_fileName.toPercentEncoding("/");
    return QStringLiteral("file:") + QString::fromLatin1(path) + QLatin1Char('?') + query
        + QStringLiteral("&vfs=") + QLatin1String(VfsName);
}
