/*
 * Runs the reader child on a Jet or ACE file handed to it on its standard input, then checks its
 * output record by record into a Database, and decodes the stored bytes of text, date-time and
 * whole-number columns. readDatabase bounds the child by ReaderTimeoutMs and ReaderOutputLimit and
 * passes what it wrote to parseReaderOutput. The output must hold one header, then for each table
 * a definition, its rows and an end record, or a note of an unreadable table, and finally a
 * closing record. Any fault drops everything gathered and leaves only the error. decodeText
 * depends on the version and code page taken from the header.
 */
#include "core/JetRead.h"

#include "platform/LocalPath.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tockel::jet {

namespace {

// The tables the reader hands over; any other name in its output is a fault.
const char *const TableNames[]
    = { "TaskAlarm", "Everyday", "AlarmTaskWeek", "AlarmTaskMonth", "AlarmTaskYear", "HveApp" };

// A table record declaring more columns is refused before any column is read.
constexpr int MaxColumns = 256;
// A row field whose length is all ones is NULL and has no bytes after it.
constexpr quint32 NullLength = 0xFFFFFFFFu;

// Reads the reader's records one field at a time; any read past the end marks it bad.
class Cursor
{
public:
    Cursor(const char *data, qsizetype size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool bad() const { return m_bad; }
    bool atEnd() const { return m_pos == m_size; }
    // After a failed read these return 0 or empty, so callers can check bad() once after a group
    // of reads.
    quint32 u8() { return take(1) ? quint8(m_data[m_pos - 1]) : 0; }
    quint32 u16() { return take(2) ? qFromLittleEndian<quint16>(m_data + m_pos - 2) : 0; }
    quint32 u32() { return take(4) ? qFromLittleEndian<quint32>(m_data + m_pos - 4) : 0; }
    QByteArray bytes(qsizetype size)
    {
        return take(size) ? QByteArray(m_data + m_pos - size, size) : QByteArray();
    }
    QString name()
    {
        // A name is a 16-bit length followed by that many bytes.
        const QByteArray raw = bytes(qsizetype(u16()));
        QString text = QString::fromUtf8(raw);
        // A name that is not clean UTF-8 matches none of ours.
        return text.toUtf8() == raw ? text : QString();
    }

private:
    bool take(qsizetype size)
    {
        // The bad flag sticks, so every later take fails, even one of size 0. Comparing against
        // m_size - m_pos instead of adding to m_pos cannot overflow.
        if (m_bad || size < 0 || size > m_size - m_pos) {
            m_bad = true;
            return false;
        }
        m_pos += size;
        return true;
    }
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_bad = false;
};

// Case-insensitive match against TableNames. Used for both table definitions and unreadable-table
// notes.
bool knownTable(const QString &name)
{
    for (const char *table : TableNames)
        if (name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString jet3Text(const QByteArray &stored, quint16 codePage)
{
    // A code page of 0 is read as 1252. For example, 1251 asks iconv for "CP1251". If iconv lacks
    // that charset, CP1252 is tried, and then Latin-1.
    const QByteArray charset = "CP" + QByteArray::number(codePage ? codePage : 1252);
    iconv_t converter = iconv_open("UTF-8", charset.constData());
    if (converter == iconv_t(-1))
        converter = iconv_open("UTF-8", "CP1252");
    if (converter == iconv_t(-1))
        return QString::fromLatin1(stored);
    // Room for 4 bytes per input byte. A single-byte code page character becomes at most 3 bytes
    // of UTF-8, and so does the replacement character.
    QByteArray out(stored.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(stored.constData());
    size_t inLeft = size_t(stored.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // A result other than -1 means all input was converted.
        if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break;
        // A byte the code page does not map: the replacement character, and on.
        ++in;
        --inLeft;
        if (outLeft < 3)
            break;
        std::memcpy(outPtr, "\xEF\xBF\xBD", 3);
        outPtr += 3;
        outLeft -= 3;
    }
    iconv_close(converter);
    // outLeft is the unused room, so truncating keeps only the converted bytes.
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

} // namespace

bool looksLikeJet(const QByteArray &head)
{
    static const QByteArray magic("\x00\x01\x00\x00", 4);
    // 19 bytes: the four-byte magic, then a 15-character signature at offset 4.
    return head.size() >= 19 && head.startsWith(magic)
        && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

bool isJetFile(const QString &path)
{
    // By the file's real bytes, without blocking on a pipe or a device in its place.
    const int fd = ::open(localFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    char head[19];
    // Non-regular files are refused before any byte is read. A short read also counts as not Jet.
    const bool jet = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && ::read(fd, head, sizeof head) == ssize_t(sizeof head)
        && looksLikeJet(QByteArray(head, sizeof head));
    ::close(fd);
    return jet;
}

int Table::columnIndex(const QString &columnName) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Table *Database::table(const QString &tableName) const
{
    for (const Table &t : tables)
        if (t.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Each record is one tag byte, a 32-bit little-endian length and that many body bytes.
Database parseReaderOutput(const QByteArray &output)
{
    Database database;
    Cursor records(output.constData(), output.size());
    Table *open = nullptr;
    bool header = false;
    bool ended = false;
    // Returning the cleared database lets every fault leave the loop with a single return.
    const auto fail = [&database](const QString &why) {
        database.tables.clear();
        database.unreadable.clear();
        database.error = why;
        return database;
    };
    while (!records.atEnd()) {
        // Any record after the closing 'Z' is a fault.
        if (ended)
            return fail(QStringLiteral("the reader wrote on after its end"));
        const char tag = char(records.u8());
        const quint32 length = records.u32();
        const QByteArray body = records.bytes(qsizetype(length));
        // Also catches a length larger than the bytes left, since bad() then holds.
        if (records.bad())
            return fail(QStringLiteral("the reader stopped in the middle of a record"));
        // Each body gets its own Cursor, so a field can never read into the next record.
        Cursor in(body.constData(), body.size());
        switch (tag) {
        case 'H':
            if (header)
                return fail(QStringLiteral("the reader's output is garbled"));
            database.version = in.u32();
            database.codePage = quint16(in.u16());
            header = true;
            break;
        case 'T': {
            if (!header || open)
                return fail(QStringLiteral("the reader's output is garbled"));
            Table table;
            table.storedRows = in.u32();
            table.name = in.name();
            const int count = int(in.u16());
            if (count > MaxColumns)
                return fail(QStringLiteral("a table has more columns than Jet allows"));
            for (int i = 0; i < count && !in.bad(); ++i) {
                Column column;
                column.type = int(in.u8());
                column.size = int(in.u16());
                column.name = in.name();
                table.columns << column;
            }
            if (in.bad() || !in.atEnd())
                return fail(QStringLiteral("the reader's output is garbled"));
            // A name outside TableNames, or one already defined (in any letter case), is refused.
            if (!knownTable(table.name) || database.table(table.name))
                return fail(QStringLiteral("the reader named an unexpected table"));
            database.tables << table;
            // Further tables are appended only while no table is open, so no append moves the
            // table this points at.
            open = &database.tables.last();
            break;
        }
        case 'R': {
            if (!open)
                return fail(QStringLiteral("the reader's output is garbled"));
            Row row;
            row.reserve(open->columns.size());
            // One field per column, each a 32-bit length or NullLength.
            for (int i = 0; i < open->columns.size() && !in.bad(); ++i) {
                const quint32 size = in.u32();
                if (size == NullLength)
                    row << std::nullopt;
                else
                    row << in.bytes(qsizetype(size));
            }
            if (in.bad() || !in.atEnd())
                return fail(QStringLiteral("the reader's output is garbled"));
            open->rows << row;
            break;
        }
        case 'U': {
            const QString name = in.name();
            if (!header || open || in.bad() || !in.atEnd() || !knownTable(name))
                return fail(QStringLiteral("the reader's output is garbled"));
            database.unreadable << name;
            break;
        }
        case 'E':
            // The count must equal the rows received. For example, three 'R' records must be
            // followed by an 'E' holding 3.
            if (!open || in.u32() != quint32(open->rows.size()) || !in.atEnd())
                return fail(QStringLiteral("the reader's output is garbled"));
            open = nullptr;
            break;
        case 'Z':
            if (!header || open || !in.atEnd())
                return fail(QStringLiteral("the reader's output is garbled"));
            ended = true;
            break;
        default:
            return fail(QStringLiteral("the reader's output is garbled"));
        }
    }
    // Output that stops without a 'Z' record is treated as cut short.
    if (!ended)
        return fail(QStringLiteral("the reader stopped before the end of the file"));
    return database;
}

Database readDatabase(const QString &path, const QString &readerProgram)
{
    Database failed;
    // Checked first, so a missing reader gives its own message instead of a start failure.
    if (!QFileInfo(readerProgram).isExecutable()) {
        failed.error = QStringLiteral("its reader %1 is missing beside the program")
                           .arg(QFileInfo(readerProgram).fileName());
        return failed;
    }
    // The reader gets the file open on its standard input, so that no file name (long, or not
    // valid UTF-8) has to pass through its arguments.
    const int fd = ::open(localFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failed.error = QString::fromLocal8Bit(std::strerror(errno));
        return failed;
    }
    QProcess reader;
    reader.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before exec. The dup2 copy on standard input lacks O_CLOEXEC and survives
    // exec, so the reader opens /dev/stdin and gets the file.
    reader.setChildProcessModifier([fd] { ::dup2(fd, STDIN_FILENO); });
    reader.start(readerProgram, { QStringLiteral("/dev/stdin") }, QIODevice::ReadOnly);
    const bool started = reader.waitForStarted(ReaderTimeoutMs);
    ::close(fd);
    if (!started) {
        failed.error = QStringLiteral("its reader could not be started");
        return failed;
    }
    QByteArray output;
    QDeadlineTimer deadline(ReaderTimeoutMs);
    bool timedOut = false;
    // Waits in slices of at most one second, collecting output as it comes. Stops at the deadline
    // or once the output exceeds ReaderOutputLimit.
    while (reader.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            timedOut = true;
            break;
        }
        reader.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
        output += reader.readAllStandardOutput();
        if (output.size() > ReaderOutputLimit)
            break;
    }
    // A child still running means the deadline or the output limit ended the loop, so it is
    // killed.
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(5000);
        failed.error = timedOut
            ? QStringLiteral("reading it took longer than %1 seconds").arg(ReaderTimeoutMs / 1000)
            : QStringLiteral("it holds more than Tockel reads from such a file");
        return failed;
    }
    // Output written between the last read and the exit.
    output += reader.readAllStandardOutput();
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        failed.error
            = QStringLiteral("the file is damaged or not a database (its reader %1)")
                  .arg(reader.exitStatus() == QProcess::NormalExit ? QStringLiteral("gave up")
                                                                   : QStringLiteral("broke off"));
        return failed;
    }
    return parseReaderOutput(output);
}

QString decodeText(const QByteArray &stored, const Database &database)
{
    // Version 0 is Jet 3, whose text is in the header's code page.
    if (database.version == 0)
        return jet3Text(stored, database.codePage);
    const auto *bytes = reinterpret_cast<const uchar *>(stored.constData());
    const qsizetype size = stored.size();
    // Example: FF FE 41 42 00 43 00 gives 'A' and 'B' as single bytes. The zero switches to pairs,
    // and 43 00 then gives 'C', so the result is "ABC".
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        // Compressed: one byte a character (its high byte zero) until a zero byte switches to
        // two-byte characters, and the next zero back.
        QString text;
        text.reserve(size);
        bool compressed = true;
        for (qsizetype i = 2; i < size;) {
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text.append(QChar(char16_t(bytes[i])));
                ++i;
            } else if (i + 1 < size) {
                text.append(QChar(char16_t(bytes[i] | (bytes[i + 1] << 8))));
                i += 2;
            } else {
                // A lone trailing byte in two-byte mode is dropped.
                break;
            }
        }
        return text;
    }
    // Plain UTF-16 little-endian; an odd final byte is ignored.
    QString text(size / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < size / 2; ++i)
        text[i] = QChar(char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return text;
}

QDateTime decodeDateTime(const QByteArray &stored)
{
    if (stored.size() != 8)
        return {};
    // Eight bytes holding a little-endian IEEE double.
    const quint64 bits = qFromLittleEndian<quint64>(stored.constData());
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // Jet's own range is the years 100 to 9999; beyond a few million days there is no date.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    const double whole = std::trunc(value);
    qint64 days = qint64(whole);
    // The fraction is taken as an absolute value. For example, -1.25 is day -1 plus 21600 seconds,
    // which is 1899-12-29 06:00.
    qint64 seconds = std::llround(std::fabs(value - whole) * 86400.0);
    // Rounding can reach a full day, for example a fraction of 0.999999999. That becomes midnight
    // of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    // Built in UTC, so no time-zone shift is applied to the stored clock time.
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

std::optional<qint64> decodeInteger(const QByteArray &stored, int type)
{
    const char *data = stored.constData();
    // Both the type and the exact byte size must match. A Bool becomes 1 for any nonzero byte.
    if (type == Byte && stored.size() == 1)
        return qint64(quint8(data[0]));
    if (type == Int && stored.size() == 2)
        return qint64(qFromLittleEndian<qint16>(data));
    if (type == Long && stored.size() == 4)
        return qint64(qFromLittleEndian<qint32>(data));
    if (type == Bool && stored.size() == 1)
        return qint64(data[0] ? 1 : 0);
    return std::nullopt;
}

} // namespace tockel::jet
