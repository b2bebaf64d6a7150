// Today's reminder list: the reminders that fall on today, copied into the table "today" when the
// window opens, their titles in a grid and the selected one's text beside it.
#pragma once

#include "skin/SkinnedForm.h"

class AdoTable;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPropertyAnimation;
class QSplitter;
class TDataSource;
class TbsSkinDBGrid;
class TbsSkinDBNavigator;

class TForm2 : public TSkinnedForm
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    QFrame *bsSkinPanel2 = nullptr;
    TbsSkinDBNavigator *bsSkinDBNavigator1 = nullptr;
    QSplitter *bsSkinSplitter1 = nullptr;
    QFrame *bsSkinPanel3 = nullptr;
    TbsSkinDBGrid *bsSkinDBGrid1 = nullptr;
    QFrame *bsSkinPanel4 = nullptr;
    QLabel *bsSkinStdLabel3 = nullptr;
    QPlainTextEdit *bsSkinDBMemo21 = nullptr;
    AdoTable *ADOTable1 = nullptr;
    TDataSource *wwDataSource1 = nullptr;

    // Builds the snapshot of today's reminders, opens ADOTable1 and loads the skin. A failing
    // selection ends it with the error; the window then opens empty and unskinned.
    void FormCreate();
    // Starts the hiding animation; closing is always allowed.
    void FormCloseQuery(bool &CanClose);
    // The window frees itself once closed.
    void FormClose();
    // ADOTable1 closed while the window shows: close the window the usual way.
    void ADOTable1AfterClose();

    // The collapse towards the centre that runs before the window closes ("hideAnimation").
    QPropertyAnimation *hideAnimation() const { return m_hide; }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillToday(const QString &selection);

    QPropertyAnimation *m_hide = nullptr;
    bool m_closeAllowed = false;
    bool m_destroying = false;
};

// The open list window; null when none is open. The openers test it.
extern TForm2 *Form2;

// Opens today's list modally unless one is open already (Form2 set), in which case it does
// nothing. It creates the window into Form2, runs FormCreate (an error shows in the standard
// error box and the window opens all the same), runs the window modally, then frees it and
// empties Form2 on every path.
void ShowTodayList();
