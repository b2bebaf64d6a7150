/*
 * Converts the Windows program's Jet database DB1.MDB into Tockel's SQLite database in place.
 * convertJetDatabase reads the Jet tables through readDatabase, builds a new SQLite file under a
 * temporary name beside the original, runs the bundled schema, and copies each target table's rows
 * in one transaction. Values that do not fit are adjusted and counted in Notes. After an fsync it
 * checks that the original has not changed since it was read. It then renames the original to a
 * backup name without replacing any file, and moves the new file into the original's name. The
 * Conversion it returns carries the result, the row counts and the text that
 * convertJetDatabaseAtStart shows in a box.
 */
#include "core/JetImport.h"

#include "core/JetRead.h"
#include "core/Schema.h"
#include "platform/LeftoverFiles.h"
#include "platform/LocalPath.h"
#include "platform/Log.h"
#include "platform/MessageBoxes.h"
#include "platform/Seams.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tockel::jet {

namespace {

// How a column's value is decoded and limited: Id and Number as integers, DateTime as timestamp
// text, Title cut to 50, Path looked up and cut to 255, HistoryPath looked up but never cut, and
// Memo passed through as text.
enum class Kind { Id, Title, Memo, DateTime, Number, Path, HistoryPath };

struct TargetColumn
{
    const char *name;
    Kind kind;
};

struct TargetTable
{
    const char *name;
    const char *label; // as the box names the kind
    QList<TargetColumn> columns;
};

// Tockel's tables and columns, as the schema names them; the Jet file's names match in any case.
const QList<TargetTable> &targetTables()
{
    // Table order sets the order of inserts and of the counts in the message. Column order sets
    // the bind positions; ID comes first in every reminder table, so bind 1 is the number that
    // renumbering clears. HveApp has no ID, so its rows are never renumbered.
    static const QList<TargetTable> tables = {
        { "TaskAlarm", "once",
            { { "ID", Kind::Id }, { "Title", Kind::Title }, { "Task", Kind::Memo },
                { "AlarmTime", Kind::DateTime }, { "voice", Kind::Path },
                { "picture", Kind::Path } } },
        { "Everyday", "every day",
            { { "ID", Kind::Id }, { "Title", Kind::Title }, { "Task", Kind::Memo },
                { "AlarmTime", Kind::DateTime }, { "voice", Kind::Path },
                { "picture", Kind::Path } } },
        { "AlarmTaskWeek", "every week",
            { { "ID", Kind::Id }, { "Title", Kind::Title }, { "Task", Kind::Memo },
                { "AlarmWeek", Kind::Number }, { "AlarmTime", Kind::DateTime },
                { "voice", Kind::Path }, { "picture", Kind::Path } } },
        { "AlarmTaskMonth", "every month",
            { { "ID", Kind::Id }, { "Title", Kind::Title }, { "Task", Kind::Memo },
                { "AlarmDay", Kind::Number }, { "AlarmTime", Kind::DateTime },
                { "voice", Kind::Path }, { "picture", Kind::Path } } },
        { "AlarmTaskYear", "every year",
            { { "ID", Kind::Id }, { "Title", Kind::Title }, { "Task", Kind::Memo },
                { "AlarmDate", Kind::DateTime }, { "voice", Kind::Path },
                { "picture", Kind::Path } } },
        { "HveApp", "picture history", { { "filename", Kind::HistoryPath } } },
    };
    return tables;
}

// Lengths are counted in QString units (UTF-16 code units), as size() and truncate() count them.
constexpr int TitleLimit = 50;
constexpr int PathLimit = 255;
// How much of the application folder's tree is searched for the files the reminders name.
constexpr int IndexFileLimit = 20000;

QString schemaText()
{
    // A schema that cannot be read, or an empty one, gives empty text, which the caller reports as
    // a missing schema.
    QFile schema(QStringLiteral(":/tockel/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(schema.readAll());
}

// The files under the application folder by their relative path in lower case, so that a
// Windows path's tail can be found whatever its letter case.
class FileIndex
{
public:
    // The walk stops after IndexFileLimit files, so any file beyond that point in iteration order
    // cannot be found. Two paths that differ only in letter case share a key in m_byPath, and the
    // later one replaces the earlier. m_byName keeps every path that has the same lower-case name.
    explicit FileIndex(const QString &appFolder)
        : m_root(QDir(appFolder).absolutePath())
    {
        QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        int seen = 0;
        while (it.hasNext() && seen < IndexFileLimit) {
            const QString path = it.next();
            ++seen;
            const QString relative = QDir(m_root).relativeFilePath(path).toLower();
            m_byPath.insert(relative, path);
            m_byName[QFileInfo(path).fileName().toLower()] << path;
        }
    }

    // The file a Windows path names: its longest tail that is a path under the folder, else a file
    // of its name that is the only one of that name. Empty when there is none.
    QString find(const QString &windowsPath) const
    {
        // Example: "C:\Tockel\Sound\Ring.wav" loses "C:" and splits into Tockel, Sound and
        // Ring.wav. It then tries "tockel/sound/ring.wav", then "sound/ring.wav", then "ring.wav"
        // at the root, longest first. A UNC path has no drive to strip, and its empty leading
        // parts are skipped.
        QString path = windowsPath.trimmed();
        if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
            path = path.mid(2);
        static const QRegularExpression separators(QStringLiteral("[\\\\/]+"));
        const QStringList parts = path.split(separators, Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return {};
        for (int first = 0; first < parts.size(); ++first) {
            const QString tail = parts.mid(first).join(QLatin1Char('/')).toLower();
            const auto hit = m_byPath.constFind(tail);
            if (hit != m_byPath.constEnd())
                return hit.value();
        }
        // The fallback ignores folders. An ambiguous name, held by two or more files, gives
        // nothing rather than a guess.
        const QStringList sameName = m_byName.value(parts.last().toLower());
        return sameName.size() == 1 ? sameName.first() : QString();
    }

private:
    QString m_root;
    QHash<QString, QString> m_byPath;
    QHash<QString, QStringList> m_byName;
};

// Accepts a drive letter, a colon and a separator, or a leading double backslash. Relative names
// and Unix paths are left unchanged by the caller.
bool isWindowsPath(const QString &text)
{
    return (text.size() >= 3 && text.at(0).isLetter() && text.at(1) == QLatin1Char(':')
               && (text.at(2) == QLatin1Char('\\') || text.at(2) == QLatin1Char('/')))
        || text.startsWith(QLatin1String("\\\\"));
}

// Local time with seconds and no zone.
QString dbText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// What the conversion noticed, to be told in the box.
struct Notes
{
    int titlesShortened = 0;
    int pathsShortened = 0;
    int datesUnreadable = 0;
    int numbersUnreadable = 0;
    int renumbered = 0;
    // Entries are built as the Windows path followed by the title, cut to 50, in parentheses.
    QStringList filesNotFound; // "title: path"
    // These lines come first among the attention lines, ahead of the counted notes.
    QStringList shortfalls;
    QStringList missingTables;
};

class Writer
{
public:
    // Closing here means every early return from convertJetDatabase releases the connection, and
    // an uncommitted transaction is discarded with it.
    ~Writer() { close(); }

    bool open(const QByteArray &fileName)
    {
        // Without SQLITE_OPEN_CREATE the file must already exist; QTemporaryFile has created it
        // empty. SQLite usually returns a handle even when opening fails, so fail() can read its
        // message; a null handle means out of memory.
        if (sqlite3_open_v2(fileName.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            return fail();
        // The rollback journal is deleted at commit, so the whole database lives in the one file
        // that is later renamed into place.
        return exec("PRAGMA journal_mode=DELETE") && exec("PRAGMA synchronous=FULL");
    }
    bool exec(const char *sql)
    {
        char *message = nullptr;
        // sqlite3_exec runs every statement in the text, which is how the whole schema runs in one
        // call. The message is freed with sqlite3_free, and null is fine there.
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            m_error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
            sqlite3_free(message);
            return false;
        }
        return true;
    }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr)
            != SQLITE_OK) {
            fail();
            return nullptr;
        }
        return statement;
    }
    void close()
    {
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }
    bool fail()
    {
        m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        return false;
    }
    QString error() const { return m_error; }
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
};

// Writes one table's rows; false only when the database itself fails (a row that does not fit is
// changed to fit, or given a new number, and counted).
bool writeTable(Writer &writer, const TargetTable &target, const Table &source,
    const Database &database, const FileIndex &files, Notes &notes, int &written)
{
    // sourceIndex maps each target column to its Jet column, or -1 when the Jet table lacks it,
    // which then binds NULL. titleColumn is the Jet index of the title, used only to name files
    // that are not found.
    QStringList names;
    QStringList marks;
    QList<int> sourceIndex;
    int titleColumn = -1;
    for (const TargetColumn &column : target.columns) {
        names << QLatin1String(column.name);
        marks << QStringLiteral("?");
        sourceIndex << source.columnIndex(QLatin1String(column.name));
        if (column.kind == Kind::Title)
            titleColumn = sourceIndex.last();
    }
    // For HveApp this gives "INSERT INTO HveApp(filename) VALUES(?)".
    const QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                            .arg(QLatin1String(target.name), names.join(QLatin1Char(',')),
                                marks.join(QLatin1Char(',')));
    sqlite3_stmt *insert = writer.prepare(sql);
    if (!insert)
        return false;
    bool ok = true;
    for (const Row &row : source.rows) {
        const QString title = titleColumn >= 0 && row.value(titleColumn)
            ? decodeText(*row.value(titleColumn), database)
            : QString();
        bool hadId = false;
        for (int i = 0; i < target.columns.size(); ++i) {
            const TargetColumn &column = target.columns[i];
            const int index = sourceIndex[i];
            const int bind = i + 1;
            // A missing column and an empty cell both bind NULL.
            const Value value = index >= 0 ? row.value(index) : std::nullopt;
            if (!value) {
                sqlite3_bind_null(insert, bind);
                continue;
            }
            const int type = source.columns[index].type;
            switch (column.kind) {
            case Kind::Id:
            case Kind::Number: {
                // Integer-typed cells decode directly. Text or memo holding a number, such as " 3
                // ", is parsed after trimming.
                std::optional<qint64> number = decodeInteger(*value, type);
                if (!number && (type == Text || type == Memo)) {
                    bool isNumber = false;
                    const qint64 parsed
                        = decodeText(*value, database).trimmed().toLongLong(&isNumber);
                    if (isNumber)
                        number = parsed;
                }
                // Only an unreadable weekday or day number is counted; an unreadable ID just binds
                // NULL. hadId is set only when an ID was bound, so a renumbering retry is tried
                // only then.
                if (!number) {
                    if (column.kind == Kind::Number)
                        ++notes.numbersUnreadable;
                    sqlite3_bind_null(insert, bind);
                } else {
                    hadId = hadId || column.kind == Kind::Id;
                    sqlite3_bind_int64(insert, bind, *number);
                }
                break;
            }
            case Kind::DateTime: {
                // Only cells of the Jet DateTime type are decoded; any other type counts as
                // unreadable. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed
                // because the QByteArray dies at the end of this block, before the step.
                const QDateTime when = type == DateTime ? decodeDateTime(*value) : QDateTime();
                if (!when.isValid()) {
                    ++notes.datesUnreadable;
                    sqlite3_bind_null(insert, bind);
                } else {
                    const QByteArray text = dbText(when).toUtf8();
                    sqlite3_bind_text(
                        insert, bind, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
                break;
            }
            case Kind::Title:
            case Kind::Memo:
            case Kind::Path:
            case Kind::HistoryPath: {
                // A cell of a non-text type binds an empty string, not NULL.
                QString text
                    = (type == Text || type == Memo) ? decodeText(*value, database) : QString();
                if (column.kind == Kind::Path || column.kind == Kind::HistoryPath) {
                    // Only Windows-looking paths are looked up. A history path takes a found file
                    // of any length and is never cut, and an unfound history path keeps its
                    // Windows text without being listed.
                    if (isWindowsPath(text)) {
                        // A found file whose path the column cannot hold counts as not found.
                        const QString found = files.find(text);
                        if (!found.isEmpty()
                            && (column.kind == Kind::HistoryPath || found.size() <= PathLimit)) {
                            text = found;
                        } else if (column.kind == Kind::Path) {
                            notes.filesNotFound
                                << QStringLiteral("%1 (%2)").arg(text, title.left(TitleLimit));
                        }
                    }
                    // An unfound long Windows path is cut as well, so one row can be counted both
                    // as not found and as shortened.
                    if (column.kind == Kind::Path && text.size() > PathLimit) {
                        text.truncate(PathLimit);
                        ++notes.pathsShortened;
                    }
                } else if (column.kind == Kind::Title && text.size() > TitleLimit) {
                    text.truncate(TitleLimit);
                    ++notes.titlesShortened;
                }
                const QByteArray utf8 = text.toUtf8();
                sqlite3_bind_text(
                    insert, bind, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        // The reset lets the statement run again while keeping its bindings, so the retry only
        // needs to replace bind 1, the ID.
        int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        // A constraint failure on a row without a bound ID is not retried; it ends the table as a
        // failure.
        if (rc == SQLITE_CONSTRAINT && hadId) {
            // A number taken twice in a damaged file: the row gets a new one.
            sqlite3_bind_null(insert, 1);
            rc = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (rc == SQLITE_DONE)
                ++notes.renumbered;
        }
        // Any other outcome ends this table and the whole conversion. COMMIT is then skipped, so
        // none of the rows written so far are kept.
        if (rc != SQLITE_DONE) {
            ok = writer.fail();
            break;
        }
        // written includes renumbered rows.
        ++written;
    }
    sqlite3_finalize(insert);
    return ok;
}

bool syncPath(const QByteArray &path, bool folder)
{
    // A file is opened read-write and a folder read-only, and fsync is called on that descriptor.
    // A failure leaves errno for the caller's message.
    const int fd = ::open(path.constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Renames without ever replacing a file; false with errno set when it did not happen.
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    // Fails with EEXIST when the target exists. Any other errno, such as a file system that
    // rejects the flag, ends the caller's loop.
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
}

// Counts follow table order, and HveApp is skipped. A table that was not written shows 0, since
// value() returns 0 for an absent key.
QString message(const Conversion &conversion)
{
    QStringList counts;
    for (const TargetTable &target : targetTables()) {
        if (QLatin1String(target.name) == QLatin1String("HveApp"))
            continue;
        counts << QStringLiteral("%1: %2")
                      .arg(QLatin1String(target.label))
                      .arg(conversion.rows.value(QLatin1String(target.name)));
    }
    QString text
        = QStringLiteral(
            "Tockel has brought over the reminders of the Windows program from DB1.MDB:\r\n%1.\r\n"
            "The original file is kept as %2.")
              .arg(counts.join(QStringLiteral(", ")), QFileInfo(conversion.backupPath).fileName());
    if (!conversion.attention.isEmpty())
        text += QStringLiteral("\r\n\r\nPlease look at:\r\n- ")
            + conversion.attention.join(QStringLiteral("\r\n- "));
    return text;
}

// Example: 7 files not found lists the first 5, then "and 2 more".
QStringList attentionLines(const Notes &notes)
{
    QStringList lines = notes.shortfalls;
    lines += notes.missingTables;
    if (notes.titlesShortened)
        lines << QStringLiteral("%1 title(s) longer than 50 characters, shortened to 50")
                     .arg(notes.titlesShortened);
    if (notes.pathsShortened)
        lines << QStringLiteral("%1 sound or picture path(s) longer than 255 characters, shortened")
                     .arg(notes.pathsShortened);
    if (notes.datesUnreadable)
        lines << QStringLiteral("%1 date(s) that could not be read, left empty")
                     .arg(notes.datesUnreadable);
    if (notes.numbersUnreadable)
        lines << QStringLiteral("%1 weekday or day number(s) that could not be read, left empty")
                     .arg(notes.numbersUnreadable);
    if (notes.renumbered)
        lines << QStringLiteral("%1 reminder(s) whose number was taken twice, numbered anew")
                     .arg(notes.renumbered);
    if (!notes.filesNotFound.isEmpty()) {
        constexpr int Listed = 5;
        QString line = QStringLiteral("%1 sound or picture file(s) of Windows not found in "
                                      "Tockel's folder; choose them again:")
                           .arg(notes.filesNotFound.size());
        for (int i = 0; i < qMin<int>(Listed, notes.filesNotFound.size()); ++i)
            line += QStringLiteral("\r\n    ") + notes.filesNotFound[i];
        if (notes.filesNotFound.size() > Listed)
            line += QStringLiteral("\r\n    and %1 more").arg(notes.filesNotFound.size() - Listed);
        lines << line;
    }
    return lines;
}

Conversion failed(const QString &why)
{
    Conversion conversion;
    conversion.result = Conversion::Result::Failed;
    conversion.error = why;
    conversion.message
        = QStringLiteral("DB1.MDB is a database of the Windows program, and Tockel could not "
                         "convert it: %1.\r\nThe file is left as it was. Until it is converted "
                         "or replaced, Tockel cannot reach the reminders in it.")
              .arg(why);
    return conversion;
}

} // namespace

// A file that is not Jet returns a default-constructed Conversion, and nothing is touched.
Conversion convertJetDatabase(
    const QString &databasePath, const QString &readerProgram, const QString &appFolder)
{
    if (!isJetFile(databasePath))
        return {};
    const QByteArray original = localFileName(databasePath);
    // Size, modification time down to nanoseconds, and inode are taken before reading and compared
    // again just before the renames.
    struct stat before
    {
    };
    if (::stat(original.constData(), &before) != 0)
        return failed(errnoText(errno));

    const Database database = readDatabase(databasePath, readerProgram);
    if (!database.error.isEmpty())
        return failed(database.error);
    // At least one of the five reminder tables must be present; HveApp alone is not enough.
    int reminderTables = 0;
    for (const TargetTable &target : targetTables())
        if (database.table(QLatin1String(target.name))
            && QLatin1String(target.name) != QLatin1String("HveApp"))
            ++reminderTables;
    if (reminderTables == 0)
        return failed(QStringLiteral("it holds none of the reminder tables"));

    const QString schema = schemaText();
    if (schema.isEmpty())
        return failed(QStringLiteral("the program lacks its database schema"));

    // The new database under a temporary name beside the original; one that a kill left behind
    // goes first.
    const QString temporaryBase = databasePath + QStringLiteral(".jet-import");
    // QTemporaryFile adds a unique suffix, and auto-removal deletes the file on every failed
    // return. The file is closed again so that SQLite can open it by name.
    removeLeftoverSaveFiles(temporaryBase);
    QTemporaryFile temporary(temporaryBase + QStringLiteral(".XXXXXX"));
    temporary.setAutoRemove(true);
    if (!temporary.open())
        return failed(QStringLiteral("no new file can be written beside it (%1)")
                          .arg(temporary.errorString()));
    temporary.close();
    const QByteArray temporaryName = localFileName(temporary.fileName());

    Notes notes;
    Conversion conversion;
    {
        Writer writer;
        const FileIndex files(appFolder);
        // BEGIN and COMMIT enclose both the schema and the rows, so they land together or not at
        // all.
        bool ok = writer.open(temporaryName) && writer.exec("BEGIN")
            && writer.exec(schema.toUtf8().constData());
        for (const TargetTable &target : targetTables()) {
            if (!ok)
                break;
            const Table *source = database.table(QLatin1String(target.name));
            // A table that readDatabase lists as unreadable is reported as damaged. A missing
            // HveApp table is not reported unless it is listed that way.
            if (!source) {
                const bool listed
                    = database.unreadable.contains(QLatin1String(target.name), Qt::CaseInsensitive);
                if (listed)
                    notes.missingTables << QStringLiteral("%1: the table could not be read at "
                                                          "all (the file is damaged there)")
                                               .arg(QLatin1String(target.label));
                else if (QLatin1String(target.name) != QLatin1String("HveApp"))
                    notes.missingTables << QStringLiteral("the file has no table of %1 reminders")
                                               .arg(QLatin1String(target.label));
                continue;
            }
            int written = 0;
            ok = writeTable(writer, target, *source, database, files, notes, written);
            conversion.rows[QLatin1String(target.name)] = written;
            // storedRows is the count the Jet file claims; fewer rows read means the rest were
            // lost to damage.
            if (quint32(source->rows.size()) < source->storedRows)
                notes.shortfalls << QStringLiteral("%1: only %2 of the %3 rows the file lists "
                                                   "could be read (the file is damaged there)")
                                        .arg(QLatin1String(target.label))
                                        .arg(source->rows.size())
                                        .arg(source->storedRows);
        }
        ok = ok && writer.exec("COMMIT");
        if (!ok)
            return failed(
                QStringLiteral("the new database could not be written (%1)").arg(writer.error()));
        writer.close();
    }
    // The data must be on disk before the file takes the original's name.
    if (!syncPath(temporaryName, false))
        return failed(
            QStringLiteral("the new database could not be saved (%1)").arg(errnoText(errno)));

    // The original unchanged since it was read, or this copy would miss what changed.
    struct stat after
    {
    };
    // Any difference, including a replaced file with a new inode, stops here with the original
    // untouched and the temporary file removed.
    if (::stat(original.constData(), &after) != 0 || after.st_size != before.st_size
        || after.st_mtim.tv_sec != before.st_mtim.tv_sec
        || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec || after.st_ino != before.st_ino)
        return failed(QStringLiteral("it changed while it was being read"));

    // Names are tried in order: path + BackupSuffix, then .1 up to .999, which makes 1000 names
    // before giving up. Example: when the plain name and .1 exist, the backup becomes .2.
    QString backup = databasePath + QLatin1String(BackupSuffix);
    for (int number = 1;; ++number) {
        if (renameNoReplace(original, localFileName(backup)))
            break;
        if (errno != EEXIST || number > 999)
            return failed(QStringLiteral("it could not be renamed to %1 (%2)")
                              .arg(QFileInfo(backup).fileName(), errnoText(errno)));
        backup = databasePath + QLatin1String(BackupSuffix) + QLatin1Char('.')
            + QString::number(number);
    }
    // The original's name is free after the first rename, yet NOREPLACE still refuses a file that
    // appeared there meanwhile. On failure the backup is moved back with a plain rename, and the
    // temporary file is removed.
    if (!renameNoReplace(temporaryName, original)) {
        const int error = errno;
        // Back to how it was: the original under its own name again.
        ::rename(localFileName(backup).constData(), original.constData());
        return failed(
            QStringLiteral("the new database could not take its place (%1)").arg(errnoText(error)));
    }
    // The file now lives under the original's name, and QTemporaryFile must not remove anything
    // when it goes out of scope. The folder fsync makes both renames durable; its result is
    // ignored.
    temporary.setAutoRemove(false);
    syncPath(localFileName(QFileInfo(databasePath).absolutePath()), true);

    conversion.result = Conversion::Result::Converted;
    conversion.backupPath = backup;
    conversion.attention = attentionLines(notes);
    conversion.message = message(conversion);
    return conversion;
}

void convertJetDatabaseAtStart(const QString &appFolder)
{
    // appFolder is joined without a separator, so it has to end in one.
    const Conversion conversion = convertJetDatabase(
        appFolder + QStringLiteral("DB1.MDB"), appFolder + QLatin1String(ReaderName), appFolder);
    // A folder without a Jet DB1.MDB gives no log line and no box.
    if (conversion.result == Conversion::Result::NotJet)
        return;
    if (conversion.result == Conversion::Result::Failed)
        qCWarning(lcDb) << "the Jet DB1.MDB was not converted:" << conversion.error;
    else
        qCInfo(lcDb) << "converted the Jet DB1.MDB; the original is" << conversion.backupPath;
    MessageRequest request;
    request.text = conversion.message;
    request.icon = conversion.result == Conversion::Result::Converted ? MessageIcon::Information
                                                                      : MessageIcon::Warning;
    // The box is shown only when a message seam is set, with a warning icon for a failure and an
    // information icon for a conversion.
    if (MessageBoxes *boxes = seams().messages)
        boxes->show(request);
}

} // namespace tockel::jet
