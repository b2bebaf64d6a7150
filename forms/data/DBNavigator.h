// The skinned record navigator: ten buttons (first, prior, next, last, insert, delete, edit, post,
// cancel, refresh) over a data source, each with its hint; deleting asks "Delete record?" first.
// The buttons are named after their role: "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
// "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh".
#pragma once

#include <QWidget>
#include <array>

class QToolButton;
class TDataSource;

class TbsSkinDBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum NavigateBtn {
        nbFirst,
        nbPrior,
        nbNext,
        nbLast,
        nbInsert,
        nbDelete,
        nbEdit,
        nbPost,
        nbCancel,
        nbRefresh
    };

    explicit TbsSkinDBNavigator(QWidget *parent = nullptr);

    void setDataSource(TDataSource *source);
    TDataSource *dataSource() const { return m_source; }
    QToolButton *button(NavigateBtn which) const { return m_buttons.at(which); }

    bool ConfirmDelete = true;

    // What a click on the button does; an error shows in the standard error box.
    void BtnClick(NavigateBtn which);

private:
    void updateButtons();
    QString skinFile() const;

    TDataSource *m_source = nullptr;
    std::array<QToolButton *, 10> m_buttons {};
};
