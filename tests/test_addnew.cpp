// The add-reminder dialog, driven through its named controls, with the boxes answered by the fake
// seams and the stored rows read back from a real database.
#include "app/TheGlobal.h"
#include "forms/UfrmAddNew.h"
#include "platform/Seams.h"
#include "tests/support/Fakes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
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

using namespace tockel::test;

namespace {

// The dialog with its two file pickers answered by the test: the next answer, or a cancel.
class AddNewUnderTest : public TFormAddNew
{
public:
    QStringList soundAnswers;
    QStringList pictureAnswers;

protected:
    QString OpenDialog1Execute() override
    {
        return soundAnswers.isEmpty() ? QString() : soundAnswers.takeFirst();
    }
    QString OpenPictureDialog1Execute() override
    {
        return pictureAnswers.isEmpty() ? QString() : pictureAnswers.takeFirst();
    }
};

// Owns the dialog for one test, unless it freed itself.
struct Dialog
{
    QPointer<AddNewUnderTest> form = new AddNewUnderTest;
    ~Dialog() { delete form; }
    AddNewUnderTest *operator->() const { return form; }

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
        get<QRadioButton>(QStringLiteral("RadioGroup1Item%1").arg(item))->click();
    }
    void click(const QString &name) const { get<QAbstractButton>(name)->click(); }
};

const QDate Today(2024, 3, 5);
const QStringList TimeEditors { QStringLiteral("DateTimePicker2"),
    QStringLiteral("DateTimePicker7"), QStringLiteral("DateTimePicker3"),
    QStringLiteral("DateTimePicker4"), QStringLiteral("DateTimePicker6") };
const QStringList Tables { QStringLiteral("TaskAlarm"), QStringLiteral("Everyday"),
    QStringLiteral("AlarmTaskWeek"), QStringLiteral("AlarmTaskMonth"),
    QStringLiteral("AlarmTaskYear") };

int storedRows(AppFolderFixture &app)
{
    int total = 0;
    for (const QString &table : Tables)
        total += app.rows(QStringLiteral("select count(*) from ") + table).at(0).at(0).toInt();
    return total;
}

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
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void startValues();
    void tabOrder();
    void storesEachKind_data();
    void storesEachKind();
    void refusedInputChangesNothing_data();
    void refusedInputChangesNothing();
    void failedStoreStillClears_data();
    void failedStoreStillClears();
    void timeTexts_data();
    void timeTexts();
    void soundPicker();
    void soundThatCannotBeOpened();
    void picturePicker();
    void closesAndFreesItself();
    void modalRunEndsByClose();
};

void TestAddNew::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place"); // an empty size: only the position is fixed (labels)
    QTest::addColumn<QString>("text"); // null: not checked

    const QString p1 = QStringLiteral("bsSkinPanel1");
    const QString p2 = QStringLiteral("bsSkinPanel2");
    const QString group = QStringLiteral("RadioGroup1");
    const auto row = [](const char *name, const QString &parent, QRect place, const QString &text) {
        QTest::addRow("%s", name) << QString::fromLatin1(name) << parent << place << text;
    };
    row("bsSkinStdLabel1", p2, { 10, 16, 0, 0 }, QStringLiteral("Title(50 words)"));
    row("bsSkinEdit1", p2, { 94, 16, 659, 20 }, QStringLiteral(""));
    row("bsSkinStdLabel2", p2, { 16, 48, 0, 0 }, QStringLiteral("Retails"));
    row("bsSkinMemo21", p2, { 96, 48, 657, 137 }, QStringLiteral(""));
    row("RadioGroup1", p2, { 96, 200, 657, 150 }, QStringLiteral("Remind frequtely"));
    row("RadioGroup1Item0", group, {}, QStringLiteral("Once At"));
    row("RadioGroup1Item1", group, {}, QStringLiteral("Every Day At"));
    row("RadioGroup1Item2", group, {}, QStringLiteral("Every Week At "));
    row("RadioGroup1Item3", group, {}, QStringLiteral("Every Month At Day"));
    row("RadioGroup1Item4", group, {}, QStringLiteral("Every Year At The Same Day and Time of"));
    row("DateTimePicker1", p2, { 173, 225, 121, 20 }, QString());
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
    if (!text.isNull())
        QCOMPARE(textOf(widget), text);
}

void TestAddNew::startValues()
{
    FakeSeams seams;
    AppFolderFixture app;
    seams.clock.current = QDateTime(Today, QTime(23, 59, 59));
    Dialog dialog;
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add A New Reminder"));
    QCOMPARE(dialog->clientArea()->size(), QSize(862, 593));
    QCOMPARE(dialog.get(QStringLiteral("bsSkinPanel1"))->geometry(), QRect(0, 549, 862, 44));
    QCOMPARE(dialog.get(QStringLiteral("bsSkinPanel2"))->geometry(), QRect(0, 0, 862, 549));

    // Dates: tomorrow on the once row, today on the yearly row, shown in ten places.
    auto *once = dialog.get<QDateEdit>(QStringLiteral("DateTimePicker1"));
    auto *yearly = dialog.get<QDateEdit>(QStringLiteral("DateTimePicker5"));
    QCOMPARE(once->date(), Today.addDays(1));
    QCOMPARE(yearly->date(), Today);
    QCOMPARE(once->text(), Today.addDays(1).toString(once->displayFormat()));
    QCOMPARE(once->text().size(), 10);
    QVERIFY(once->calendarPopup());

    for (const QString &name : TimeEditors) {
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
        QCOMPARE(list->currentIndex(), -1);
        QCOMPARE(list->maxVisibleItems(), 8);
    }
    QCOMPARE(dialog->frequencyIndex(), -1);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!dialog.get<QRadioButton>(QStringLiteral("RadioGroup1Item%1").arg(i))->isChecked());

    // The title takes more than its label's 50 characters.
    const QString longTitle(300, QLatin1Char('t'));
    dialog.line(QStringLiteral("bsSkinEdit1"))->setText(longTitle);
    QCOMPARE(dialog.line(QStringLiteral("bsSkinEdit1"))->text(), longTitle);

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
    QCOMPARE(seams.players.size(), 1);

    dialog->show();
    QCOMPARE(dialog->focusWidget(), dialog.get(QStringLiteral("bsSkinEdit1")));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestAddNew::tabOrder()
{
    FakeSeams seams;
    AppFolderFixture app;
    Dialog dialog;
    const QStringList expected { QStringLiteral("bsSkinButton1"), QStringLiteral("bsSkinButton2"),
        QStringLiteral("bsSkinEdit1"), QStringLiteral("RadioGroup1Item0"),
        QStringLiteral("RadioGroup1Item1"), QStringLiteral("RadioGroup1Item2"),
        QStringLiteral("RadioGroup1Item3"), QStringLiteral("RadioGroup1Item4"),
        QStringLiteral("btPlay"), QStringLiteral("btStop"), QStringLiteral("LabeledEditRmdVoice"),
        QStringLiteral("LabeledEditRmdPic"), QStringLiteral("DateTimePicker8"),
        QStringLiteral("DateTimePicker7"), QStringLiteral("DateTimePicker6"),
        QStringLiteral("DateTimePicker5"), QStringLiteral("DateTimePicker4"),
        QStringLiteral("DateTimePicker3"), QStringLiteral("DateTimePicker2"),
        QStringLiteral("DateTimePicker1"), QStringLiteral("ComboBox2"), QStringLiteral("ComboBox1"),
        QStringLiteral("bsSkinMemo21") };
    QWidget *start = dialog.get(expected.first());
    QStringList order { expected.first() };
    for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
    }
    QCOMPARE(order, expected);
    // The picker buttons and the labels take no focus.
    for (const char *name :
        { "bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinStdLabel1", "Image1" })
        QCOMPARE(dialog.get(QLatin1String(name))->focusPolicy(), Qt::NoFocus);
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
    QTest::addRow("once") << 0 << ""
                          << ""
                          << "14:30:00" << columns + "AlarmTime" + tail + "TaskAlarm"
                          << QStringList { "2024-03-06 14:30:00" };
    QTest::addRow("every day, the once row's date")
        << 1 << ""
        << ""
        << "08:15:00" << columns + "AlarmTime" + tail + "Everyday"
        << QStringList { "2024-03-06 08:15:00" };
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
    QTest::addRow("every week, no weekday")
        << 2 << ""
        << ""
        << "07:05:09" << columns + "AlarmWeek,AlarmTime" + tail + "AlarmTaskWeek"
        << QStringList { "0", "2024-03-06 07:05:09" };
    QTest::addRow("every month, 31")
        << 3 << ""
        << "31"
        << "23:59:59" << columns + "AlarmDay,AlarmTime" + tail + "AlarmTaskMonth"
        << QStringList { "31", "2024-03-06 23:59:59" };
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
    dialog.line(TimeEditors.at(item))->setText(time);
    dialog.choose(item);
    dialog.click(QStringLiteral("bsSkinButton1"));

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
    QCOMPARE(dialog->frequencyIndex(), item);
    QCOMPARE(weekdays->currentText(), weekday);
    QCOMPARE(days->currentText(), day);
    QCOMPARE(dialog.get<QDateEdit>(QStringLiteral("DateTimePicker1"))->date(), Today.addDays(1));
    QCOMPARE(dialog.get<QDateEdit>(QStringLiteral("DateTimePicker5"))->date(), Today);
    QCOMPARE(dialog->focusWidget(), dialog.get(QStringLiteral("bsSkinEdit1")));
}

void TestAddNew::refusedInputChangesNothing_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("message");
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
    if (item >= 0)
        dialog.choose(item);
    dialog.click(QStringLiteral("bsSkinButton1"));
    QCOMPARE(seams.messages.texts(), QStringList { message });
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Warning);
    QCOMPARE(storedRows(app), 0);
    QCOMPARE(dialog.line(QStringLiteral("bsSkinEdit1"))->text(), title);
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdVoice"))->text(), QStringLiteral("v.wav"));
    QCOMPARE(
        dialog.line(QStringLiteral("DateTimePicker7"))->displayText(), QStringLiteral("09:00:00"));
}

void TestAddNew::failedStoreStillClears_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("item");
    QTest::addRow("no day of month") << "monthly" << 3;
    QTest::addRow("title of 51 characters") << QString(51, QLatin1Char('x')) << 0;
}

void TestAddNew::failedStoreStillClears()
{
    QFETCH(QString, title);
    QFETCH(int, item);
    FakeSeams seams;
    AppFolderFixture app;
    Dialog dialog;
    dialog.line(QStringLiteral("bsSkinEdit1"))->setText(title);
    dialog.choose(item);
    dialog.click(QStringLiteral("bsSkinButton1"));
    QCOMPARE(seams.messages.texts(), QStringList { QStringLiteral("error occurs!") });
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Warning);
    QCOMPARE(storedRows(app), 0);
    QCOMPARE(dialog.line(QStringLiteral("bsSkinEdit1"))->text(), QString());
    QCOMPARE(
        dialog.line(QStringLiteral("DateTimePicker7"))->displayText(), QStringLiteral("00:00:00"));
}

void TestAddNew::timeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: the conversion error
    QTest::addRow("leading zero") << "09:30:00"
                                  << "2024-03-06 09:30:00";
    QTest::addRow("first hour digit blank") << " 9:30:00"
                                            << "2024-03-06 09:30:00";
    QTest::addRow("last second of the day") << "23:59:59"
                                            << "2024-03-06 23:59:59";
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
    const QString sound = app.writeFile(QStringLiteral("sounds/chime.wav"), "RIFF");
    Dialog dialog;
    FakePlayer *player = seams.players.last();
    // Cancelled: nothing changes.
    dialog.click(QStringLiteral("bsSkinSpeedButton1"));
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdVoice"))->text(), QString());
    QVERIFY(player->calls.isEmpty());

    dialog->soundAnswers << sound;
    dialog.click(QStringLiteral("bsSkinSpeedButton1"));
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdVoice"))->text(), sound);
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

    dialog.click(QStringLiteral("bsSkinSpeedButton2"));
    QVERIFY(preview->pixmap().isNull());
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdPic"))->text(), QString());

    dialog->pictureAnswers << picture << broken;
    dialog.click(QStringLiteral("bsSkinSpeedButton2"));
    QCOMPARE(dialog.line(QStringLiteral("LabeledEditRmdPic"))->text(), picture);
    QCOMPARE(preview->pixmap().size(), QSize(40, 30));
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
}

void TestAddNew::closesAndFreesItself()
{
    FakeSeams seams;
    AppFolderFixture app;
    // The dialog's player outlives nothing: what it did is kept here.
    struct LoggingPlayer : FakePlayer
    {
        QStringList *log = nullptr;
        void close() override
        {
            if (isOpen())
                *log << QStringLiteral("close");
            FakePlayer::close();
        }
    };
    QStringList playerLog;
    tockel::seams().createPlayer = [&playerLog] {
        auto player = std::make_unique<LoggingPlayer>();
        player->log = &playerLog;
        return std::unique_ptr<tockel::MediaPlayer>(std::move(player));
    };
    const QString sound = app.writeFile(QStringLiteral("chime.wav"), "RIFF");
    Dialog dialog;
    dialog->soundAnswers << sound;
    dialog.click(QStringLiteral("bsSkinSpeedButton1"));
    QVERIFY(playerLog.isEmpty());
    QCOMPARE(FormAddNew, dialog.form.data());
    dialog->show();
    QTest::keyClick(dialog.get(QStringLiteral("bsSkinEdit1")), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    dialog.click(QStringLiteral("bsSkinButton2"));
    QVERIFY(!dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.form.isNull());
    QCOMPARE(FormAddNew, nullptr);
    QCOMPARE(playerLog, QStringList { QStringLiteral("close") });
    QCOMPARE(storedRows(app), 0);
}

void TestAddNew::modalRunEndsByClose()
{
    FakeSeams seams;
    AppFolderFixture app;
    const auto closeSoon = [](TFormAddNew *form) {
        QTimer::singleShot(0, form,
            [form] { form->findChild<QPushButton *>(QStringLiteral("bsSkinButton2"))->click(); });
    };
    // Made on the heap, as the menu command does: freed after its modal run.
    QPointer<TFormAddNew> heap = new TFormAddNew;
    closeSoon(heap);
    heap->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(heap.isNull());
    // Kept on the stack by its opener: freed once, by the opener.
    {
        TFormAddNew stack;
        closeSoon(&stack);
        stack.exec();
        QVERIFY(!stack.isVisible());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(FormAddNew, nullptr);
}

QTEST_MAIN(TestAddNew)
#include "test_addnew.moc"
