// The data module: the one database connection and the three shared queries.
#pragma once

#include "core/DatabaseFolder.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

class AdoQuery;
struct sqlite3;
struct sqlite3_stmt;

// How long a statement waits for a lock that another program holds on the database file.
inline constexpr int BusyWaitMs = 1000;

// The busy wait's memory (see Data.cpp).
struct BusyState
{
    qint64 waitStarted = 0;
    qint64 failFastUntil = 0;
};

// The shared connection to DB1.MDB (an SQLite file). It opens on first use, read-write, and never
// creates a missing file; at open an older file is brought to the program's schema version
// (core/Schema.h). Closing it ends every selection still open on it.
class AdoConnection
{
public:
    explicit AdoConnection(const QString &connectionName);
    ~AdoConnection();
    AdoConnection(const AdoConnection &) = delete;
    AdoConnection &operator=(const AdoConnection &) = delete;

    void setConnectionString(const QString &text);
    QString connectionString() const { return m_connectionString; }
    // The file named by the "Data Source" of the connection string.
    QString dataSource() const;

    bool connected() const;
    // Opens the file; throws tockel::Error with the engine's message.
    void open();
    void close();

    // The open database, opened on demand (throws like open()).
    QSqlDatabase database();
    // Grows by one at every close, so that selections can tell that they were ended.
    quint64 generation() const { return m_generation; }

    // A stamp of the open file's content: its identity and modification time and SQLite's change
    // counter, which every committed write moves on, from this connection or any other. Empty
    // when that cannot be told: the file is not open, a transaction is open on this connection,
    // or the file is in write-ahead-log mode, whose commits leave the counter as it is.
    QByteArray changeStamp() const;

private:
    friend class AdoQuery;

    friend class AdoTransaction;

    void upgradeSchema(sqlite3 *handle, const QString &path);
    // Commits a transaction left open, so that closing never drops rows already written.
    void commitOpenTransaction();

    QString m_name;
    // Held so that connected(), asked for every row read, needs no lookup by name.
    QSqlDatabase m_db;
    QString m_connectionString;
    quint64 m_generation = 0;
    BusyState m_busy;
    // A file newer than the program is said once in the log, not at every open.
    bool m_newerNoted = false;
    // Holds the file's folder open while the file is reached through it.
    DatabaseFolder m_folder;
    // The queries on this connection; their open selections are ended before it closes.
    QList<AdoQuery *> m_queries;
};

// Makes the writes of its lifetime on the connection one transaction, so that a batch of
// statements costs one commit (one round of disk syncs) instead of one each. It commits when it
// ends, an exception too, so each statement that succeeded stays, as it would without it. It does
// nothing when a transaction is already open or the file cannot be opened (the first statement
// then fails as it would have).
class AdoTransaction
{
public:
    explicit AdoTransaction(AdoConnection &connection);
    ~AdoTransaction();
    AdoTransaction(const AdoTransaction &) = delete;
    AdoTransaction &operator=(const AdoTransaction &) = delete;

private:
    AdoConnection &m_connection;
    quint64 m_generation = 0;
    bool m_begun = false;
};

// A query on the shared connection: SQL text, named parameters, open/close, field reading.
class AdoQuery
{
public:
    explicit AdoQuery(AdoConnection &connection);
    ~AdoQuery();
    AdoQuery(const AdoQuery &) = delete;
    AdoQuery &operator=(const AdoQuery &) = delete;

    bool active() const;
    void close();

    void setSql(const QString &text);
    QString sql() const { return m_sql; }

    // Binds a parameter by name (":p0" or "p0"). Date-times are stored as "yyyy-MM-dd HH:mm:ss".
    void bindValue(const QString &name, const QVariant &value);

    // Opens a selection, positioned on its first row; throws tockel::Error.
    void open();
    // Runs a statement that returns no rows; the query is left closed. Throws tockel::Error.
    void execSql();

    bool eof() const;
    void next();
    // Fields of the current row; reading a closed query or past the end throws tockel::Error.
    QVariant field(int index) const;
    QString fieldAsString(int index) const;
    int fieldAsInteger(int index) const;
    QDateTime fieldAsDateTime(int index) const;

private:
    void requireRow() const;
    void step();

    AdoConnection &m_connection;
    QString m_sql;
    QList<QPair<QString, QVariant>> m_params;
    // An open selection reads SQLite's statement directly: going through QSqlQuery costs about
    // ten times as much per row, and the due check reads the every-day table whole each minute.
    sqlite3_stmt *m_statement = nullptr;
    quint64 m_generation = 0;
    int m_columns = 0;
    bool m_open = false;
    bool m_onRow = false;
};

// Date-times in the database are text of this form.
inline constexpr const char *DbDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
QString dateTimeToDb(const QDateTime &value);
// Reads the stored text form (also a bare date); an invalid QDateTime when it is not one.
QDateTime dateTimeFromDb(const QString &text);

class TDataModule1
{
public:
    TDataModule1();

    AdoConnection ADOConnection1;
    AdoQuery ADOQueryTask;
    AdoQuery ADOQueryComm;
    AdoQuery ADOQuery1;
};

// The one data module, created at start-up before the main window.
extern TDataModule1 *DataModule1;
