/*
 * Serves one table of the connection's database as a Qt table model that has a current row and a
 * Browse, Edit or Insert state. open reads the column declarations and every row into memory, each
 * row keyed by its rowid. Edits go to a buffer holding a copy of the current row, plus a set of
 * changed columns; post writes only those columns with an insert or update and then reads the row
 * back. Moving, inserting and refreshing first settle a pending edit through checkBrowseMode,
 * which posts it when modified() holds and cancels it otherwise. Failures throw tockel::Error with
 * the engine's text, and the in-memory rows change only after the database call has succeeded.
 */
#include "core/AdoTable.h"

#include "core/Data.h"
#include "platform/DateFormat.h"
#include "platform/Error.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

using tockel::Error;

namespace {

QString engineText(const QSqlError &error)
{
    // Prefers the driver's own message, falls back to Qt's combined text, and never returns an
    // empty string.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

// Tests substrings of the upper-cased declared type in a fixed order, so the first match decides.
// "DATETIME" is DateTime, "NVARCHAR(50)" is Text and not Memo, "LONGTEXT" is Memo, "BIGINT" is
// Integer, and an empty type is Other.
AdoTable::FieldKind kindOfType(const QString &declared)
{
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")))
        return AdoTable::FieldKind::DateTime;
    if (type.contains(QLatin1String("CHAR")))
        return AdoTable::FieldKind::Text;
    if (type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("MEMO"))
        || type.contains(QLatin1String("CLOB")))
        return AdoTable::FieldKind::Memo;
    if (type.contains(QLatin1String("INT")))
        return AdoTable::FieldKind::Integer;
    return AdoTable::FieldKind::Other;
}

// The width of a declared text column, "VARCHAR(50)" gives 50; 0 when it declares none.
int declaredSize(const QString &declared)
{
    // Static, so the pattern is compiled once. Only digits, with optional spaces, may stand
    // between the brackets.
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const QRegularExpressionMatch match = size.match(declared);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Null and empty text count as the same, so an untouched cell and one cleared to "" compare equal.
bool blank(const QVariant &value)
{
    return value.isNull() || value.toString().isEmpty();
}

// Compares as text, so 5 and "5" are the same value, and two blanks are equal whatever their
// types.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (blank(a) || blank(b))
        return blank(a) && blank(b);
    return a.toString() == b.toString();
}

} // namespace

QString readableDateTime(const QDateTime &value)
{
    return tockel::shortDateTimeText(value);
}

void AdoTable::setValueNames(const QString &field, const QStringList &names)
{
    // Keyed in lower case, so lookups ignore case, just as fieldIndex does.
    m_valueNames.insert(field.toLower(), names);
}

QStringList AdoTable::valueNames(int column) const
{
    // An out-of-range column, or a field with no names, gives an empty list.
    if (column < 0 || column >= m_fields.size())
        return {};
    return m_valueNames.value(m_fields.at(column).name.toLower());
}

void AdoTable::setRangeCheck(const QString &field, int low, int high, const QString &message)
{
    // Checks are kept in the order added, and post runs them in that order.
    m_rangeChecks.append({ field, low, high, message });
}

AdoTable::AdoTable(AdoConnection &connection, QObject *parent)
    : QAbstractTableModel(parent)
    , m_connection(connection)
{
}

void AdoTable::setDisplayLabel(const QString &field, const QString &label)
{
    // The label is kept for later opens. When the table already has this field, the header is
    // relabelled at once.
    m_labels.insert(field.toLower(), label);
    const int column = fieldIndex(field);
    if (column >= 0) {
        m_fields[column].label = label;
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    }
}

QString AdoTable::quoted(const QString &identifier) const
{
    // Doubles each quote inside the name and wraps it in quotes, so my"col becomes "my""col" and
    // names with spaces or quotes pass whole.
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString AdoTable::selectStatement() const
{
    // rowid is always result column 0, which is why readRows shifts every field index by one.
    QStringList columns { QStringLiteral("rowid") };
    for (const Field &field : m_fields)
        columns << quoted(field.name);
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from ")
        + quoted(m_tableName);
}

QList<AdoTable::Row> AdoTable::readRows(const QString &where, qint64 rowId) const
{
    // where is appended to the select; when it isn't empty it must hold exactly one placeholder,
    // which is bound to rowId. A failure in prepare, exec or while stepping throws with the
    // engine's text, and no rows are returned.
    QSqlQuery query(m_connection.database());
    // Forward-only, since the rows are read once, in order, into the list.
    query.setForwardOnly(true);
    const QString statement = selectStatement() + where;
    bool ok = query.prepare(statement);
    if (ok && !where.isEmpty())
        query.addBindValue(rowId);
    ok = ok && query.exec();
    if (!ok)
        throw Error(engineText(query.lastError()));
    QList<Row> rows;
    while (query.next()) {
        Row row;
        row.rowId = query.value(0).toLongLong();
        for (int i = 0; i < m_fields.size(); ++i)
            row.values << query.value(i + 1);
        rows << row;
    }
    // next() also returns false when a step fails, so the error is checked after the loop.
    if (query.lastError().isValid())
        throw Error(engineText(query.lastError()));
    return rows;
}

void AdoTable::open()
{
    if (active())
        return;
    QSqlDatabase db = m_connection.database();

    // The declared types tell the memo and date-time columns from plain text.
    QHash<QString, Field> known;
    QStringList order;
    {
        QSqlQuery info(db);
        if (!info.exec(
                QStringLiteral("PRAGMA table_info(") + quoted(m_tableName) + QLatin1Char(')')))
            throw Error(engineText(info.lastError()));
        while (info.next()) {
            Field field;
            field.name = info.value(1).toString();
            field.kind = kindOfType(info.value(2).toString());
            field.size = field.kind == FieldKind::Text ? declaredSize(info.value(2).toString()) : 0;
            field.readOnly = info.value(5).toInt() > 0;
            known.insert(field.name.toLower(), field);
            order << field.name;
        }
    }

    // A non-empty m_declared picks and orders the columns. A name the table lacks gets a
    // default-constructed Field carrying that name.
    const QStringList names = m_declared.isEmpty() ? order : m_declared;
    QList<Field> fields;
    for (const QString &name : names) {
        Field field = known.value(name.toLower());
        field.name = name;
        field.label = m_labels.value(name.toLower(), name);
        fields << field;
    }
    m_fields = fields;
    QList<Row> rows;
    try {
        if (order.isEmpty()) {
            // No such table: let the engine say so in its own words.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("select * from ") + quoted(m_tableName)))
                throw Error(engineText(probe.lastError()));
        }
        rows = readRows();
    } catch (...) {
        m_fields.clear();
        throw;
    }

    // The model reset brackets the swap so that attached views drop their old rows. The first row
    // becomes current, or none when the table is empty.
    beginResetModel();
    m_rows = rows;
    m_state = State::Browse;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_buffer.clear();
    m_dirty.clear();
    endResetModel();
    Q_EMIT stateChanged();
    Q_EMIT currentRowChanged(m_current);
}

void AdoTable::close()
{
    // Drops everything in memory without writing, so a pending edit or insert is lost, not posted.
    if (!active())
        return;
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    m_buffer.clear();
    m_dirty.clear();
    m_current = -1;
    m_state = State::Inactive;
    endResetModel();
    Q_EMIT stateChanged();
    Q_EMIT currentRowChanged(-1);
    Q_EMIT afterClose();
}

int AdoTable::fieldIndex(const QString &name) const
{
    // A linear search that ignores case; the first match wins, and -1 means none.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString AdoTable::fieldName(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields.at(column).name : QString();
}

int AdoTable::fieldSize(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields.at(column).size : 0;
}

AdoTable::FieldKind AdoTable::fieldKind(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields.at(column).kind : FieldKind::Other;
}

void AdoTable::setCurrent(int row)
{
    if (row == m_current)
        return;
    const int old = m_current;
    m_current = row;
    // Both the old and the new row are redrawn so the record indicator moves. old is checked
    // against the row count because it may point past a row that was just removed.
    if (old >= 0 && old < m_rows.size())
        Q_EMIT headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0)
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    Q_EMIT currentRowChanged(row);
}

void AdoTable::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    // Redraws the current row's indicator, whose symbol depends on the state.
    if (m_current >= 0)
        Q_EMIT headerDataChanged(Qt::Vertical, m_current, m_current);
    Q_EMIT stateChanged();
}

void AdoTable::rowChanged(int row)
{
    if (row >= 0 && row < m_rows.size() && !m_fields.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1));
}

void AdoTable::checkBrowseMode()
{
    // Browse is left as it is. An unmodified insert is cancelled, which removes the empty new row.
    if (m_state == State::Edit || m_state == State::Insert) {
        if (modified())
            post();
        else
            cancel();
    }
}

void AdoTable::first()
{
    checkBrowseMode();
    if (!m_rows.isEmpty())
        setCurrent(0);
}

void AdoTable::prior()
{
    checkBrowseMode();
    if (m_current > 0)
        setCurrent(m_current - 1);
}

void AdoTable::next()
{
    checkBrowseMode();
    if (m_current + 1 < m_rows.size())
        setCurrent(m_current + 1);
}

void AdoTable::last()
{
    checkBrowseMode();
    if (!m_rows.isEmpty())
        setCurrent(int(m_rows.size()) - 1);
}

void AdoTable::moveTo(int row)
{
    // Does nothing when closed, out of range or already on that row.
    if (!active() || row == m_current || row < 0 || row >= m_rows.size())
        return;
    int target = row;
    if (m_state == State::Insert && !modified()) {
        // The empty new row goes away, and the rows after it move up by one.
        const int inserted = m_current;
        cancel();
        // Example: with an empty row inserted at 3, moving to 5 removes it, and the row that was
        // at 5 is now at 4.
        if (target > inserted)
            --target;
    } else {
        checkBrowseMode();
    }
    if (target >= 0 && target < m_rows.size())
        setCurrent(target);
}

void AdoTable::insert()
{
    if (!active())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    checkBrowseMode();
    // With no current row the new row goes to the top; otherwise it takes the current position.
    const int at = m_current < 0 ? 0 : m_current;
    // cancel removes the new row, which restores the old indices, so this index points at the same
    // row again.
    m_rowBeforeInsert = m_current;
    Row row;
    for (int i = 0; i < m_fields.size(); ++i)
        row.values << QVariant();
    beginInsertRows({}, at, at);
    m_rows.insert(at, row);
    endInsertRows();
    m_buffer = row.values;
    m_dirty.clear();
    // The row that was current has moved down by one.
    m_current = at;
    m_state = State::Insert;
    // Every row from at to the end has shifted, so all their indicators are redrawn.
    Q_EMIT headerDataChanged(Qt::Vertical, at, int(m_rows.size()) - 1);
    Q_EMIT stateChanged();
    Q_EMIT currentRowChanged(at);
}

void AdoTable::edit()
{
    if (!active())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Does nothing in Edit or Insert. On an empty table it starts an insert instead.
    if (m_state != State::Browse)
        return;
    if (m_rows.isEmpty()) {
        insert();
        return;
    }
    m_buffer = m_rows.at(m_current).values;
    m_dirty.clear();
    setState(State::Edit);
}

void AdoTable::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const int row = m_current;
    QList<int> columns(m_dirty.begin(), m_dirty.end());
    // Sorted, so the column names and the bound values pair up in the same order.
    std::sort(columns.begin(), columns.end());
    // An edit with no changed column writes nothing and just leaves edit mode. An insert with none
    // still writes a row of default values.
    if (m_state == State::Edit && columns.isEmpty()) {
        cancel();
        return;
    }
    // Checks read the buffer whether the column changed or not, so a blank value, or text that
    // isn't a whole number, fails just as a number outside low..high does. The first failing check
    // throws its message.
    for (const RangeCheck &check : std::as_const(m_rangeChecks)) {
        const int column = fieldIndex(check.field);
        if (column < 0)
            continue;
        bool number = false;
        const int value = m_buffer.at(column).toInt(&number);
        if (!number || value < check.low || value > check.high)
            throw Error(check.message);
    }

    // A failure throws before anything changes here: the row keeps what the user typed, still
    // being edited or inserted, to be put right or cancelled.
    qint64 rowId = m_rows.at(row).rowId;
    {
        QSqlQuery query(m_connection.database());
        QStringList names;
        for (int column : columns)
            names << quoted(m_fields.at(column).name);
        QString statement;
        if (m_state == State::Insert) {
            if (columns.isEmpty()) {
                statement = QStringLiteral("insert into ") + quoted(m_tableName)
                    + QStringLiteral(" default values");
            } else {
                QStringList marks;
                for (qsizetype i = 0; i < columns.size(); ++i)
                    marks << QStringLiteral("?");
                statement = QStringLiteral("insert into ") + quoted(m_tableName)
                    + QStringLiteral(" (") + names.join(QLatin1Char(','))
                    + QStringLiteral(") values (") + marks.join(QLatin1Char(','))
                    + QLatin1Char(')');
            }
        } else {
            // With changed columns Title and Task this builds: update "T" set "Title" = ?, "Task"
            // = ? where rowid = ?.
            statement = QStringLiteral("update ") + quoted(m_tableName) + QStringLiteral(" set ")
                + names.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? where rowid = ?");
        }
        if (!query.prepare(statement))
            throw Error(engineText(query.lastError()));
        for (int column : columns)
            query.addBindValue(m_buffer.at(column));
        if (m_state == State::Edit)
            query.addBindValue(rowId);
        if (!query.exec())
            throw Error(engineText(query.lastError()));
        // No affected row means that rowid no longer exists in the table.
        if (m_state == State::Edit && query.numRowsAffected() == 0)
            throw Error(QStringLiteral("Row cannot be located for updating. Some values may have "
                                       "been changed since it was last read."));
        if (m_state == State::Insert)
            rowId = query.lastInsertId().toLongLong();
    }

    m_rows[row].rowId = rowId;
    m_rows[row].values = m_buffer;
    // Read the row back so that it shows what the table holds (its new key, converted values).
    try {
        const QList<Row> stored = readRows(QStringLiteral(" where rowid = ?"), rowId);
        if (stored.size() == 1)
            m_rows[row] = stored.first();
    } catch (const std::exception &) {
        // The change is written; the row keeps the values that were sent.
    }
    m_buffer.clear();
    m_dirty.clear();
    // The state returns to Browse before the redraw, because data reads the buffer only while
    // editing. The redraw then shows the stored row.
    setState(State::Browse);
    rowChanged(row);
}

void AdoTable::cancel()
{
    if (m_state == State::Insert) {
        const int row = m_current;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        m_buffer.clear();
        m_dirty.clear();
        m_state = State::Browse;
        // m_current is set to -1 first so setCurrent sees a change and signals. When it also gets
        // -1 it returns early, hence the explicit signal below.
        m_current = -1;
        Q_EMIT stateChanged();
        // Returns to the row that was current before the insert, clamped to the rows that remain.
        setCurrent(
            m_rows.isEmpty() ? -1 : std::clamp(m_rowBeforeInsert, 0, int(m_rows.size()) - 1));
        if (m_current < 0)
            Q_EMIT currentRowChanged(-1);
    } else if (m_state == State::Edit) {
        // The buffer is discarded and the row is redrawn from its stored values. In Browse, cancel
        // does nothing.
        m_buffer.clear();
        m_dirty.clear();
        setState(State::Browse);
        rowChanged(m_current);
    }
}

void AdoTable::deleteRecord()
{
    if (!active())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // In Insert, deleting means dropping the unsaved new row; nothing goes to the database.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.isEmpty() || m_current < 0)
        throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const int row = m_current;
    QSqlQuery query(m_connection.database());
    if (!query.prepare(QStringLiteral("delete from ") + quoted(m_tableName)
            + QStringLiteral(" where rowid = ?")))
        throw Error(engineText(query.lastError()));
    query.addBindValue(m_rows.at(row).rowId);
    if (!query.exec())
        throw Error(engineText(query.lastError()));

    // A buffered edit of this row is discarded, not posted.
    m_buffer.clear();
    m_dirty.clear();
    setState(State::Browse);
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    m_current = -1;
    // The row now at the same index becomes current, or the new last row: deleting index 4 of 5
    // rows makes index 3 current.
    setCurrent(m_rows.isEmpty() ? -1 : std::min(row, int(m_rows.size()) - 1));
    if (m_current < 0)
        Q_EMIT currentRowChanged(-1);
}

void AdoTable::refresh()
{
    if (!active())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // A pending edit is settled first, so a posted change is part of the rows read back.
    checkBrowseMode();
    const QList<Row> rows = readRows();
    const qint64 currentId = m_current >= 0 ? m_rows.at(m_current).rowId : -1;
    // Keeps the same rowid current. When that row is gone, the old index is clamped instead: index
    // 7 with 5 rows left gives 4.
    int current = -1;
    for (int i = 0; i < rows.size() && current < 0; ++i) {
        if (rows.at(i).rowId == currentId)
            current = i;
    }
    if (current < 0 && !rows.isEmpty())
        current = std::clamp(m_current, 0, int(rows.size()) - 1);
    beginResetModel();
    m_rows = rows;
    m_current = current;
    endResetModel();
    Q_EMIT currentRowChanged(m_current);
}

int AdoTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AdoTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant AdoTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return {};
    const int column = index.column();
    const FieldKind kind = m_fields.at(column).kind;
    // FieldKindRole answers for every row, whatever the state.
    if (role == FieldKindRole)
        return int(kind);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const bool editing
        = index.row() == m_current && (m_state == State::Edit || m_state == State::Insert);
    // The row being edited shows the buffer, so typed values appear before they are posted.
    const QVariant value = editing ? m_buffer.at(column) : m_rows.at(index.row()).values.at(column);

    // Stored date-time text becomes a QDateTime for editing and readable text for display. Text
    // that doesn't parse is shown as it is. Date-time columns never reach the value names below.
    if (kind == FieldKind::DateTime && !value.isNull()) {
        const QDateTime when = dateTimeFromDb(value.toString());
        if (!when.isValid())
            return value;
        return role == Qt::EditRole ? QVariant(when) : QVariant(readableDateTime(when));
    }
    if (role == Qt::DisplayRole && !value.isNull()) {
        const QStringList names = valueNames(column);
        bool number = false;
        const int n = value.toInt(&number);
        // A whole number from 1 to the count of names shows its name: 2 with names Low and High
        // shows High.
        if (number && n >= 1 && n <= names.size())
            return names.at(n - 1);
    }
    // Long texts show as the grid's marker: capitals when there is text.
    if (kind == FieldKind::Memo && role == Qt::DisplayRole)
        return blank(value) ? QStringLiteral("(Memo)") : QStringLiteral("(MEMO)");
    return value;
}

QVariant AdoTable::storedValue(int column, const QVariant &value) const
{
    // Converts an edited value to the form written: null stays null, and a date-time column turns
    // a QDateTime or parsable text into dateTimeToDb's text.
    if (value.isNull())
        return {};
    if (m_fields.at(column).kind == FieldKind::DateTime) {
        if (value.metaType().id() == QMetaType::QDateTime)
            return dateTimeToDb(value.toDateTime());
        const QDateTime when = dateTimeFromDb(value.toString());
        // Text that is no date-time goes to the engine as it is, which refuses it.
        return when.isValid() ? QVariant(dateTimeToDb(when)) : value;
    }
    return value;
}

bool AdoTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size()
        || index.column() >= m_fields.size() || m_fields.at(index.column()).readOnly)
        return false;
    // Only the current row can be edited.
    if (index.row() != m_current)
        return false;
    const int column = index.column();
    const QVariant stored = storedValue(column, value);
    if (m_state == State::Browse) {
        // In Browse an equal value is accepted without starting an edit, so merely leaving a cell
        // doesn't put the table into Edit.
        if (sameValue(stored, m_rows.at(m_current).values.at(column)))
            return true;
        edit();
    }
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    // A value equal to the buffer isn't marked as changed, so post won't write it. Once a column
    // is marked, each new value replaces it.
    if (!m_dirty.contains(column) && sameValue(stored, m_buffer.at(column)))
        return true;
    m_buffer[column] = stored;
    m_dirty.insert(column);
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags AdoTable::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= m_fields.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const Field &field = m_fields.at(index.column());
    // Long texts are edited in the memo beside the grid, not in a cell.
    if (!field.readOnly && field.kind != FieldKind::Memo)
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant AdoTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_fields.size() ? QVariant(m_fields.at(section).label)
                                                         : QVariant();
    // The record indicator: the current row, and whether it is being edited or is new.
    if (section != m_current)
        return QString();
    switch (m_state) {
    case State::Edit:
        return QStringLiteral("I");
    case State::Insert:
        return QStringLiteral("*");
    default:
        return QStringLiteral("\u25B6");
    }
}
