// The add-reminder dialog, driven through its named controls, with the boxes answered by the fake
// seams and the stored rows read back from a real database.
#include "app/TheGlobal.h"
#include "forms/UfrmAddNew.h"
#include "platform/Seams.h"
#include "tests/support/Fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

using namespace tockel::test;

namespace {

// The dialog with its two file pickers answered by the test: the next answer, or a cancel.
class AddNewUnderTest : public TFormAddNew
{
public:
    // Queued answers, taken from the front, one per picker opening. An empty list answers with a
    // null string, which the dialog treats as a cancel.
    QStringList soundAnswers;
    QStringList pictureAnswers;
    // The folders the pickers were opened in.
    QStringList soundFolders;
    // Filled like soundFolders, one entry per opening of the picture picker, in call order.
    QStringList pictureFolders;

protected:
    // Overrides the dialog's picker hooks so no real file dialog opens. Each call records its
    // starting folder before it answers.
    QString OpenDialog1Execute(const QString &folder) override
    {
        soundFolders << folder;
        return soundAnswers.isEmpty() ? QString() : soundAnswers.takeFirst();
    }
    // Same scheme as the sound picker, with its own queue and its own record of folders.
    QString OpenPictureDialog1Execute(const QString &folder) override
    {
        pictureFolders << folder;
        return pictureAnswers.isEmpty() ? QString() : pictureAnswers.takeFirst();
    }
};

// Owns the dialog for one test, unless it freed itself.
struct Dialog
{
    // QPointer turns null once the form deletes itself after closing. The destructor then deletes
    // a null pointer, which does nothing, instead of freeing the form twice.
    QPointer<AddNewUnderTest> form = new AddNewUnderTest;
    ~Dialog() { delete form; }
    AddNewUnderTest *operator->() const { return form; }

    // Finds a control by object name anywhere under the form. A missing name aborts the whole run
    // with the name in the text, rather than failing later on a null pointer.
    template <class T = QWidget> T *get(const QString &name) const
    {
        T *widget = form->findChild<T *>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    QLineEdit *line(const QString &name) const { return get<QLineEdit>(name); }
    void choose(int item) const
    {
        // The items are named RadioGroup1Item0 to RadioGroup1Item4, in the order once, daily,
        // weekly, monthly, yearly, as controlsAsDesigned shows. click() checks the item as a user
        // would.
        get<QRadioButton>(QStringLiteral("RadioGroup1Item%1").arg(item))->click();
    }
    void click(const QString &name) const { get<QAbstractButton>(name)->click(); }
    // Types into a control as the user does, from the start of its text.
    void type(const QString &name, const QString &keys) const
    {
        // Home comes first so the keys are typed from the start. In a masked time field the keys
        // then overwrite the whole "00:00:00" text from its first position.
        QWidget *widget = get(name);
        QTest::keyClick(widget, Qt::Key_Home);
        QTest::keyClicks(widget, keys);
    }
};

// The day the fake clock is set to in the tests that set it. Expected dates are built from it,
// such as Today.addDays(1) for the once row.
const QDate Today(2024, 3, 5);
// Indexed by frequency item. Item 0 (once) uses DateTimePicker2, 1 (daily) DateTimePicker7, 2
// (weekly) DateTimePicker3, 3 (monthly) DateTimePicker4, 4 (yearly) DateTimePicker6. They are
// masked line edits, read through line().
const QStringList TimeEditors { QStringLiteral("DateTimePicker2"),
    QStringLiteral("DateTimePicker7"), QStringLiteral("DateTimePicker3"),
    QStringLiteral("DateTimePicker4"), QStringLiteral("DateTimePicker6") };
// One table per kind, in the same item order as TimeEditors.
const QStringList Tables { QStringLiteral("TaskAlarm"), QStringLiteral("Everyday"),
    QStringLiteral("AlarmTaskWeek"), QStringLiteral("AlarmTaskMonth"),
    QStringLiteral("AlarmTaskYear") };

// Adds up the row counts of all five tables. A test can then check that exactly one row, or none,
// was stored without knowing which kind's table was used.
int storedRows(AppFolderFixture &app)
{
    int total = 0;
    for (const QString &table : Tables)
        total += app.rows(QStringLiteral("select count(*) from ") + table).at(0).at(0).toInt();
    return total;
}

// Reads what each kind of control shows. For a line edit this is the display text, with the mask's
// separators. Other widget types give an empty string.
QString textOf(QWidget *widget)
{
    if (auto *w = qobject_cast<QLabel *>(widget))
        return w->text();
    if (auto *w = qobject_cast<QAbstractButton *>(widget))
        return w->text();
    if (auto *w = qobject_cast<QGroupBox *>(widget))
        return w->title();
    if (auto *w = qobject_cast<QLineEdit *>(widget))
        return w->displayText();
    if (auto *w = qobject_cast<QComboBox *>(widget))
        return w->currentText();
    if (auto *w = qobject_cast<QPlainTextEdit *>(widget))
        return w->toPlainText();
    return {};
}

} // namespace

class TestAddNew : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void startValues();
    void tabOrder();
    void storesEachKind_data();
    void storesEachKind();
    void refusedInputChangesNothing_data();
    void refusedInputChangesNothing();
    void refusalKeepsWhatWasTyped_data();
    void refusalKeepsWhatWasTyped();
    void titleStopsAtFifty();
    void datesTypedWhereTheCursorIs_data();
    void datesTypedWhereTheCursorIs();
    void previewGoesWithItsField_data();
    void previewGoesWithItsField();
    void pickersStartInTheCurrentFolder_data();
    void pickersStartInTheCurrentFolder();
    void timeTexts_data();
    void timeTexts();
    void soundPicker();
    void soundThatCannotBeOpened();
    void picturePicker();
    void closesAndFreesItself();
    void modalRunEndsByClose();
};

// Set before any dialog is built, so the date editors and the "has already passed" messages use
// the day-first form.
void TestAddNew::initTestCase()
{
    // The short date form of a day-first locale: "05/03/2024".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void TestAddNew::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place"); // an empty size: only the position is fixed (labels)
    QTest::addColumn<QString>("text"); // null: not checked

    const QString p1 = QStringLiteral("bsSkinPanel1");
    const QString p2 = QStringLiteral("bsSkinPanel2");
    const QString group = QStringLiteral("RadioGroup1");
    // Adds one data row named after the control, with its parent, place and expected text.
    const auto row = [](const char *name, const QString &parent, QRect place, const QString &text) {
        QTest::addRow("%s", name) << QString::fromLatin1(name) << parent << place << text;
    };
    row("bsSkinStdLabel1", p2, { 10, 16, 0, 0 }, QStringLiteral("Title(50 characters)"));
    row("bsSkinEdit1", p2, { 94, 16, 659, 20 }, QStringLiteral(""));
    row("bsSkinStdLabel2", p2, { 16, 48, 0, 0 }, QStringLiteral("Retails"));
    row("bsSkinMemo21", p2, { 96, 48, 657, 137 }, QStringLiteral(""));
    row("RadioGroup1", p2, { 96, 200, 657, 150 }, QStringLiteral("Remind frequtely"));
    // The radio items pass a default rectangle, so only their parent and text are checked.
    row("RadioGroup1Item0", group, {}, QStringLiteral("Once At"));
    row("RadioGroup1Item1", group, {}, QStringLiteral("Every Day At"));
    row("RadioGroup1Item2", group, {}, QStringLiteral("Every Week At "));
    row("RadioGroup1Item3", group, {}, QStringLiteral("Every Month At Day"));
    row("RadioGroup1Item4", group, {}, QStringLiteral("Every Year At The Same Day and Time of"));
    // The date pickers pass a null text, so the date they show is not compared here; startValues
    // checks it.
    row("DateTimePicker1", p2, { 173, 225, 121, 20 }, QString());
    // Every time editor starts at midnight except DateTimePicker7, the daily one, which starts at
    // 09:00:00.
    row("DateTimePicker2", p2, { 301, 225, 119, 20 }, QStringLiteral("00:00:00"));
    row("DateTimePicker7", p2, { 190, 250, 120, 20 }, QStringLiteral("09:00:00"));
    row("ComboBox1", p2, { 196, 275, 120, 20 }, QStringLiteral(""));
    row("DateTimePicker3", p2, { 324, 275, 119, 20 }, QStringLiteral("00:00:00"));
    row("ComboBox2", p2, { 220, 301, 41, 20 }, QStringLiteral(""));
    row("DateTimePicker4", p2, { 270, 301, 119, 20 }, QStringLiteral("00:00:00"));
    row("DateTimePicker5", p2, { 327, 324, 121, 20 }, QString());
    row("DateTimePicker6", p2, { 454, 324, 121, 20 }, QStringLiteral("00:00:00"));
    row("bsSkinStdLabel3", p2, { 104, 368, 0, 0 }, QStringLiteral("Reminder's   Voice"));
    row("LabeledEditRmdVoice", p2, { 209, 367, 425, 20 }, QStringLiteral(""));
    row("bsSkinSpeedButton1", p2, { 640, 365, 25, 25 }, QStringLiteral(""));
    row("MediaPlayer1", p2, { 671, 366, 57, 24 }, QString());
    row("bsSkinStdLabel4", p2, { 104, 400, 0, 0 }, QStringLiteral("Reminder's Picture"));
    row("LabeledEditRmdPic", p2, { 208, 400, 425, 20 }, QStringLiteral(""));
    row("bsSkinSpeedButton2", p2, { 640, 399, 25, 25 }, QStringLiteral(""));
    row("Image1", p2, { 666, 397, 183, 137 }, QStringLiteral(""));
    row("DateTimePicker8", p2, { 8, 296, 81, 23 }, QString());
    row("bsSkinButton1", p1, { 240, 8, 75, 25 }, QStringLiteral("&Add"));
    row("bsSkinButton2", p1, { 504, 8, 75, 25 }, QStringLiteral("&Close"));
}

void TestAddNew::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    FakeSeams seams;
    AppFolderFixture app;
    Dialog dialog;
    QWidget *widget = dialog.get(name);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    if (!place.isNull()) {
        if (place.size().isEmpty())
            QCOMPARE(widget->pos(), place.topLeft());
        else
            QCOMPARE(widget->geometry(), place);
    }
    // Only a null text is skipped. An empty literal is not null, so "" asserts that the control
    // shows nothing.
    if (!text.isNull())
        QCOMPARE(textOf(widget), text);
}

void TestAddNew::startValues()
{
    FakeSeams seams;
    AppFolderFixture app;
    // The clock is one second before midnight. The once row must still show the following day and
    // the yearly row this day, both taken from the clock's date.
    seams.clock.current = QDateTime(Today, QTime(23, 59, 59));
    Dialog dialog;
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add A New Reminder"));
    // The two panels split the client area at y 549. The lower panel, 44 high, holds Add and
    // Close.
    QCOMPARE(dialog->clientArea()->size(), QSize(862, 593));
    QCOMPARE(dialog.get(QStringLiteral("bsSkinPanel1"))->geometry(), QRect(0, 549, 862, 44));
    QCOMPARE(dialog.get(QStringLiteral("bsSkinPanel2"))->geometry(), QRect(0, 0, 862, 549));

    // Dates: tomorrow on the once row, today on the yearly row, shown in ten places.
    auto *once = dialog.get<QDateEdit>(QStringLiteral("DateTimePicker1"));
    auto *yearly = dialog.get<QDateEdit>(QStringLiteral("DateTimePicker5"));
    QCOMPARE(once->date(), Today.addDays(1));
    QCOMPARE(yearly->date(), Today);
    // In dd/MM/yyyy form a date is always 10 characters.
    QCOMPARE(once->text(), Today.addDays(1).toString(once->displayFormat()));
    QCOMPARE(once->text().size(), 10);
    QVERIFY(once->calendarPopup());

    for (const QString &name : TimeEditors) {
        // In a Qt mask, 0 allows a blank digit and 9 requires one. So only the first hour digit
        // may be left blank. Eight characters is exactly "hh:mm:ss".
        QCOMPARE(dialog.line(name)->inputMask(), QStringLiteral("09:99:99"));
        QCOMPARE(dialog.line(name)->maxLength(), 8);
    }
    const QStringList weekdays { QStringLiteral("Monday"), QStringLiteral("Tuesday"),
        QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
        QStringLiteral("Saturday"), QStringLiteral("Sunday") };
    auto *weekday = dialog.get<QComboBox>(QStringLiteral("ComboBox1"));
    auto *day = dialog.get<QComboBox>(QStringLiteral("ComboBox2"));
    QCOMPARE(weekday->count(), 7);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(weekday->itemText(i), weekdays.at(i));
    QCOMPARE(day->count(), 31);
    QCOMPARE(day->itemText(0), QStringLiteral("1"));
    QCOMPARE(day->itemText(30), QStringLiteral("31"));
    for (QComboBox *list : { weekday, day }) {
        QVERIFY(!list->isEditable());
        // Nothing is preselected. Weekly and monthly reminders are refused until a weekday or day
        // is chosen, as the refusal rows show.
        QCOMPARE(list->currentIndex(), -1);
        QCOMPARE(list->maxVisibleItems(), 8);
    }
    // No frequency is chosen at the start, so Add refuses a titled reminder until one of the five
    // items is clicked.
    QCOMPARE(dialog->frequencyIndex(), -1);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!dialog.get<QRadioButton>(QStringLiteral("RadioGroup1Item%1").arg(i))->isChecked());

    QVERIFY(dialog.get(QStringLiteral("DateTimePicker8"))->isHidden());
    QVERIFY(dialog.get<QLabel>(QStringLiteral("Image1"))->hasScaledContents());
    auto *memo = dialog.get<QPlainTextEdit>(QStringLiteral("bsSkinMemo21"));
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (const char *name : { "btPlay", "btStop" }) {
        QWidget *playerButton = dialog.get(QLatin1String(name));
        QCOMPARE(playerButton->parentWidget()->objectName(), QStringLiteral("MediaPlayer1"));
        QVERIFY(playerButton->isEnabled());
        QVERIFY(!playerButton->isHidden());
    }
    // The dialog creates exactly one player through the seams factory. The picker tests later
    // reach it as seams.players.last().
    QCOMPARE(seams.players.size(), 1);

    dialog->show();
    // Focus starts on the title field.
    QCOMPARE(dialog->focusWidget(), dialog.get(QStringLiteral("bsSkinEdit1")));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestAddNew::tabOrder()
{
    FakeSeams seams;
    AppFolderFixture app;
    Dialog dialog;
    // The expected focus ring, starting from Add.
    const QStringList expected { QStringLiteral("bsSkinButton1"), QStringLiteral("bsSkinButton2"),
        QStringLiteral("bsSkinEdit1"), QStringLiteral("bsSkinMemo21"),
        QStringLiteral("RadioGroup1Item0"), QStringLiteral("RadioGroup1Item1"),
        QStringLiteral("RadioGroup1Item2"), QStringLiteral("RadioGroup1Item3"),
        QStringLiteral("RadioGroup1Item4"), QStringLiteral("btPlay"), QStringLiteral("btStop"),
        QStringLiteral("LabeledEditRmdVoice"), QStringLiteral("LabeledEditRmdPic"),
        QStringLiteral("DateTimePicker8"), QStringLiteral("DateTimePicker7"),
        QStringLiteral("DateTimePicker6"), QStringLiteral("DateTimePicker5"),
        QStringLiteral("DateTimePicker4"), QStringLiteral("DateTimePicker3"),
        QStringLiteral("DateTimePicker2"), QStringLiteral("DateTimePicker1"),
        QStringLiteral("ComboBox2"), QStringLiteral("ComboBox1") };
    QWidget *start = dialog.get(expected.first());
    QStringList order { expected.first() };
    // Walks nextInFocusChain round the whole ring back to Add. Controls not in the list, and
    // repeat visits, are skipped, so only the relative order of the listed controls is compared.
    for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
    }
    QCOMPARE(order, expected);
    // The picker buttons and the labels take no focus.
    for (const char *name :
        { "bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinStdLabel1", "Image1" })
        QCOMPARE(dialog.get(QLatin1String(name))->focusPolicy(), Qt::NoFocus);

    // The Tab key itself: from the title to the details, from there to the frequencies.
    dialog->show();
    // Key events move focus only in the active window, so the dialog is activated and waited for
    // before Tab is pressed.
    QApplication::setActiveWindow(dialog.form);
    QVERIFY(QTest::qWaitForWindowActive(dialog.form));
    QCOMPARE(QApplication::focusWidget(), dialog.get(QStringLiteral("bsSkinEdit1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.get(QStringLiteral("bsSkinMemo21")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("RadioGroup1Item0"));
}

void TestAddNew::storesEachKind_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("weekday");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("stored"); // after title, task, before voice, picture

    const QString columns = QStringLiteral("select Title,Task,");
    const QString tail = QStringLiteral(",voice,picture from ");
    // Clock at 14:30 on Today. A once reminder at 14:30:00 takes the once row's date, Today plus
    // one day, so it lies in the future and is stored as "2024-03-06 14:30:00".
    QTest::addRow("once") << 0 << ""
                          << ""
                          << "14:30:00" << columns + "AlarmTime" + tail + "TaskAlarm"
                          << QStringList { "2024-03-06 14:30:00" };
    // A daily reminder also stores the once row's date, joined with its own time editor's time.
    QTest::addRow("every day, the once row's date")
        << 1 << ""
        << ""
        << "08:15:00" << columns + "AlarmTime" + tail + "Everyday"
        << QStringList { "2024-03-06 08:15:00" };
    // Weekdays are stored as the list index plus one: Sunday, the seventh item, as 7 and Monday as
    // 1.
    QTest::addRow("every week, Sunday")
        << 2 << "Sunday"
        << ""
        << "07:05:09" << columns + "AlarmWeek,AlarmTime" + tail + "AlarmTaskWeek"
        << QStringList { "7", "2024-03-06 07:05:09" };
    QTest::addRow("every week, Monday")
        << 2 << "Monday"
        << ""
        << "07:05:09" << columns + "AlarmWeek,AlarmTime" + tail + "AlarmTaskWeek"
        << QStringList { "1", "2024-03-06 07:05:09" };
    QTest::addRow("every month, 31")
        << 3 << ""
        << "31"
        << "23:59:59" << columns + "AlarmDay,AlarmTime" + tail + "AlarmTaskMonth"
        << QStringList { "31", "2024-03-06 23:59:59" };
    // A yearly reminder takes the yearly row's date, which starts at Today, with its own time.
    QTest::addRow("every year, from today")
        << 4 << ""
        << ""
        << "06:00:00" << columns + "AlarmDate" + tail + "AlarmTaskYear"
        << QStringList { "2024-03-05 06:00:00" };
}

void TestAddNew::storesEachKind()
{
    QFETCH(int, item);
    QFETCH(QString, weekday);
    QFETCH(QString, day);
    QFETCH(QString, time);
    QFETCH(QString, select);
    QFETCH(QStringList, stored);
    FakeSeams seams;
    AppFolderFixture app;
    seams.clock.current = QDateTime(Today, QTime(14, 30));
    Dialog dialog;
    dialog->show();

    // The blanks inside and around the title are stored as they are, untrimmed, as the compare
    // below shows. The apostrophes in the memo and the picture path must survive the insert
    // unchanged.
    const QString title = QStringLiteral("  Spaced   title  ");
    const QString voice = QStringLiteral("/typed/by hand/chime.wav");
    const QString picture = QStringLiteral("/typed/by hand/O'Brien.jpg");
    dialog.line(QStringLiteral("bsSkinEdit1"))->setText(title);
    dialog.get<QPlainTextEdit>(QStringLiteral("bsSkinMemo21"))
        ->setPlainText(QStringLiteral("first 'line'\nsecond"));
    dialog.line(QStringLiteral("LabeledEditRmdVoice"))->setText(voice);
    dialog.line(QStringLiteral("LabeledEditRmdPic"))->setText(picture);
    auto *weekdays = dialog.get<QComboBox>(QStringLiteral("ComboBox1"));
    auto *days = dialog.get<QComboBox>(QStringLiteral("ComboBox2"));
    weekdays->setCurrentIndex(weekdays->findText(weekday));
    days->setCurrentIndex(days->findText(day));
    // Only the chosen kind's time editor is set; the other editors keep their start values.
    dialog.line(TimeEditors.at(item))->setText(time);
    dialog.choose(item);
    dialog.click(QStringLiteral("bsSkinButton1"));

    // A single Information box, skinned with the Autumn skin file because the fixture has no
    // settings file.
    QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("Success!") });
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Information);
    QCOMPARE(
        seams.messages.shown.at(0).skinFile, app.path(QStringLiteral("skins/Autumn/skin.ini")));
    QCOMPARE(app.rows(select),
        (QList<QStringList> { QStringList { title, QStringLiteral("first 'line'\r\nsecond") }
            + stored + QStringList { voice, picture } }));
    QCOMPARE(storedRows(app), 1);

    // The text fields are emptied and every time editor is at midnight; the rest stays.
    for (const char *name : { "bsSkinEdit1", "LabeledEditRmdVoice", "LabeledEditRmdPic" })
        QCOMPARE(dialog.line(QLatin1String(name))->text(), QString());
    QCOMPARE(dialog.get<QPlainTextEdit>(QStringLiteral("bsSkinMemo21"))->toPlainText(), QString());
    for (const QString &name : TimeEditors)
        QCOMPARE(dialog.line(name)->displayText(), QStringLiteral("00:00:00"));
    // The chosen frequency, weekday, day and both dates are kept. A second reminder of the same
    // kind then needs only a new title and time.
    QCOMPARE(dialog->frequencyIndex(), item);
    QCOMPARE(weekdays->currentText(), weekday);
    QCOMPARE(days->currentText(), day);
    QCOMPARE(dialog.get<QDateEdit>(QStringLiteral("DateTimePicker1"))->date(), Today.addDays(1));
    QCOMPARE(dialog.get<QDateEdit>(QStringLiteral("DateTimePicker5"))->date(), Today);
    // Focus returns to the title, ready for the next reminder.
    QCOMPARE(dialog->focusWidget(), dialog.get(QStringLiteral("bsSkinEdit1")));
}

void TestAddNew::refusedInputChangesNothing_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("message");
    // A title of spaces and tabs counts as no title. The title is checked before the frequency:
    // with neither given, only the title message appears.
    QTest::addRow("title of blanks") << " \t  " << 0 << "Please input title!";
    QTest::addRow("neither title nor frequency") << "" << -1 << "Please input title!";
    QTest::addRow("no frequency") << "x" << -1 << "Please choose the reminder frequtely!";
}

void TestAddNew::refusedInputChangesNothing()
{
    QFETCH(QString, title);
    QFETCH(int, item);
    QFETCH(QString, message);
    FakeSeams seams;
    AppFolderFixture app;
    Dialog dialog;
    dialog.line(QStringLiteral("bsSkinEdit1"))->setText(title);
    dialog.line(QStringLiteral("LabeledEditRmdVoice"))->setText(QStringLiteral("v.wav"));
    // Minus one means no frequency item is clicked.
    if (item >= 0)
        dialog.choose(item);
    dialog.click(QStringLiteral("bsSkinButton1"));
    QCOMPARE(seams.messages.texts(), QStringList { message });
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Warning);
    QCOMPARE(storedRows(app), 0);
    QCOMPARE(dialog.line(QStringLiteral("bsSkinEdit1"))->text(), title);
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdVoice"))->text(), QStringLiteral("v.wav"));
    // The daily time editor still shows its start value, 09:00:00: a refusal resets nothing.
    QCOMPARE(
        dialog.line(QStringLiteral("DateTimePicker7"))->displayText(), QStringLiteral("09:00:00"));
}

void TestAddNew::refusalKeepsWhatWasTyped_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("date"); // typed over the once row's date; empty: left as it is
    QTest::addColumn<QString>("time"); // typed over the chosen kind's time
    QTest::addColumn<QString>("voice");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("refusing"); // a table whose inserts the database refuses
    QTest::addColumn<QString>("message");
    const QString sound = QStringLiteral("/sounds/chime.wav");
    // A slash plus 255 letters makes 256 characters, one more than the 255 the message allows.
    const QString longPath = QLatin1Char('/') + QString(255, QLatin1Char('p'));
    // The mask turns the typed "071500" into 07:15:00, as the check after typing confirms.
    QTest::addRow("weekly without a weekday") << 2 << ""
                                              << "071500" << sound << ""
                                              << ""
                                              << "Please choose the day of the week!";
    QTest::addRow("monthly without a day") << 3 << ""
                                           << "071500" << sound << ""
                                           << ""
                                           << "Please choose the day of the month!";
    // With the clock at 14:30:20, the times 14:29:59 and 14:30:00 on the same day both lie before
    // it. The date is typed from Home as day, month, year.
    QTest::addRow("once, its minute gone") << 0 << "05032024"
                                           << "142959" << sound << ""
                                           << ""
                                           << "The time 05/03/2024 14:29:59 has already passed!";
    QTest::addRow("once, in this very minute")
        << 0 << "05032024"
        << "143000" << sound << ""
        << ""
        << "The time 05/03/2024 14:30:00 has already passed!";
    QTest::addRow("once, a year ago") << 0 << "05032023"
                                      << "160000" << sound << ""
                                      << ""
                                      << "The time 05/03/2023 16:00:00 has already passed!";
    QTest::addRow("sound path of 256 characters")
        << 1 << ""
        << "071500" << longPath << ""
        << ""
        << "The sound file path has 256 characters; at most 255 fit!";
    QTest::addRow("picture path of 256 characters")
        << 4 << ""
        << "071500" << sound << longPath << ""
        << "The picture file path has 256 characters; at most 255 fit!";
    // The trigger created below makes the insert into Everyday abort. The dialog then shows only
    // its general error text.
    QTest::addRow("the database refuses the row") << 1 << ""
                                                  << "071500" << sound << ""
                                                  << "Everyday"
                                                  << "error occurs!";
}

// Every refusal says what is wrong and keeps every field as typed, so the user only puts right
// what was wrong.
void TestAddNew::refusalKeepsWhatWasTyped()
{
    QFETCH(int, item);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, voice);
    QFETCH(QString, picture);
    QFETCH(QString, refusing);
    QFETCH(QString, message);
    FakeSeams seams;
    AppFolderFixture app;
    seams.clock.current = QDateTime(Today, QTime(14, 30, 20));
    // The trigger is created before the dialog, so the very first insert into that table fails.
    if (!refusing.isEmpty())
        app.exec(QStringLiteral("create trigger refuse before insert on %1 begin "
                                "select raise(abort, 'refused'); end")
                     .arg(refusing));
    Dialog dialog;
    dialog->show();
    const QString timeEditor = TimeEditors.at(item);
    dialog.type(QStringLiteral("bsSkinEdit1"), QStringLiteral("Pay the rent"));
    dialog.type(QStringLiteral("bsSkinMemo21"), QStringLiteral("to the landlord"));
    dialog.type(QStringLiteral("LabeledEditRmdVoice"), voice);
    dialog.type(QStringLiteral("LabeledEditRmdPic"), picture);
    if (!date.isEmpty())
        dialog.type(QStringLiteral("DateTimePicker1"), date);
    dialog.type(timeEditor, time);
    const QString timeShown = dialog.line(timeEditor)->displayText();
    // The display text is derived from the keys. For example, "142959" shows as "14:29:59".
    QCOMPARE(timeShown, time.left(2) + ':' + time.mid(2, 2) + ':' + time.mid(4, 2));
    // The date is read after typing, so the check after the refusal compares against what the user
    // actually sees.
    const QDate dateShown = dialog.get<QDateEdit>(QStringLiteral("DateTimePicker1"))->date();
    dialog.choose(item);
    dialog.click(QStringLiteral("bsSkinButton1"));

    QCOMPARE(seams.messages.texts(), QStringList { message });
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Warning);
    QCOMPARE(storedRows(app), 0);
    QCOMPARE(dialog.line(QStringLiteral("bsSkinEdit1"))->text(), QStringLiteral("Pay the rent"));
    QCOMPARE(dialog.get<QPlainTextEdit>(QStringLiteral("bsSkinMemo21"))->toPlainText(),
        QStringLiteral("to the landlord"));
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdVoice"))->text(), voice);
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdPic"))->text(), picture);
    QCOMPARE(dialog.line(timeEditor)->displayText(), timeShown);
    QCOMPARE(dialog.get<QDateEdit>(QStringLiteral("DateTimePicker1"))->date(), dateShown);
    // The chosen item stays checked after the refusal.
    QCOMPARE(dialog->frequencyIndex(), item);
}

void TestAddNew::titleStopsAtFifty()
{
    FakeSeams seams;
    AppFolderFixture app;
    Dialog dialog;
    dialog->show();
    QLineEdit *title = dialog.line(QStringLiteral("bsSkinEdit1"));
    // 49 letters a plus "bcdef" is 54 keys. The 50-character limit keeps only the first 50, ending
    // with b.
    QTest::keyClicks(title, QString(49, QLatin1Char('a')) + QStringLiteral("bcdef"));
    QCOMPARE(title->text(), QString(49, QLatin1Char('a')) + QLatin1Char('b'));
    // The label says so, and stays clear of the field.
    auto *label = dialog.get<QLabel>(QStringLiteral("bsSkinStdLabel1"));
    QCOMPARE(label->text(), QStringLiteral("Title(50 characters)"));
    // The label's right edge, from its position plus its text's width in its own font, must not
    // pass the field's left edge. The failure text gives that width.
    QVERIFY2(label->x() + label->fontMetrics().horizontalAdvance(label->text()) <= title->x(),
        qPrintable(QString::number(label->fontMetrics().horizontalAdvance(label->text()))));

    dialog.choose(1);
    dialog.click(QStringLiteral("bsSkinButton1"));
    QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("Success!") });
    // Exactly 50 characters are stored. The daily item is used with its 09:00:00 start time, so no
    // time needs typing.
    QCOMPARE(app.rows(QStringLiteral("select length(Title) from Everyday")),
        QList<QStringList> { { QStringLiteral("50") } });
}

void TestAddNew::datesTypedWhereTheCursorIs_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("right"); // the cursor's steps right from the start
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("date");
    // The once row starts at 06/03/2024, the yearly row at 05/03/2024.
    QTest::addRow("whole date from the start")
        << "DateTimePicker1" << 0 << "15072025" << QDate(2025, 7, 15);
    // One step right puts the cursor after the first day digit of the once row's start date.
    // Typing 9 there gives the 9th of March, per this row.
    QTest::addRow("the day's second digit") << "DateTimePicker1" << 1 << "9" << QDate(2024, 3, 9);
    // Three steps right reach the month's first digit, so "12" turns March into December and keeps
    // the day.
    QTest::addRow("the month") << "DateTimePicker1" << 3 << "12" << QDate(2024, 12, 6);
    // Starting on the separator, the typed digits go into the month, giving November.
    QTest::addRow("from a separator on") << "DateTimePicker1" << 2 << "11" << QDate(2024, 11, 6);
    // Six steps reach the year of the yearly row, so "2030" replaces the year and keeps the day
    // and month.
    QTest::addRow("the year of the yearly row")
        << "DateTimePicker5" << 6 << "2030" << QDate(2030, 3, 5);
}

void TestAddNew::datesTypedWhereTheCursorIs()
{
    QFETCH(QString, editor);
    QFETCH(int, right);
    QFETCH(QString, keys);
    QFETCH(QDate, date);
    FakeSeams seams;
    AppFolderFixture app;
    seams.clock.current = QDateTime(Today, QTime(9, 0));
    Dialog dialog;
    dialog->show();
    auto *edit = dialog.get<QDateEdit>(editor);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Home);
    for (int i = 0; i < right; ++i)
        QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->date(), date);
    // The text must show the same date in dd/MM/yyyy form.
    QCOMPARE(edit->text(), date.toString(QStringLiteral("dd/MM/yyyy")));
}

void TestAddNew::previewGoesWithItsField_data()
{
    QTest::addColumn<bool>("byAdding"); // else the user empties the field
    QTest::addRow("a successful addition empties it") << true;
    QTest::addRow("emptied by hand") << false;
}

void TestAddNew::previewGoesWithItsField()
{
    QFETCH(bool, byAdding);
    FakeSeams seams;
    AppFolderFixture app;
    // A 40 by 30 red BMP in the fixture folder. The odd size lets the preview's pixmap be told
    // apart from anything else.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = app.path(QStringLiteral("red.bmp"));
    QVERIFY(red.save(picture, "BMP"));
    Dialog dialog;
    dialog->show();
    auto *preview = dialog.get<QLabel>(QStringLiteral("Image1"));
    dialog->pictureAnswers << picture;
    dialog.click(QStringLiteral("bsSkinSpeedButton2"));
    // The preview holds the picture at its own size. Scaled contents only stretch it when it is
    // drawn.
    QCOMPARE(preview->pixmap().size(), QSize(40, 30));
    if (byAdding) {
        dialog.type(QStringLiteral("bsSkinEdit1"), QStringLiteral("Flowers"));
        dialog.choose(1);
        dialog.click(QStringLiteral("bsSkinButton1"));
        QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("Success!") });
    } else {
        QLineEdit *field = dialog.line(QStringLiteral("LabeledEditRmdPic"));
        // Select all, then Backspace, empties the field by keys as a user would.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdPic"))->text(), QString());
    // On both paths the preview is cleared together with its field.
    QVERIFY(preview->pixmap().isNull());
}

void TestAddNew::pickersStartInTheCurrentFolder_data()
{
    QTest::addColumn<bool>("sound"); // else the picture picker
    QTest::addColumn<QString>("current"); // "@" stands for the application folder
    QTest::addColumn<bool>("wallpaperFolder"); // the default wallpaper folder exists
    QTest::addColumn<QString>("folder"); // "~" stands for the home folder
    QTest::addRow("sound: the current file's folder")
        << true << "@sounds/chime.wav" << true << "@sounds";
    QTest::addRow("sound: nothing chosen yet") << true << "" << true << "~";
    QTest::addRow("sound: a folder that is gone") << true << "@gone/chime.wav" << true << "~";
    QTest::addRow("picture: the current file's folder")
        << false << "@pictures/sea.jpg" << true << "@pictures";
    QTest::addRow("picture: nothing yet, the wallpaper folder")
        << false << "" << true << "@WallPaper";
    QTest::addRow("picture: nothing yet, no wallpaper folder") << false << "" << false << "~";
}

void TestAddNew::pickersStartInTheCurrentFolder()
{
    QFETCH(bool, sound);
    QFETCH(QString, current);
    QFETCH(bool, wallpaperFolder);
    QFETCH(QString, folder);
    FakeSeams seams;
    AppFolderFixture app;
    QDir().mkpath(app.path(QStringLiteral("sounds")));
    QDir().mkpath(app.path(QStringLiteral("pictures")));
    if (wallpaperFolder)
        QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    // The placeholders become real paths. cleanPath on both sides below ignores doubled or
    // trailing slashes.
    current.replace(QLatin1Char('@'), app.folder());
    folder = folder == QLatin1String("~") ? QDir::homePath() : folder.replace('@', app.folder());
    Dialog dialog;
    dialog->show();
    dialog.type(sound ? QStringLiteral("LabeledEditRmdVoice") : QStringLiteral("LabeledEditRmdPic"),
        current);
    dialog.click(
        sound ? QStringLiteral("bsSkinSpeedButton1") : QStringLiteral("bsSkinSpeedButton2"));
    const QStringList opened = sound ? dialog->soundFolders : dialog->pictureFolders;
    // Each click opens its picker exactly once, in one folder.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QDir::cleanPath(opened.first()), QDir::cleanPath(folder));
}

void TestAddNew::timeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: the conversion error
    QTest::addRow("leading zero") << "09:30:00"
                                  << "2024-03-06 09:30:00";
    // The optional first digit left blank reads as hour 9.
    QTest::addRow("first hour digit blank") << " 9:30:00"
                                            << "2024-03-06 09:30:00";
    QTest::addRow("last second of the day") << "23:59:59"
                                            << "2024-03-06 23:59:59";
    // An out-of-range or blank hour, minute or second gives the conversion error. Its text quotes
    // the field exactly as shown.
    QTest::addRow("hour 25") << "25:00:00"
                             << "";
    QTest::addRow("minute 60") << "12:60:00"
                               << "";
    QTest::addRow("second 99") << "12:00:99"
                               << "";
    QTest::addRow("hour left blank") << "  :30:00"
                                     << "";
    QTest::addRow("minute left blank") << "12:  :00"
                                       << "";
}

void TestAddNew::timeTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    FakeSeams seams;
    AppFolderFixture app;
    Dialog dialog;
    QLineEdit *time = dialog.line(QStringLiteral("DateTimePicker2"));
    time->setText(text);
    // Nothing is typed here: setText puts the raw text in, and the display must match it exactly.
    QCOMPARE(time->displayText(), text);
    dialog.line(QStringLiteral("bsSkinEdit1"))->setText(QStringLiteral("t"));
    dialog.choose(0);
    dialog.click(QStringLiteral("bsSkinButton1"));
    if (stored.isEmpty()) {
        // The standard error box alone; nothing stored, nothing cleared.
        QCOMPARE(seams.messages.texts(),
            QStringList { QStringLiteral("'%1' is not a valid time").arg(text) });
        QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Critical);
        QCOMPARE(storedRows(app), 0);
        QCOMPARE(dialog.line(QStringLiteral("bsSkinEdit1"))->text(), QStringLiteral("t"));
        QCOMPARE(time->displayText(), text);
    } else {
        QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("Success!") });
        QCOMPARE(app.rows(QStringLiteral("select AlarmTime from TaskAlarm")),
            QList<QStringList> { { stored } });
    }
}

void TestAddNew::soundPicker()
{
    FakeSeams seams;
    AppFolderFixture app;
    // writeFile returns the full path. Its content is only a few bytes, which the fake player does
    // not inspect.
    const QString sound = app.writeFile(QStringLiteral("sounds/chime.wav"), "RIFF");
    Dialog dialog;
    // The player the dialog created while being built.
    FakePlayer *player = seams.players.last();
    // Cancelled: nothing changes.
    dialog.click(QStringLiteral("bsSkinSpeedButton1"));
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdVoice"))->text(), QString());
    // A cancelled pick leaves the player untouched: no open, play or stop call.
    QVERIFY(player->calls.isEmpty());

    dialog->soundAnswers << sound;
    dialog.click(QStringLiteral("bsSkinSpeedButton1"));
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdVoice"))->text(), sound);
    // Choosing a sound opens it in the player at once; the play and stop buttons then act on that
    // file.
    QCOMPARE(player->fileName(), sound);
    dialog.click(QStringLiteral("btPlay"));
    dialog.click(QStringLiteral("btStop"));
    QCOMPARE(player->calls,
        (QStringList { QStringLiteral("open(%1)").arg(sound), QStringLiteral("play"),
            QStringLiteral("stop") }));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestAddNew::soundThatCannotBeOpened()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString sound = app.writeFile(QStringLiteral("noise.mp3"), "no sound");
    Dialog dialog;
    // The fake player's open fails with this text. The dialog shows the same text in a Critical
    // box and still keeps the chosen path in the field.
    seams.players.last()->failOpenWith = QStringLiteral("Could not determine type of stream.");
    dialog->soundAnswers << sound;
    dialog.click(QStringLiteral("bsSkinSpeedButton1"));
    QCOMPARE(seams.messages.texts(),
        QStringList { QStringLiteral("Could not determine type of stream.") });
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Critical);
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdVoice"))->text(), sound);
}

void TestAddNew::picturePicker()
{
    FakeSeams seams;
    AppFolderFixture app;
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = app.path(QStringLiteral("red.bmp"));
    QVERIFY(red.save(picture, "BMP"));
    const QString broken = app.writeFile(QStringLiteral("broken.jpg"), "no picture at all");
    Dialog dialog;
    auto *preview = dialog.get<QLabel>(QStringLiteral("Image1"));

    // No answer is queued, so the picker is cancelled and neither field nor preview changes.
    dialog.click(QStringLiteral("bsSkinSpeedButton2"));
    QVERIFY(preview->pixmap().isNull());
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdPic"))->text(), QString());

    dialog->pictureAnswers << picture << broken;
    dialog.click(QStringLiteral("bsSkinSpeedButton2"));
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdPic"))->text(), picture);
    QCOMPARE(preview->pixmap().size(), QSize(40, 30));
    // The colour check proves the picture's pixels were loaded, not only its size.
    QCOMPARE(QColor(preview->pixmap().toImage().pixel(5, 5)), QColor(Qt::red));
    QVERIFY(seams.messages.shown.isEmpty());

    // A file the loader cannot read: its error, the path kept, the preview as it was.
    dialog.click(QStringLiteral("bsSkinSpeedButton2"));
    QCOMPARE(seams.messages.shown.size(), 1);
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Critical);
    QVERIFY(!seams.messages.shown.at(0).text.isEmpty());
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdPic"))->text(), broken);
    QCOMPARE(preview->pixmap().size(), QSize(40, 30));
    QCOMPARE(QColor(preview->pixmap().toImage().pixel(5, 5)), QColor(Qt::red));

    // A named pipe: refused at once with its own text, not waited on.
    const QString pipe = app.path(QStringLiteral("pipe.jpg"));
    // A named pipe with owner read and write rights. Opening one for reading can block until a
    // writer comes, so it must be refused before any read.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    dialog->pictureAnswers << pipe;
    dialog.click(QStringLiteral("bsSkinSpeedButton2"));
    // A second message, with the preview still showing the red picture.
    QCOMPARE(seams.messages.shown.size(), 2);
    QCOMPARE(seams.messages.shown.at(1).text,
        pipe + QStringLiteral(" is not a regular file and is not opened"));
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdPic"))->text(), pipe);
    QCOMPARE(preview->pixmap().size(), QSize(40, 30));
}

void TestAddNew::closesAndFreesItself()
{
    FakeSeams seams;
    AppFolderFixture app;
    // The dialog's player outlives nothing: what it did is kept here.
    struct LoggingPlayer : FakePlayer
    {
        // Points at the test's own list, which outlives the player freed with the dialog.
        QStringList *log = nullptr;
        void close() override
        {
            // Only a close of an open player is logged. So the single "close" below proves that
            // the sound opened earlier was closed when the dialog went away.
            if (isOpen())
                *log << QStringLiteral("close");
            FakePlayer::close();
        }
    };
    QStringList playerLog;
    // Replaces the factory before the dialog is built, so the dialog's player is a LoggingPlayer.
    tockel::seams().createPlayer = [&playerLog] {
        auto player = std::make_unique<LoggingPlayer>();
        player->log = &playerLog;
        return std::unique_ptr<tockel::MediaPlayer>(std::move(player));
    };
    const QString sound = app.writeFile(QStringLiteral("chime.wav"), "RIFF");
    Dialog dialog;
    dialog->soundAnswers << sound;
    dialog.click(QStringLiteral("bsSkinSpeedButton1"));
    // Opening a sound closes nothing, so the log is still empty.
    QVERIFY(playerLog.isEmpty());
    // The global points at the live dialog until it is freed.
    QCOMPARE(FormAddNew, dialog.form.data());
    dialog->show();
    // Escape closes it as "&Close" does.
    QTest::keyClick(dialog.get(QStringLiteral("bsSkinEdit1")), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    // Runs the deleteLater calls still pending, so the form's self-delete after closing happens
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QPointer has turned null, so Dialog's destructor deletes nothing.
    QVERIFY(dialog.form.isNull());
    QCOMPARE(FormAddNew, nullptr);
    QCOMPARE(playerLog, QStringList { QStringLiteral("close") });
    QCOMPARE(storedRows(app), 0);
}

void TestAddNew::modalRunEndsByClose()
{
    FakeSeams seams;
    AppFolderFixture app;
    // The zero-delay timer fires once exec's event loop runs and clicks Close. With the form as
    // context object, the call is dropped if the form is gone first.
    const auto closeSoon = [](TFormAddNew *form) {
        QTimer::singleShot(0, form,
            [form] { form->findChild<QPushButton *>(QStringLiteral("bsSkinButton2"))->click(); });
    };
    // Made on the heap, as the menu command does: freed after its modal run.
    QPointer<TFormAddNew> heap = new TFormAddNew;
    // A dialog made on the heap, like the one the menu opens, frees itself after its modal run
    // ends.
    closeSoon(heap);
    // Blocks until the queued Close click ends the modal run.
    heap->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(heap.isNull());
    // Kept on the stack by its opener: freed once, by the opener.
    {
        // A dialog kept on the stack is freed by its owner when the block ends. It must not delete
        // itself, or it would be freed twice.
        TFormAddNew stack;
        closeSoon(&stack);
        stack.exec();
        QVERIFY(!stack.isVisible());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After both runs, and with no deletes left pending, no dialog remains registered in the
    // global.
    QCOMPARE(FormAddNew, nullptr);
}

QTEST_MAIN(TestAddNew)
#include "test_addnew.moc"
