#include "forms/data/DataSource.h"

#include "core/AdoTable.h"
#include "forms/data/DBGrid.h"
#include "platform/StandardErrorBox.h"

#include <QDataWidgetMapper>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>

namespace {

// The memo shows every line break as one paragraph break; stored text may hold CR LF or CR.
QString asMemoText(const QVariant &stored)
{
    QString text = stored.toString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TDataSource::TDataSource(AdoTable *dataSet, QObject *parent)
    : QObject(parent)
    , m_dataSet(dataSet)
{
    connect(m_dataSet, &AdoTable::currentRowChanged, this, &TDataSource::syncControls);
    connect(m_dataSet, &AdoTable::stateChanged, this, &TDataSource::dataChanged);
    // While rows come and go the grids move their current cell by themselves; the dataset says
    // where its current row is once it is done.
    const auto begin = [this] { ++m_changing; };
    const auto end = [this] { --m_changing; };
    connect(m_dataSet, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(m_dataSet, &QAbstractItemModel::rowsInserted, this, end);
    connect(m_dataSet, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(m_dataSet, &QAbstractItemModel::rowsRemoved, this, end);
    connect(m_dataSet, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(m_dataSet, &QAbstractItemModel::modelReset, this, end);
}

void TDataSource::addGrid(TbsSkinDBGrid *grid)
{
    grid->setModel(m_dataSet);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) { gridCurrentChanged(current); });
    m_grids << grid;
    syncControls();
}

void TDataSource::addMemo(QPlainTextEdit *memo, const QString &field)
{
    auto entry = std::make_unique<Memo>();
    entry->edit = memo;
    entry->field = field;
    entry->mapper = new QDataWidgetMapper(this);
    entry->mapper->setModel(m_dataSet);
    // The text reaches the row when the row is posted or left, as with the grid's cells.
    entry->mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    Memo *raw = entry.get();
    m_memos.push_back(std::move(entry));
    connect(memo, &QPlainTextEdit::textChanged, this, [this, raw] { memoTextChanged(*raw); });
    syncControls();
}

void TDataSource::gridCurrentChanged(const QModelIndex &current)
{
    if (m_syncing || m_changing > 0 || !current.isValid() || current.row() == m_dataSet->recNo())
        return;
    tockel::guarded([&] {
        updateRecord();
        m_dataSet->moveTo(current.row());
    });
    // After a failed post the grids go back to the row that stayed current.
    syncControls();
}

void TDataSource::memoTextChanged(Memo &memo)
{
    if (m_syncing || !memo.edit || memo.column < 0 || m_dataSet->recNo() < 0)
        return;
    const QString stored
        = asMemoText(m_dataSet->index(m_dataSet->recNo(), memo.column).data(Qt::EditRole));
    // Typing starts an edit, so that the navigator offers post and cancel.
    if (memo.edit->toPlainText() != stored && m_dataSet->state() == AdoTable::State::Browse)
        tockel::guarded([&] { m_dataSet->edit(); });
}

void TDataSource::updateRecord()
{
    for (const auto &grid : std::as_const(m_grids)) {
        if (grid)
            grid->updateData(true);
    }
    if (m_dataSet->recNo() < 0)
        return;
    const int row = m_dataSet->recNo();
    for (const auto &memo : m_memos) {
        if (!memo->edit || memo->column < 0 || memo->mapper->currentIndex() != row)
            continue;
        // Unchanged text is left alone, so that its stored line breaks stay as they are.
        const QVariant stored = m_dataSet->index(row, memo->column).data(Qt::EditRole);
        if (memo->edit->toPlainText() != asMemoText(stored))
            memo->mapper->submit();
    }
}

void TDataSource::discardEditors()
{
    for (const auto &grid : std::as_const(m_grids)) {
        if (grid)
            grid->updateData(false);
    }
}

void TDataSource::syncControls()
{
    m_syncing = true;
    const int row = m_dataSet->recNo();
    for (const auto &grid : std::as_const(m_grids)) {
        if (!grid || !grid->selectionModel())
            continue;
        if (row < 0) {
            grid->selectionModel()->clear();
            continue;
        }
        int column = grid->currentIndex().column();
        for (int visual = 0;
             (column < 0 || grid->isColumnHidden(column)) && visual < m_dataSet->columnCount();
             ++visual)
            column = grid->horizontalHeader()->logicalIndex(visual);
        if (column < 0)
            column = 0;
        const QModelIndex index = m_dataSet->index(row, column);
        if (grid->currentIndex() != index)
            grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        grid->scrollTo(index);
    }
    for (const auto &memo : m_memos) {
        if (!memo->edit)
            continue;
        const int column = m_dataSet->fieldIndex(memo->field);
        if (column != memo->column) {
            memo->mapper->clearMapping();
            if (column >= 0)
                memo->mapper->addMapping(memo->edit, column, "plainText");
            memo->column = column;
        }
        if (row >= 0 && column >= 0) {
            memo->edit->setReadOnly(false);
            memo->mapper->setCurrentIndex(row);
        } else {
            memo->edit->setReadOnly(true);
            memo->edit->clear();
        }
    }
    m_syncing = false;
    Q_EMIT dataChanged();
}

void TDataSource::first()
{
    updateRecord();
    m_dataSet->first();
}

void TDataSource::prior()
{
    updateRecord();
    m_dataSet->prior();
}

void TDataSource::next()
{
    updateRecord();
    m_dataSet->next();
}

void TDataSource::last()
{
    updateRecord();
    m_dataSet->last();
}

void TDataSource::insert()
{
    updateRecord();
    m_dataSet->insert();
}

void TDataSource::deleteRecord()
{
    discardEditors();
    m_dataSet->deleteRecord();
}

void TDataSource::edit()
{
    m_dataSet->edit();
}

void TDataSource::post()
{
    updateRecord();
    m_dataSet->post();
}

void TDataSource::cancel()
{
    discardEditors();
    m_dataSet->cancel();
    // An unchanged row sends no change of its own: show its stored text again.
    syncControls();
}

void TDataSource::refresh()
{
    updateRecord();
    m_dataSet->refresh();
}
