#include "forms/UfrmAddNew.h"

#include "forms/FormSkin.h"

#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "forms/MediaPlayerControl.h"
#include "forms/ReminderChoices.h"
#include "platform/BoundedRead.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Error.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBoxes.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "skin/DropDownList.h"
#include "skin/SkinData.h"
#include "skin/SkinGlyphButton.h"
#include "skin/SkinStdLabel.h"
#include "skin/TypedDigits.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <algorithm>

using tockel::guarded;

TFormAddNew *FormAddNew = nullptr;

const QString TFormAddNew::SoundFilter = QStringLiteral(
    "Mp3 Files (*.mp3);;Wave Files (*.wav);;Midi Files (*.mid);;WMA Files (*.wma);;All Files (*)");
const QString TFormAddNew::PictureFilter = QStringLiteral(
    "All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG Image File (*.jpg);;"
    "JPEG Image File (*.jpeg);;Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;"
    "Metafiles (*.wmf)");

namespace {

const QString TimeZero = QStringLiteral("00:00:00");

// The widths of the title and path columns.
constexpr int TitleLimit = 50;
constexpr int PathLimit = 255;

// The folder a file chooser opens in: the folder of the current value when it exists, else the
// fallback when that exists, else the user's home.
QString startFolder(const QString &current, const QString &fallback = {})
{
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        if (info.isDir())
            return info.absoluteFilePath();
        if (info.isAbsolute() && info.absoluteDir().exists())
            return info.absolutePath();
    }
    if (!fallback.isEmpty() && QFileInfo(fallback).isDir())
        return fallback;
    return QDir::homePath();
}

// Width a radio item takes besides its text: the indicator, the gap after it and the margins.
constexpr int RadioIndicatorAllowance = 26;

// One pair of the time text as a whole number, a leading blank allowed; -1 when it is none.
int timePair(const QString &text, qsizetype at)
{
    if (text.size() < at + 2)
        return -1;
    const QChar first = text.at(at);
    const QChar second = text.at(at + 1);
    if (!second.isDigit() || second.unicode() > '9')
        return -1;
    if (first == QLatin1Char(' '))
        return second.unicode() - '0';
    if (!first.isDigit() || first.unicode() > '9')
        return -1;
    return (first.unicode() - '0') * 10 + (second.unicode() - '0');
}

// The 16 x 15 glyphs of the two picker buttons: a note for the sound, in the button's text
// colour; a small landscape for the picture, in colours of its own framed in that colour.
void drawNote(QPainter &painter, const QColor &color)
{
    painter.setPen(QPen(color, 1.5));
    painter.drawLine(QPointF(7.5, 2), QPointF(7.5, 11));
    painter.drawLine(QPointF(7.5, 2), QPointF(12, 4));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(3, 9.5, 5, 4));
}

void drawLandscape(QPainter &painter, const QColor &outline)
{
    painter.setPen(outline);
    painter.setBrush(QColor(170, 210, 240));
    painter.drawRect(QRectF(1.5, 2.5, 12, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 140, 60));
    painter.drawPolygon(
        QPolygon({ QPoint(2, 12), QPoint(6, 6), QPoint(9, 10), QPoint(11, 8), QPoint(14, 12) }));
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y)
{
    auto *widget = new TbsSkinStdLabel(text, parent);
    widget->setObjectName(name);
    widget->move(x, y);
    return widget;
}

QLineEdit *edit(QWidget *parent, const QString &name, const QRect &place)
{
    auto *widget = new QLineEdit(parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    return widget;
}

// A time editor: an optional and a required hour digit, minutes and seconds, the colons kept and
// a blank as placeholder, eight characters at most.
QLineEdit *timeEditor(
    QWidget *parent, const QString &name, const QRect &place, const QString &start)
{
    QLineEdit *widget = edit(parent, name, place);
    widget->setInputMask(QStringLiteral("09:99:99; "));
    widget->setText(start);
    return widget;
}

QDateEdit *dateEditor(QWidget *parent, const QString &name, const QRect &place)
{
    auto *widget = new QDateEdit(parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    widget->setDisplayFormat(tockel::shortDateFormat());
    widget->setCalendarPopup(true);
    typeDigitsInPlace(widget);
    QCalendarWidget *calendar = widget->calendarWidget();
    calendar->setFirstDayOfWeek(Qt::Sunday);
    // Weekends in the calendar's own text colour: a fixed red does not read on every skin.
    for (Qt::DayOfWeek day : { Qt::Saturday, Qt::Sunday })
        calendar->setWeekdayTextFormat(day, QTextCharFormat());
    // At least 200 x 150, and as large as the font needs to show all six week rows whole.
    calendar->setMinimumSize(200, 150);
    return widget;
}

QComboBox *pickList(
    QWidget *parent, const QString &name, const QRect &place, const QStringList &items)
{
    auto *widget = new QComboBox(parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    widget->setEditable(false);
    widget->addItems(items);
    setDropDownRows(widget, 8);
    widget->setCurrentIndex(-1);
    return widget;
}

QToolButton *pickerButton(QWidget *parent, const QString &name, const QRect &place, bool sound)
{
    auto *widget = new TbsSkinGlyphButton(QSize(16, 15), sound ? drawNote : drawLandscape, parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QRect &place)
{
    auto *widget = new QPushButton(text, parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    return widget;
}

} // namespace

TFormAddNew::TFormAddNew(QWidget *parent)
    : TSkinnedForm(parent)
{
    FormAddNew = this;
    setObjectName(QStringLiteral("FormAddNew"));
    setWindowTitle(QStringLiteral("Add A New Reminder"));
    setModal(true);
    // The controls stand at fixed pixel places: the text gets a pixel size that fits them.
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(12);
    setFont(font);
    setCenteredOnScreen(true);
    setClientSize(862, 593);
    buildControls();
    arrangeTabOrder();
    keepPlainLook();
    guarded([this] { FormCreate(); });
}

TFormAddNew::~TFormAddNew()
{
    if (FormAddNew == this)
        FormAddNew = nullptr;
}

void TFormAddNew::buildControls()
{
    QWidget *client = clientArea();

    bsSkinPanel1 = new QFrame(client);
    bsSkinPanel1->setObjectName(QStringLiteral("bsSkinPanel1"));
    bsSkinPanel1->setGeometry(0, 593 - 44, 862, 44);
    bsSkinPanel2 = new QFrame(client);
    bsSkinPanel2->setObjectName(QStringLiteral("bsSkinPanel2"));
    bsSkinPanel2->setGeometry(0, 0, 862, 593 - 44);

    QWidget *panel = bsSkinPanel2;
    bsSkinStdLabel1 = label(
        panel, QStringLiteral("bsSkinStdLabel1"), QStringLiteral("Title(50 characters)"), 10, 16);
    bsSkinEdit1 = edit(panel, QStringLiteral("bsSkinEdit1"), { 94, 16, 659, 20 });
    // The label's text fits before the field: its font steps down as far as it must.
    QFont labelFont = font();
    while (QFontMetrics(labelFont).horizontalAdvance(bsSkinStdLabel1->text()) > 94 - 10 - 2
        && labelFont.pixelSize() > 9)
        labelFont.setPixelSize(labelFont.pixelSize() - 1);
    bsSkinStdLabel1->setFont(labelFont);
    // The title column holds 50 characters: the field takes no more.
    bsSkinEdit1->setMaxLength(TitleLimit);
    bsSkinStdLabel2
        = label(panel, QStringLiteral("bsSkinStdLabel2"), QStringLiteral("Retails"), 16, 48);
    bsSkinMemo21 = new QPlainTextEdit(panel);
    bsSkinMemo21->setObjectName(QStringLiteral("bsSkinMemo21"));
    bsSkinMemo21->setGeometry(96, 48, 657, 137);
    bsSkinMemo21->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bsSkinMemo21->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bsSkinMemo21->setLineWrapMode(QPlainTextEdit::NoWrap);
    bsSkinMemo21->setTabChangesFocus(true);

    RadioGroup1 = new QGroupBox(QStringLiteral("Remind frequtely"), panel);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(96, 200, 657, 150);
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    RadioGroup1Items->setExclusive(true);
    // Each item's row; its editors start where its text ends.
    struct Item
    {
        const char *text;
        int row;
        int editorsAt;
    };
    const Item items[] = { { "Once At", 225, 173 }, { "Every Day At", 250, 190 },
        { "Every Week At ", 275, 196 }, { "Every Month At Day", 301, 220 },
        { "Every Year At The Same Day and Time of", 324, 327 } };
    for (int i = 0; i < 5; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(items[i].text), RadioGroup1);
        radio->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        const int width = items[i].editorsAt - 96 - 5;
        radio->setGeometry(4, items[i].row - 200, width, 20);
        RadioGroup1Items->addButton(radio, i);
    }
    // The editors cover what lies right of each item. The five texts share one font: the largest
    // size at which every text still fits before its editors, beside an indicator of any skin.
    QFont itemFont = font();
    const auto fitsAll = [&] {
        const QFontMetrics metrics(itemFont);
        const QList<QAbstractButton *> radios = RadioGroup1Items->buttons();
        return std::all_of(radios.cbegin(), radios.cend(), [&](const QAbstractButton *radio) {
            return metrics.horizontalAdvance(radio->text()) + RadioIndicatorAllowance
                <= radio->width();
        });
    };
    while (!fitsAll() && itemFont.pixelSize() > 9)
        itemFont.setPixelSize(itemFont.pixelSize() - 1);
    for (QAbstractButton *radio : RadioGroup1Items->buttons())
        radio->setFont(itemFont);

    DateTimePicker1 = dateEditor(panel, QStringLiteral("DateTimePicker1"), { 173, 225, 121, 20 });
    DateTimePicker2
        = timeEditor(panel, QStringLiteral("DateTimePicker2"), { 301, 225, 119, 20 }, TimeZero);
    DateTimePicker7 = timeEditor(panel, QStringLiteral("DateTimePicker7"), { 190, 250, 120, 20 },
        QStringLiteral("09:00:00"));
    ComboBox1 = pickList(panel, QStringLiteral("ComboBox1"), { 196, 275, 120, 20 }, weekdayNames());
    DateTimePicker3
        = timeEditor(panel, QStringLiteral("DateTimePicker3"), { 324, 275, 119, 20 }, TimeZero);
    ComboBox2
        = pickList(panel, QStringLiteral("ComboBox2"), { 220, 301, 41, 20 }, dayOfMonthTexts());
    DateTimePicker4
        = timeEditor(panel, QStringLiteral("DateTimePicker4"), { 270, 301, 119, 20 }, TimeZero);
    DateTimePicker5 = dateEditor(panel, QStringLiteral("DateTimePicker5"), { 327, 324, 121, 20 });
    DateTimePicker6
        = timeEditor(panel, QStringLiteral("DateTimePicker6"), { 454, 324, 121, 20 }, TimeZero);

    bsSkinStdLabel3 = label(
        panel, QStringLiteral("bsSkinStdLabel3"), QStringLiteral("Reminder's   Voice"), 104, 368);
    LabeledEditRmdVoice = edit(panel, QStringLiteral("LabeledEditRmdVoice"), { 209, 367, 425, 20 });
    bsSkinSpeedButton1
        = pickerButton(panel, QStringLiteral("bsSkinSpeedButton1"), { 640, 365, 25, 25 }, true);
    MediaPlayer1 = new TMediaPlayerControl(panel);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer1->setGeometry(671, 366, 57, 24);
    bsSkinStdLabel4 = label(
        panel, QStringLiteral("bsSkinStdLabel4"), QStringLiteral("Reminder's Picture"), 104, 400);
    LabeledEditRmdPic = edit(panel, QStringLiteral("LabeledEditRmdPic"), { 208, 400, 425, 20 });
    bsSkinSpeedButton2
        = pickerButton(panel, QStringLiteral("bsSkinSpeedButton2"), { 640, 399, 25, 25 }, false);
    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(666, 397, 183, 137);
    Image1->setScaledContents(true);
    // The preview goes with the path it shows.
    connect(LabeledEditRmdPic, &QLineEdit::textChanged, Image1, [this](const QString &path) {
        if (path.isEmpty())
            Image1->clear();
    });

    DateTimePicker8 = new QDateTimeEdit(panel);
    DateTimePicker8->setObjectName(QStringLiteral("DateTimePicker8"));
    DateTimePicker8->setGeometry(8, 296, 81, 23);
    DateTimePicker8->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    DateTimePicker8->setVisible(false);

    bsSkinButton1 = button(
        bsSkinPanel1, QStringLiteral("bsSkinButton1"), QStringLiteral("&Add"), { 240, 8, 75, 25 });
    bsSkinButton2 = button(bsSkinPanel1, QStringLiteral("bsSkinButton2"), QStringLiteral("&Close"),
        { 504, 8, 75, 25 });

    connect(bsSkinButton1, &QPushButton::clicked, this,
        [this] { guarded([this] { bsSkinButton1Click(); }); });
    connect(bsSkinButton2, &QPushButton::clicked, this,
        [this] { guarded([this] { bsSkinButton2Click(); }); });
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this,
        [this] { guarded([this] { bsSkinSpeedButton1Click(); }); });
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this,
        [this] { guarded([this] { bsSkinSpeedButton2Click(); }); });
}

// The details caption and the weekday list have no skin: they keep the platform's own colours
// whatever skin the window draws with.
void TFormAddNew::keepPlainLook()
{
    const QPalette plain = QApplication::palette();
    // An unskinned label is opaque: it draws its text on the platform's window colour, so that
    // it reads on a dark skin as well.
    // A style sheet of its own would give the label the platform's font: it keeps the window's.
    bsSkinStdLabel2->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background-color: %2; font-family: \"%3\"; "
                       "font-size: %4px; }")
            .arg(plain.color(QPalette::WindowText).name(), plain.color(QPalette::Window).name(),
                font().family())
            .arg(font().pixelSize()));
    ComboBox1->setStyleSheet(
        QStringLiteral("QComboBox { color: %1; background-color: %2; }")
            .arg(plain.color(QPalette::Text).name(), plain.color(QPalette::Base).name()));
    setDropDownRows(ComboBox1, 8);
}

// The bottom panel's buttons come first, then the title and its details, then the other controls
// of the main panel in their order.
void TFormAddNew::arrangeTabOrder()
{
    QList<QWidget *> chain { bsSkinButton1, bsSkinButton2, bsSkinEdit1, bsSkinMemo21 };
    for (QAbstractButton *radio : RadioGroup1Items->buttons())
        chain << radio;
    chain << MediaPlayer1->btPlay << MediaPlayer1->btStop << LabeledEditRmdVoice
          << LabeledEditRmdPic << DateTimePicker8 << DateTimePicker7 << DateTimePicker6
          << DateTimePicker5 << DateTimePicker4 << DateTimePicker3 << DateTimePicker2
          << DateTimePicker1 << ComboBox2 << ComboBox1;
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void TFormAddNew::FormCreate()
{
    const QDate today = tockel::seams().clock->now().date();
    DateTimePicker1->setDate(today.addDays(1));
    DateTimePicker5->setDate(today);
    loadSkin(skinFileFromSettings());
}

void TFormAddNew::FormShow()
{
    bsSkinEdit1->setFocus();
}

// The close action frees the dialog once its modal run has ended (a deferred delete, so that a
// dialog its opener keeps on the stack is not freed twice).
void TFormAddNew::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TFormAddNew::showEvent(QShowEvent *event)
{
    TSkinnedForm::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TFormAddNew::closeEvent(QCloseEvent *event)
{
    guarded([this] { FormClose(); });
    TSkinnedForm::closeEvent(event);
}

void TFormAddNew::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the dialog as "&Close" does, so that it is freed like any other close.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    TSkinnedForm::keyPressEvent(event);
}

int TFormAddNew::frequencyIndex() const
{
    return RadioGroup1Items->checkedId();
}

void TFormAddNew::MergeDateTime(QDateEdit *dateEditor, QLineEdit *timeEditor)
{
    const QDate date = dateEditor->date();
    // The displayed text keeps the blanks of digits left empty, so the pairs stay in place.
    const QString text = timeEditor->displayText();
    const int hour = timePair(text, 0);
    const int minute = timePair(text, 3);
    const int second = timePair(text, 6);
    if (!QTime::isValid(hour, minute, second))
        throw tockel::Error(QStringLiteral("'%1' is not a valid time").arg(text));
    DateTimePicker8->setDateTime(QDateTime(date, QTime(hour, minute, second, 0)));
}

void TFormAddNew::showSkinnedMessage(const QString &text, bool warning)
{
    tockel::MessageRequest request;
    request.text = text;
    request.icon = warning ? tockel::MessageIcon::Warning : tockel::MessageIcon::Information;
    request.skinFile = bsSkinData1->FileName();
    tockel::seams().messages->show(request);
}

// A refusal says what is wrong and keeps everything typed.
void TFormAddNew::bsSkinButton1Click()
{
    if (Trim(bsSkinEdit1->text()).isEmpty()) {
        showSkinnedMessage(QStringLiteral("Please input title!"), true);
        return;
    }
    const int index = frequencyIndex();
    if (index < 0) {
        showSkinnedMessage(QStringLiteral("Please choose the reminder frequtely!"), true);
        return;
    }

    const QString title = bsSkinEdit1->text();
    QString details = bsSkinMemo21->toPlainText();
    details.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QString voice = LabeledEditRmdVoice->text();
    const QString picture = LabeledEditRmdPic->text();

    const struct
    {
        const char *field;
        const QString &text;
        int limit;
    } limits[] = { { "title", title, TitleLimit }, { "sound file path", voice, PathLimit },
        { "picture file path", picture, PathLimit } };
    for (const auto &limit : limits) {
        if (limit.text.size() > limit.limit) {
            showSkinnedMessage(QStringLiteral("The %1 has %2 characters; at most %3 fit!")
                                   .arg(QLatin1String(limit.field))
                                   .arg(limit.text.size())
                                   .arg(limit.limit),
                true);
            return;
        }
    }
    // indexOf is exact and case-sensitive; no weekday chosen gives 0.
    const int week = int(weekdayNames().indexOf(ComboBox1->currentText())) + 1;
    if (index == 2 && week == 0) {
        showSkinnedMessage(QLatin1String(NoWeekdayMessage), true);
        return;
    }
    if (index == 3 && ComboBox2->currentIndex() < 0) {
        showSkinnedMessage(QLatin1String(NoDayOfMonthMessage), true);
        return;
    }

    bool stored = false;
    switch (index) {
    case 0: {
        MergeDateTime(DateTimePicker1, DateTimePicker2);
        // A once reminder is raised only in its minute: one whose minute has come or gone would
        // never be raised.
        const QDateTime when = DateTimePicker8->dateTime();
        const QDateTime now = tockel::seams().clock->now();
        const QDateTime nowMinute(now.date(), QTime(now.time().hour(), now.time().minute()));
        if (when < nowMinute.addSecs(60)) {
            showSkinnedMessage(QStringLiteral("The time %1 has already passed!")
                                   .arg(tockel::shortDateTimeText(when)),
                true);
            return;
        }
        TCalendar calendar;
        stored = calendar.AddOnceReminder(title, details, voice, picture, when);
        break;
    }
    case 1: {
        MergeDateTime(DateTimePicker1, DateTimePicker7);
        TCalendar calendar;
        stored = calendar.AddDailyReminder(
            title, details, voice, picture, DateTimePicker8->dateTime());
        break;
    }
    case 2: {
        MergeDateTime(DateTimePicker1, DateTimePicker3);
        TCalendar calendar;
        stored = calendar.AddWeeklyReminder(
            title, details, voice, picture, week, DateTimePicker8->dateTime());
        break;
    }
    case 3: {
        MergeDateTime(DateTimePicker1, DateTimePicker4);
        TCalendar calendar;
        stored = calendar.AddMonthlyReminder(
            title, details, ComboBox2->currentText(), voice, picture, DateTimePicker8->dateTime());
        break;
    }
    case 4: {
        MergeDateTime(DateTimePicker5, DateTimePicker6);
        TCalendar calendar;
        stored = calendar.AddYearlyReminder(
            title, details, voice, picture, DateTimePicker8->dateTime());
        break;
    }
    default:
        return;
    }

    if (!stored) {
        // The database refused the row (it is missing, locked or read-only): nothing typed is
        // lost, so the user can try again.
        showSkinnedMessage(QStringLiteral("error occurs!"), true);
        return;
    }
    showSkinnedMessage(QStringLiteral("Success!"), false);

    bsSkinEdit1->clear();
    bsSkinMemo21->clear();
    LabeledEditRmdVoice->clear();
    LabeledEditRmdPic->clear();
    for (QLineEdit *time :
        { DateTimePicker2, DateTimePicker7, DateTimePicker3, DateTimePicker4, DateTimePicker6 })
        time->setText(TimeZero);
    bsSkinEdit1->setFocus();
}

void TFormAddNew::bsSkinButton2Click()
{
    close();
}

void TFormAddNew::bsSkinSpeedButton1Click()
{
    const QString path = OpenDialog1Execute(startFolder(LabeledEditRmdVoice->text()));
    if (path.isEmpty())
        return;
    LabeledEditRmdVoice->setText(path);
    tockel::MediaPlayer &player = MediaPlayer1->player();
    player.setFileName(path);
    player.open();
}

void TFormAddNew::bsSkinSpeedButton2Click()
{
    QString wallpapers;
    {
        TCalendar calendar;
        wallpapers = calendar.ReadWallpaperFolder();
    }
    const QString path
        = OpenPictureDialog1Execute(startFolder(LabeledEditRmdPic->text(), wallpapers));
    if (path.isEmpty())
        return;
    LabeledEditRmdPic->setText(path);
    // A pipe chosen in the dialog would hold Qt's reader for good.
    if (tockel::fileStateOf(path) == tockel::FileState::Special)
        throw tockel::Error(QStringLiteral("%1 is not a regular file and is not opened").arg(path));
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw tockel::Error(reader.errorString());
    Image1->setPixmap(QPixmap::fromImage(picture));
}

QString TFormAddNew::OpenDialog1Execute(const QString &folder)
{
    return QFileDialog::getOpenFileName(this, QString(), folder, SoundFilter);
}

QString TFormAddNew::OpenPictureDialog1Execute(const QString &folder)
{
    return QFileDialog::getOpenFileName(this, QString(), folder, PictureFilter);
}
