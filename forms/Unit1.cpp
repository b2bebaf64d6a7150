/*
 * Builds today's reminder list window: a navigator, a grid of the table "today" and a memo with
 * the selected row's task, all bound to one data source. FormCreate empties "today" and then
 * refills it inside one transaction with the rows each reminder kind selects for the clock's date,
 * then opens the table. Closing goes through a collapse animation. The first close request starts
 * it and is refused, and the end of the animation closes the window for real, which then frees
 * itself. ShowTodayList opens no second window while Form2 is set and frees its window after the
 * modal run.
 */
#include "forms/Unit1.h"

#include "forms/FormSkin.h"

#include "app/TheGlobal.h"
#include "core/AdoTable.h"
#include "core/Data.h"
#include "core/ReminderKinds.h"
#include "forms/data/DBGrid.h"
#include "forms/data/DBNavigator.h"
#include "forms/data/DataSource.h"
#include "platform/Clock.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSplitter>
#include <QVBoxLayout>

// ShowTodayList sets it while its window exists; both that function and the destructor clear it.
TForm2 *Form2 = nullptr;

namespace {

// The size is set in pixels, not points.
QFont pixelFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// The date comes from the replaceable clock in the seams, not straight from the system clock.
QDate clockToday()
{
    return tockel::seams().clock->now().date();
}

} // namespace

TForm2::TForm2(QWidget *parent)
    : TSkinnedForm(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Today Reminder"));
    setFont(pixelFont(QStringLiteral("Times New Roman"), 13));
    setClientSize(601, 526);

    // The table reads just these three fields of "today", shown under the labels set below.
    ADOTable1 = new AdoTable(DataModule1->ADOConnection1, this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    ADOTable1->setTableName(QStringLiteral("today"));
    ADOTable1->setFields(
        { QStringLiteral("AlarmTime"), QStringLiteral("title"), QStringLiteral("task") });
    ADOTable1->setDisplayLabel(QStringLiteral("AlarmTime"), QStringLiteral("Time"));
    ADOTable1->setDisplayLabel(QStringLiteral("title"), QStringLiteral("Title"));
    ADOTable1->setDisplayLabel(QStringLiteral("task"), QStringLiteral("Task"));
    // A close of the table from elsewhere closes the window too.
    connect(ADOTable1, &AdoTable::afterClose, this, &TForm2::ADOTable1AfterClose);
    wwDataSource1 = new TDataSource(ADOTable1, this);
    wwDataSource1->setObjectName(QStringLiteral("wwDataSource1"));

    auto *clientLayout = new QVBoxLayout(clientArea());
    clientLayout->setContentsMargins(0, 0, 0, 0);
    bsSkinPanel2 = new QFrame(clientArea());
    bsSkinPanel2->setObjectName(QStringLiteral("bsSkinPanel2"));
    clientLayout->addWidget(bsSkinPanel2);
    auto *panel2Layout = new QVBoxLayout(bsSkinPanel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);

    bsSkinDBNavigator1 = new TbsSkinDBNavigator(bsSkinPanel2);
    bsSkinDBNavigator1->setObjectName(QStringLiteral("bsSkinDBNavigator1"));
    bsSkinDBNavigator1->setFixedHeight(25);
    bsSkinDBNavigator1->setDataSource(wwDataSource1);
    panel2Layout->addWidget(bsSkinDBNavigator1);

    // The splitter holds the grid's panel on the left and the text's panel on the right.
    bsSkinSplitter1 = new QSplitter(Qt::Horizontal, bsSkinPanel2);
    bsSkinSplitter1->setObjectName(QStringLiteral("bsSkinSplitter1"));
    // The handle is 10 pixels wide, which the initial sizes below allow for.
    bsSkinSplitter1->setHandleWidth(10);
    // Neither panel can be dragged shut; their 10-pixel minimum widths bound the drag.
    bsSkinSplitter1->setChildrenCollapsible(false);
    panel2Layout->addWidget(bsSkinSplitter1, 1);

    bsSkinPanel3 = new QFrame(bsSkinSplitter1);
    bsSkinPanel3->setObjectName(QStringLiteral("bsSkinPanel3"));
    bsSkinPanel3->setMinimumWidth(10);
    auto *panel3Layout = new QVBoxLayout(bsSkinPanel3);
    panel3Layout->setContentsMargins(0, 0, 0, 0);
    bsSkinDBGrid1 = new TbsSkinDBGrid(bsSkinPanel3);
    bsSkinDBGrid1->setObjectName(QStringLiteral("bsSkinDBGrid1"));
    bsSkinDBGrid1->horizontalHeader()->setFont(pixelFont(QStringLiteral("Times New Roman"), 13));
    // Display widths in characters, as wide as that many digits of the grid's font.
    const int digit = bsSkinDBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Each reminder's time of day first, so that it shows beside the title.
    bsSkinDBGrid1->setColumns({ { QStringLiteral("AlarmTime"), 5 * digit + 12 },
        { QStringLiteral("title"), 50 * digit + 4 }, { QStringLiteral("task"), 27 * digit + 4 } });
    panel3Layout->addWidget(bsSkinDBGrid1);
    wwDataSource1->addGrid(bsSkinDBGrid1);

    bsSkinPanel4 = new QFrame(bsSkinSplitter1);
    bsSkinPanel4->setObjectName(QStringLiteral("bsSkinPanel4"));
    bsSkinPanel4->setMinimumWidth(10);
    auto *panel4Layout = new QVBoxLayout(bsSkinPanel4);
    panel4Layout->setContentsMargins(0, 0, 0, 0);
    panel4Layout->setSpacing(0);
    bsSkinStdLabel3 = new QLabel(QStringLiteral("Task"), bsSkinPanel4);
    bsSkinStdLabel3->setObjectName(QStringLiteral("bsSkinStdLabel3"));
    bsSkinStdLabel3->setAlignment(Qt::AlignCenter);
    panel4Layout->addWidget(bsSkinStdLabel3);
    bsSkinDBMemo21 = new QPlainTextEdit(bsSkinPanel4);
    bsSkinDBMemo21->setObjectName(QStringLiteral("bsSkinDBMemo21"));
    bsSkinDBMemo21->setFont(pixelFont(QStringLiteral("Arial"), 14));
    bsSkinDBMemo21->setLineWrapMode(QPlainTextEdit::NoWrap);
    bsSkinDBMemo21->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bsSkinDBMemo21->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    panel4Layout->addWidget(bsSkinDBMemo21, 1);
    // The memo shows and edits the task field of the current row.
    wwDataSource1->addMemo(bsSkinDBMemo21, QStringLiteral("task"));

    // Only the text panel takes extra width when the window grows.
    bsSkinSplitter1->setStretchFactor(0, 0);
    bsSkinSplitter1->setStretchFactor(1, 1);
    // The grid panel gets 310 and the text panel 281, which is the client width 601 less 310 and
    // the 10-pixel handle.
    bsSkinSplitter1->setSizes({ 310, 601 - 310 - 10 });
}

TForm2::~TForm2()
{
    // Set before anything closes, so ADOTable1AfterClose, fired by the table's close below, does
    // not try to close a window being destroyed.
    m_destroying = true;
    delete wwDataSource1;
    wwDataSource1 = nullptr;
    ADOTable1->close();
    // The global is cleared only when it points at this window.
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::fillToday(const QString &selection)
{
    // The shared query is reused: closed, given the new text, then reopened.
    AdoQuery &task = DataModule1->ADOQueryTask;
    task.close();
    task.setSql(selection);
    task.open();
    QString result;
    while (!task.eof()) {
        // Columns are read by position (0 title, 1 task, 2 time), the order the selections built
        // in FormCreate list them.
        const QDateTime when = task.fieldAsDateTime(2);
        // A null or invalid time is stored as an empty string; a time of 7:05 in the evening
        // becomes "19:05".
        const QString time = when.isValid() ? when.toString(QStringLiteral("HH:mm")) : QString();
        // Each selected row becomes one row of "today", with each value quoted by QuotedStr.
        ExecSql(QStringLiteral("insert into today(title,task,AlarmTime) values(")
                + QuotedStr(task.fieldAsString(0)) + QLatin1Char(',')
                + QuotedStr(task.fieldAsString(1)) + QLatin1Char(',') + QuotedStr(time)
                + QLatin1Char(')'),
            result, DataModule1->ADOQueryComm);
        task.next();
    }
}

void TForm2::FormCreate()
{
    {
        // The snapshot is rebuilt in one transaction: one commit for the whole list rather than
        // one (with its disk syncs) per row.
        const AdoTransaction rebuild(DataModule1->ADOConnection1);
        QString result;
        // The old snapshot goes first, so a reopened list never shows a row twice.
        ExecSql(QStringLiteral("delete from today"), result, DataModule1->ADOQueryComm);

        // Every kind, the daily one too, with its time of day; each selection asks the clock for
        // today afresh.
        for (const tockel::ReminderKind kind : tockel::ReminderKinds)
            fillToday(QStringLiteral("select title,task,") + tockel::reminderTimeColumn(kind)
                + QStringLiteral(" from ") + tockel::reminderTable(kind)
                + tockel::whereFallsOn(kind, clockToday()));
        // The last selection is released before the transaction's block ends.
        DataModule1->ADOQueryTask.close();
    }

    // Opened after the transaction's block, so the table reads the finished snapshot.
    ADOTable1->open();
    // The current cell is the title's, as before the time column stood in front of it. Without
    // auto-scroll while it is set, so the grid does not scroll the time column away when shown.
    if (ADOTable1->recordCount() > 0) {
        // Saved and restored, so the grid's own auto-scroll setting is left as it was.
        const bool autoScroll = bsSkinDBGrid1->hasAutoScroll();
        bsSkinDBGrid1->setAutoScroll(false);
        // The row is the table's current record, and the column is where the title sits among the
        // table's fields.
        bsSkinDBGrid1->setCurrentIndex(
            ADOTable1->index(ADOTable1->recNo(), ADOTable1->fieldIndex(QStringLiteral("title"))));
        bsSkinDBGrid1->setAutoScroll(autoScroll);
    }
    // The skin loads only after the snapshot and the table have succeeded.
    loadSkin(skinFileFromSettings());
}

void TForm2::FormCloseQuery(bool &CanClose)
{
    // Created on the first close request only; every later request reuses the same animation.
    if (!m_hide) {
        m_hide = new QPropertyAnimation(this, "geometry", this);
        m_hide->setObjectName(QStringLiteral("hideAnimation"));
        m_hide->setDuration(800);
        // When the collapse ends, the flag lets the next close through and closes the window for
        // real.
        connect(m_hide, &QPropertyAnimation::finished, this, [this] {
            m_closeAllowed = true;
            close();
        });
    }
    // A close request during the collapse does not restart it.
    if (m_hide->state() != QAbstractAnimation::Running) {
        // Let the window shrink below its layout's minimum while it collapses.
        if (layout())
            layout()->setSizeConstraint(QLayout::SetNoConstraint);
        setMinimumSize(0, 0);
        const QRect from = geometry();
        m_hide->setStartValue(from);
        // The window shrinks onto its own centre point.
        m_hide->setEndValue(QRect(from.center(), QSize(1, 1)));
        m_hide->start();
    }
    CanClose = true;
}

void TForm2::FormClose()
{
    // Qt frees the window after this close; ShowTodayList's QPointer then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TForm2::ADOTable1AfterClose()
{
    // Nothing is closed during destruction or while the window is hidden.
    if (!m_destroying && isVisible())
        close();
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // The first request only starts the animation and is refused; the animation's end sets
    // m_closeAllowed and calls close again.
    if (!m_closeAllowed) {
        // The window closes when the hiding animation has run its course.
        bool canClose = true;
        FormCloseQuery(canClose);
        event->ignore();
        return;
    }
    // Once closing is allowed, the window marks itself to be freed, and the base handling ends the
    // close.
    FormClose();
    TSkinnedForm::closeEvent(event);
}

void TForm2::reject()
{
    // Escape and the frame's close button take the same way as any other close.
    if (!m_closeAllowed) {
        // close() goes through closeEvent, so the window collapses before the dialog ends.
        close();
        return;
    }
    // Only after the animation has allowed closing does the dialog end its modal run as rejected.
    TSkinnedForm::reject();
}

void ShowTodayList()
{
    // exec below runs a nested event loop, so a call made while the list is open returns at once.
    if (Form2)
        return;
    Form2 = new TForm2;
    // The QPointer tracks a window that can free itself on close, so the deletion below never
    // frees it twice.
    QPointer<TForm2> form(Form2);
    // Its destructor runs on every way out of this function, an exception from exec included. It
    // deletes whatever is left of the window and clears Form2.
    struct Release
    {
        QPointer<TForm2> &form;
        ~Release()
        {
            delete form.data();
            Form2 = nullptr;
        }
    } release { form };
    // Errors from FormCreate are caught here, and the window opens anyway.
    tockel::guarded([&] { form->FormCreate(); });
    // exec runs only if the window still exists after FormCreate.
    if (form)
        form->exec();
}
