// Renders skinned windows to PNG files: for each skin named on the command line, every window
// (options, add, review with each of its sheets, today's list, about, a skinned message box), the
// add dialog with its lists and calendar dropped down, and a window with the other skinned
// controls.
#include "app/TheGlobal.h"
#include "forms/FormSkin.h"
#include "forms/UfrmAbout.h"
#include "forms/UfrmAddNew.h"
#include "forms/UfrmOptions.h"
#include "forms/UfrmReminderReview.h"
#include "forms/Unit1.h"
#include "skin/SkinData.h"
#include "skin/SkinMessage.h"
#include "skin/SkinNames.h"
#include "skin/SkinnedForm.h"
#include "tests/support/Fakes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Shows the window and processes pending events so it is laid out and painted, then grabs only
// this widget; a failed write is reported on stderr and the run goes on.
void save(QWidget *window, const QString &path)
{
    window->show();
    QApplication::processEvents();
    if (!window->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A window with the controls the other dialogs use: page control, grid, memo, radio group,
// splitter, edits and buttons.
void renderControls(const QString &path)
{
    // The controls are children of the client area or of pages inside it, so they are destroyed
    // with this stack-allocated form; the skin is loaded only after all of them exist, just before
    // the grab.
    TSkinnedForm form;
    form.setWindowTitle(QStringLiteral("Skinned controls"));
    form.setClientSize(460, 300);
    QWidget *client = form.clientArea();
    auto *tabs = new QTabWidget(client);
    tabs->setGeometry(8, 8, 444, 250);
    auto *page = new QWidget;
    tabs->addTab(page, QStringLiteral("Once"));
    tabs->addTab(new QWidget, QStringLiteral("Daily"));
    tabs->addTab(new QWidget, QStringLiteral("Weekly"));
    auto *splitter = new QSplitter(Qt::Vertical, page);
    splitter->setGeometry(4, 4, 280, 212);
    // Six rows of three columns, parented to the form so the model is freed with it; row 0 reads
    // Reminder 1 at 8:30 and row 5 reads Reminder 6 at 13:30.
    auto *model = new QStandardItemModel(6, 3, &form);
    model->setHorizontalHeaderLabels(
        { QStringLiteral("Title"), QStringLiteral("Time"), QStringLiteral("Task") });
    for (int row = 0; row < 6; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("Reminder %1").arg(row + 1)));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("%1:30").arg(8 + row)));
        model->setItem(row, 2, new QStandardItem(QStringLiteral("Call the office")));
    }
    auto *grid = new QTableView(splitter);
    grid->setModel(model);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->selectRow(1);
    auto *memo = new QPlainTextEdit(splitter);
    memo->setPlainText(QStringLiteral("Bring the documents.\nSecond line of the memo."));
    auto *group = new QGroupBox(QStringLiteral("Week day"), page);
    group->setGeometry(292, 4, 140, 110);
    for (int i = 0; i < 3; ++i) {
        // Takes the i-th of the three day names; all three share the group box as parent, and only
        // the first starts checked.
        auto *radio
            = new QRadioButton(QStringList { QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                   QStringLiteral("Wednesday") }[i],
                group);
        radio->setGeometry(10, 22 + i * 26, 120, 22);
        radio->setChecked(i == 0);
    }
    auto *edit = new QLineEdit(QStringLiteral("Edit text"), page);
    edit->setGeometry(292, 124, 140, 22);
    auto *combo = new QComboBox(page);
    combo->addItems({ QStringLiteral("Combo box"), QStringLiteral("Second") });
    combo->setGeometry(292, 154, 140, 22);
    auto *check = new QCheckBox(QStringLiteral("Check box"), page);
    check->setGeometry(292, 184, 140, 22);
    check->setChecked(true);
    auto *button = new QPushButton(QStringLiteral("&Button"), client);
    button->setGeometry(8, 268, 75, 25);
    auto *disabled = new QPushButton(QStringLiteral("Disabled"), client);
    disabled->setGeometry(92, 268, 75, 25);
    disabled->setEnabled(false);
    auto *label = new QLabel(QStringLiteral("A label on the window"), client);
    label->setGeometry(180, 272, 260, 18);
    // Called after main has written cfg.ini for the current skin.
    form.loadSkin(skinFileFromSettings());
    save(&form, path);
}

// The window with its open drop-down drawn where it lies on the screen.
void saveWithPopup(QWidget *window, QWidget *popup, const QString &path)
{
    // The popup is a separate top-level window that window->grab() leaves out, so both are drawn
    // on one canvas spanning the union of their screen rectangles, dark grey where neither lies.
    // Example: window at (100,100) sized 400x300, popup at (150,380) sized 200x150 gives a 400x430
    // canvas, with the window at (0,0) and the popup at (50,280).
    QApplication::processEvents();
    QImage shot = window->grab().toImage();
    const QRect popupRect(popup->window()->mapToGlobal(QPoint(0, 0)), popup->window()->size());
    const QRect all = QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).united(popupRect);
    QImage canvas(all.size(), QImage::Format_RGB32);
    canvas.fill(Qt::darkGray);
    QPainter painter(&canvas);
    painter.drawImage(window->mapToGlobal(QPoint(0, 0)) - all.topLeft(), shot);
    painter.drawImage(popupRect.topLeft() - all.topLeft(), popup->window()->grab().toImage());
    painter.end();
    if (!canvas.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void renderAddNew(const QString &base)
{
    TFormAddNew addNew;
    addNew.bsSkinEdit1->setText(QStringLiteral("Dentist"));
    addNew.bsSkinMemo21->setPlainText(QStringLiteral("Bring the card.\nSecond line."));
    addNew.LabeledEditRmdVoice->setText(QStringLiteral("/home/anna/Music/bell.wav"));
    addNew.RadioGroup1Items->button(3)->setChecked(true);
    save(&addNew, base + QStringLiteral("-add.png"));
    // Opened before its shot and closed after it, so the calendar shot that follows shows only the
    // calendar's popup.
    addNew.ComboBox2->showPopup();
    saveWithPopup(&addNew, addNew.ComboBox2->view(), base + QStringLiteral("-add-days.png"));
    addNew.ComboBox2->hidePopup();
    // Clicks 6 pixels in from the right edge at mid-height, where the date edit's drop-down button
    // lies, to open its calendar.
    QTest::mouseClick(addNew.DateTimePicker1, Qt::LeftButton, Qt::NoModifier,
        QPoint(addNew.DateTimePicker1->width() - 6, addNew.DateTimePicker1->height() / 2));
    saveWithPopup(&addNew, addNew.DateTimePicker1->calendarWidget(),
        base + QStringLiteral("-add-calendar.png"));
    // The calendar's popup window is closed before the dialog goes out of scope.
    addNew.DateTimePicker1->calendarWidget()->window()->hide();
}

void renderOptionsList(const QString &base)
{
    TFormOptions options(nullptr);
    // Shown first so the combo has a place on the screen for its list to drop down from.
    options.show();
    options.bsSkinComboBox1->showPopup();
    saveWithPopup(
        &options, options.bsSkinComboBox1->view(), base + QStringLiteral("-options-skins.png"));
    options.bsSkinComboBox1->hidePopup();
}

void renderReview(const QString &base)
{
    TFormReminderReview review;
    // FormCreate is called by hand here; the loop then saves one file per sheet, numbered from 1,
    // such as Autumn-review1.png.
    review.FormCreate();
    for (int sheet = 0; sheet < review.bsSkinPageControl1->count(); ++sheet) {
        review.bsSkinPageControl1->setCurrentIndex(sheet);
        save(&review, base + QStringLiteral("-review%1.png").arg(sheet + 1));
    }
}

void renderToday(const QString &base)
{
    TForm2 today;
    today.FormCreate();
    save(&today, base + QStringLiteral("-today.png"));
}

void renderMessage(const QString &skinFile, const QString &path)
{
    // showSkinnedMessage blocks in the box's own event loop, so the shot is taken by a zero-delay
    // timer queued beforehand that fires inside that loop; accepting the box lets the call return.
    // If no modal widget is active, the timer does nothing.
    QTimer::singleShot(0, [path] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        save(box, path);
        static_cast<QDialog *>(box)->accept();
    });
    showSkinnedMessage({ QStringLiteral("Lunch with Anna\r\nAt the usual place, bring the book."),
        tockel::MessageIcon::Information, { tockel::okButton(), tockel::cancelButton() },
        skinFile });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // After the program name: the output folder, then skin names, where --all stands for every
    // name from skinNames(); with no skins given, two defaults are used, and with no arguments at
    // all main returns 2.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tockel_screenshots DIR [SKIN...] [--all]\n");
        return 2;
    }
    const QString out = QDir(args.takeFirst()).absolutePath();
    QDir().mkpath(out);
    QStringList skins;
    for (const QString &arg : args)
        skins << (arg == QLatin1String("--all") ? skinNames() : QStringList { arg });
    if (skins.isEmpty())
        skins = { QStringLiteral("Autumn"), QStringLiteral("BYStyle") };

    // The windows built below get the fake clock, desktop, tray, notifications and message boxes
    // through the seams for the whole run.
    tockel::test::FakeSeams seams;
    // Reminders for every sheet, two of them falling on the fake clock's day for today's list.
    tockel::test::AppFolderFixture folder;
    // Rows go in through the fixture's separate connection, at least one in each of the five
    // reminder tables.
    folder.exec("insert into TaskAlarm(Title,Task,AlarmTime) values('Dentist','Bring the card',"
                "'2024-03-05 16:00:00')");
    folder.exec("insert into TaskAlarm(Title,Task,AlarmTime) values('Meeting','Room 4',"
                "'2026-12-18 09:05:00')");
    folder.exec("insert into Everyday(Title,Task,AlarmTime) values('Water the plants',"
                "'Both rooms','2024-01-01 08:30:00')");
    folder.exec("insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime) values('Gym','Legs',2,"
                "'2026-12-18 18:00:00')");
    folder.exec("insert into AlarmTaskMonth(Title,Task,AlarmDay,AlarmTime) values('Rent',"
                "'Transfer',5,'2026-12-18 09:05:00')");
    folder.exec("insert into AlarmTaskYear(Title,Task,AlarmDate) values('Birthday','Call Anna',"
                "'2026-12-28 20:58:58')");
    // A missing skins folder is only reported; the run continues.
    QDir(QStringLiteral(TOCKEL_SKINS_DIR)).exists() || (std::fprintf(stderr, "no skins\n"), 0);
    QDir().mkpath(AppFolder + QStringLiteral("WallPaper"));
    // Each shipped skin.ini is copied to skins/NAME/skin.ini under the temporary app folder, the
    // path renderMessage is given; QFile::copy leaves an existing target as it is.
    for (const QString &name : skinNames()) {
        QDir().mkpath(AppFolder + QStringLiteral("skins/") + name);
        QFile::copy(QStringLiteral(TOCKEL_SKINS_DIR "/") + name + QStringLiteral("/skin.ini"),
            AppFolder + QStringLiteral("skins/") + name + QStringLiteral("/skin.ini"));
    }

    for (const QString &skin : skins) {
        // cfg.ini is rewritten (opened write-only, so truncated) before any window of this skin is
        // built, naming the skin and setting Wheel Interval to 600; if it cannot be opened, main
        // returns 1.
        QFile cfg(AppFolder + QStringLiteral("cfg.ini"));
        if (!cfg.open(QIODevice::WriteOnly))
            return 1;
        cfg.write("[Skin]\nSkin=" + skin.toUtf8() + "\n[WallPaper]\nWheel Interval=600\n");
        cfg.close();
        const QString base = out + QLatin1Char('/') + skin;
        {
            // In its own block so this options window is destroyed before the next one is built.
            TFormOptions options(nullptr);
            save(&options, base + QStringLiteral("-options.png"));
        }
        renderOptionsList(base);
        renderAddNew(base);
        renderReview(base);
        renderToday(base);
        {
            TAboutBox about;
            save(&about, base + QStringLiteral("-about.png"));
        }
        renderControls(base + QStringLiteral("-controls.png"));
        renderMessage(AppFolder + QStringLiteral("skins/") + skin + QStringLiteral("/skin.ini"),
            base + QStringLiteral("-message.png"));
        std::printf("%s\n", qPrintable(base));
    }
    return 0;
}
