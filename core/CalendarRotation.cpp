// The wallpaper rotation: the next picture of the wallpaper folder not yet shown in this cycle,
// and the return of the pictures of its "done" subfolder.
#include "core/CalendarClass.h"

#include "app/TheGlobal.h"
#include "core/Data.h"
#include "core/FileNameBytes.h"
#include "core/WallpaperRender.h"
#include "platform/Log.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The entries of a folder in the order the file system gives them, every kind of entry included
// ("." and ".." too).
class Listing
{
public:
    explicit Listing(const QString &folder)
        : m_dir(opendir(tockel::fileNameBytes(folder).constData()))
        , m_error(m_dir ? 0 : errno)
    {
    }
    ~Listing()
    {
        if (m_dir)
            closedir(m_dir);
    }
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;

    bool next(QByteArray &name)
    {
        if (!m_dir)
            return false;
        const dirent *entry = readdir(m_dir);
        if (!entry)
            return false;
        name = QByteArray(entry->d_name);
        return true;
    }

    // Why the folder could not be opened; 0 when it was.
    int error() const { return m_error; }

private:
    DIR *m_dir;
    int m_error;
};

// Pictures of the current cycle that could not be loaded: passed over like shown ones until the
// cycle is complete, then tried again. Kept for the run only; the history holds shown pictures.
QSet<QString> &unloadable()
{
    static QSet<QString> paths;
    return paths;
}

bool isPicture(const QString &name)
{
    const QString upper = name.toUpper();
    return upper.contains(QStringLiteral(".JPG")) || upper.contains(QStringLiteral(".BMP"));
}

// Opens the count of the picture's showings on ADOQueryComm; true when the selection ran, with
// the count in count.
bool countShowings(const QString &path, int &count)
{
    QString result;
    OpenSql(QStringLiteral("select count(*) from hveapp where filename=") + QuotedStr(path), result,
        DataModule1->ADOQueryComm);
    if (result != QStringLiteral("Success"))
        return false;
    count = DataModule1->ADOQueryComm.fieldAsInteger(0);
    return true;
}

// The paths recorded in the history, read in one selection: a path found here has a count of at
// least 1, so the walk need not count it. Any other path is counted through OpenSql. Empty when
// the selection fails, and then every picture is counted.
QSet<QString> recordedPaths(AdoConnection &connection)
{
    QSet<QString> paths;
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select filename from HveApp"))) {
        qCWarning(tockel::lcDb, "the picture history cannot be read: %s",
            qUtf8Printable(query.lastError().text()));
        return {};
    }
    while (query.next())
        paths.insert(query.value(0).toString());
    if (query.lastError().isValid()) {
        qCWarning(tockel::lcDb, "the picture history cannot be read: %s",
            qUtf8Printable(query.lastError().text()));
        return {};
    }
    return paths;
}

// True when some entry of the folder matches the shell pattern, letter case aside.
bool anyEntryMatches(const QString &folder, const char *pattern)
{
    Listing listing(folder);
    QByteArray name;
    while (listing.next(name)) {
        if (fnmatch(pattern, name.constData(), FNM_CASEFOLD) == 0)
            return true;
    }
    return false;
}

bool isFolder(const QString &path)
{
    struct stat info;
    return stat(tockel::fileNameBytes(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Moves from to to within the file system, never replacing an entry of that name. Gives 0, or
// the reason it did not move.
int moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // File systems without the no-replace rename: a hard link fails on an existing name; a
    // folder cannot be linked and is moved only when its new name is free.
    struct stat info;
    if (lstat(from.constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode)) {
        if (link(from.constData(), to.constData()) != 0)
            return errno;
        unlink(from.constData());
        return 0;
    }
    if (lstat(to.constData(), &info) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

QString TCalendar::PickNextPicture(const QString &Folder)
{
    AdoConnection &connection = DataModule1->ADOConnection1;
    AdoQuery &query = DataModule1->ADOQueryComm;
    if (!connection.connected())
        connection.open();
    // The query and the connection are closed on every way out, also when they were open before.
    struct CloseAtEnd
    {
        AdoConnection &connection;
        AdoQuery &query;
        ~CloseAtEnd()
        {
            if (query.active())
                query.close();
            if (connection.connected())
                connection.close();
        }
    } closeAtEnd { connection, query };

    QString result = QStringLiteral("not found");
    {
        const QSet<QString> recorded = recordedPaths(connection);
        Listing listing(Folder);
        if (listing.error())
            qCWarning(tockel::lcPicture, "the wallpaper folder %s cannot be read: %s",
                qUtf8Printable(Folder), std::strerror(listing.error()));
        QByteArray entry;
        QString current;
        bool listed = false;
        bool stopped = false;
        while (!stopped && listing.next(entry)) {
            listed = true;
            current = tockel::fileNameText(entry);
            if (!isPicture(current))
                continue;
            const QString path = Folder + QLatin1Char('/') + current;
            int count = 0;
            stopped = !recorded.contains(path) && !unloadable().contains(path)
                && (!countShowings(path, count) || count == 0);
        }
        // Without a stop the current entry is the last one listed.
        if (listed) {
            const QString path = Folder + QLatin1Char('/') + current;
            const bool picture = isPicture(current);
            int count = 0;
            if (countShowings(path, count)
                && (count > 0 || !picture || unloadable().contains(path))) {
                // Every picture has been shown or passed over: the cycle is complete.
                QString deleted;
                ExecSql(QStringLiteral("delete from HveApp"), deleted, query);
                unloadable().clear();
            }
            if (picture)
                result = path;
        }
    }
    return result;
}

void TCalendar::RestoreDoneFolder(const QString &Folder)
{
    if (anyEntryMatches(Folder, "*.bmp") || anyEntryMatches(Folder, "*.jpg"))
        return;
    const QString done = Folder + QStringLiteral("/done");
    if (!isFolder(done))
        return;

    QList<QByteArray> names;
    {
        Listing listing(done);
        QByteArray name;
        while (listing.next(name))
            names << name;
    }
    const QByteArray from = tockel::fileNameBytes(done + QLatin1Char('/'));
    const QByteArray to = tockel::fileNameBytes(Folder + QLatin1Char('/'));
    // A move that fails (the name is taken, or "." and "..") is skipped.
    for (const QByteArray &name : names) {
        if (name == "." || name == "..")
            continue;
        const int error = moveWithoutReplacing(from + name, to + name);
        if (error == EEXIST)
            qCInfo(tockel::lcPicture, "%s stays in %s: the name is taken", name.constData(),
                qUtf8Printable(done));
        else if (error != 0)
            qCWarning(tockel::lcPicture, "%s cannot be moved out of %s: %s", name.constData(),
                qUtf8Printable(done), std::strerror(error));
    }
}

QString tockel::renderNextPicture(TCalendar &calendar, const QString &folder)
{
    // Each candidate is rendered once per change. One that failed and comes back (it opened a new
    // cycle) is passed over again without a second try; the third time, every candidate has failed.
    QHash<QString, int> tried;
    for (;;) {
        const QString picture = calendar.PickNextPicture(folder);
        if (picture == QStringLiteral("not found")) {
            qCInfo(lcPicture, "no picture to show in %s", qUtf8Printable(folder));
            return picture;
        }
        const int times = ++tried[picture];
        if (times > 2) {
            qCWarning(lcPicture, "no picture of %s could be shown", qUtf8Printable(folder));
            return QStringLiteral("false");
        }
        if (times == 1) {
            const WallpaperRender render = renderWallpaper(picture);
            if (!render.unloadable)
                return render.result;
        }
        unloadable().insert(picture);
    }
}
