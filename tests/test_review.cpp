// The review dialog: its sheets, editing through the grids, memos and navigators straight into
// the database, and the errors it reports.
#include "core/AdoTable.h"
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "forms/UfrmAddNew.h"
#include "forms/UfrmReminderReview.h"
#include "forms/data/DBGrid.h"
#include "forms/data/DBNavigator.h"
#include "platform/StandardErrorBox.h"
#include "tests/support/Fakes.h"
#include "tests/support/Reminders.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace tockel::test;

namespace {

// Clicks one navigator button, but first checks that it is enabled, so a click the navigator would
// ignore fails the test instead of passing silently. A failing QVERIFY returns only from this
// helper: the calling test goes on, with the failure already recorded.
void click(TbsSkinDBNavigator *navigator, TbsSkinDBNavigator::NavigateBtn which)
{
    QToolButton *button = navigator->button(which);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// A once reminder due 6 March 2024 at 09:15, with empty voice and picture. Tests read back its
// Title "Dentist" and Task "Bring card" as the stored state.
const QString onceRow
    = QStringLiteral("insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) "
                     "values('Dentist','Bring card','2024-03-06 09:15:00','','')");
// A second once reminder, so that moving to the next row, deleting and failed posts each have a
// neighbouring row to compare against.
const QString secondOnceRow
    = QStringLiteral("insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) "
                     "values('Meeting','Room 4','2024-03-07 11:00:00','','')");

} // namespace

// QtTest runs these private slots in the order they are declared here. Each slot ending in _data
// feeds rows to the slot of the same name without the suffix. Every test builds its own fakes, app
// folder and dialog, so no state is carried from one test to the next except the default locale.
class TestReview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sheets_data();
    void sheets();
    void addedReminderVisible_data();
    void addedReminderVisible();
    void everyDayLoadsItsSixFields();
    void editPostedWithNavigator();
    void editPostedOnRowChange();
    void deleteAsks_data();
    void deleteAsks();
    void failedPostKeepsTypedRow_data();
    void failedPostKeepsTypedRow();
    void firstKeystrokeStartsEdit_data();
    void firstKeystrokeStartsEdit();
    void insertedRowGetsOnlyShownFields();
    void tableThatCannotOpen();
    void enterMovesFocus_data();
    void enterMovesFocus();
    void dateTimeShownAndStored();
    void dateTimeTypedIntoItsCell_data();
    void dateTimeTypedIntoItsCell();
    void datesInTheAddDialogsForm_data();
    void datesInTheAddDialogsForm();
    void weekdayAndDayShownAndEdited_data();
    void weekdayAndDayShownAndEdited();
    void rowWithoutWeekdayOrDayIsNotPosted_data();
    void rowWithoutWeekdayOrDayIsNotPosted();
    void closeClosesTables();
};

// Runs once, before all the other slots, so every test formats dates day-first unless it sets a
// locale of its own, as datesInTheAddDialogsForm does and then undoes.
void TestReview::initTestCase()
{
    // The short date form of a day-first locale: "06/03/2024".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// One row per sheet. The sheet index is 0 to 4, and it also picks the object names from 1 to 5.
// keyField is the column shown between title and time. titleWidth must match exactly, and
// timeWidth is the least width the time column may have.
void TestReview::sheets_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keyField"); // between title and time; empty: none
    QTest::addColumn<QString>("timeField");
    QTest::addColumn<int>("titleWidth");
    QTest::addColumn<int>("timeWidth");
    // Worked row: the once sheet shows Title then AlarmTime, with no key column. Its title column
    // is exactly 294 wide, and its time column is 143 or wider.
    QTest::addRow("once") << 0 << "Once Reminder"
                          << ""
                          << "AlarmTime" << 294 << 143;
    QTest::addRow("every day") << 1 << "Every Day Reminder"
                               << ""
                               << "AlarmTime" << 297 << 139;
    // The weekly sheet shows AlarmWeek between Title and AlarmTime, which leaves its title column
    // narrower, at 206.
    QTest::addRow("weekly") << 2 << "Weekly Reminder"
                            << "AlarmWeek"
                            << "AlarmTime" << 206 << 139;
    QTest::addRow("monthly") << 3 << "Monthly Reminder"
                             << "AlarmDay"
                             << "AlarmTime" << 226 << 138;
    // The yearly sheet keeps its time in AlarmDate instead of AlarmTime.
    QTest::addRow("yearly") << 4 << "Yearly Reminder"
                            << ""
                            << "AlarmDate" << 296 << 146;
}

// Checks one sheet's layout: its names, its visible columns, their widths, and the time cell's
// text and editor.
void TestReview::sheets()
{
    QFETCH(int, sheet);
    QFETCH(QString, caption);
    QFETCH(QString, keyField);
    QFETCH(QString, timeField);
    QFETCH(int, titleWidth);
    QFETCH(int, timeWidth);
    FakeSeams seams;
    AppFolderFixture app;
    // The same late row goes into the four tables that store their time in AlarmTime, so each grid
    // has one row whose time text can be measured.
    for (const char *table : { "TaskAlarm", "Everyday", "AlarmTaskWeek", "AlarmTaskMonth" })
        app.exec(
            QStringLiteral("insert into %1(Title,AlarmTime) values('Late','2026-12-18 09:05:00')")
                .arg(QLatin1String(table)));
    // The yearly table has AlarmDate rather than AlarmTime, so its row is inserted on its own.
    app.exec("insert into AlarmTaskYear(Title,AlarmDate) values('Late','2026-12-18 09:05:00')");
    TFormReminderReview dialog;
    // FormCreate opens the tables. No message box means every table opened.
    dialog.FormCreate();
    QVERIFY(seams.messages.shown.isEmpty());

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Reminder Review"));
    QCOMPARE(dialog.clientArea()->size(), QSize(688, 453));
    // The control has five sheets, and the dialog always starts on the first one, whichever sheet
    // is under test.
    QCOMPARE(dialog.bsSkinPageControl1->count(), 5);
    QCOMPARE(dialog.bsSkinPageControl1->currentIndex(), 0);
    QCOMPARE(dialog.bsSkinPageControl1->tabText(sheet), caption);
    // Object names count from 1. For example, sheet 2 (weekly) gives bsSkinTabSheet3,
    // bsSkinDBGrid3, bsSkinDBNavigator3 and bsSkinDBMemo23.
    const QString n = QString::number(sheet + 1);
    QWidget *page = dialog.bsSkinPageControl1->widget(sheet);
    QCOMPARE(page->objectName(), "bsSkinTabSheet" + n);
    auto *grid = page->findChild<TbsSkinDBGrid *>("bsSkinDBGrid" + n);
    QVERIFY(grid);
    QVERIFY(page->findChild<TbsSkinDBNavigator *>("bsSkinDBNavigator" + n));
    QVERIFY(page->findChild<QPlainTextEdit *>("bsSkinDBMemo2" + n));

    // The title, the weekday or day of month where the kind has one, and the time.
    auto *table = qobject_cast<AdoTable *>(grid->model());
    // Both the grid's model and the open table are needed, because the cells read below come from
    // the table itself.
    QVERIFY(table && table->active());
    QStringList shown;
    // Walks the columns in the order the header shows them, maps each to its logical index, and
    // skips hidden ones. The list then follows what the user sees, not the table's field order.
    for (int visual = 0; visual < table->columnCount(); ++visual) {
        const int logical = grid->horizontalHeader()->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            shown << table->fieldName(logical);
    }
    // The expected order, for example Title, AlarmWeek, AlarmTime for the weekly sheet.
    const QStringList columns = keyField.isEmpty() ? QStringList { "Title", timeField }
                                                   : QStringList { "Title", keyField, timeField };
    QCOMPARE(shown, columns);
    // The title column keeps its designed width exactly, while the time column may grow.
    QCOMPARE(grid->columnWidth(table->fieldIndex("Title")), titleWidth);
    // The time column is at least as wide as designed, and wide enough for its whole text.
    const int time = table->fieldIndex(timeField);
    QVERIFY(grid->columnWidth(time) >= timeWidth);
    dialog.show();
    QCOMPARE(table->recordCount(), 1);
    // The stored '2026-12-18 09:05:00' is displayed in the British short form set in initTestCase,
    // with seconds.
    QCOMPARE(table->index(0, time).data().toString(), QStringLiteral("18/12/2026 09:05:00"));
    // Asks the grid's own delegate how wide the time text needs to be, using an option set up from
    // the grid. The column must be strictly wider than that.
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.widget = grid;
    const int needed = grid->itemDelegate()->sizeHint(option, table->index(0, time)).width();
    QVERIFY2(needed < grid->columnWidth(time),
        qPrintable(QStringLiteral("%1 >= %2").arg(needed).arg(grid->columnWidth(time))));
    // The header caption is the field name itself.
    QCOMPARE(table->headerData(table->fieldIndex(timeField), Qt::Horizontal).toString(), timeField);

    // The shown columns fit the grid side by side, also in a larger font whose time column is
    // wider: no scrolling to see the time.
    for (const int pixels : { 0, 17 }) {
        if (pixels > 0) {
            QFont larger = grid->font();
            larger.setPixelSize(pixels);
            grid->setFont(larger);
        }
        int total = 0;
        for (const QString &field : columns)
            total += grid->columnWidth(table->fieldIndex(field));
        QVERIFY2(total <= grid->viewport()->width(),
            qPrintable(QStringLiteral("%1 > %2 (time %3)")
                           .arg(total)
                           .arg(grid->viewport()->width())
                           .arg(grid->columnWidth(time))));
    }

    // The cell's editor fits its column: its whole text shows, seconds included.
    QApplication::setActiveWindow(&dialog);
    // Keys go to the focus widget only once the window is active, so the F2 below would be lost
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The grid under test must be on the current sheet to take focus and open an editor.
    dialog.bsSkinPageControl1->setCurrentIndex(sheet);
    grid->setFocus();
    grid->setCurrentIndex(table->index(0, time));
    // F2 opens the cell's editor. EditorMode confirms it is open, and the editor takes focus.
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(grid->EditorMode());
    auto *editor = qobject_cast<QDateTimeEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The date-time editor's preferred width fits inside the column, so no part of the text is cut
    // off.
    QVERIFY2(editor->sizeHint().width() <= grid->columnWidth(time),
        qPrintable(QStringLiteral("%1 > %2")
                       .arg(editor->sizeHint().width())
                       .arg(grid->columnWidth(time))));
}

// One row per kind. kind is cast to ReminderKind, and the grid and memo names follow the sheet
// numbering. Every kind shows the same text, because all of them store the same moment.
void TestReview::addedReminderVisible_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("time");
    QTest::addRow("once") << 0 << "bsSkinDBGrid1"
                          << "bsSkinDBMemo21"
                          << "06/03/2024 09:15:00";
    QTest::addRow("every day") << 1 << "bsSkinDBGrid2"
                               << "bsSkinDBMemo22"
                               << "06/03/2024 09:15:00";
    QTest::addRow("weekly") << 2 << "bsSkinDBGrid3"
                            << "bsSkinDBMemo23"
                            << "06/03/2024 09:15:00";
    QTest::addRow("monthly") << 3 << "bsSkinDBGrid4"
                             << "bsSkinDBMemo24"
                             << "06/03/2024 09:15:00";
    QTest::addRow("yearly") << 4 << "bsSkinDBGrid5"
                            << "bsSkinDBMemo25"
                            << "06/03/2024 09:15:00";
}

// Checks that a reminder stored by recordReminder shows up in its sheet unchanged, and that merely
// refreshing writes nothing back.
void TestReview::addedReminderVisible()
{
    QFETCH(int, kind);
    QFETCH(QString, grid);
    QFETCH(QString, memo);
    QFETCH(QString, time);
    FakeSeams seams;
    AppFolderFixture app;
    const QDateTime when(QDate(2024, 3, 6), QTime(9, 15));
    // Apostrophes in the title, plus a CR LF line break and non-Latin text in the task, test
    // quoting and text handling on the way into the table and out of it.
    const QString title = QStringLiteral("O'Brien's call");
    const QString task = QStringLiteral("Line one\r\nLine two 日本");
    // Weekday 3 for the weekly kind, the 6th for the monthly one.
    QVERIFY(recordReminder(
        ReminderKind(kind), title, when, ReminderKind(kind) == Weekly ? 3 : 6, task));

    // No show() is needed here: the data is checked straight after FormCreate.
    TFormReminderReview dialog;
    dialog.FormCreate();
    auto *view = dialog.findChild<TbsSkinDBGrid *>(grid);
    auto *table = qobject_cast<AdoTable *>(view->model());
    QCOMPARE(table->recordCount(), 1);
    QCOMPARE(table->index(0, table->fieldIndex("Title")).data().toString(), title);
    // Kind 4 is the yearly one, whose time lives in AlarmDate.
    const int timeColumn
        = kind == 4 ? table->fieldIndex("AlarmDate") : table->fieldIndex("AlarmTime");
    QCOMPARE(table->index(0, timeColumn).data().toString(), time);
    // The memo shows the line break as one.
    QCOMPARE(dialog.findChild<QPlainTextEdit *>(memo)->toPlainText(),
        QStringLiteral("Line one\nLine two 日本"));

    // Leaving the row unchanged writes nothing: the stored line break stays CR LF.
    click(view->parentWidget()->findChild<TbsSkinDBNavigator *>(), TbsSkinDBNavigator::nbRefresh);
    // Refreshing an untouched row leaves the table browsing, so no edit was begun by the memo's
    // converted text.
    QCOMPARE(table->state(), AdoTable::State::Browse);
    const QString tableName = table->tableName();
    // The Task column still holds CR LF, which shows the memo's single newline was not posted.
    QCOMPARE(app.rows("select Task from " + tableName), QList<QStringList> { { task } });
}

// The every-day table loads exactly these six columns, in this order.
void TestReview::everyDayLoadsItsSixFields()
{
    FakeSeams seams;
    AppFolderFixture app;
    TFormReminderReview dialog;
    dialog.FormCreate();
    QStringList fields;
    for (int i = 0; i < dialog.ADOTableEveryDay->fieldCount(); ++i)
        fields << dialog.ADOTableEveryDay->fieldName(i);
    // Exact order matters: it is the table's field order, which the grid and memo bind to.
    QCOMPARE(fields, (QStringList { "ID", "Title", "Task", "AlarmTime", "voice", "picture" }));
    // The others load every column, the weekday among them.
    QVERIFY(dialog.ADOTableWeek->fieldIndex("AlarmWeek") >= 0);
    QVERIFY(dialog.ADOTableMonth->fieldIndex("AlarmDay") >= 0);
}

// An edit made in the grid cell and one made in the memo stay pending together until Post, which
// writes both at once.
void TestReview::editPostedWithNavigator()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    AdoTable *table = dialog.ADOTableAlarm;
    // setData on a browsing row starts its edit.
    QVERIFY(table->setData(table->index(0, table->fieldIndex("Title")), QStringLiteral("Doctor")));
    dialog.bsSkinDBMemo21->setPlainText(QStringLiteral("Bring the card"));
    // Nothing is written before the post.
    QCOMPARE(app.rows("select Title from TaskAlarm"), QList<QStringList> { { "Dentist" } });
    click(dialog.bsSkinDBNavigator1, TbsSkinDBNavigator::nbPost);
    QVERIFY(seams.messages.shown.isEmpty());
    // The untouched AlarmTime is written back in the same text form it was stored in.
    QCOMPARE(app.rows("select Title, Task, AlarmTime from TaskAlarm"),
        (QList<QStringList> { { "Doctor", "Bring the card", "2024-03-06 09:15:00" } }));
    QCOMPARE(table->state(), AdoTable::State::Browse);

    // Cancel drops a change.
    QVERIFY(table->setData(table->index(0, table->fieldIndex("Title")), QStringLiteral("Nope")));
    // Cancel goes back to the last posted value, "Doctor", not the original "Dentist".
    click(dialog.bsSkinDBNavigator1, TbsSkinDBNavigator::nbCancel);
    QCOMPARE(
        table->index(0, table->fieldIndex("Title")).data().toString(), QStringLiteral("Doctor"));
    QCOMPARE(app.rows("select Title from TaskAlarm"), QList<QStringList> { { "Doctor" } });
}

// Moving the grid to another row posts the pending edit without any navigator click.
void TestReview::editPostedOnRowChange()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    app.exec(secondOnceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    AdoTable *table = dialog.ADOTableAlarm;
    QVERIFY(table->setData(table->index(0, table->fieldIndex("Title")), QStringLiteral("Doctor")));
    dialog.bsSkinDBGrid1->setCurrentIndex(table->index(1, table->fieldIndex("Title")));
    // recNo counts from 0, so 1 is the second row, "Meeting".
    QCOMPARE(table->recNo(), 1);
    QCOMPARE(app.rows("select Title from TaskAlarm"),
        (QList<QStringList> { { "Doctor" }, { "Meeting" } }));
    // The memo follows the current row and now shows Meeting's task.
    QCOMPARE(dialog.bsSkinDBMemo21->toPlainText(), QStringLiteral("Room 4"));
}

// answer chooses the box's reply. left lists the titles that must remain, both in TaskAlarm and in
// its snoozes.
void TestReview::deleteAsks_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<QStringList>>("left");
    QTest::addRow("OK deletes, with its snoozes") << true << QList<QStringList> { { "Meeting" } };
    QTest::addRow("Cancel keeps") << false << QList<QStringList> { { "Dentist" }, { "Meeting" } };
}

// Deleting the current row, the first one ("Dentist"), asks first. OK removes the reminder
// together with its once-kind snooze. Cancel keeps everything.
void TestReview::deleteAsks()
{
    QFETCH(bool, answer);
    QFETCH(QList<QStringList>, left);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    app.exec(secondOnceRow);
    // Each reminder snoozed once; an every-day reminder's snooze with the same id stays.
    app.exec(QStringLiteral("insert into Snooze(Kind,ReminderID,Title,AlarmTime) select "
                            "'TaskAlarm', ID, Title, '2024-03-05 14:35:00' from TaskAlarm"));
    app.exec(QStringLiteral("insert into Snooze(Kind,ReminderID,Title,AlarmTime) select "
                            "'Everyday', ID, 'daily', '2024-03-05 14:35:00' from TaskAlarm"));
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    // The fake box replies with this button text to the next question.
    seams.messages.answers = { answer ? QStringLiteral("OK") : QStringLiteral("Cancel") };
    click(dialog.bsSkinDBNavigator1, TbsSkinDBNavigator::nbDelete);
    QCOMPARE(seams.messages.texts(), QStringList { "Delete record?" });
    QCOMPARE(FakeMessageBoxes::buttonTexts(seams.messages.shown.first()),
        QStringList({ "OK", "Cancel" }));
    QCOMPARE(app.rows("select Title from TaskAlarm"), left);
    // The table's row count follows the database: 1 after OK, 2 after Cancel.
    QCOMPARE(dialog.ADOTableAlarm->recordCount(), int(left.size()));
    // The snooze titles were copied from the reminders, so the remaining ones match left exactly.
    QCOMPARE(app.rows("select Title from Snooze where Kind = 'TaskAlarm' order by ID"), left);
    // Both every-day snoozes remain, including the one whose ReminderID matches the deleted
    // reminder.
    QCOMPARE(app.rows("select count(*) from Snooze where Kind = 'Everyday'"),
        QList<QStringList> { { "2" } });
}

// inserted picks a new row over the stored first one. byMoving posts through Next instead of Post.
// fix then shortens the title and posts, instead of cancelling. Inserted rows are posted only
// through the Post button here.
void TestReview::failedPostKeepsTypedRow_data()
{
    QTest::addColumn<bool>("inserted"); // a new row, else the stored one edited
    QTest::addColumn<bool>("byMoving"); // the post comes from moving to the next row
    QTest::addColumn<bool>("fix"); // then the title is shortened and posted, else cancelled
    QTest::addRow("edited, posted, fixed") << false << false << true;
    QTest::addRow("edited, posted, cancelled") << false << false << false;
    QTest::addRow("edited, moved on, fixed") << false << true << true;
    QTest::addRow("edited, moved on, cancelled") << false << true << false;
    QTest::addRow("inserted, posted, fixed") << true << false << true;
    QTest::addRow("inserted, posted, cancelled") << true << false << false;
}

// A post that the table refuses leaves the row as the user typed it, still being edited, after
// the error box; the user can then put it right or cancel.
void TestReview::failedPostKeepsTypedRow()
{
    // A title of 60 characters is refused by the table with a CHECK failure, while 50 is accepted,
    // as the fix branch shows. The memo's task travels with the row throughout.
    QFETCH(bool, inserted);
    QFETCH(bool, byMoving);
    QFETCH(bool, fix);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    app.exec(secondOnceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    AdoTable *table = dialog.ADOTableAlarm;
    TbsSkinDBNavigator *navigator = dialog.bsSkinDBNavigator1;
    // The inserted row becomes row 0 and the current row, so the same index serves both the
    // inserted and the edited case.
    if (inserted)
        click(navigator, TbsSkinDBNavigator::nbInsert);
    const QModelIndex title = table->index(0, table->fieldIndex("Title"));
    const QString typed = QString(60, QLatin1Char('x'));
    QVERIFY(table->setData(title, typed));
    dialog.bsSkinDBMemo21->setPlainText(QStringLiteral("Typed details"));
    const AdoTable::State editing = inserted ? AdoTable::State::Insert : AdoTable::State::Edit;
    QCOMPARE(table->state(), editing);

    // Next has to post before it can move. When the post fails, the move does not happen.
    click(navigator, byMoving ? TbsSkinDBNavigator::nbNext : TbsSkinDBNavigator::nbPost);
    // Exactly one critical box carries the database's own error text.
    QCOMPARE(seams.messages.shown.size(), 1);
    QCOMPARE(seams.messages.shown.first().icon, tockel::MessageIcon::Critical);
    QVERIFY(seams.messages.shown.first().text.contains(QStringLiteral("CHECK constraint failed")));
    // After the box the row is still being edited, at position 0, with the typed title and memo
    // intact. Post and Cancel stay enabled.
    QCOMPARE(table->state(), editing);
    QCOMPARE(table->recNo(), 0);
    QCOMPARE(title.data().toString(), typed);
    QCOMPARE(dialog.bsSkinDBMemo21->toPlainText(), QStringLiteral("Typed details"));
    QVERIFY(navigator->button(TbsSkinDBNavigator::nbPost)->isEnabled());
    QVERIFY(navigator->button(TbsSkinDBNavigator::nbCancel)->isEnabled());
    const QList<QStringList> stored { { "Dentist", "Bring card" }, { "Meeting", "Room 4" } };
    // The database is untouched: neither row changed and no row was added.
    QCOMPARE(app.rows("select Title, Task from TaskAlarm order by ID"), stored);

    if (fix) {
        QVERIFY(table->setData(title, QString(50, QLatin1Char('y'))));
        click(navigator, TbsSkinDBNavigator::nbPost);
        // Still one box in total, so the second post raised none.
        QCOMPARE(seams.messages.shown.size(), 1);
        QCOMPARE(table->state(), AdoTable::State::Browse);
        const QString fixed = QString(50, QLatin1Char('y'));
        // The inserted row gets the next ID and so comes third by ID. The edited case instead
        // replaces the first row's title and task.
        QCOMPARE(app.rows("select Title, Task from TaskAlarm order by ID"),
            inserted
                ? (QList<QStringList> { { "Dentist", "Bring card" }, { "Meeting", "Room 4" },
                    { fixed, "Typed details" } })
                : (QList<QStringList> { { fixed, "Typed details" }, { "Meeting", "Room 4" } }));
    } else {
        // Cancel drops the typed values. For an inserted row it also removes the row, leaving 2,
        // and the memo returns to "Bring card".
        click(navigator, TbsSkinDBNavigator::nbCancel);
        QCOMPARE(table->state(), AdoTable::State::Browse);
        QCOMPARE(table->recordCount(), 2);
        QCOMPARE(table->index(0, table->fieldIndex("Title")).data().toString(),
            QStringLiteral("Dentist"));
        QCOMPARE(dialog.bsSkinDBMemo21->toPlainText(), QStringLiteral("Bring card"));
        QCOMPARE(app.rows("select Title, Task from TaskAlarm order by ID"), stored);
    }
}

// keys are typed into the title cell. post picks Post over Cancel, and stored is the title
// expected in the database afterwards.
void TestReview::firstKeystrokeStartsEdit_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("post"); // else cancel
    QTest::addColumn<QString>("stored");
    QTest::addRow("typed and posted") << "Xmas" << true << "Xmas";
    QTest::addRow("typed and cancelled") << "Xmas" << false << "Dentist";
    // A single key: nothing follows it, so the stored "Q" shows the first keystroke is kept rather
    // than swallowed by opening the editor.
    QTest::addRow("one key posted") << "Q" << true << "Q";
    // The cell takes no more than the column holds, so the post never fails on the width.
    QTest::addRow("60 typed, 50 kept")
        << QString(60, QLatin1Char('w')) << true << QString(50, QLatin1Char('w'));
}

// Typing into a cell of a stored row starts its edit at the first key: post and cancel come on
// at once, and post writes the cell still being typed.
void TestReview::firstKeystrokeStartsEdit()
{
    // Checks that typing into a stored row's cell begins the edit at the first key, and that Post
    // writes whatever is still in the open cell.
    QFETCH(QString, keys);
    QFETCH(bool, post);
    QFETCH(QString, stored);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    AdoTable *table = dialog.ADOTableAlarm;
    TbsSkinDBGrid *grid = dialog.bsSkinDBGrid1;
    TbsSkinDBNavigator *navigator = dialog.bsSkinDBNavigator1;
    grid->setFocus();
    grid->setCurrentIndex(table->index(0, table->fieldIndex("Title")));
    // While browsing, Post is disabled, so enabling it below shows the key began the edit.
    QVERIFY(!navigator->button(TbsSkinDBNavigator::nbPost)->isEnabled());

    // Only the first character goes to the grid. It opens the editor and puts the table in Edit,
    // for example 'X' of "Xmas".
    QTest::keyClick(grid, keys.at(0).toLatin1());
    QVERIFY(grid->EditorMode());
    QCOMPARE(table->state(), AdoTable::State::Edit);
    QVERIFY(navigator->button(TbsSkinDBNavigator::nbPost)->isEnabled());
    QVERIFY(navigator->button(TbsSkinDBNavigator::nbCancel)->isEnabled());
    // The rest goes to the editor, which now has focus. With 60 'w' keys, the editor keeps only
    // 50.
    QTest::keyClicks(QApplication::focusWidget(), keys.mid(1));
    // Nothing is written while the cell is typed.
    QCOMPARE(app.rows("select Title from TaskAlarm"), QList<QStringList> { { "Dentist" } });

    // Post commits the text still in the open editor, and either button closes the editor.
    click(navigator, post ? TbsSkinDBNavigator::nbPost : TbsSkinDBNavigator::nbCancel);
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(table->state(), AdoTable::State::Browse);
    QVERIFY(!grid->EditorMode());
    QCOMPARE(app.rows("select Title from TaskAlarm"), QList<QStringList> { { stored } });
    // The cell shows the same value the database holds.
    QCOMPARE(table->index(0, table->fieldIndex("Title")).data().toString(), stored);
}

// A new weekly row, inserted and posted, writes only the fields given values, and the table
// assigns its key.
void TestReview::insertedRowGetsOnlyShownFields()
{
    FakeSeams seams;
    AppFolderFixture app;
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    // The weekly sheet is index 2, so its grid and navigator are shown.
    dialog.bsSkinPageControl1->setCurrentIndex(2);
    AdoTable *table = dialog.ADOTableWeek;
    click(dialog.bsSkinDBNavigator3, TbsSkinDBNavigator::nbInsert);
    QCOMPARE(table->state(), AdoTable::State::Insert);
    // The table was empty, so the inserted row is its only one.
    QCOMPARE(table->recordCount(), 1);
    QVERIFY(table->setData(table->index(0, table->fieldIndex("Title")), QStringLiteral("Gym")));
    // Weekday 2, stored as the number 2.
    QVERIFY(table->setData(table->index(0, table->fieldIndex("AlarmWeek")), 2));
    QVERIFY(table->setData(table->index(0, table->fieldIndex("AlarmTime")),
        QDateTime(QDate(2024, 3, 5), QTime(18, 0))));
    dialog.bsSkinDBMemo23->setPlainText(QStringLiteral("Legs"));
    click(dialog.bsSkinDBNavigator3, TbsSkinDBNavigator::nbPost);
    QVERIFY(seams.messages.shown.isEmpty());
    // voice and picture were given no value, and read back as "<null>".
    QCOMPARE(
        app.rows("select Title, Task, AlarmWeek, AlarmTime, voice, picture from AlarmTaskWeek"),
        (QList<QStringList> { { "Gym", "Legs", "2", "2024-03-05 18:00:00", "<null>", "<null>" } }));
    // The new row shows its key from the table.
    QCOMPARE(table->index(0, table->fieldIndex("ID")).data().toString(), QStringLiteral("1"));

    // A new row left without a change goes away when the user moves on.
    click(dialog.bsSkinDBNavigator3, TbsSkinDBNavigator::nbInsert);
    // A second insert adds a new row, which makes two.
    QCOMPARE(table->recordCount(), 2);
    // Moving on from the untouched new row discards it, so the table is back to 1 and the database
    // still holds one row.
    click(dialog.bsSkinDBNavigator3, TbsSkinDBNavigator::nbNext);
    QCOMPARE(table->recordCount(), 1);
    QCOMPARE(app.rows("select count(*) from AlarmTaskWeek"), QList<QStringList> { { "1" } });
}

// Dropping the monthly table makes FormCreate fail partway through, after the tables before it
// have opened.
void TestReview::tableThatCannotOpen()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    app.exec("insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime) "
             "values('Gym','Legs',3,'2024-01-01 18:00:00')");
    app.exec("drop table AlarmTaskMonth");
    TFormReminderReview dialog;
    // guarded returns false here, and exactly one critical box shows the database's "no such
    // table" text.
    QVERIFY(!tockel::guarded([&] { dialog.FormCreate(); }));
    QCOMPARE(seams.messages.shown.size(), 1);
    QCOMPARE(seams.messages.shown.first().icon, tockel::MessageIcon::Critical);
    QVERIFY(seams.messages.shown.first().text.contains(QStringLiteral("no such table")));
    // Opened before the failure, in the order Alarm, Week, Month, Year, EveryDay.
    QVERIFY(dialog.ADOTableAlarm->active());
    QVERIFY(dialog.ADOTableWeek->active());
    QVERIFY(!dialog.ADOTableMonth->active());
    QVERIFY(!dialog.ADOTableYear->active());
    QVERIFY(!dialog.ADOTableEveryDay->active());
    // The failed sheet's grid is empty and its navigator cannot insert.
    QCOMPARE(dialog.bsSkinDBGrid4->model()->rowCount(), 0);
    QVERIFY(!dialog.bsSkinDBNavigator4->button(TbsSkinDBNavigator::nbInsert)->isEnabled());

    // The sheets opened before it work.
    dialog.show();
    AdoTable *week = dialog.ADOTableWeek;
    // The weekly table opened before the failure still posts edits, here renaming "Gym" to "Swim".
    QVERIFY(week->setData(week->index(0, week->fieldIndex("Title")), QStringLiteral("Swim")));
    click(dialog.bsSkinDBNavigator3, TbsSkinDBNavigator::nbPost);
    QCOMPARE(app.rows("select Title from AlarmTaskWeek"), QList<QStringList> { { "Swim" } });
}

// Return is tested from the memo and from the grid.
void TestReview::enterMovesFocus_data()
{
    QTest::addColumn<QString>("start");
    QTest::addRow("memo") << "bsSkinDBMemo21";
    QTest::addRow("grid") << "bsSkinDBGrid1";
}

// Return moves focus to the next control instead of adding a line or opening the cell's editor.
// The memo and the table are left unchanged.
void TestReview::enterMovesFocus()
{
    QFETCH(QString, start);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *widget = dialog.findChild<QWidget *>(start);
    widget->setFocus();
    QCOMPARE(QApplication::focusWidget(), widget);
    const QString before = dialog.bsSkinDBMemo21->toPlainText();

    // After Return the memo's text is the same and the table is still browsing, so no edit began.
    QTest::keyClick(widget, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != widget);
    QCOMPARE(dialog.bsSkinDBMemo21->toPlainText(), before);
    QCOMPARE(dialog.ADOTableAlarm->state(), AdoTable::State::Browse);

    // Other keys reach the control.
    widget->setFocus();
    // Only the memo case checks that an ordinary key still types: one 'Z' adds one character.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
        QTest::keyClick(memo, Qt::Key_Z);
        QCOMPARE(memo->toPlainText().size(), before.size() + 1);
    }
}

// The time cell shows day-first text for display, but gives a QDateTime for editing and stores ISO
// text with seconds.
void TestReview::dateTimeShownAndStored()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    AdoTable *table = dialog.ADOTableAlarm;
    const QModelIndex time = table->index(0, table->fieldIndex("AlarmTime"));
    QCOMPARE(time.data(Qt::DisplayRole).toString(), QStringLiteral("06/03/2024 09:15:00"));
    QCOMPARE(time.data(Qt::EditRole).toDateTime(), QDateTime(QDate(2024, 3, 6), QTime(9, 15)));

    // The grid edits it in a date-time editor.
    TbsSkinDBGrid *grid = dialog.bsSkinDBGrid1;
    QAbstractItemDelegate *delegate = grid->itemDelegate();
    QStyleOptionViewItem option;
    // Makes the cell's editor straight from the delegate, outside any grid editing. The unique_ptr
    // deletes it when the test ends.
    std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), option, time));
    auto *edit = qobject_cast<QDateTimeEdit *>(editor.get());
    QVERIFY(edit);
    delegate->setEditorData(edit, time);
    QCOMPARE(edit->dateTime(), QDateTime(QDate(2024, 3, 6), QTime(9, 15)));
    QCOMPARE(edit->text(), QStringLiteral("06/03/2024 09:15:00"));
    edit->setDateTime(QDateTime(QDate(2024, 12, 24), QTime(18, 5, 30)));
    // setModelData only puts the new value into the table. Post then writes it as '2024-12-24
    // 18:05:30'.
    delegate->setModelData(edit, table, time);
    click(dialog.bsSkinDBNavigator1, TbsSkinDBNavigator::nbPost);
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(app.rows("select AlarmTime from TaskAlarm"),
        QList<QStringList> { { "2024-12-24 18:05:30" } });
    // The display follows at once, in the day-first form.
    QCOMPARE(time.data().toString(), QStringLiteral("24/12/2024 18:05:30"));
}

// right is how many cursor steps to take from the start of "06/03/2024 09:15:00" before typing.
// keys are the digits typed, and stored is the result in the database.
void TestReview::dateTimeTypedIntoItsCell_data()
{
    QTest::addColumn<int>("right"); // the cursor's steps right from the start of the cell
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("stored");
    // The stored row is 06/03/2024 09:15:00.
    QTest::addRow("whole date and time from the start") << 0 << "24122024180530"
                                                        << "2024-12-24 18:05:30";
    // "09" typed at the start overwrites the day, 06 becoming 09.
    QTest::addRow("the day") << 0 << "09"
                             << "2024-03-09 09:15:00";
    // "06/03/2024 " is 11 characters, so 11 steps reach the hour, and "1745" gives 17:45.
    QTest::addRow("hour and minute") << 11 << "1745"
                                     << "2024-03-06 17:45:00";
    // 13 steps stop on the colon between hour and minute, so "30" lands in the minutes: 09:30.
    QTest::addRow("from a separator on") << 13 << "30"
                                         << "2024-03-06 09:30:00";
}

// Digits typed into an open cell go in where the cursor stands, without selecting first.
void TestReview::dateTimeTypedIntoItsCell()
{
    QFETCH(int, right);
    QFETCH(QString, keys);
    QFETCH(QString, stored);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    AdoTable *table = dialog.ADOTableAlarm;
    TbsSkinDBGrid *grid = dialog.bsSkinDBGrid1;
    grid->setFocus();
    grid->setCurrentIndex(table->index(0, table->fieldIndex("AlarmTime")));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QDateTimeEdit *>(editor));
    // Home puts the cursor at the start, wherever the editor opened it.
    QTest::keyClick(editor, Qt::Key_Home);
    for (int i = 0; i < right; ++i)
        QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClicks(editor, keys);
    // Typing alone puts the table in Edit before anything is posted.
    QCOMPARE(table->state(), AdoTable::State::Edit);
    click(dialog.bsSkinDBNavigator1, TbsSkinDBNavigator::nbPost);
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(app.rows("select AlarmTime from TaskAlarm"), QList<QStringList> { { stored } });
}

// The same stored time is shown in each locale's own date order and separators.
void TestReview::datesInTheAddDialogsForm_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addRow("British") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                             << "06/03/2024 09:15:00";
    QTest::addRow("American") << QLocale(QLocale::English, QLocale::UnitedStates)
                              << "03/06/2024 09:15:00";
    QTest::addRow("German") << QLocale(QLocale::German, QLocale::Germany) << "06.03.2024 09:15:00";
}

// The grid writes dates as the add dialog's date editors do, in the system's own order.
void TestReview::datesInTheAddDialogsForm()
{
    // Checks that the grid writes dates the way the add dialog's picker does, under the same
    // locale.
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    // Keeps the current default, British from initTestCase, so it can be put back.
    const QLocale before;
    // Set before the dialog and the add form are created, so both format with it.
    QLocale::setDefault(locale);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    AdoTable *table = dialog.ADOTableAlarm;
    const QString text = table->index(0, table->fieldIndex("AlarmTime")).data().toString();
    TFormAddNew add;
    add.DateTimePicker1->setDate(QDate(2024, 3, 6));
    // Put back before the comparisons: a failing QCOMPARE returns at once, and would otherwise
    // leave the locale changed for the tests after it.
    QLocale::setDefault(before);
    QCOMPARE(text, shown);
    // The first 10 characters are the date, for example "06/03/2024", matching the picker's text.
    QCOMPARE(text.left(10), add.DateTimePicker1->text());
}

// sheet 2 is weekly and 3 is monthly. stored is the raw number, shown is its cell text, keys are
// typed into the cell's list, and after is the number stored.
void TestReview::weekdayAndDayShownAndEdited_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("keys"); // typed into the cell's list
    QTest::addColumn<QString>("after");
    // By these rows, 1 is Monday through 7 Sunday, so Wednesday (3) becomes Friday (5) by typing
    // F.
    QTest::addRow("Wednesday to Friday") << 2 << 3 << "Wednesday"
                                         << "F"
                                         << "5";
    QTest::addRow("Sunday to Monday") << 2 << 7 << "Sunday"
                                      << "M"
                                      << "1";
    // 0 has no weekday, so its number shows as is. Typing T picks the first T entry, Tuesday,
    // which is stored as 2.
    QTest::addRow("a wrong weekday shows and is put right") << 2 << 0 << "0"
                                                            << "T"
                                                            << "2";
    QTest::addRow("the 31st to the 15th") << 3 << 31 << "31"
                                          << "15"
                                          << "15";
    // 40 is past any month's days and shows as is. Typing 2 picks the 2nd.
    QTest::addRow("a wrong day shows and is put right") << 3 << 40 << "40"
                                                        << "2"
                                                        << "2";
}

// Checks that a weekly or monthly cell shows its weekday or day from a list, and that a pick from
// the list is stored as the number.
void TestReview::weekdayAndDayShownAndEdited()
{
    QFETCH(int, sheet);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    FakeSeams seams;
    AppFolderFixture app;
    const QString tableName = sheet == 2 ? "AlarmTaskWeek" : "AlarmTaskMonth";
    const QString field = sheet == 2 ? "AlarmWeek" : "AlarmDay";
    // tableName and field fill %1 and %2, and the stored number fills %3.
    app.exec(QStringLiteral("insert into %1(Title,Task,%2,AlarmTime) "
                            "values('Gym','Legs',%3,'2024-01-01 18:00:00')")
                 .arg(tableName, field)
                 .arg(stored));
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.bsSkinPageControl1->setCurrentIndex(sheet);
    auto *grid = dialog.findChild<TbsSkinDBGrid *>("bsSkinDBGrid" + QString::number(sheet + 1));
    auto *navigator
        = dialog.findChild<TbsSkinDBNavigator *>("bsSkinDBNavigator" + QString::number(sheet + 1));
    auto *table = qobject_cast<AdoTable *>(grid->model());
    const QModelIndex cell = table->index(0, table->fieldIndex(field));

    QCOMPARE(cell.data().toString(), shown);

    grid->setFocus();
    grid->setCurrentIndex(cell);
    QTest::keyClick(grid, Qt::Key_F2);
    // F2 opens a list rather than a text editor.
    auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(list);
    // The list has 7 weekdays or 31 days.
    QCOMPARE(list->count(), sheet == 2 ? 7 : 31);
    // Typed keys choose an item by its text, starting the edit.
    QTest::keyClicks(list, keys);
    QCOMPARE(table->state(), AdoTable::State::Edit);
    click(navigator, TbsSkinDBNavigator::nbPost);
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(app.rows(QStringLiteral("select %1 from %2").arg(field, tableName)),
        QList<QStringList> { { after } });
}

// The stored cases use a value outside the list: 0 for a weekday, 32 for a day.
void TestReview::rowWithoutWeekdayOrDayIsNotPosted_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<bool>("inserted"); // a new row, else a stored one with a wrong value edited
    QTest::addColumn<QString>("message");
    QTest::addRow("weekly, new") << 2 << true << "Please choose the day of the week!";
    QTest::addRow("weekly, stored with 0") << 2 << false << "Please choose the day of the week!";
    QTest::addRow("monthly, new") << 3 << true << "Please choose the day of the month!";
    QTest::addRow("monthly, stored with 32") << 3 << false << "Please choose the day of the month!";
}

// A weekly or monthly row that would never fall due is not posted: the box says what is missing
// and the row stays as typed.
void TestReview::rowWithoutWeekdayOrDayIsNotPosted()
{
    // Checks the new-row and stored-row cases: each must stay unposted until a weekday or day is
    // picked.
    QFETCH(int, sheet);
    QFETCH(bool, inserted);
    QFETCH(QString, message);
    FakeSeams seams;
    AppFolderFixture app;
    const QString tableName = sheet == 2 ? "AlarmTaskWeek" : "AlarmTaskMonth";
    const QString field = sheet == 2 ? "AlarmWeek" : "AlarmDay";
    // Only the edit case needs a stored row, which holds the wrong value.
    if (!inserted)
        app.exec(QStringLiteral("insert into %1(Title,%2,AlarmTime) "
                                "values('Old',%3,'2024-01-01 18:00:00')")
                     .arg(tableName, field, sheet == 2 ? "0" : "32"));
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.bsSkinPageControl1->setCurrentIndex(sheet);
    auto *grid = dialog.findChild<TbsSkinDBGrid *>("bsSkinDBGrid" + QString::number(sheet + 1));
    auto *navigator
        = dialog.findChild<TbsSkinDBNavigator *>("bsSkinDBNavigator" + QString::number(sheet + 1));
    auto *table = qobject_cast<AdoTable *>(grid->model());
    // The inserted row becomes row 0, the one edited below.
    if (inserted)
        click(navigator, TbsSkinDBNavigator::nbInsert);
    grid->setFocus();
    grid->setCurrentIndex(table->index(0, table->fieldIndex("Title")));
    // 'S' opens the cell and "wim" finishes the word. endsWith and like '%Swim' accept the title
    // whether or not the first key replaced the old one.
    QTest::keyClick(grid, 'S');
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wim"));
    click(navigator, TbsSkinDBNavigator::nbPost);
    // Only this box appears: the post is refused before the database is asked.
    QCOMPARE(seams.messages.texts(), QStringList { message });
    // The row keeps its state, Insert or Edit, so the user can still pick a value.
    QCOMPARE(table->state(), inserted ? AdoTable::State::Insert : AdoTable::State::Edit);
    QVERIFY(table->index(0, table->fieldIndex("Title")).data().toString().endsWith("Swim"));
    QCOMPARE(app.rows("select count(*) from " + tableName + " where Title like '%Swim'"),
        QList<QStringList> { { "0" } });

    // Picking one puts it right.
    grid->setCurrentIndex(table->index(0, table->fieldIndex(field)));
    // F2 opens the list for the weekday or day.
    QTest::keyClick(grid, Qt::Key_F2);
    // Tuesday, or the 2nd.
    QTest::keyClicks(
        QApplication::focusWidget(), sheet == 2 ? QStringLiteral("T") : QStringLiteral("2"));
    click(navigator, TbsSkinDBNavigator::nbPost);
    // Still one box, so the second post passed the check.
    QCOMPARE(seams.messages.shown.size(), 1);
    QCOMPARE(table->state(), AdoTable::State::Browse);
    // Both Tuesday and the 2nd are stored as 2.
    QCOMPARE(app.rows("select " + field + " from " + tableName + " where Title like '%Swim'"),
        QList<QStringList> { { "2" } });
}

// Closing the dialog closes all five tables and drops the unposted "Lost" title without asking.
void TestReview::closeClosesTables()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(onceRow);
    TFormReminderReview dialog;
    dialog.FormCreate();
    dialog.show();
    // An unposted change is dropped with the tables.
    AdoTable *table = dialog.ADOTableAlarm;
    QVERIFY(table->setData(table->index(0, table->fieldIndex("Title")), QStringLiteral("Lost")));
    // close returns true, so the pending edit did not stop it.
    QVERIFY(dialog.close());
    for (AdoTable *t : { dialog.ADOTableAlarm, dialog.ADOTableWeek, dialog.ADOTableMonth,
             dialog.ADOTableYear, dialog.ADOTableEveryDay })
        QVERIFY(!t->active());
    QCOMPARE(app.rows("select Title from TaskAlarm"), QList<QStringList> { { "Dentist" } });
}

// QTEST_MAIN creates the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestReview)
#include "test_review.moc"
