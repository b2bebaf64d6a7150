/*
 * Builds the reminder review dialog with five tabs, one per reminder table. For each table,
 * makeSheet makes a tab holding a navigator, a grid and a memo, all wired to one data source over
 * that table, and the constructor keeps the parts in the dialog's named members. The weekly and
 * monthly tables also get value names and range checks, and the every-day table gets a fixed field
 * list. FormCreate must run after construction to open the tables, and done closes them once. An
 * application-wide event filter turns Enter inside the dialog into a move to the next control, and
 * ShowReminderReview runs this whole sequence for one modal run.
 */
#include "forms/UfrmReminderReview.h"

#include "forms/FormSkin.h"

#include "core/AdoTable.h"
#include "core/Data.h"
#include "forms/ReminderChoices.h"
#include "forms/data/DBGrid.h"
#include "forms/data/DBNavigator.h"
#include "forms/data/DataSource.h"
#include "platform/StandardErrorBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// What makeSheet builds for one kind of reminder; the constructor copies each member into the
// dialog's numbered or named fields.
struct Sheet
{
    QWidget *sheet;
    TbsSkinDBNavigator *navigator;
    TbsSkinDBGrid *grid;
    QPlainTextEdit *memo;
    AdoTable *table;
    TDataSource *source;
};

// One sheet: the navigator along the top, the grid on the left and the memo on the rest.
Sheet makeSheet(QWidget *form, QTabWidget *pages, int number, const QString &caption,
    const QString &tableName, const QString &suffix, const QList<TbsSkinDBGrid::Column> &columns)
{
    // The number names the widgets and the suffix names the table and source, e.g. number 3 with
    // suffix "Week" gives bsSkinTabSheet3 and ADOTableWeek.
    const QString n = QString::number(number);
    Sheet s;
    // The table and its source are children of the form, not of the sheet, so the destructor can
    // delete the sources first and the tables go with the form.
    s.table = new AdoTable(DataModule1->ADOConnection1, form);
    s.table->setObjectName(QStringLiteral("ADOTable") + suffix);
    s.table->setTableName(tableName);
    s.source = new TDataSource(s.table, form);
    s.source->setObjectName(QStringLiteral("wwDataSource") + suffix);

    // Created without a parent; addTab below makes the tab widget its owner.
    s.sheet = new QWidget;
    s.sheet->setObjectName(QStringLiteral("bsSkinTabSheet") + n);
    pages->addTab(s.sheet, caption);
    auto *layout = new QVBoxLayout(s.sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    s.navigator = new TbsSkinDBNavigator(s.sheet);
    s.navigator->setObjectName(QStringLiteral("bsSkinDBNavigator") + n);
    s.navigator->setFixedHeight(25);
    s.navigator->setDataSource(s.source);
    layout->addWidget(s.navigator);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Stretch 1 gives the grid and memo row all the height that the 25-pixel navigator leaves.
    layout->addLayout(row, 1);
    s.grid = new TbsSkinDBGrid(s.sheet);
    s.grid->setObjectName(QStringLiteral("bsSkinDBGrid") + n);
    // The grid's width stays fixed, so widening the dialog widens only the memo, which takes the
    // row's stretch.
    s.grid->setFixedWidth(473);
    s.grid->setColumns(columns);
    // The first listed column, the title on every sheet, shrinks when the viewport narrows, e.g.
    // when the vertical scroll bar appears, and grows back up to its listed width.
    s.grid->setFirstColumnGivesWay(true);
    row->addWidget(s.grid);
    s.source->addGrid(s.grid);

    s.memo = new QPlainTextEdit(s.sheet);
    s.memo->setObjectName(QStringLiteral("bsSkinDBMemo2") + n);
    s.memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    s.memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    s.memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    row->addWidget(s.memo, 1);
    // The memo shows and edits the Task field of the current record.
    s.source->addMemo(s.memo, QStringLiteral("Task"));

    // Tab runs navigator, grid, memo; inside the grid, Tab first moves between cells.
    QWidget::setTabOrder(s.navigator, s.grid);
    QWidget::setTabOrder(s.grid, s.memo);
    return s;
}

} // namespace

TFormReminderReview::TFormReminderReview(QWidget *owner)
    : TSkinnedForm(owner)
{
    setObjectName(QStringLiteral("FormReminderReview"));
    setWindowTitle(QStringLiteral("Reminder Review"));
    setClientSize(688, 453);

    auto *clientLayout = new QVBoxLayout(clientArea());
    clientLayout->setContentsMargins(0, 0, 0, 0);
    // The page control fills the whole client area.
    bsSkinPageControl1 = new QTabWidget(clientArea());
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    clientLayout->addWidget(bsSkinPageControl1);

    const QString title = QStringLiteral("Title");
    const QString time = QStringLiteral("AlarmTime");
    // Widths are in pixels; the once-only reminders live in the table TaskAlarm.
    Sheet s1 = makeSheet(this, bsSkinPageControl1, 1, QStringLiteral("Once Reminder"),
        QStringLiteral("TaskAlarm"), QStringLiteral("Alarm"), { { title, 294 }, { time, 143 } });
    Sheet s2 = makeSheet(this, bsSkinPageControl1, 2, QStringLiteral("Every Day Reminder"),
        QStringLiteral("everyday"), QStringLiteral("EveryDay"), { { title, 297 }, { time, 139 } });
    // The weekly and monthly sheets show and edit the weekday and the day of month too; the
    // title gives up the room they take.
    Sheet s3 = makeSheet(this, bsSkinPageControl1, 3, QStringLiteral("Weekly Reminder"),
        QStringLiteral("AlarmTaskWeek"), QStringLiteral("Week"),
        { { title, 206 }, { QStringLiteral("AlarmWeek"), 90 }, { time, 139 } });
    Sheet s4 = makeSheet(this, bsSkinPageControl1, 4, QStringLiteral("Monthly Reminder"),
        QStringLiteral("AlarmTaskMonth"), QStringLiteral("Month"),
        { { title, 226 }, { QStringLiteral("AlarmDay"), 72 }, { time, 138 } });
    // AlarmWeek is stored as a number but shown by name, and the grid edits it with a drop-down
    // whose first entry stands for 1.
    s3.table->setValueNames(QStringLiteral("AlarmWeek"), weekdayNames());
    // The day of the month is likewise stored as a number and shown and picked by text.
    s4.table->setValueNames(QStringLiteral("AlarmDay"), dayOfMonthTexts());
    // A weekday or a day outside them would never fall due: such a row is not posted.
    s3.table->setRangeCheck(QStringLiteral("AlarmWeek"), 1, 7, QLatin1String(NoWeekdayMessage));
    // E.g. a day of 0 or 32 is refused with NoDayOfMonthMessage.
    s4.table->setRangeCheck(QStringLiteral("AlarmDay"), 1, 31, QLatin1String(NoDayOfMonthMessage));
    // The yearly sheet has a date column in place of the time of day.
    Sheet s5 = makeSheet(this, bsSkinPageControl1, 5, QStringLiteral("Yearly Reminder"),
        QStringLiteral("AlarmTaskYear"), QStringLiteral("Year"),
        { { title, 296 }, { QStringLiteral("AlarmDate"), 146 } });
    // The every-day table loads exactly its six declared fields.
    s2.table->setFields({ QStringLiteral("ID"), QStringLiteral("Title"), QStringLiteral("Task"),
        QStringLiteral("AlarmTime"), QStringLiteral("voice"), QStringLiteral("picture") });
    // The dialog opens on the once-only sheet.
    bsSkinPageControl1->setCurrentIndex(0);

    bsSkinTabSheet1 = s1.sheet;
    bsSkinTabSheet2 = s2.sheet;
    bsSkinTabSheet3 = s3.sheet;
    bsSkinTabSheet4 = s4.sheet;
    bsSkinTabSheet5 = s5.sheet;
    bsSkinDBNavigator1 = s1.navigator;
    bsSkinDBNavigator2 = s2.navigator;
    bsSkinDBNavigator3 = s3.navigator;
    bsSkinDBNavigator4 = s4.navigator;
    bsSkinDBNavigator5 = s5.navigator;
    bsSkinDBGrid1 = s1.grid;
    bsSkinDBGrid2 = s2.grid;
    bsSkinDBGrid3 = s3.grid;
    bsSkinDBGrid4 = s4.grid;
    bsSkinDBGrid5 = s5.grid;
    bsSkinDBMemo21 = s1.memo;
    bsSkinDBMemo22 = s2.memo;
    bsSkinDBMemo23 = s3.memo;
    bsSkinDBMemo24 = s4.memo;
    bsSkinDBMemo25 = s5.memo;
    ADOTableAlarm = s1.table;
    ADOTableEveryDay = s2.table;
    ADOTableWeek = s3.table;
    ADOTableMonth = s4.table;
    ADOTableYear = s5.table;
    wwDataSourceAlarm = s1.source;
    wwDataSourceEveryDay = s2.source;
    wwDataSourceWeek = s3.source;
    wwDataSourceMonth = s4.source;
    wwDataSourceYear = s5.source;

    // The dialog sees every key before the focused control does, grid editors and memos included.
    qApp->installEventFilter(this);
}

TFormReminderReview::~TFormReminderReview()
{
    // Removed first, so no key press reaches this dialog while its parts are torn down.
    qApp->removeEventFilter(this);
    // The data sources go before their tables.
    for (TDataSource *source : { wwDataSourceAlarm, wwDataSourceEveryDay, wwDataSourceWeek,
             wwDataSourceMonth, wwDataSourceYear })
        delete source;
}

void TFormReminderReview::FormCreate()
{
    // The skin loads first, then the tables open in this order with the every-day table last; an
    // exception from one open stops the loop.
    loadSkin(skinFileFromSettings());
    for (AdoTable *table :
        { ADOTableAlarm, ADOTableWeek, ADOTableMonth, ADOTableYear, ADOTableEveryDay })
        table->open();
}

bool TFormReminderReview::FormKeyPress(QKeyEvent *event)
{
    // Return on the main keyboard and Enter on the keypad count the same.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter still reaches the control, so a memo can take a line break.
    if (!enter || (event->modifiers() & Qt::ControlModifier))
        return false;
    // Focus moves along the dialog's tab chain from widget to widget. Returning true keeps the key
    // from the focused control, so a grid editor or memo never sees a plain Enter.
    focusNextChild();
    return true;
}

bool TFormReminderReview::eventFilter(QObject *watched, QEvent *event)
{
    // Because the filter is application-wide, it routes only key presses for widgets in this
    // dialog's own window; keys for any other window pass on untouched.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this)
        return FormKeyPress(static_cast<QKeyEvent *>(event));
    return TSkinnedForm::eventFilter(watched, event);
}

void TFormReminderReview::FormClose()
{
    // Rows still being edited are dropped: the tables close without posting.
    for (AdoTable *table :
        { ADOTableAlarm, ADOTableWeek, ADOTableMonth, ADOTableYear, ADOTableEveryDay })
        table->close();
}

void TFormReminderReview::done(int result)
{
    // m_closed makes the tables close on the first done only; later calls go straight to the base.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    TSkinnedForm::done(result);
}

void ShowReminderReview(QWidget *owner)
{
    // The unique_ptr frees the dialog on return, however exec ends.
    auto dialog = std::make_unique<TFormReminderReview>(owner);
    // An error from FormCreate is caught here, so the dialog still opens, possibly with some
    // tables closed.
    tockel::guarded([&] { dialog->FormCreate(); });
    dialog->exec();
}
