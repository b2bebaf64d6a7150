/*
 * Keeps a process-wide list of folders whose real byte names are known and turns paths into system
 * bytes with it. registerFolderBytes stores or replaces a folder's text-to-bytes pair, and
 * localFileName swaps the first matching folder prefix for its bytes; a mutex guards the list
 * across threads.
 */
#include "platform/LocalPath.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QPair>
#include <climits>
#include <unistd.h>

namespace tockel {

namespace {

struct Registry
{
    QMutex mutex;
    QList<QPair<QString, QByteArray>> folders;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

QByteArray executableBytes()
{
    // readlink adds no terminator, and a result that fills the whole buffer may be cut short, so
    // such a result is refused below.
    QByteArray link(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink("/proc/self/exe", link.data(), size_t(link.size()));
    if (n <= 0 || n >= link.size())
        return {};
    link.truncate(qsizetype(n));
    return link;
}

QByteArray executableFolderBytes()
{
    const QByteArray link = executableBytes();
    const qsizetype slash = link.lastIndexOf('/');
    if (slash < 0)
        return {};
    return link.left(slash + 1);
}

void registerFolderBytes(const QString &folderText, const QByteArray &folderBytes)
{
    if (folderText.isEmpty() || folderBytes.isEmpty())
        return;
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    for (auto &entry : r.folders) {
        if (entry.first == folderText) {
            entry.second = folderBytes;
            return;
        }
    }
    r.folders.append({ folderText, folderBytes });
}

QByteArray localFileName(const QString &path)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    for (const auto &entry : std::as_const(r.folders)) {
        // Entries are tried in the order registered and the first matching prefix wins, so an
        // earlier, shorter folder shadows a longer one.
        if (path.startsWith(entry.first))
            return entry.second + QFile::encodeName(path.mid(entry.first.size()));
    }
    return QFile::encodeName(path);
}

} // namespace tockel
