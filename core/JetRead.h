// Reading a Jet or ACE database (the Windows program's DB1.MDB) through the reader child
// tockel-jet-reader, and decoding the values it hands over.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tockel::jet {

// True when the bytes begin a Jet or ACE file: 00 01 00 00, then "Standard Jet DB" or
// "Standard ACE DB".
bool looksLikeJet(const QByteArray &head);
// Reads the first bytes of the file; false when it is missing, short or not Jet.
bool isJetFile(const QString &path);

// Column types as Jet stores them.
enum ColumnType : int {
    Bool = 0x01,
    Byte = 0x02,
    Int = 0x03,
    Long = 0x04,
    DateTime = 0x08,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
};

struct Column
{
    int type = 0;
    int size = 0;
    QString name;
};

using Value = std::optional<QByteArray>; // nullopt for NULL
using Row = QList<Value>;

struct Table
{
    QString name;
    quint32 storedRows = 0; // what the table definition says it holds
    QList<Column> columns;
    QList<Row> rows;
    // Index of the column of that name (any letter case), or -1.
    int columnIndex(const QString &columnName) const;
};

struct Database
{
    quint32 version = 0; // 0 Jet 3, 1 Jet 4, 2 and up ACE
    quint16 codePage = 0;
    QList<Table> tables;
    // Tables the catalog lists whose definition could not be read.
    QStringList unreadable;
    // Empty when the whole file was read; else why not.
    QString error;
    const Table *table(const QString &tableName) const;
};

// Parses and checks the reader's output; a fault in it becomes the error.
Database parseReaderOutput(const QByteArray &output);

// Limits of one reading.
inline constexpr int ReaderTimeoutMs = 60000;
inline constexpr qint64 ReaderOutputLimit = qint64(256) << 20;

// Runs the reader on the file and parses what it hands over.
Database readDatabase(const QString &path, const QString &readerProgram);

// Text as the file stores it: Jet 4 and ACE as UTF-16 with or without its one-byte compression,
// Jet 3 in the code page of the file's header.
QString decodeText(const QByteArray &stored, const Database &database);

// A stored date-time: days since 1899-12-30 (negative before it, the fraction adding the time of
// day either way), rounded to the second. Invalid when it is no date of the years 1 to 9999.
QDateTime decodeDateTime(const QByteArray &stored);

// A stored whole number (byte, integer or long); nullopt for another size.
std::optional<qint64> decodeInteger(const QByteArray &stored, int type);

} // namespace tockel::jet
