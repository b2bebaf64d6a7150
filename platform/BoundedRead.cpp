/*
 * Classifies what lies at a path with stat and reads regular files whole into memory under a byte
 * cap. readBoundedFile checks the type by path, opens without blocking, checks again with fstat on
 * the descriptor, then reads into a growing buffer; Descriptor closes the descriptor on every
 * return. boundedReadError turns a result into a message, and requireRegularFileOrMissing throws
 * only for special files.
 */
#include "platform/BoundedRead.h"

#include "platform/Error.h"
#include "platform/LocalPath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tockel {

namespace {

// Owns one descriptor and closes it when destroyed unless it is negative; copying is deleted so it
// is closed once.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// O_NONBLOCK makes opening a pipe with no writer return at once; only EINTR is retried, and other
// failures return -1.
int openNonBlocking(const QByteArray &name)
{
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

FileState fileStateOf(const QString &path)
{
    if (path.isEmpty())
        return FileState::Missing;
    struct stat info;
    // ENOENT and ENOTDIR mean nothing is there; any other stat error, such as EACCES, counts as
    // Unreadable.
    if (::stat(localFileName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    if (S_ISDIR(info.st_mode))
        return FileState::Folder;
    return S_ISREG(info.st_mode) ? FileState::Regular : FileState::Special;
}

BoundedReadResult readBoundedFile(const QString &path, qint64 limit)
{
    BoundedReadResult result;
    if (path.isEmpty())
        return result;
    const QByteArray name = localFileName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        result.state
            = errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.state = S_ISDIR(info.st_mode) ? FileState::Folder : FileState::Special;
        return result;
    }
    const Descriptor fd(openNonBlocking(name));
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        result.state = FileState::Unreadable;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.state = FileState::Special;
        return result;
    }
    result.state = FileState::Regular;
    // A file of exactly limit bytes is still read.
    if (info.st_size > limit) {
        result.tooLarge = true;
        return result;
    }
    // The size is only a hint (files of /proc say 0, a file may grow while read): read until the
    // end, but never more than the limit.
    QByteArray bytes;
    // One byte more than the expected size lets the loop see the end. For example, st_size 0 gives
    // 4096 bytes, and with limit 1000 and st_size 500 the buffer is min(4096, 1001) = 1001.
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(info.st_size + 1, 4096), limit + 1)));
    qint64 used = 0;
    for (;;) {
        // A full buffer of limit + 1 bytes proves the file is over the limit; below that the
        // buffer doubles, capped at limit + 1, so it never holds more.
        if (used == bytes.size()) {
            if (used > limit) {
                result.tooLarge = true;
                return result;
            }
            bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, limit + 1)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.state = FileState::Unreadable;
            return result;
        }
        if (n == 0)
            break;
        used += n;
    }
    if (used > limit) {
        result.tooLarge = true;
        return result;
    }
    bytes.truncate(qsizetype(used));
    result.bytes = std::move(bytes);
    return result;
}

QString boundedReadError(const QString &path, const BoundedReadResult &result, qint64 limit)
{
    // Checked before the state, since a file that is too large still has state Regular.
    if (result.tooLarge)
        return QStringLiteral("%1 is larger than %2 bytes and is not read").arg(path).arg(limit);
    switch (result.state) {
    case FileState::Missing:
        return QStringLiteral("%1 does not exist").arg(path);
    case FileState::Folder:
        return QStringLiteral("%1 is a folder").arg(path);
    case FileState::Special:
        return QStringLiteral("%1 is not a regular file and is not read").arg(path);
    case FileState::Unreadable:
        return QStringLiteral("%1 cannot be read").arg(path);
    case FileState::Regular:
        break;
    }
    return {};
}

void requireRegularFileOrMissing(const QString &path)
{
    // Missing, folder and unreadable paths do not throw here.
    if (fileStateOf(path) == FileState::Special)
        throw Error(QStringLiteral("%1 is not a regular file and is not opened").arg(path));
}

} // namespace tockel
