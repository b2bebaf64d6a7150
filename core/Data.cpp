#include "Data.h"

#include "Error.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QSqlRecord>
#include <limits>
#include <sqlite3.h>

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
    int parts[3] = {0, 0, 0};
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

void registerFunctions(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Error(QStringLiteral("The database driver gives no SQLite handle"));
    sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.data());
    const char *names[3] = {"year", "month", "day"};
    for (intptr_t i = 0; i < 3; ++i) {
        const int rc = sqlite3_create_function_v2(sqlite, names[i], 1,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                  reinterpret_cast<void *>(i), datePartFunction,
                                                  nullptr, nullptr, nullptr);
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
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

AdoConnection::~AdoConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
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
    int end = m_connectionString.indexOf(QStringLiteral(";Persist Security Info="), from,
                                         Qt::CaseInsensitive);
    if (end < 0)
        end = m_connectionString.size();
    return m_connectionString.mid(from, end - from);
}

bool AdoConnection::connected() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}

void AdoConnection::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        return;
    const QString path = dataSource();
    if (path.isEmpty())
        throw Error(QStringLiteral("unable to open database file"));
    // mode=rw opens an existing file for reading and writing and never creates one.
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw Error(sqlErrorText(db.lastError()));
    try {
        registerFunctions(db);
        QSqlQuery q(db);
        // Reading the schema finds a damaged file or a foreign one now, not at the first statement.
        // FULL sync keeps each committed row on disk before the statement returns.
        for (const char *pragma : {"PRAGMA schema_version", "PRAGMA synchronous=FULL"}) {
            if (!q.exec(QString::fromLatin1(pragma)))
                throw Error(sqlErrorText(q.lastError()));
        }
    } catch (...) {
        db.close();
        throw;
    }
}

void AdoConnection::close()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen()) {
        db.close();
        ++m_generation;
    }
}

QSqlDatabase AdoConnection::database()
{
    open();
    return QSqlDatabase::database(m_name, false);
}

// ---------------------------------------------------------------------------------------------

AdoQuery::AdoQuery(AdoConnection &connection)
    : m_connection(connection)
{
}

bool AdoQuery::active() const
{
    return m_open && m_generation == m_connection.generation() && m_connection.connected();
}

void AdoQuery::close()
{
    m_query.reset();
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
    m_params.append({key, stored});
}

void AdoQuery::open()
{
    close();
    QSqlDatabase db = m_connection.database();
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    bool ok;
    if (m_params.isEmpty()) {
        ok = query->exec(m_sql);
    } else {
        ok = query->prepare(m_sql);
        if (ok) {
            for (const auto &param : m_params)
                query->bindValue(param.first, param.second);
            ok = query->exec();
        }
    }
    if (!ok)
        throw Error(sqlErrorText(query->lastError()));
    if (!query->isSelect())
        throw Error(QStringLiteral("The statement returned no rows to open"));
    m_onRow = query->next();
    if (!m_onRow && query->lastError().isValid())
        throw Error(sqlErrorText(query->lastError()));
    m_query = std::move(query);
    m_open = true;
    m_generation = m_connection.generation();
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
    m_onRow = m_query->next();
    if (!m_onRow && m_query->lastError().isValid())
        throw Error(sqlErrorText(m_query->lastError()));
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
    if (index < 0 || index >= m_query->record().count())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_query->value(index);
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
