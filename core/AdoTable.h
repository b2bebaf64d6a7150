// The table component of the data-aware windows: one database table read whole into memory (a
// static cursor), with a current row and one row being edited or inserted at a time. Changes are
// written row by row on the shared connection, which is opened again on demand, so the rows stay
// readable and writable when something else has closed the connection in between.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class AdoConnection;

// Date-times as the grids show them; the database keeps them as "yyyy-MM-dd HH:mm:ss".
QString readableDateTime(const QDateTime &value);

class AdoTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class FieldKind { Text, Memo, DateTime, Integer, Other };
    // data() with this role gives the column's FieldKind as an int.
    static constexpr int FieldKindRole = Qt::UserRole + 1;

    explicit AdoTable(AdoConnection &connection, QObject *parent = nullptr);

    void setTableName(const QString &name) { m_tableName = name; }
    QString tableName() const { return m_tableName; }
    // Declared fields: only these columns are loaded, in this order. Without them, every column.
    void setFields(const QStringList &names) { m_declared = names; }
    void setDisplayLabel(const QString &field, const QString &label);
    // A whole number from low to high that the field must hold for a row to be posted; a post
    // of a row outside it throws tockel::Error with the message and leaves the row being edited.
    void setRangeCheck(const QString &field, int low, int high, const QString &message);
    // A whole-number field shown by name: 1 as the first name, 2 as the second and so on; a
    // number without a name shows as it is. The edit role keeps the number.
    void setValueNames(const QString &field, const QStringList &names);
    QStringList valueNames(int column) const;

    // Reads the whole table and stands on its first row; throws tockel::Error with the engine's
    // text and stays closed then.
    void open();
    // Drops the rows and any unposted change; afterClose() follows when it was open.
    void close();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // The current row has a change that posting would write.
    bool modified() const { return !m_dirty.isEmpty(); }

    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString &name) const; // case-insensitive; -1 when absent
    QString fieldName(int column) const;
    FieldKind fieldKind(int column) const;
    // The most characters a text column holds, as its table declares it; 0 when unbounded.
    int fieldSize(int column) const;

    // The current row, -1 when there is none.
    int recNo() const { return m_current; }
    int recordCount() const { return int(m_rows.size()); }

    // Navigation posts a modified row first (an unmodified new row is dropped); a failed post
    // throws and the current row stays.
    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row);

    // A new row before the current one (at the start of an empty table).
    void insert();
    // Starts editing the current row; on an empty table it inserts.
    void edit();
    // Writes the edited or inserted row. On failure the engine's error is thrown and the row
    // stays in edit or insert state with the values typed, for the user to fix or cancel.
    void post();
    // Drops the change; a new row disappears.
    void cancel();
    // Deletes the current row from the table; a new row is only dropped. Throws on failure and
    // leaves the row where it is.
    void deleteRecord();
    // Posts a modified row, then reads the table again, staying on the same record where it still
    // exists. A failed read throws and keeps the rows already shown.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Changes only the row being edited (starting an edit on the current row when browsing).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void currentRowChanged(int row);
    void stateChanged();
    void afterClose();

private:
    struct Field
    {
        QString name;
        QString label;
        FieldKind kind = FieldKind::Other;
        int size = 0; // declared width of a text column
        bool readOnly = false; // the row key, which the engine numbers
    };
    struct Row
    {
        qint64 rowId = 0;
        QVariantList values;
    };

    QList<Row> readRows(const QString &where = {}, qint64 rowId = 0) const;
    QString selectStatement() const;
    QString quoted(const QString &identifier) const;
    void checkBrowseMode();
    void setCurrent(int row);
    void setState(State state);
    void rowChanged(int row);
    QVariant storedValue(int column, const QVariant &value) const;

    AdoConnection &m_connection;
    QString m_tableName;
    QStringList m_declared;
    QHash<QString, QString> m_labels; // lower-case field name -> label
    struct RangeCheck
    {
        QString field;
        int low = 0;
        int high = 0;
        QString message;
    };
    QList<RangeCheck> m_rangeChecks;
    QHash<QString, QStringList> m_valueNames; // lower-case field name -> names
    QList<Field> m_fields;
    QList<Row> m_rows;
    int m_current = -1;
    State m_state = State::Inactive;
    // The row being edited or inserted: its values as they stand, and the columns changed.
    QVariantList m_buffer;
    QSet<int> m_dirty;
    int m_rowBeforeInsert = -1;
};
