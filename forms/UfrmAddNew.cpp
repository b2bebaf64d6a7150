#include "forms/UfrmAddNew.h"

#include "forms/FormSkin.h"

#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "forms/MediaPlayerControl.h"
#include "platform/BoundedRead.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBoxes.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "skin/DropDownList.h"
#include "skin/SkinData.h"
#include "skin/SkinGlyphButton.h"
#include "skin/SkinStdLabel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QToolButton>
#include <algorithm>
#include <limits>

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

// Width a radio item takes besides its text: the indicator, the gap after it and the margins.
constexpr int RadioIndicatorAllowance = 26;

// The system's short date form with two-digit day and month and a four-digit year, so that it
// always fills the editor's ten places ("dd/MM/yyyy" in the order and with the separator of the
// locale).
QString shortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    static const QRegularExpression named(QStringLiteral("MMM|ddd|[^dMy/.\\- ]"));
    if (format.contains(named))
        return QStringLiteral("dd/MM/yyyy");
    format.replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("dd"));
    format.replace(QRegularExpression(QStringLiteral("M+")), QStringLiteral("MM"));
    format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format.size() == 10 ? format : QStringLiteral("dd/MM/yyyy");
}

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
    widget->setDisplayFormat(shortDateFormat());
    widget->setCalendarPopup(true);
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
        panel, QStringLiteral("bsSkinStdLabel1"), QStringLiteral("Title(50 words)"), 10, 16);
    bsSkinEdit1 = edit(panel, QStringLiteral("bsSkinEdit1"), { 94, 16, 659, 20 });
    bsSkinEdit1->setMaxLength(std::numeric_limits<int>::max());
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
    ComboBox1 = pickList(panel, QStringLiteral("ComboBox1"), { 196, 275, 120, 20 },
        { QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
            QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"),
            QStringLiteral("Sunday") });
    DateTimePicker3
        = timeEditor(panel, QStringLiteral("DateTimePicker3"), { 324, 275, 119, 20 }, TimeZero);
    QStringList days;
    for (int day = 1; day <= 31; ++day)
        days << QString::number(day);
    ComboBox2 = pickList(panel, QStringLiteral("ComboBox2"), { 220, 301, 41, 20 }, days);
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

// The bottom panel's buttons come first, then the controls of the main panel in their order.
void TFormAddNew::arrangeTabOrder()
{
    QList<QWidget *> chain { bsSkinButton1, bsSkinButton2, bsSkinEdit1 };
    for (QAbstractButton *radio : RadioGroup1Items->buttons())
        chain << radio;
    chain << MediaPlayer1->btPlay << MediaPlayer1->btStop << LabeledEditRmdVoice
          << LabeledEditRmdPic << DateTimePicker8 << DateTimePicker7 << DateTimePicker6
          << DateTimePicker5 << DateTimePicker4 << DateTimePicker3 << DateTimePicker2
          << DateTimePicker1 << ComboBox2 << ComboBox1 << bsSkinMemo21;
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
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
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
    tockel::seams().messages->show(
        { text, warning ? tockel::MessageIcon::Warning : tockel::MessageIcon::Information,
            { tockel::okButton() }, bsSkinData1->FileName() });
}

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

    bool stored = false;
    switch (index) {
    case 0: {
        MergeDateTime(DateTimePicker1, DateTimePicker2);
        TCalendar calendar;
        stored
            = calendar.AddOnceReminder(title, details, voice, picture, DateTimePicker8->dateTime());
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
        static const QStringList weekdays { QStringLiteral("Monday"), QStringLiteral("Tuesday"),
            QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
            QStringLiteral("Saturday"), QStringLiteral("Sunday") };
        // indexOf is exact and case-sensitive; anything else, the empty text too, gives 0.
        const int week = int(weekdays.indexOf(ComboBox1->currentText())) + 1;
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

    if (stored)
        showSkinnedMessage(QStringLiteral("Success!"), false);
    else
        showSkinnedMessage(QStringLiteral("error occurs!"), true);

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
    const QString path = OpenDialog1Execute();
    if (path.isEmpty())
        return;
    LabeledEditRmdVoice->setText(path);
    tockel::MediaPlayer &player = MediaPlayer1->player();
    player.setFileName(path);
    player.open();
}

void TFormAddNew::bsSkinSpeedButton2Click()
{
    const QString path = OpenPictureDialog1Execute();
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

QString TFormAddNew::OpenDialog1Execute()
{
    return QFileDialog::getOpenFileName(this, QString(), QString(), SoundFilter);
}

QString TFormAddNew::OpenPictureDialog1Execute()
{
    return QFileDialog::getOpenFileName(this, QString(), QString(), PictureFilter);
}
