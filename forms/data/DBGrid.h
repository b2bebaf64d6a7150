// The skinned data grid: a table view over a dataset, with the record indicator, in-place editing
// (date-times in a date-time editor), resizable columns and no mouse-wheel scrolling.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>

class TbsSkinDBGrid : public QTableView
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        int width = 0; // pixels
    };

    explicit TbsSkinDBGrid(QWidget *parent = nullptr);

    // The columns to show, in this order; the dataset's other fields stay hidden. Without any,
    // every field shows.
    void setColumns(const QList<Column> &columns);
    // The first column gives up the room the others need to show beside it (down to a third of
    // its width), so that the grid needs no scrolling sideways.
    void setFirstColumnGivesWay(bool on);
    // Closes the editor of a cell being edited, writing its value into the dataset or not.
    void updateData(bool commit);

    void setModel(QAbstractItemModel *model) override;

    // A cell's editor is open.
    bool EditorMode() const { return state() == QAbstractItemView::EditingState; }

    // A cell's editor changed its text: the first change starts the edit of the current row.
    void cellEdited();

protected:
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void applyColumns();
    int dateTimeWidth() const;
    void fitFirstColumn();

    QList<Column> m_columns;
    bool m_firstGivesWay = false;
};
