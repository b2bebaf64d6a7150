// The options dialog, driven through its named controls against a temporary application folder.
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "forms/UfrmOptions.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Seams.h"
#include "platform/TTimer.h"
#include "skin/SkinCalcEdit.h"
#include "skin/SkinData.h"
#include "skin/SkinNames.h"
#include "tests/support/Fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tockel::test;

namespace {

// Default that setting() passes to ReadString, so a key missing from cfg.ini reads back as this
// marker and can be told apart from a key stored with an empty value.
const QString AbsentValue = QStringLiteral("<absent>");

// Copies the skin.ini of the named skin from the skins folder beside schemaPath() into the
// temporary application folder under skins/<name>/skin.ini. qFatal ends the whole run when the
// source cannot be opened, because every check that follows would depend on that skin being there.
void copySkin(AppFolderFixture &app, const QString &name)
{
    QFile shipped(QFileInfo(schemaPath()).absolutePath() + QStringLiteral("/skins/") + name
        + QStringLiteral("/skin.ini"));
    if (!shipped.open(QIODevice::ReadOnly))
        qFatal("no shipped skin");
    app.writeFile(QStringLiteral("skins/") + name + QStringLiteral("/skin.ini"), shipped.readAll());
}

// Opens cfg.ini anew on every call, so it reports what the dialog has written to disk by then, not
// anything the form holds in memory.
QString setting(AppFolderFixture &app, const QString &section, const QString &key)
{
    return TIniFile(app.path(QStringLiteral("cfg.ini"))).ReadString(section, key, AbsentValue);
}

// Replaces cfg.ini in the temporary folder with exactly these bytes; tests call it before building
// the form so the constructor reads them.
void writeSettings(AppFolderFixture &app, const QByteArray &content)
{
    app.writeFile(QStringLiteral("cfg.ini"), content);
}

// An autostart store whose look-up fails, to make the creation handler fail.
class FailingAutoStart : public FakeAutoStart
{
public:
    // Every look-up throws; failingCreationStillOpens installs this store and expects the thrown
    // text to arrive as one critical message while the form is still built.
    bool valueExists(const QString &) override
    {
        throw tockel::Error(QStringLiteral("The autostart folder cannot be read"));
    }
};

} // namespace

// Every slot builds its own FakeSeams and AppFolderFixture(false) before the form, so the settings
// file, the autostart store and the recorded messages start empty in each test. The form reads
// them as it is constructed.
class TestOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsAndTheirTexts_data();
    void controlsAndTheirTexts();
    void controlsReadAsLines();
    void tabOrder();
    void noSettingsFile();
    void noSettingsFileThenOkWritesAllFour();
    void notificationsBoxFollowsTheSetting_data();
    void notificationsBoxFollowsTheSetting();
    void intervalShownAndWrittenBack_data();
    void intervalShownAndWrittenBack();
    void okGivesTheRunningTimerItsInterval_data();
    void okGivesTheRunningTimerItsInterval();
    void autoRunBoxFollowsTheEntry_data();
    void autoRunBoxFollowsTheEntry();
    void tickingAndUnticking_data();
    void tickingAndUnticking();
    void folderThatDoesNotExistIsRefused_data();
    void folderThatDoesNotExistIsRefused();
    void intervalThatIsNoNumber_data();
    void intervalThatIsNoNumber();
    void intervalOutsideTheTimersRange_data();
    void intervalOutsideTheTimersRange();
    void skinSelection_data();
    void skinSelection();
    void cancelWritesNothing();
    void folderButton_data();
    void folderButton();
    void escapeCloses_data();
    void escapeCloses();
    void unwritableSettingsFile();
    void failingCreationStillOpens();
};

// Columns: the control's object name, the object name of the panel that must be its direct parent,
// and its expected text. An empty text skips the text comparison, for controls whose text is not
// fixed.
void TestOptions::controlsAndTheirTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("text");
    // All controls but the two buttons sit directly in the top panel; the OK and Cancel buttons
    // sit in bsSkinPanel2.
    const QString top = QStringLiteral("bsSkinPanel1");
    QTest::addRow("autorun") << "CheckBoxAutoRun" << top << "AutoRun with Windows";
    QTest::addRow("label 1") << "bsSkinStdLabel1" << top << "Every";
    QTest::addRow("interval") << "bsSkinCalcEdit1" << top << QString();
    QTest::addRow("label 2") << "bsSkinStdLabel2" << top << "minutes change the desktop wallpaper";
    QTest::addRow("label 3") << "bsSkinStdLabel3" << top << "Desktop wallpaper Path";
    QTest::addRow("folder") << "bsSkinEditDskPicLocation" << top << QString();
    QTest::addRow("folder button") << "bsSkinSpeedButton1" << top << QString();
    QTest::addRow("label 4") << "bsSkinStdLabel4" << top << "Skin";
    QTest::addRow("skins") << "bsSkinComboBox1" << top << QString();
    QTest::addRow("notifications")
        << "CheckBoxNotifications" << top << "Also show reminders in the desktop's notifications";
    QTest::addRow("OK") << "bsSkinButton1"
                        << "bsSkinPanel2"
                        << "&OK";
    QTest::addRow("Cancel") << "bsSkinButton2"
                            << "bsSkinPanel2"
                            << "&Cancel";
}

// Each control is there with its text and font, inside its panel.
void TestOptions::controlsAndTheirTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, panel);
    QFETCH(QString, text);
    // The seams and the application folder come first because the form reads settings and the
    // autostart store in its constructor.
    FakeSeams seams;
    AppFolderFixture app(false);
    TFormOptions form(nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(form.clientSize(), QSize(688, 453));
    QCOMPARE(form.font().family(), QStringLiteral("Times New Roman"));
    // Constructing the form must leave the global FormOptions pointing at it.
    QCOMPARE(FormOptions, &form);

    auto *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), panel);
    // The control's geometry is in its parent's coordinates, so a rectangle from the origin to the
    // parent's size stands for the panel's inside; the control must lie wholly within it.
    QVERIFY(QRect(QPoint(0, 0), control->parentWidget()->size()).contains(control->geometry()));
    if (!text.isEmpty())
        QCOMPARE(control->property("text").toString(), text);
    QCOMPARE(control->font().family(), QStringLiteral("Times New Roman"));
}

// The controls read as lines, top to bottom: "Every [interval] minutes change the desktop
// wallpaper", "Desktop wallpaper Path [folder] [button]", "Skin [skins]", each left to right on one
// height; the buttons below them, OK before Cancel; nothing covers anything else.
void TestOptions::controlsReadAsLines()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    TFormOptions form(nullptr);
    // One inner list per visual line, top to bottom, each left to right; these 11 widgets are the
    // ones checked for order and overlap.
    const QList<QList<QWidget *>> lines { { form.CheckBoxAutoRun },
        { form.bsSkinStdLabel1, form.bsSkinCalcEdit1, form.bsSkinStdLabel2 },
        { form.bsSkinStdLabel3, form.bsSkinEditDskPicLocation, form.bsSkinSpeedButton1 },
        { form.bsSkinStdLabel4, form.bsSkinComboBox1 },
        { form.bsSkinButton1, form.bsSkinButton2 } };
    // Maps a widget's origin into the client area, so widgets of both panels are compared on one
    // coordinate system.
    auto place = [&form](QWidget *w) {
        return QRect(w->mapTo(form.clientArea(), QPoint(0, 0)), w->size());
    };
    QList<QRect> all;
    // lineBottom keeps the lowest bottom edge seen so far over all widgets, so each new line must
    // start wholly below every earlier widget, not just below its own first one.
    int lineBottom = -1;
    for (const QList<QWidget *> &line : lines) {
        const QRect first = place(line.first());
        QVERIFY2(first.top() > lineBottom, qPrintable(line.first()->objectName()));
        // right is reset for each line: each widget must start to the right of the one before it
        // on that line.
        int right = -1;
        for (QWidget *w : line) {
            const QRect r = place(w);
            QVERIFY2(r.left() > right, qPrintable(w->objectName()));
            // Widgets count as on one height when their vertical centres are within 4 pixels of
            // the line's first widget.
            QVERIFY2(qAbs(r.center().y() - first.center().y()) <= 4, qPrintable(w->objectName()));
            right = r.right();
            lineBottom = std::max(lineBottom, r.bottom());
            // Each widget is checked against every widget placed before it, so any two of the 11
            // that overlap fail the test, naming the later one.
            for (const QRect &other : all)
                QVERIFY2(!r.intersects(other), qPrintable(w->objectName()));
            all << r;
        }
    }
    // The OK button must lie below the whole top panel, not only below the controls in it.
    QVERIFY(place(form.bsSkinButton1).top() > place(form.bsSkinPanel1).bottom());
}

void TestOptions::tabOrder()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    TFormOptions form(nullptr);
    QStringList order;
    // Walks Qt's circular focus chain from the autorun box until it comes back to it, keeping only
    // widgets that take Tab focus, are enabled and belong to this window. The expected order puts
    // the folder field before the interval, although the interval sits on the line above.
    QWidget *w = form.CheckBoxAutoRun;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->window() == &form)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form.CheckBoxAutoRun);
    QCOMPARE(order,
        (QStringList { QStringLiteral("CheckBoxAutoRun"),
            QStringLiteral("bsSkinEditDskPicLocation"), QStringLiteral("bsSkinCalcEdit1"),
            QStringLiteral("bsSkinComboBox1"), QStringLiteral("CheckBoxNotifications"),
            QStringLiteral("bsSkinButton1"), QStringLiteral("bsSkinButton2") }));
    // The skin list has 54 entries, shows 8 at a time and cannot be typed into; the loop then
    // checks each entry against skinNames() in order.
    QCOMPARE(form.bsSkinComboBox1->count(), 54);
    QCOMPARE(form.bsSkinComboBox1->maxVisibleItems(), 8);
    QVERIFY(!form.bsSkinComboBox1->isEditable());
    for (int i = 0; i < skinNames().size(); ++i)
        QCOMPARE(form.bsSkinComboBox1->itemText(i), skinNames().at(i));
}

void TestOptions::noSettingsFile()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // Only Autumn is copied, the skin used when no setting names one, so the form finds a skin
    // file to draw with.
    copySkin(app, QStringLiteral("Autumn"));
    TFormOptions form(nullptr);
    // No cfg.ini: the interval shows 0, and the folder shows None because no WallPaper folder
    // exists here; noSettingsFileThenOkWritesAllFour makes that folder and sees its path instead.
    QCOMPARE(form.bsSkinCalcEdit1->text(), QStringLiteral("0"));
    QCOMPARE(form.bsSkinEditDskPicLocation->text(), QStringLiteral("None"));
    // The skin the windows are drawn with, not the list's first.
    QCOMPARE(form.bsSkinComboBox1->currentText(), QStringLiteral("Autumn"));
    QVERIFY(!form.CheckBoxAutoRun->isChecked());
    // The window itself is drawn with the default skin.
    QCOMPARE(form.bsSkinData1->FileName(), app.path(QStringLiteral("skins/Autumn/skin.ini")));
    QVERIFY(!form.bsSkinData1->Empty());
    // The form's style sheet is the one the loaded skin data produced, so the window itself is
    // drawn with that skin.
    QCOMPARE(form.styleSheet(), form.bsSkinData1->styleSheet());
    QVERIFY(seams.messages.shown.isEmpty());
    // Opening the dialog alone creates no settings file.
    QVERIFY(!QFile::exists(app.path(QStringLiteral("cfg.ini"))));
}

void TestOptions::noSettingsFileThenOkWritesAllFour()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // With a WallPaper folder in the application folder, the field starts on its path, and OK
    // passes the folder check that folderThatDoesNotExistIsRefused shows refusing missing folders.
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    TFormOptions form(nullptr);
    QCOMPARE(form.bsSkinEditDskPicLocation->text(), app.path(QStringLiteral("WallPaper")));
    form.bsSkinButton1->click();
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // With nothing changed, OK writes every key checked here with its default: autorun false, skin
    // Autumn, interval 0, the WallPaper folder and notifications true.
    QCOMPARE(
        setting(app, QStringLiteral("Run"), QStringLiteral("Autorun")), QStringLiteral("false"));
    QCOMPARE(
        setting(app, QStringLiteral("Skin"), QStringLiteral("Skin")), QStringLiteral("Autumn"));
    QCOMPARE(setting(app, QStringLiteral("WallPaper"), QStringLiteral("Wheel Interval")),
        QStringLiteral("0"));
    QCOMPARE(setting(app, QStringLiteral("WallPaper"), QStringLiteral("DIR")),
        app.path(QStringLiteral("WallPaper")));
    QCOMPARE(setting(app, QStringLiteral("Alert"), QStringLiteral("Notifications")),
        QStringLiteral("true"));
}

void TestOptions::notificationsBoxFollowsTheSetting_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("shown");
    // An empty settings value means no file is written at all, which the if below relies on.
    QTest::addRow("no file: on") << QByteArray() << true;
    // A file without an Alert section still shows the box ticked: a missing key counts as on.
    QTest::addRow("not stored: on") << QByteArray("[Run]\nAutoRun=false\n") << true;
    QTest::addRow("stored off") << QByteArray("[Alert]\nNotifications=false\n") << false;
    QTest::addRow("stored on") << QByteArray("[Alert]\nNotifications=true\n") << true;
}

// The box shows the setting; OK writes the box's state, and the due check reads it back.
void TestOptions::notificationsBoxFollowsTheSetting()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, shown);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    if (!settings.isEmpty())
        writeSettings(app, settings);
    TFormOptions form(nullptr);
    QCOMPARE(form.CheckBoxNotifications->isChecked(), shown);
    // The folder is set to an existing one so OK is not refused and the notification value really
    // gets written.
    form.bsSkinEditDskPicLocation->setText(app.path(QStringLiteral("WallPaper")));
    // Clicking flips the box, so the stored value must be the opposite of what was shown; that
    // proves OK writes the box's state rather than copying the earlier setting.
    form.CheckBoxNotifications->click();
    form.bsSkinButton1->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(setting(app, QStringLiteral("Alert"), QStringLiteral("Notifications")),
        shown ? QStringLiteral("false") : QStringLiteral("true"));
    // A fresh TCalendar reads the same key back, so the dialog and the due check agree on where
    // the choice is stored.
    QCOMPARE(TCalendar().ReadDesktopNotifications(), !shown);
}

void TestOptions::intervalShownAndWrittenBack_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    // The file holds seconds and the field shows whole minutes, rounded down: 90 shows 1 and OK
    // writes back 60, and 59 shows 0. A leading plus sign is accepted, +120 showing 2, while
    // letters or a number too big to convert show 0.
    QTest::addRow("90 seconds") << QByteArray("90") << QStringLiteral("1") << QStringLiteral("60");
    QTest::addRow("600 seconds") << QByteArray("600") << QStringLiteral("10")
                                 << QStringLiteral("600");
    QTest::addRow("59 seconds") << QByteArray("59") << QStringLiteral("0") << QStringLiteral("0");
    QTest::addRow("with a sign") << QByteArray("+120") << QStringLiteral("2")
                                 << QStringLiteral("120");
    QTest::addRow("letters") << QByteArray("ten") << QStringLiteral("0") << QStringLiteral("0");
    QTest::addRow("too big to convert")
        << QByteArray("99999999999") << QStringLiteral("0") << QStringLiteral("0");
}

void TestOptions::intervalShownAndWrittenBack()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("pictures")));
    // The DIR entry points at an existing folder so OK is accepted and the interval is written
    // back.
    writeSettings(app,
        "[WallPaper]\nWheel Interval=" + stored
            + "\nDIR=" + app.path(QStringLiteral("pictures")).toUtf8() + "\n");
    TFormOptions form(nullptr);
    QCOMPARE(form.bsSkinCalcEdit1->text(), shown);
    QCOMPARE(form.bsSkinEditDskPicLocation->text(), app.path(QStringLiteral("pictures")));
    form.bsSkinButton1->click();
    // OK writes the shown minutes times 60, so the round trip loses the seconds past a whole
    // minute.
    QCOMPARE(setting(app, QStringLiteral("WallPaper"), QStringLiteral("Wheel Interval")), written);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestOptions::okGivesTheRunningTimerItsInterval_data()
{
    // Columns: whether the timer is enabled before the dialog opens, the minutes typed, the
    // interval in milliseconds expected afterwards, and whether the timer must then be counting.
    QTest::addColumn<bool>("running"); // else off since the start, which found no interval
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<bool>("counting");
    // Zero minutes, or an emptied field, set the interval to 0 and stop the timer.
    QTest::addRow("0 stops the rotation") << true << QStringLiteral("0") << qint64(0) << false;
    QTest::addRow("empty stops it too") << true << QString() << qint64(0) << false;
    QTest::addRow("5 minutes") << true << QStringLiteral("5") << qint64(300000) << true;
    // 71582 minutes times 60000 is 4294920000 ms, the largest whole number of minutes below 2^32 =
    // 4294967296 ms; 71583 would be 4294980000 and is refused in intervalOutsideTheTimersRange.
    QTest::addRow("the longest that fits")
        << true << QStringLiteral("71582") << qint64(4294920000LL) << true;
    // A timer switched off before the dialog opens starts counting once a non-zero interval is
    // accepted.
    QTest::addRow("1 minute, off since the start")
        << false << QStringLiteral("1") << qint64(60000) << true;
    QTest::addRow("0, off since the start") << false << QStringLiteral("0") << qint64(0) << false;
}

// The interval typed takes effect at once, as at start-up, whether the rotation ran before or not.
void TestOptions::okGivesTheRunningTimerItsInterval()
{
    QFETCH(bool, running);
    QFETCH(QString, minutes);
    QFETCH(qint64, interval);
    QFETCH(bool, counting);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    tockel::TTimer timer2;
    // The timer starts at 600000 ms, so any interval that is not written through shows up as a
    // mismatch.
    timer2.setInterval(600000);
    timer2.setEnabled(running);
    TFormOptions form(&timer2);
    // Shown so that the simulated key presses reach the edit.
    form.show();
    // Ctrl+A then Backspace clears whatever the field held, so only the typed text remains; an
    // empty minutes value leaves the field empty.
    QTest::keyClick(form.bsSkinCalcEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.bsSkinCalcEdit1, Qt::Key_Backspace);
    QTest::keyClicks(form.bsSkinCalcEdit1, minutes);
    QTest::mouseClick(form.bsSkinButton1, Qt::LeftButton);
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(timer2.interval(), interval);
    QCOMPARE(timer2.isCounting(), counting);
    // The stored value is the interval in seconds: 300000 ms gives "300", and 4294920000 ms gives
    // "4294920".
    QCOMPARE(setting(app, QStringLiteral("WallPaper"), QStringLiteral("Wheel Interval")),
        QString::number(interval / 1000));
}

void TestOptions::autoRunBoxFollowsTheEntry_data()
{
    // keyOpens says whether the fake autostart store can be opened; entry says whether it holds
    // the Tockel value; ticked is the box state expected.
    QTest::addColumn<bool>("keyOpens");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<bool>("ticked");
    QTest::addRow("entry there") << true << true << true;
    QTest::addRow("no entry") << true << false << false;
    QTest::addRow("store cannot be opened") << false << true << false;
}

void TestOptions::autoRunBoxFollowsTheEntry()
{
    QFETCH(bool, keyOpens);
    QFETCH(bool, entry);
    QFETCH(bool, ticked);
    FakeSeams seams;
    AppFolderFixture app(false);
    // The settings file's autorun choice is written by the dialog, never read by it.
    writeSettings(app, "[Run]\nAutorun=true\n");
    // A store that cannot be opened leaves the box unticked even though it holds an entry and
    // cfg.ini says true.
    seams.autoStart.keyOpens = keyOpens;
    if (entry)
        seams.autoStart.values[QStringLiteral("Tockel")] = QStringLiteral("/somewhere/Tockel");
    TFormOptions form(nullptr);
    QCOMPARE(form.CheckBoxAutoRun->isChecked(), ticked);
}

void TestOptions::tickingAndUnticking_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("tick");
    QTest::addRow("unticking removes the entry") << true << false;
    QTest::addRow("ticking adds it") << false << true;
    QTest::addRow("ticked stays as it was") << true << true;
}

void TestOptions::tickingAndUnticking()
{
    QFETCH(bool, before);
    QFETCH(bool, tick);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    // A path different from the running program's, so the test can tell whether OK rewrote an
    // entry that was already there.
    const QString earlier = QStringLiteral("/earlier/Tockel");
    if (before)
        seams.autoStart.values[QStringLiteral("Tockel")] = earlier;
    TFormOptions form(nullptr);
    form.CheckBoxAutoRun->setChecked(tick);
    form.bsSkinButton1->click();
    // After OK the entry exists exactly when the box is ticked: unticking removes it, ticking adds
    // it.
    QCOMPARE(seams.autoStart.values.contains(QStringLiteral("Tockel")), tick);
    if (tick) {
        // An entry is written only when it is missing.
        QCOMPARE(seams.autoStart.values.value(QStringLiteral("Tockel")),
            before ? earlier : QCoreApplication::applicationFilePath());
    }
    // The settings file's Autorun key mirrors the box after OK.
    QCOMPARE(setting(app, QStringLiteral("Run"), QStringLiteral("Autorun")),
        tick ? QStringLiteral("true") : QStringLiteral("false"));
}

void TestOptions::folderThatDoesNotExistIsRefused_data()
{
    QTest::addColumn<QString>("folder"); // "@" stands for the application folder
    // The text None is treated like any other path that names no existing folder.
    QTest::addRow("None") << QStringLiteral("None");
    QTest::addRow("empty") << QString();
    QTest::addRow("deleted folder") << QStringLiteral("@gone");
    QTest::addRow("a file") << QStringLiteral("@cfg.ini");
}

void TestOptions::folderThatDoesNotExistIsRefused()
{
    QFETCH(QString, folder);
    FakeSeams seams;
    AppFolderFixture app(false);
    // Each @ is replaced by the application folder, giving paths inside the temporary folder.
    folder.replace(QLatin1Char('@'), app.folder());
    tockel::TTimer timer2;
    TFormOptions form(&timer2);
    form.show();
    // The other fields hold valid values, a ticked autorun box and 3 minutes, so the folder is the
    // only thing that can be refused, and any write would show in the checks below.
    form.CheckBoxAutoRun->setChecked(true);
    form.bsSkinCalcEdit1->setText(QStringLiteral("3"));
    form.bsSkinEditDskPicLocation->setText(folder);
    // Focus starts on OK, so the later focus check shows that the dialog moved it to the folder
    // field.
    form.bsSkinButton1->setFocus();
    form.bsSkinButton1->click();
    // One message is expected, naming the folder exactly as typed, with no icon.
    QCOMPARE(seams.messages.texts(),
        QStringList { QStringLiteral("The Desktop Pictures Path ") + folder
            + QStringLiteral(" do not exist") });
    QCOMPARE(seams.messages.shown.first().icon, tockel::MessageIcon::None);
    QVERIFY(form.isVisible());
    // The dialog stays visible with result 0, the value a dialog holds before it is closed.
    QCOMPARE(form.result(), 0);
    QCOMPARE(form.focusWidget(), form.bsSkinEditDskPicLocation);
    // A refused OK writes nothing at all.
    QVERIFY(!QFile::exists(app.path(QStringLiteral("cfg.ini"))));
    QVERIFY(!seams.autoStart.values.contains(QStringLiteral("Tockel")));
    // The timer keeps the interval it was constructed with; an accepted 3 minutes would have made
    // it 180000 ms.
    QCOMPARE(timer2.interval(), qint64(1000));
}

void TestOptions::intervalThatIsNoNumber_data()
{
    QTest::addColumn<QString>("text");
    // Text that is not a plain integer is refused: letters, a decimal, a trailing blank, and
    // 4294967296, which is 2^32 and does not fit in 32 bits.
    QTest::addRow("letters") << QStringLiteral("ten");
    QTest::addRow("decimal") << QStringLiteral("1.5");
    QTest::addRow("trailing blank") << QStringLiteral("5 ");
    QTest::addRow("beyond 32 bits") << QStringLiteral("4294967296");
}

void TestOptions::intervalThatIsNoNumber()
{
    QFETCH(QString, text);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    tockel::TTimer timer2;
    timer2.setInterval(600000);
    TFormOptions form(&timer2);
    // Autorun is ticked and another skin chosen, so a partial write before the refusal would show
    // in the autostart store or in cfg.ini.
    form.CheckBoxAutoRun->setChecked(true);
    form.bsSkinComboBox1->setCurrentText(QStringLiteral("Lime"));
    form.bsSkinCalcEdit1->setText(text);
    form.bsSkinButton1->click();

    // One critical message quoting the typed text; the check happens before anything is written,
    // so the timer keeps 600000 ms.
    QCOMPARE(seams.messages.texts(),
        QStringList {
            QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value") });
    QCOMPARE(seams.messages.shown.first().icon, tockel::MessageIcon::Critical);
    QCOMPARE(form.result(), 0);
    // Refused before anything is written.
    QVERIFY(!seams.autoStart.values.contains(QStringLiteral("Tockel")));
    QVERIFY(!QFile::exists(app.path(QStringLiteral("cfg.ini"))));
    QCOMPARE(timer2.interval(), qint64(600000));
}

void TestOptions::intervalOutsideTheTimersRange_data()
{
    QTest::addColumn<QString>("text");
    // Rows that parse as integers but fall outside 0 to 71582 minutes: -1 is below the range,
    // 71583 minutes is 4294980000 ms and passes 2^32 - 1, and 2147483647 is the largest 32-bit
    // signed integer.
    QTest::addRow("negative") << QStringLiteral("-1");
    QTest::addRow("one minute too long") << QStringLiteral("71583");
    QTest::addRow("largest integer") << QStringLiteral("2147483647");
}

void TestOptions::intervalOutsideTheTimersRange()
{
    QFETCH(QString, text);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    // The stored 600 seconds must survive the refused OK, and the absent DIR key must stay absent.
    writeSettings(app, "[WallPaper]\nWheel Interval=600\n");
    tockel::TTimer timer2;
    timer2.setInterval(600000);
    TFormOptions form(&timer2);
    form.show();
    form.bsSkinCalcEdit1->setText(text);
    form.bsSkinButton1->click();
    QCOMPARE(seams.messages.texts(),
        QStringList {
            QStringLiteral("The interval must be a whole number of minutes from 0 to 71582") });
    QCOMPARE(form.result(), 0);
    // After the refusal the focus is on the interval field, and the timer keeps its interval and
    // keeps counting.
    QCOMPARE(form.focusWidget(), form.bsSkinCalcEdit1);
    QCOMPARE(setting(app, QStringLiteral("WallPaper"), QStringLiteral("Wheel Interval")),
        QStringLiteral("600"));
    QCOMPARE(setting(app, QStringLiteral("WallPaper"), QStringLiteral("DIR")), AbsentValue);
    QCOMPARE(timer2.interval(), qint64(600000));
    QVERIFY(timer2.isCounting());
}

void TestOptions::skinSelection_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("skinFolder");
    QTest::addColumn<bool>("skinned");
    QTest::addColumn<QString>("afterOk"); // the stored name after OK untouched
    // Columns: the stored Skin value, the list entry expected to be selected, the folder whose
    // skin.ini the form loads, whether a skin is applied, and the value stored after an untouched
    // OK.
    QTest::addRow("Lime") << QByteArray("Lime") << QStringLiteral("Lime") << QStringLiteral("Lime")
                          << true << QStringLiteral("Lime");
    // The skin folder is found in any letter case: the list shows that skin.
    QTest::addRow("lime in other case") << QByteArray("lime") << QStringLiteral("Lime")
                                        << QStringLiteral("lime") << true << QStringLiteral("Lime");
    // A name outside the list selects nothing, and OK leaves it as it is.
    QTest::addRow("outside the list") << QByteArray("Neon") << QString() << QStringLiteral("Neon")
                                      << false << QStringLiteral("Neon");
    // Without a Skin key the form selects and loads Autumn, and OK stores it.
    QTest::addRow("no skin key") << QByteArray() << QStringLiteral("Autumn")
                                 << QStringLiteral("Autumn") << true << QStringLiteral("Autumn");
}

void TestOptions::skinSelection()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, selected);
    QFETCH(QString, skinFolder);
    QFETCH(bool, skinned);
    QFETCH(QString, afterOk);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    copySkin(app, QStringLiteral("Lime"));
    copySkin(app, QStringLiteral("Autumn"));
    // An empty stored value still writes a file, one with only a Run section, so the file exists
    // but has no Skin key.
    writeSettings(app,
        stored.isEmpty() ? QByteArray("[Run]\nAutorun=false\n") : "[Skin]\nSkin=" + stored + "\n");
    TFormOptions form(nullptr);
    QCOMPARE(form.bsSkinComboBox1->currentText(), selected);
    // The skin file is looked up under the stored spelling, lime in the second row, while the list
    // shows the list's own spelling.
    QCOMPARE(form.bsSkinData1->FileName(),
        app.path(QStringLiteral("skins/") + skinFolder + QStringLiteral("/skin.ini")));
    // For Neon no skin folder was copied: the skin data is empty, the style sheet stays empty, and
    // still no message is shown.
    QCOMPARE(!form.bsSkinData1->Empty(), skinned);
    QCOMPARE(form.styleSheet().isEmpty(), !skinned);
    QVERIFY(seams.messages.shown.isEmpty());
    QTest::mouseClick(form.bsSkinButton1, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // OK stores the list's spelling for a name found in the list, so lime becomes Lime, and leaves
    // Neon as it was, since nothing in the list was selected.
    QCOMPARE(setting(app, QStringLiteral("Skin"), QStringLiteral("Skin")), afterOk);
}

void TestOptions::cancelWritesNothing()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    // An existing entry shows that unticking followed by Cancel leaves the store alone.
    seams.autoStart.values[QStringLiteral("Tockel")] = QStringLiteral("/x/Tockel");
    tockel::TTimer timer2;
    timer2.setInterval(600000);
    TFormOptions form(&timer2);
    form.CheckBoxAutoRun->setChecked(false);
    form.bsSkinCalcEdit1->setText(QStringLiteral("7"));
    // Each field is changed before Cancel, so any one of them being written would show in the
    // checks below.
    form.bsSkinComboBox1->setCurrentIndex(5);
    form.bsSkinButton2->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(app.path(QStringLiteral("cfg.ini"))));
    QVERIFY(seams.autoStart.values.contains(QStringLiteral("Tockel")));
    QCOMPARE(timer2.interval(), qint64(600000));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestOptions::folderButton_data()
{
    QTest::addColumn<QString>("typed"); // "@" stands for the application folder
    QTest::addColumn<QString>("start"); // "~" stands for the home folder
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("field");
    // Columns: the text typed into the field, the folder the chooser must open in, the chooser's
    // answer, and the field's text afterwards. An empty answer means the chooser was cancelled and
    // the field keeps what was typed.
    QTest::addRow("chosen, from the folder in the field")
        << "@pictures"
        << "@pictures" << QStringLiteral("/home/me/Pictures")
        << QStringLiteral("/home/me/Pictures");
    QTest::addRow("cancelled") << "@pictures"
                               << "@pictures" << QString() << "@pictures";
    QTest::addRow("None in the field: from home") << "None"
                                                  << "~" << QString() << "None";
    QTest::addRow("a folder that is gone: from home") << "@gone"
                                                      << "~" << QString() << "@gone";
}

void TestOptions::folderButton()
{
    QFETCH(QString, typed);
    QFETCH(QString, start);
    QFETCH(QString, answer);
    QFETCH(QString, field);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("pictures")));
    // Takes the text by value, so replacing @ changes a copy and not the row's data; ~ alone
    // stands for the home folder.
    const auto expand = [&app](QString text) {
        return text == QLatin1String("~") ? QDir::homePath()
                                          : text.replace(QLatin1Char('@'), app.folder());
    };
    TFormOptions form(nullptr);
    form.show();
    // Ctrl+A selects the field's text so the typed path replaces it instead of being added to it.
    QTest::keyClick(form.bsSkinEditDskPicLocation, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.bsSkinEditDskPicLocation, expand(typed));
    QString title;
    QString opened;
    QWidget *owner = nullptr;
    // The form's chooseFolder member is swapped for a lambda that records the parent, caption and
    // start folder and returns the row's answer, so no real folder dialog opens.
    form.chooseFolder = [&](QWidget *parent, const QString &caption, const QString &from) {
        owner = parent;
        title = caption;
        opened = from;
        return answer;
    };
    QTest::mouseClick(form.bsSkinSpeedButton1, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Please specify a directory where the pictures in"));
    QCOMPARE(owner, &form);
    // Both paths are cleaned, so trailing separators or doubled slashes do not fail the
    // comparison.
    QCOMPARE(QDir::cleanPath(opened), QDir::cleanPath(expand(start)));
    QCOMPARE(form.bsSkinEditDskPicLocation->text(), expand(field));
    // Choosing a folder writes nothing; only OK does.
    QVERIFY(!QFile::exists(app.path(QStringLiteral("cfg.ini"))));
}

void TestOptions::escapeCloses_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addRow("in the folder field") << QStringLiteral("bsSkinEditDskPicLocation");
    QTest::addRow("in the interval") << QStringLiteral("bsSkinCalcEdit1");
    QTest::addRow("on the autorun box") << QStringLiteral("CheckBoxAutoRun");
}

// Escape closes the dialog as Cancel does: nothing written.
void TestOptions::escapeCloses()
{
    QFETCH(QString, focus);
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    TFormOptions form(nullptr);
    form.show();
    // The form is activated and the test waits until it is, so key presses go to the focused
    // widget inside it.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *widget = form.findChild<QWidget *>(focus);
    QVERIFY(widget);
    widget->setFocus();
    // Typing into the interval field makes an edit, so Escape must also discard a change in
    // progress.
    QTest::keyClicks(form.bsSkinCalcEdit1, QStringLiteral("7"));
    // Escape goes to whatever holds the focus, so each row checks that the control it focuses does
    // not swallow the key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(app.path(QStringLiteral("cfg.ini"))));
}

void TestOptions::unwritableSettingsFile()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    // A folder in the settings file's place: nothing can write the file.
    QDir().mkpath(app.path(QStringLiteral("cfg.ini")));
    TFormOptions form(nullptr);
    form.CheckBoxAutoRun->setChecked(true);
    form.bsSkinButton1->click();
    // One critical message naming the settings file's path, and the dialog is not accepted.
    QCOMPARE(seams.messages.texts(),
        QStringList {
            QStringLiteral("Unable to write to ") + app.path(QStringLiteral("cfg.ini")) });
    QCOMPARE(seams.messages.shown.first().icon, tockel::MessageIcon::Critical);
    QCOMPARE(form.result(), 0);
    // The settings are written first: when they cannot be, the autostart entry stays as it was.
    QVERIFY(!seams.autoStart.values.contains(QStringLiteral("Tockel")));
}

void TestOptions::failingCreationStillOpens()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // Declared before the form, so it is destroyed after it; it is installed after FakeSeams,
    // replacing the fake store that FakeSeams set up.
    FailingAutoStart failing;
    tockel::seams().autoStart = &failing;
    TFormOptions form(nullptr);
    // The error is reported while the form is constructed, before it is shown.
    QCOMPARE(seams.messages.texts(),
        QStringList { QStringLiteral("The autostart folder cannot be read") });
    QCOMPARE(seams.messages.shown.first().icon, tockel::MessageIcon::Critical);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.bsSkinButton1->isVisible());
    // Despite the failure, the window still shows, with its buttons and the interval field filled
    // with 0.
    QCOMPARE(form.bsSkinCalcEdit1->text(), QStringLiteral("0"));
}

// QTEST_MAIN creates the QApplication that the widgets in these tests need.
QTEST_MAIN(TestOptions)
#include "test_options.moc"
