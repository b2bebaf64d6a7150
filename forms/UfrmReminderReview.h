// The review dialog: one sheet per kind of reminder, each with a navigator, a grid of the kind's
// table and the selected reminder's text, all editing straight into the database.
#pragma once

#include "skin/SkinnedForm.h"

#include <array>

class AdoTable;
class QKeyEvent;
class QPlainTextEdit;
class QTabWidget;
class TDataSource;
class TbsSkinDBGrid;
class TbsSkinDBNavigator;

class TFormReminderReview : public TSkinnedForm
{
    Q_OBJECT
public:
    explicit TFormReminderReview(QWidget *owner = nullptr);
    ~TFormReminderReview() override;

    QTabWidget *bsSkinPageControl1 = nullptr;
    QWidget *bsSkinTabSheet1 = nullptr;
    QWidget *bsSkinTabSheet2 = nullptr;
    QWidget *bsSkinTabSheet3 = nullptr;
    QWidget *bsSkinTabSheet4 = nullptr;
    QWidget *bsSkinTabSheet5 = nullptr;
    TbsSkinDBNavigator *bsSkinDBNavigator1 = nullptr;
    TbsSkinDBNavigator *bsSkinDBNavigator2 = nullptr;
    TbsSkinDBNavigator *bsSkinDBNavigator3 = nullptr;
    TbsSkinDBNavigator *bsSkinDBNavigator4 = nullptr;
    TbsSkinDBNavigator *bsSkinDBNavigator5 = nullptr;
    TbsSkinDBGrid *bsSkinDBGrid1 = nullptr;
    TbsSkinDBGrid *bsSkinDBGrid2 = nullptr;
    TbsSkinDBGrid *bsSkinDBGrid3 = nullptr;
    TbsSkinDBGrid *bsSkinDBGrid4 = nullptr;
    TbsSkinDBGrid *bsSkinDBGrid5 = nullptr;
    QPlainTextEdit *bsSkinDBMemo21 = nullptr;
    QPlainTextEdit *bsSkinDBMemo22 = nullptr;
    QPlainTextEdit *bsSkinDBMemo23 = nullptr;
    QPlainTextEdit *bsSkinDBMemo24 = nullptr;
    QPlainTextEdit *bsSkinDBMemo25 = nullptr;
    AdoTable *ADOTableAlarm = nullptr;
    AdoTable *ADOTableEveryDay = nullptr;
    AdoTable *ADOTableWeek = nullptr;
    AdoTable *ADOTableMonth = nullptr;
    AdoTable *ADOTableYear = nullptr;
    TDataSource *wwDataSourceAlarm = nullptr;
    TDataSource *wwDataSourceEveryDay = nullptr;
    TDataSource *wwDataSourceWeek = nullptr;
    TDataSource *wwDataSourceMonth = nullptr;
    TDataSource *wwDataSourceYear = nullptr;

    // Loads the skin and opens the five tables; an error leaves the table that failed and those
    // after it closed.
    void FormCreate();
    // Enter moves the focus to the next control instead of reaching the focused one; true when
    // the key was taken.
    bool FormKeyPress(QKeyEvent *event);
    // Closes the five tables. The opener frees the dialog after its modal run.
    void FormClose();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_closed = false;
};

// Creates the review dialog over the owner, runs FormCreate (an error shows in the standard error
// box and the dialog opens all the same), runs it modally and frees it.
void ShowReminderReview(QWidget *owner);
