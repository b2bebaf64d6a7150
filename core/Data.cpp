#include "core/Data.h"

#include "core/Schema.h"
#include "platform/BoundedRead.h"
#include "platform/Error.h"
#include "platform/LocalPath.h"
#include "platform/Log.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>

using tockel::Error;

TDataModule1 *DataModule1 = nullptr;

namespace {

// Reads "YYYY-MM-DD..." into its three numbers; false when the text has no such start.
bool splitDate(const unsigned char *text, int &year, int &month, int &day)
{
    if (!text)
        return false;
    const char *p = reinterpret_cast<const char *>(text);
    while (*p == ' ')
        ++p;
    int parts[3] = { 0, 0, 0 };
    for (int i = 0; i < 3; ++i) {
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 9) {
            parts[i] = parts[i] * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        if (digits == 0)
            return false;
        if (i < 2) {
            if (*p != '-')
                return false;
            ++p;
        }
    }
    year = parts[0];
    month = parts[1];
    day = parts[2];
    return true;
}

// year(x), month(x) and day(x) over the stored date-time text; NULL for anything else.
void datePartFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const int part = static_cast<int>(reinterpret_cast<intptr_t>(sqlite3_user_data(context)));
    int ymd[3];
    if (argc != 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT
        || !splitDate(sqlite3_value_text(argv[0]), ymd[0], ymd[1], ymd[2])) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, ymd[part]);
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Error(QStringLiteral("The database driver gives no SQLite handle"));
    sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.data());
    if (!sqlite)
        throw Error(QStringLiteral("The database driver gives no SQLite handle"));
    return sqlite;
}

void registerFunctions(QSqlDatabase &db)
{
    sqlite3 *sqlite = sqliteHandle(db);
    const char *names[3] = { "year", "month", "day" };
    for (intptr_t i = 0; i < 3; ++i) {
        const int rc
            = sqlite3_create_function_v2(sqlite, names[i], 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                reinterpret_cast<void *>(i), datePartFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw Error(QString::fromUtf8(sqlite3_errmsg(sqlite)));
    }
}

QString sqlErrorText(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

int connectionCounter = 0;

qint64 monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// While another program holds the file locked, a statement waits at most BusyWaitMs for it, on the
// GUI thread. Once a wait ran out, the statements of the next BusyWaitMs fail at once, so that a
// handler running several statements against a held lock is not held for each of them.
int busyWait(void *data, int count)
{
    auto *state = static_cast<BusyState *>(data);
    const qint64 now = monotonicMs();
    if (count == 0) {
        if (now < state->failFastUntil)
            return 0;
        state->waitStarted = now;
    }
    const qint64 waited = now - state->waitStarted;
    if (waited >= BusyWaitMs) {
        state->failFastUntil = now + BusyWaitMs;
        return 0;
    }
    sqlite3_sleep(int(std::min<qint64>(10, BusyWaitMs - waited)));
    return 1;
}

// The state outlives the connection: while the file stays locked, opening it fails too, and the
// next open must not wait anew.
void installBusyWait(QSqlDatabase &db, BusyState &state)
{
    sqlite3_busy_handler(sqliteHandle(db), busyWait, &state);
}

} // namespace

QString dateTimeToDb(const QDateTime &value)
{
    return value.toString(QLatin1String(DbDateTimeFormat));
}

QDateTime dateTimeFromDb(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime value = QDateTime::fromString(t, QLatin1String(DbDateTimeFormat));
    if (!value.isValid())
        value = QDateTime::fromString(t, Qt::ISODate);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            value = date.startOfDay();
    }
    return value;
}

// ---------------------------------------------------------------------------------------------

AdoConnection::AdoConnection(const QString &connectionName)
    : m_name(connectionName + QLatin1Char('#') + QString::number(++connectionCounter))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

AdoConnection::~AdoConnection()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void AdoConnection::setConnectionString(const QString &text)
{
    if (connected())
        close();
    m_connectionString = text;
}

QString AdoConnection::dataSource() const
{
    static const QString key = QStringLiteral("Data Source=");
    const int start = m_connectionString.indexOf(key, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const int from = start + key.size();
    // The path runs to the next known key, so that a ';' inside a folder name does not cut it.
    int end = m_connectionString.indexOf(
        QStringLiteral(";Persist Security Info="), from, Qt::CaseInsensitive);
    if (end < 0)
        end = m_connectionString.size();
    return m_connectionString.mid(from, end - from);
}

bool AdoConnection::connected() const
{
    return m_db.isOpen();
}

void AdoConnection::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        return;
    const QString path = dataSource();
    if (path.isEmpty())
        throw Error(QStringLiteral("unable to open database file"));
    // SQLite would open a pipe put in the file's place, or in its journal's, and wait on it for
    // good.
    for (const char *suffix : { "", "-journal", "-wal", "-shm" })
        tockel::requireRegularFileOrMissing(path + QLatin1String(suffix));
    // mode=rw opens an existing file for reading and writing and never creates one.
    const QString mode = QStringLiteral("mode=rw");
    const QByteArray bytes = tockel::localFileName(path);
    m_folder.close();
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    bool opened = false;
    if (DatabaseFolder::pathFitsSqlite(bytes)) {
        QUrl url = QUrl::fromLocalFile(path);
        url.setQuery(mode);
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        opened = db.open();
    }
    // Too long for SQLite or not UTF-8 (also once links are resolved): reach the file through a
    // handle on its folder.
    if (!opened && m_folder.open(bytes)) {
        db.setDatabaseName(m_folder.uri(mode));
        opened = db.open();
    }
    if (!opened) {
        m_folder.close();
        const QSqlError error = db.lastError();
        throw Error(
            error.isValid() ? sqlErrorText(error) : QStringLiteral("unable to open database file"));
    }
    try {
        installBusyWait(db, m_busy);
        registerFunctions(db);
        QSqlQuery q(db);
        // Reading the schema finds a damaged file or a foreign one now, not at the first statement.
        // FULL sync keeps each committed row on disk before the statement returns. A page cache
        // of up to 32 MiB holds the reminder tables, which the due check scans every minute.
        // Reads map the file rather than copy it page by page: a wallpaper change closes the
        // connection, and the next due check reads every reminder table from the file again.
        for (const char *pragma : { "PRAGMA schema_version", "PRAGMA synchronous=FULL",
                 "PRAGMA cache_size=-32768", "PRAGMA mmap_size=268435456" }) {
            if (!q.exec(QString::fromLatin1(pragma)))
                throw Error(sqlErrorText(q.lastError()));
        }
        q.finish();
        upgradeSchema(sqliteHandle(db), path);
    } catch (...) {
        db.close();
        m_folder.close();
        throw;
    }
}

// Brings an older file to the program's schema. A file that cannot be upgraded (read-only, locked)
// or comes from a newer program is used as it is: what it lacks fails statement by statement, with
// the usual box, and the reason is in the log.
void AdoConnection::upgradeSchema(sqlite3 *handle, const QString &path)
{
    using tockel::schema::UpgradeResult;
    const UpgradeResult result = tockel::schema::bringUpToDate(handle);
    switch (result.outcome) {
    case UpgradeResult::Outcome::UpToDate:
        break;
    case UpgradeResult::Outcome::Upgraded:
        qCInfo(tockel::lcDb, "%s: schema upgraded from version %d to %d", qUtf8Printable(path),
            result.from, result.to);
        break;
    case UpgradeResult::Outcome::Newer:
        if (!m_newerNoted)
            qCWarning(tockel::lcDb,
                "%s has schema version %d, newer than this program's %d; it is used as it is",
                qUtf8Printable(path), result.from, tockel::schema::currentVersion());
        m_newerNoted = true;
        break;
    case UpgradeResult::Outcome::Failed:
        qCWarning(tockel::lcDb,
            "%s: the schema upgrade from version %d to %d failed, the file is left as it was: %s",
            qUtf8Printable(path), result.from, tockel::schema::currentVersion(),
            qUtf8Printable(result.error));
        break;
    }
}

void AdoConnection::close()
{
    // SQLite refuses to close while a statement of ours is still alive.
    for (AdoQuery *query : std::as_const(m_queries))
        query->close();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen()) {
        commitOpenTransaction();
        db.close();
        ++m_generation;
    }
    m_folder.close();
}

void AdoConnection::commitOpenTransaction()
{
    sqlite3 *handle = sqliteHandle(m_db);
    if (sqlite3_get_autocommit(handle))
        return;
    char *message = nullptr;
    if (sqlite3_exec(handle, "COMMIT", nullptr, nullptr, &message) != SQLITE_OK) {
        qCWarning(tockel::lcDb, "committing before the connection closes failed: %s",
            message ? message : sqlite3_errmsg(handle));
        sqlite3_free(message);
    }
}

QByteArray AdoConnection::changeStamp() const
{
    if (!connected())
        return {};
    sqlite3 *handle = sqliteHandle(m_db);
    if (!sqlite3_get_autocommit(handle))
        return {};
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return {};
    // The file's header: bytes 18 and 19 are 2 in write-ahead-log mode, 24 to 27 the counter.
    unsigned char header[28];
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK || header[18] == 2
        || header[19] == 2)
        return {};
    const char *name = sqlite3_db_filename(handle, "main");
    struct stat status
    {
    };
    if (!name || !*name || ::stat(name, &status) != 0)
        return {};
    const qint64 fields[] = { qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_size),
        qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec) };
    QByteArray stamp(reinterpret_cast<const char *>(fields), sizeof fields);
    stamp.append(reinterpret_cast<const char *>(header + 24), 4);
    return stamp;
}

QSqlDatabase AdoConnection::database()
{
    open();
    return QSqlDatabase::database(m_name, false);
}

// ---------------------------------------------------------------------------------------------

AdoTransaction::AdoTransaction(AdoConnection &connection)
    : m_connection(connection)
{
    sqlite3 *handle = nullptr;
    try {
        handle = sqliteHandle(m_connection.database());
    } catch (const std::exception &) {
        return;
    }
    if (!sqlite3_get_autocommit(handle))
        return;
    m_begun = sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    m_generation = m_connection.generation();
}

AdoTransaction::~AdoTransaction()
{
    // A connection closed meanwhile has committed what was written (AdoConnection::close).
    if (!m_begun || m_connection.generation() != m_generation || !m_connection.connected())
        return;
    m_connection.commitOpenTransaction();
    // A commit that failed leaves the transaction open; end it so that later statements commit.
    sqlite3 *handle = sqliteHandle(m_connection.m_db);
    if (!sqlite3_get_autocommit(handle))
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------

AdoQuery::AdoQuery(AdoConnection &connection)
    : m_connection(connection)
{
    m_connection.m_queries.append(this);
}

AdoQuery::~AdoQuery()
{
    close();
    m_connection.m_queries.removeOne(this);
}

bool AdoQuery::active() const
{
    return m_open && m_generation == m_connection.generation() && m_connection.connected();
}

void AdoQuery::close()
{
    if (m_statement) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    m_columns = 0;
    m_open = false;
    m_onRow = false;
}

void AdoQuery::setSql(const QString &text)
{
    close();
    m_sql = text;
    m_params.clear();
}

void AdoQuery::bindValue(const QString &name, const QVariant &value)
{
    QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    QVariant stored = value;
    if (value.metaType().id() == QMetaType::QDateTime)
        stored = dateTimeToDb(value.toDateTime());
    // Texts have no "null" here: an empty text is stored as the empty text.
    else if (value.metaType().id() == QMetaType::QString && value.toString().isNull())
        stored = QString(QLatin1String(""));
    for (auto &param : m_params) {
        if (param.first == key) {
            param.second = stored;
            return;
        }
    }
    m_params.append({ key, stored });
}

namespace {

QString statementError(sqlite3 *db)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

void bindParameter(sqlite3 *db, sqlite3_stmt *statement, const QString &name, const QVariant &value)
{
    const int index = sqlite3_bind_parameter_index(statement, name.toUtf8().constData());
    if (index == 0)
        throw Error(QStringLiteral("Parameter count mismatch"));
    int rc;
    switch (value.isNull() ? QMetaType::UnknownType : value.metaType().id()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(statement, index);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
        rc = sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(statement, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob(
            statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text(
            statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        throw Error(statementError(db));
}

} // namespace

void AdoQuery::open()
{
    close();
    QSqlDatabase db = m_connection.database();
    sqlite3 *handle = sqliteHandle(db);
    const QByteArray text = m_sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, &tail)
        != SQLITE_OK) {
        const QString error = statementError(handle);
        close();
        throw Error(error);
    }
    if (!m_statement)
        throw Error(QStringLiteral("The statement returned no rows to open"));
    try {
        while (tail && *tail && QChar::isSpace(uchar(*tail)))
            ++tail;
        if (tail && *tail)
            throw Error(QStringLiteral("Unable to execute multiple statements at a time"));
        for (const auto &param : std::as_const(m_params))
            bindParameter(handle, m_statement, param.first, param.second);
        m_open = true;
        m_generation = m_connection.generation();
        m_columns = sqlite3_column_count(m_statement);
        step();
        if (m_columns == 0)
            throw Error(QStringLiteral("The statement returned no rows to open"));
    } catch (...) {
        close();
        throw;
    }
}

// Moves to the next row; at the end the statement is reset, so that it holds no read lock.
void AdoQuery::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_onRow = true;
        return;
    }
    m_onRow = false;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_statement);
        return;
    }
    const QString error = statementError(sqlite3_db_handle(m_statement));
    sqlite3_reset(m_statement);
    throw Error(error);
}

void AdoQuery::execSql()
{
    close();
    QSqlDatabase db = m_connection.database();
    QSqlQuery query(db);
    bool ok;
    if (m_params.isEmpty()) {
        ok = query.exec(m_sql);
    } else {
        ok = query.prepare(m_sql);
        if (ok) {
            for (const auto &param : m_params)
                query.bindValue(param.first, param.second);
            ok = query.exec();
        }
    }
    if (!ok)
        throw Error(sqlErrorText(query.lastError()));
}

bool AdoQuery::eof() const
{
    return !active() || !m_onRow;
}

void AdoQuery::next()
{
    requireRow();
    step();
}

void AdoQuery::requireRow() const
{
    if (!active())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (!m_onRow)
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                   "deleted. Requested operation requires a current record."));
}

QVariant AdoQuery::field(int index) const
{
    requireRow();
    if (index < 0 || index >= m_columns)
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, index));
    case SQLITE_BLOB: {
        const char *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, index));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_statement, index)));
    }
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index)));
    }
    default:
        return QVariant();
    }
}

QString AdoQuery::fieldAsString(int index) const
{
    return field(index).toString();
}

int AdoQuery::fieldAsInteger(int index) const
{
    const QVariant value = field(index);
    if (value.isNull())
        return 0;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
    return static_cast<int>(number);
}

QDateTime AdoQuery::fieldAsDateTime(int index) const
{
    const QVariant value = field(index);
    if (value.isNull())
        return {};
    const QDateTime result = dateTimeFromDb(value.toString());
    if (!result.isValid())
        throw Error(QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
    return result;
}

// ---------------------------------------------------------------------------------------------

TDataModule1::TDataModule1()
    : ADOConnection1(QStringLiteral("ADOConnection1"))
    , ADOQueryTask(ADOConnection1)
    , ADOQueryComm(ADOConnection1)
    , ADOQuery1(ADOConnection1)
{
}
