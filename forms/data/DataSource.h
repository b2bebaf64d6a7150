// The data source between a dataset and its data-aware controls: it keeps the grids' current
// row and the memos' text in step with the dataset's current row, writes what the controls hold
// into the row before the dataset moves or posts, and carries the navigator's ten operations.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class AdoTable;
class QDataWidgetMapper;
class QModelIndex;
class QPlainTextEdit;
class TbsSkinDBGrid;

class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(AdoTable *dataSet, QObject *parent = nullptr);

    AdoTable *dataSet() const { return m_dataSet; }
    void addGrid(TbsSkinDBGrid *grid);
    // The memo shows and edits the named field of the current row.
    void addMemo(QPlainTextEdit *memo, const QString &field);

    // Writes the controls' pending input into the current row.
    void updateRecord();

    // The navigator's operations; each throws tockel::Error when the dataset refuses.
    void first();
    void prior();
    void next();
    void last();
    void insert();
    void deleteRecord();
    void edit();
    void post();
    void cancel();
    void refresh();

Q_SIGNALS:
    // The dataset's state or current row changed.
    void dataChanged();

private:
    struct Memo
    {
        QPointer<QPlainTextEdit> edit;
        QString field;
        QDataWidgetMapper *mapper = nullptr;
        int column = -1;
    };

    void gridCurrentChanged(const QModelIndex &current);
    void memoTextChanged(Memo &memo);
    void discardEditors();
    void syncControls();

    AdoTable *m_dataSet;
    QList<QPointer<TbsSkinDBGrid>> m_grids;
    std::vector<std::unique_ptr<Memo>> m_memos;
    bool m_syncing = false;
    int m_changing = 0;
};
