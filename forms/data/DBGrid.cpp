/*
 * Shows an AdoTable in a grid limited to the fields named by setColumns, in their order and
 * widths, and lays them out again when the model, font or style changes. Its delegate chooses each
 * cell's editor. Fields with value names get a drop-down of names and date-time fields a date-time
 * editor; any other field gets the standard editor, capped at the field's size. The first user
 * change in any editor calls cellEdited, which puts the current record into edit. With
 * setFirstColumnGivesWay the first column follows the viewport's width. The grid ignores wheel
 * events and its scroll bars never see them.
 */
#include "forms/data/DBGrid.h"

#include "core/AdoTable.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "skin/DropDownList.h"
#include "skin/TypedDigits.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

namespace {

// Edits date-time cells in a date-time editor showing the grid's form; other cells as usual.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(TbsSkinDBGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    // The last editor this delegate created. The QPointer turns null when the view destroys the
    // editor, so updateData never touches a freed one.
    mutable QPointer<QWidget> openEditor;

    // Reads the field kind that the table reports for the cell through its own role.
    static bool isDateTime(const QModelIndex &index)
    {
        return index.data(AdoTable::FieldKindRole).toInt() == int(AdoTable::FieldKind::DateTime);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QWidget *editor;
        // A field shown by name is edited by picking one of its names.
        const auto *table = qobject_cast<const AdoTable *>(index.model());
        // Only an AdoTable model can name values; any other model gets the usual editors.
        const QStringList names = table ? table->valueNames(index.column()) : QStringList();
        if (!names.isEmpty()) {
            auto *list = new QComboBox(parent);
            list->setEditable(false);
            list->addItems(names);
            setDropDownRows(list, 8);
            QObject::connect(
                list, &QComboBox::activated, m_grid, [grid = m_grid] { grid->cellEdited(); });
            editor = list;
        } else if (isDateTime(index)) {
            editor = dateTimeEditor(parent);
            // setEditorData loads the stored value with signals blocked, so only a user change
            // reaches cellEdited.
            QObject::connect(static_cast<QDateTimeEdit *>(editor), &QDateTimeEdit::dateTimeChanged,
                m_grid, [grid = m_grid] { grid->cellEdited(); });
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
            if (auto *line = qobject_cast<QLineEdit *>(editor)) {
                // The cell takes no more characters than its column holds.
                const auto *table = qobject_cast<const AdoTable *>(index.model());
                // A size of 0 or less, or a model that is not an AdoTable, leaves the length
                // unlimited; a field of size 50 takes at most 50 characters.
                if (const int size = table ? table->fieldSize(index.column()) : 0; size > 0)
                    line->setMaxLength(size);
                // textEdited fires on typing, not on programmatic changes, so only the user's
                // change starts the edit.
                QObject::connect(
                    line, &QLineEdit::textEdited, m_grid, [grid = m_grid] { grid->cellEdited(); });
            }
        }
        openEditor = editor;
        return editor;
    }

    // Shares the date-time editor's settings with the grid's measure of its width.
    static QDateTimeEdit *dateTimeEditor(QWidget *parent)
    {
        auto *edit = new QDateTimeEdit(parent);
        // The C locale keeps the editor's texts apart from the system's language.
        edit->setLocale(QLocale::c());
        edit->setDisplayFormat(tockel::shortDateTimeFormat());
        // A calendar drops down from the editor.
        edit->setCalendarPopup(true);
        typeDigitsInPlace(edit);
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *list = qobject_cast<QComboBox *>(editor)) {
            bool number = false;
            const int value = index.data(Qt::EditRole).toInt(&number);
            const QSignalBlocker quiet(list);
            // Stored values count from 1 and the list's entries from 0, so a stored 3 selects
            // index 2. A non-number, 0, or a value beyond the list selects nothing.
            list->setCurrentIndex(number && value >= 1 && value <= list->count() ? value - 1 : -1);
            return;
        }
        if (auto *edit = qobject_cast<QDateTimeEdit *>(editor)) {
            QDateTime value = index.data(Qt::EditRole).toDateTime();
            // An empty cell opens at the current minute, taken from the seam clock when one is
            // set; e.g. 14:37:52 becomes 14:37.
            if (!value.isValid()) {
                const tockel::Clock *clock = tockel::seams().clock;
                value = clock ? clock->now() : QDateTime::currentDateTime();
                value.setTime(QTime(value.time().hour(), value.time().minute()));
            }
            // Showing the stored value is no edit.
            const QSignalBlocker quiet(edit);
            edit->setDateTime(value);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<QDateTimeEdit *>(editor)) {
            // The editor's value is written even when unchanged.
            model->setData(index, edit->dateTime(), Qt::EditRole);
            return;
        }
        if (auto *list = qobject_cast<QComboBox *>(editor)) {
            // Nothing picked leaves the cell as it was.
            if (list->currentIndex() >= 0
                && list->currentIndex() + 1 != index.data(Qt::EditRole).toInt())
                model->setData(index, list->currentIndex() + 1, Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TbsSkinDBGrid *m_grid;
};

} // namespace

TbsSkinDBGrid::TbsSkinDBGrid(QWidget *parent)
    : QTableView(parent)
{
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // One cell at a time is selected, not a whole row.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Besides double-click, a click on the selected cell and the platform's edit key, any key
    // typed on a selected cell opens its editor with that key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab and Backtab move between cells inside the grid.
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // The record indicator column.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is fixed at the font's line height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumWidth(12);
    verticalHeader()->setHighlightSections(false);
    // Wheel events on both scroll bars go through eventFilter below.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

void TbsSkinDBGrid::setModel(QAbstractItemModel *model)
{
    // Signals from the previous model stop reaching this grid, so a reset of that model no longer
    // lays out these columns.
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (model) {
        // Reopening the table resets the model, so the columns are hidden, ordered and sized
        // again.
        connect(model, &QAbstractItemModel::modelReset, this, &TbsSkinDBGrid::applyColumns);
        connect(model, &QAbstractItemModel::columnsInserted, this, &TbsSkinDBGrid::applyColumns);
    }
    // Applied at once, for columns set before the model.
    applyColumns();
}

void TbsSkinDBGrid::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    applyColumns();
}

void TbsSkinDBGrid::setFirstColumnGivesWay(bool on)
{
    m_firstGivesWay = on;
    fitFirstColumn();
}

void TbsSkinDBGrid::fitFirstColumn()
{
    auto *table = qobject_cast<AdoTable *>(model());
    // Does nothing unless the option is on, the model is an AdoTable and columns are set.
    if (!m_firstGivesWay || !table || m_columns.isEmpty())
        return;
    const int first = table->fieldIndex(m_columns.first().field);
    // If the first listed field is missing from the table, nothing is fitted.
    if (first < 0)
        return;
    int others = 0;
    // Sums the current widths of the other listed columns that exist in the table.
    for (qsizetype i = 1; i < m_columns.size(); ++i) {
        const int logical = table->fieldIndex(m_columns.at(i).field);
        if (logical >= 0)
            others += columnWidth(logical);
    }
    const int designed = m_columns.first().width;
    // The first column takes the viewport width the others leave, at most its listed width and at
    // least a third of it. E.g. with a listed width of 206 and others at 229, a viewport of 400
    // gives 171 and a viewport of 250 gives 68.
    setColumnWidth(first, std::clamp(viewport()->width() - others, designed / 3, designed));
}

bool TbsSkinDBGrid::viewportEvent(QEvent *event)
{
    // The viewport narrows when the grid does and when the vertical scroll bar appears.
    if (event->type() == QEvent::Resize)
        fitFirstColumn();
    return QTableView::viewportEvent(event);
}

void TbsSkinDBGrid::cellEdited()
{
    auto *table = qobject_cast<AdoTable *>(model());
    // Only a browsing table whose current record is the grid's current row is put into edit, so a
    // table already editing or inserting is left alone.
    if (!table || table->state() != AdoTable::State::Browse
        || currentIndex().row() != table->recNo())
        return;
    // The first keystroke in a cell starts the edit of its row, as typing into a data-aware
    // control does, so that post and cancel are offered at once.
    tockel::guarded([table] { table->edit(); });
}

int TbsSkinDBGrid::dateTimeWidth() const
{
    // The widest text the grid shows for a date-time, with the cell's margins and grid line.
    const QString text = readableDateTime(QDateTime(QDate(2028, 12, 28), QTime(20, 58, 58)));
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int shown = fontMetrics().horizontalAdvance(text) + 2 * margin + 4;
    // The cell's editor, with its frame and drop-down button, shows the same text whole.
    std::unique_ptr<QDateTimeEdit> probe(GridDelegate::dateTimeEditor(viewport()));
    probe->setVisible(false);
    probe->setDateTime(QDateTime(QDate(2028, 12, 28), QTime(20, 58, 58)));
    // Polishing applies the style before sizeHint is read.
    probe->ensurePolished();
    return std::max(shown, probe->sizeHint().width());
}

void TbsSkinDBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // A new font or style changes dateTimeWidth and the row's text, so the columns are laid out
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        applyColumns();
}

void TbsSkinDBGrid::applyColumns()
{
    auto *table = qobject_cast<AdoTable *>(model());
    if (!table || m_columns.isEmpty())
        return;
    QHeaderView *header = horizontalHeader();
    // Every field starts hidden, so only the listed ones show.
    for (int c = 0; c < table->columnCount(); ++c)
        setColumnHidden(c, true);
    int visual = 0;
    for (const Column &column : m_columns) {
        const int logical = table->fieldIndex(column.field);
        // A listed field that the table lacks is skipped and takes no visual position.
        if (logical < 0)
            continue;
        setColumnHidden(logical, false);
        // Moves the field to the next visual position, so columns show in list order whatever
        // their order in the table.
        header->moveSection(header->visualIndex(logical), visual++);
        int width = column.width;
        // Date-times always show whole.
        if (width > 0 && table->fieldKind(logical) == AdoTable::FieldKind::DateTime)
            width = std::max(width, dateTimeWidth());
        // A width of 0 or less keeps the column's current width.
        if (width > 0)
            setColumnWidth(logical, width);
    }
    fitFirstColumn();
}

void TbsSkinDBGrid::updateData(bool commit)
{
    auto *delegate = static_cast<GridDelegate *>(itemDelegate());
    // Acts only while an editor is open and still exists.
    if (state() == QAbstractItemView::EditingState && delegate->openEditor) {
        QWidget *editor = delegate->openEditor;
        // With commit, the editor's value goes to the model first; without it, the typed value is
        // dropped.
        if (commit)
            commitData(editor);
        // NoHint closes the editor without moving to another cell.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TbsSkinDBGrid::wheelEvent(QWheelEvent *event)
{
    // Ignored, so the event goes on to the parent widget and the grid itself never scrolls on the
    // wheel.
    event->ignore();
}

bool TbsSkinDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll bars would scroll on the wheel by themselves.
    if (event->type() == QEvent::Wheel
        && (watched == verticalScrollBar() || watched == horizontalScrollBar()))
        return true;
    return QTableView::eventFilter(watched, event);
}
