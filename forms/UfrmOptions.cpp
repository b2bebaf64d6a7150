#include "forms/UfrmOptions.h"

#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "platform/AutoStart.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "platform/TTimer.h"
#include "skin/DropDownList.h"
#include "skin/SkinCalcEdit.h"
#include "skin/SkinData.h"
#include "skin/SkinGlyphButton.h"
#include "skin/SkinNames.h"
#include "skin/SkinStdLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <limits>

TFormOptions *FormOptions = nullptr;

namespace {

const QString AutoRunName = QStringLiteral("Tockel");

// The longest rotation interval a timer can count: 2^32 - 1 milliseconds, in whole minutes.
constexpr int MaxIntervalMinutes = 71582;

// The folder button's picture: an open yellow folder, outlined in the button's text colour so
// that it stands out on every skin's button face.
void drawFolder(QPainter &p, const QColor &outline)
{
    p.setPen(QPen(outline, 1));
    p.setBrush(QColor(0xe8, 0xb8, 0x30));
    p.drawPolygon(QPolygonF({ QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(13.5, 5),
        QPointF(13.5, 13.5), QPointF(1.5, 13.5) }));
    p.setBrush(QColor(0xf8, 0xd8, 0x60));
    p.drawPolygon(QPolygonF(
        { QPointF(3.5, 7.5), QPointF(15, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5) }));
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *l = new TbsSkinStdLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    return l;
}

} // namespace

TFormOptions::TFormOptions(tockel::TTimer *timer2, QWidget *parent)
    : TSkinnedForm(parent)
    , m_timer2(timer2)
{
    setObjectName(QStringLiteral("FormOptions"));
    setWindowTitle(QStringLiteral("Options"));
    // The controls stand at fixed pixel places: the text gets a pixel size that fits them.
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(12);
    setFont(font);
    setCenteredOnScreen(true);
    setClientSize(688, 453);
    QWidget *client = clientArea();

    bsSkinPanel1 = new QFrame(client);
    bsSkinPanel1->setObjectName(QStringLiteral("bsSkinPanel1"));
    bsSkinPanel1->setGeometry(0, 0, 688, 453 - 42);
    bsSkinPanel2 = new QFrame(client);
    bsSkinPanel2->setObjectName(QStringLiteral("bsSkinPanel2"));
    bsSkinPanel2->setGeometry(0, 453 - 42, 688, 42);

    CheckBoxAutoRun = new QCheckBox(QStringLiteral("AutoRun with Windows"), bsSkinPanel1);
    CheckBoxAutoRun->setObjectName(QStringLiteral("CheckBoxAutoRun"));
    CheckBoxAutoRun->setGeometry(40, 64, 150, 25);

    bsSkinStdLabel1 = label(bsSkinPanel1, "bsSkinStdLabel1", QStringLiteral("Every"), 40, 104);
    bsSkinCalcEdit1 = new TbsSkinCalcEdit(bsSkinPanel1);
    bsSkinCalcEdit1->setObjectName(QStringLiteral("bsSkinCalcEdit1"));
    bsSkinCalcEdit1->setGeometry(76, 101, 81, 20);
    bsSkinCalcEdit1->setText(QStringLiteral("0"));
    bsSkinStdLabel2 = label(bsSkinPanel1, "bsSkinStdLabel2",
        QStringLiteral("minutes change the desktop wallpaper"), 163, 104);

    bsSkinStdLabel3
        = label(bsSkinPanel1, "bsSkinStdLabel3", QStringLiteral("Desktop wallpaper Path"), 40, 154);
    bsSkinEditDskPicLocation = new QLineEdit(bsSkinPanel1);
    bsSkinEditDskPicLocation->setObjectName(QStringLiteral("bsSkinEditDskPicLocation"));
    bsSkinEditDskPicLocation->setGeometry(176, 151, 430, 20);
    bsSkinSpeedButton1 = new TbsSkinGlyphButton(QSize(16, 16), drawFolder, bsSkinPanel1);
    bsSkinSpeedButton1->setObjectName(QStringLiteral("bsSkinSpeedButton1"));
    bsSkinSpeedButton1->setGeometry(612, 149, 25, 25);
    bsSkinSpeedButton1->setFocusPolicy(Qt::NoFocus);
    bsSkinSpeedButton1->setToolTip(QStringLiteral("Choose the folder"));

    bsSkinStdLabel4 = label(bsSkinPanel1, "bsSkinStdLabel4", QStringLiteral("Skin"), 48, 200);
    bsSkinComboBox1 = new QComboBox(bsSkinPanel1);
    bsSkinComboBox1->setObjectName(QStringLiteral("bsSkinComboBox1"));
    bsSkinComboBox1->setGeometry(88, 200, 120, 20);
    bsSkinComboBox1->setEditable(false);
    setDropDownRows(bsSkinComboBox1, 8);
    bsSkinComboBox1->addItems(skinNames());
    bsSkinComboBox1->setCurrentIndex(0);

    CheckBoxNotifications = new QCheckBox(
        QStringLiteral("Also show reminders in the desktop's notifications"), bsSkinPanel1);
    CheckBoxNotifications->setObjectName(QStringLiteral("CheckBoxNotifications"));
    CheckBoxNotifications->setGeometry(40, 246, 400, 25);
    CheckBoxNotifications->setChecked(true);

    bsSkinButton1 = new QPushButton(QStringLiteral("&OK"), bsSkinPanel2);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton1->setGeometry(224, 8, 75, 25);
    bsSkinButton2 = new QPushButton(QStringLiteral("&Cancel"), bsSkinPanel2);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setGeometry(424, 8, 75, 25);

    setTabOrder(CheckBoxAutoRun, bsSkinEditDskPicLocation);
    setTabOrder(bsSkinEditDskPicLocation, bsSkinCalcEdit1);
    setTabOrder(bsSkinCalcEdit1, bsSkinComboBox1);
    setTabOrder(bsSkinComboBox1, CheckBoxNotifications);
    setTabOrder(CheckBoxNotifications, bsSkinButton1);
    setTabOrder(bsSkinButton1, bsSkinButton2);
    CheckBoxAutoRun->setFocus();

    chooseFolder = [](QWidget *owner, const QString &title, const QString &start) {
        return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    };

    connect(bsSkinSpeedButton1, &QToolButton::clicked, this,
        [this] { tockel::guarded([this] { bsSkinSpeedButton1Click(); }); });
    connect(bsSkinButton1, &QPushButton::clicked, this,
        [this] { tockel::guarded([this] { bsSkinButton1Click(); }); });
    connect(bsSkinButton2, &QPushButton::clicked, this,
        [this] { tockel::guarded([this] { bsSkinButton2Click(); }); });

    FormOptions = this;
    tockel::guarded([this] { FormCreate(); });
}

TFormOptions::~TFormOptions()
{
    if (FormOptions == this)
        FormOptions = nullptr;
}

void TFormOptions::FormCreate()
{
    // 1. The autorun box shows whether the autostart entry exists.
    tockel::AutoStart *store = tockel::seams().autoStart;
    if (store && store->openKey())
        CheckBoxAutoRun->setChecked(store->valueExists(AutoRunName));

    // 2. and 3. The folder as read; the interval in whole minutes.
    QString interval;
    {
        TCalendar calendar;
        interval = calendar.ReadWheelInterval();
        bsSkinEditDskPicLocation->setText(calendar.ReadWallpaperFolder());
        CheckBoxNotifications->setChecked(calendar.ReadDesktopNotifications());
    }
    int seconds = 0;
    if (interval != QLatin1String("false") && tockel::TryStrToInt(interval, seconds))
        bsSkinCalcEdit1->setText(QString::number(seconds / 60));

    // 4. The skin: loaded, and selected in the list when its name is there exactly.
    TCalendar calendar;
    calendar.LoadSkinSettings();
    bsSkinData1->LoadFromFile(calendar.SkinFile);
    // The list shows the skin the windows are drawn with: the stored name (its folder is found in
    // any letter case), or the default when none is stored. A name outside the list selects
    // nothing, and OK then leaves it stored as it is.
    const QString inUse = calendar.SkinName.isEmpty() ? QLatin1String(TCalendar::DefaultSkinName)
                                                      : calendar.SkinName;
    int index = bsSkinComboBox1->findText(inUse, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = bsSkinComboBox1->findText(inUse, Qt::MatchFixedString);
    bsSkinComboBox1->setCurrentIndex(index);
}

void TFormOptions::bsSkinSpeedButton1Click()
{
    // The chooser opens in the folder of the field, else in the user's home.
    const QFileInfo current(bsSkinEditDskPicLocation->text());
    const QString start = !bsSkinEditDskPicLocation->text().isEmpty() && current.isDir()
        ? current.absoluteFilePath()
        : QDir::homePath();
    const QString folder = chooseFolder(
        this, QStringLiteral("Please specify a directory where the pictures in"), start);
    if (!folder.isEmpty())
        bsSkinEditDskPicLocation->setText(folder);
}

// Everything is checked before anything is written: a refused OK leaves the settings, the
// autostart entry and the rotation as they were.
void TFormOptions::bsSkinButton1Click()
{
    // An empty interval stops the rotation, as 0 does.
    const QString intervalText = bsSkinCalcEdit1->text();
    const int minutes = intervalText.trimmed().isEmpty() ? 0 : tockel::StrToInt(intervalText);
    // A timer counts at most 2^32 - 1 ms; beyond that, or below 0, it would never fire as asked,
    // so the value is refused rather than stored.
    if (minutes < 0 || minutes > MaxIntervalMinutes) {
        tockel::showMessage(
            QStringLiteral("The interval must be a whole number of minutes from 0 to %1")
                .arg(MaxIntervalMinutes));
        bsSkinCalcEdit1->setFocus();
        return;
    }
    const QString folder = bsSkinEditDskPicLocation->text();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        tockel::showMessage(QStringLiteral("The Desktop Pictures Path ") + folder
            + QStringLiteral(" do not exist"));
        bsSkinEditDskPicLocation->setFocus();
        return;
    }

    const bool autoRun = CheckBoxAutoRun->isChecked();
    TIniFile ini(TCalendar::SettingsFile());
    ini.WriteString(QStringLiteral("Run"), QStringLiteral("Autorun"),
        autoRun ? QStringLiteral("true") : QStringLiteral("false"));
    if (bsSkinComboBox1->currentIndex() >= 0)
        ini.WriteString(
            QStringLiteral("Skin"), QStringLiteral("Skin"), bsSkinComboBox1->currentText());
    ini.WriteString(QStringLiteral("WallPaper"), QStringLiteral("Wheel Interval"),
        QString::number(minutes * 60));
    ini.WriteString(QStringLiteral("WallPaper"), QStringLiteral("DIR"), folder);
    ini.WriteString(QStringLiteral("Alert"), QStringLiteral("Notifications"),
        CheckBoxNotifications->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));

    if (autoRun)
        AddAutoRun(AutoRunName, QCoreApplication::applicationFilePath());
    else
        RemoveAutoRun(AutoRunName);

    // The rotation takes the new interval at once, counted from now, also when it was off
    // since the start; 0 stops it.
    if (m_timer2) {
        m_timer2->setInterval(qint64(minutes) * 60000);
        m_timer2->setEnabled(true);
    }
    accept();
}

void TFormOptions::bsSkinButton2Click()
{
    reject();
}
