#include "app/test.h"

#include "app/FloatingWindows.h"
#include "app/Icons.h"
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "core/DueMinutes.h"
#include "core/JetImport.h"
#include "core/WallpaperRender.h"
#include "forms/UfrmAbout.h"
#include "forms/UfrmAddNew.h"
#include "forms/UfrmOptions.h"
#include "forms/UfrmReminderReview.h"
#include "forms/Unit1.h"
#include "platform/Clock.h"
#include "platform/Convert.h"
#include "platform/Desktop.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/MediaPlayer.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "skin/PlainPopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <utility>

TForm1 *Form1 = nullptr;

namespace {

// How long the start-up sequence waits for the tray to show the icon before it goes on anyway.
constexpr int StartWorkWaitMs = 2000;

// Calls its function once the watched window is exposed; owned by the wait it ends.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(QObject *owner, std::function<void()> exposed)
        : QObject(owner)
        , m_exposed(std::move(exposed))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            m_exposed();
        }
        return false;
    }

private:
    std::function<void()> m_exposed;
};

} // namespace

QString executableFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Today Reminder"));
    setWindowFlag(Qt::FramelessWindowHint);
    resize(565, 545);

    MediaPlayer1 = tockel::seams().createPlayer();

    Timer1 = new tockel::TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setEnabled(false);
    Timer1->setInterval(600000);
    Timer1->onTimer = [this] { Timer1Timer(); };

    Timer2 = new tockel::TTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setEnabled(false);
    Timer2->onTimer = [this] { Timer2Timer(); };

    // The due-reminder check runs from the window's creation on.
    Timer3 = new tockel::TTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(60000);
    Timer3->onTimer = [this] { Timer3Timer(); };

    m_monitorsSettle = new QTimer(this);
    m_monitorsSettle->setSingleShot(true);
    m_monitorsSettle->setInterval(300);
    connect(m_monitorsSettle, &QTimer::timeout, this, [this] { refitWallpaperToMonitors(); });

    createActions();
    createMenu();
    // The menu, today's list and the dialogs float on tiling Wayland compositors.
    new FloatingWindows(FloatingWindows::needed(), this);
}

TForm1::~TForm1()
{
    RemoveTrayIcon();
}

void TForm1::createActions()
{
    auto make = [this](QAction *&action, const char *name, const QString &caption,
                    void (TForm1::*handler)()) {
        action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
            [this, handler] { tockel::guarded([this, handler] { (this->*handler)(); }); });
    };
    make(ActionExit, "ActionExit", QStringLiteral("exit"), &TForm1::ActionExitExecute);
    make(ActionHide, "ActionHide", QStringLiteral("Hide This PopMenu"), &TForm1::ActionHideExecute);
    make(ActionWallPaper, "ActionWallPaper", QString(), &TForm1::ActionWallPaperExecute);
    make(ActionAddRmd, "ActionAddRmd", QStringLiteral("Add A New Reminder"),
        &TForm1::ActionAddRmdExecute);
    make(ActionOptions, "ActionOptions", QStringLiteral("Options"), &TForm1::ActionOptionsExecute);
    make(ActionReminderReview, "ActionReminderReview", QStringLiteral("Reminder Review"),
        &TForm1::ActionReminderReviewExecute);
    make(ActionAbout, "ActionAbout", QStringLiteral("About"), &TForm1::ActionAboutExecute);
}

void TForm1::createMenu()
{
    const QList<QIcon> images = menuImageList(); // ImageList1
    bsSkinPopupMenu1 = new QMenu(this);
    bsSkinPopupMenu1->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    auto item = [this, &images](QAction *action, const char *name, int image) {
        action->setIcon(images.at(image));
        bsSkinPopupMenu1->addAction(action);
        // The item's own name, for whoever looks the menu up.
        action->setProperty("menuItem", QLatin1String(name));
    };
    auto separator = [this](const char *name) {
        bsSkinPopupMenu1->addSeparator()->setObjectName(QLatin1String(name));
    };
    item(ActionAddRmd, "AddANewReminder2", 10);
    item(ActionReminderReview, "ReminderReview2", 3);
    separator("N5");
    item(ActionOptions, "Options2", 7);
    separator("N6");
    item(ActionHide, "HideThisPopMenu1", 9);
    separator("N7");
    item(ActionAbout, "About2", 4);
    separator("N8");
    item(ActionExit, "exit2", 2);
    // The tray menu loads no skin: the plain look, items 20 pixels high in Arial 14.
    applyPlainPopupMenuLook(bsSkinPopupMenu1);
    createExportedMenu();
}

void TForm1::createExportedMenu()
{
    m_exportedMenu = new QMenu(this);
    m_exportedMenu->setObjectName(QStringLiteral("exportedMenu"));
    // Hosts that open the exported menu at a left click (GNOME's AppIndicator extension) would
    // leave today's list a double click away: it is the menu's first item.
    QAction *today
        = m_exportedMenu->addAction(applicationIcon(), QStringLiteral("Today's Reminders"));
    today->setObjectName(QStringLiteral("TodaysReminders"));
    connect(
        today, &QAction::triggered, this,
        [this] { tockel::guarded([this] { showTodayListFromTray(); }); }, Qt::QueuedConnection);
    m_exportedMenu->addSeparator();
    for (QAction *action : bsSkinPopupMenu1->actions()) {
        if (action->isSeparator()) {
            m_exportedMenu->addSeparator();
            continue;
        }
        QAction *item = m_exportedMenu->addAction(action->icon(), action->text());
        item->setObjectName(action->property("menuItem").toString());
        // A host's click is a bus call: it is answered first, the command runs after.
        connect(item, &QAction::triggered, action, &QAction::trigger, Qt::QueuedConnection);
    }
}

void TForm1::FormCreate()
{
    AppFolder = executableFolder();
    DataModule1->ADOConnection1.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + AppFolder
        + QStringLiteral("DB1.MDB;Persist Security Info=False"));
    // The Windows program's DB1.MDB is converted once, before anything opens the database.
    tockel::jet::convertJetDatabaseAtStart(AppFolder);
    StartUp();
}

void TForm1::StartUp()
{
    AddTrayIcon();
    if (!m_startWorkAfterIcon) {
        startUpAfterIcon();
        return;
    }
    m_startWorkQueued = true;
    // The rest waits until the tray shows the icon, so that the wallpaper change and the database
    // work do not hold it up.
    auto rest = [this] { tockel::guarded([this] { startUpAfterIcon(); }); };
    QWindow *iconWindow = nullptr;
    if (m_tray && m_tray->isVisible()) {
        // Qt's XEmbed icon is a window of its own; a StatusNotifier icon has none.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->inherits("QSystemTrayIconSys") && window->windowHandle())
                iconWindow = window->windowHandle();
    }
    if (!iconWindow || iconWindow->isExposed()) {
        QTimer::singleShot(0, this, rest);
        return;
    }
    // Whichever comes first: the icon's window exposed, or the wait's end (a tray that does not
    // show it).
    auto *wait = new QTimer(this);
    wait->setSingleShot(true);
    connect(wait, &QTimer::timeout, this, [wait, rest] {
        wait->deleteLater();
        rest();
    });
    wait->start(StartWorkWaitMs);
    iconWindow->installEventFilter(new ExposeWatch(wait, [this, wait, rest] {
        if (!wait->isActive())
            return;
        wait->stop();
        wait->deleteLater();
        QTimer::singleShot(0, this, rest);
    }));
}

void TForm1::runAfterStartUp(std::function<void()> work)
{
    if (m_startWorkQueued) {
        m_afterStartUp.push_back(std::move(work));
        return;
    }
    QTimer::singleShot(0, this, std::move(work));
}

void TForm1::releaseWorkAfterStartUp()
{
    m_startWorkQueued = false;
    for (std::function<void()> &work : std::exchange(m_afterStartUp, {}))
        QTimer::singleShot(0, this, std::move(work));
}

void TForm1::startUpAfterIcon()
{
    // Work that waited for the sequence runs once it is done (or ended by an error), or inside
    // today's list when the sequence opens it; not inside the wallpaper change's waits.
    const auto release = qScopeGuard([this] { releaseWorkAfterStartUp(); });
    // A monitor added, removed or resized gets the current picture fitted to it.
    tockel::seams().desktop->watchMonitors([this] { m_monitorsSettle->start(); });
    ActionWallPaperExecute();
    // A desktop program that starts after Tockel (a slow login) gets the picture shown now, also
    // when this start changed none.
    const QString shown = AppFolder + QStringLiteral("tmp.bmp");
    if (QFileInfo::exists(shown))
        tockel::seams().desktop->keepShellWallpaper(shown);
    Timer1->setEnabled(true);

    TCalendar calendar;
    const QString wheelInterval = calendar.ReadWheelInterval();
    const QString autoRun = calendar.ReadAutoRun();
    if (autoRun == QLatin1String("true"))
        AddAutoRun(QStringLiteral("Tockel"), QCoreApplication::applicationFilePath());
    Timer3->setEnabled(true);
    if (wheelInterval != QLatin1String("false")) {
        const int seconds = tockel::StrToInt(wheelInterval);
        // Seconds to milliseconds; a product the timer cannot hold leaves it silent.
        Timer2->setInterval(qint64(seconds) * 1000);
        Timer2->setEnabled(true);
    }
    if (!calendar.HasRemindersToday())
        return;
    const QString startSound = AppFolder + QStringLiteral("REMINDER.WAV");
    const bool sounding = QFileInfo::exists(startSound) && PlaySoundFile(startSound, *MediaPlayer1);
    releaseWorkAfterStartUp();
    showTodayListFromTray();
    // The start-up sound ends with the list, unless a reminder raised meanwhile took the player.
    if (sounding && !m_exiting && MediaPlayer1->fileName() == startSound)
        MediaPlayer1->stop();
}

void TForm1::AddTrayIcon()
{
    if (m_tray || m_trayRemoved)
        return;
    tockel::TrayHost *host = tockel::seams().trayHost;
    if (!host)
        return;
    const tockel::TrayHost::Kind kind = host->current();
    if (kind != tockel::TrayHost::Kind::None) {
        showTrayIcon(kind);
        return;
    }
    // Started before the panel: wait for a tray host, so the icon is not lost.
    if (!m_traySettle) {
        m_traySettle = new QTimer(this);
        m_traySettle->setSingleShot(true);
        m_traySettle->setInterval(m_traySettleMs);
        connect(m_traySettle, &QTimer::timeout, this, [this] {
            tockel::TrayHost *now = tockel::seams().trayHost;
            const tockel::TrayHost::Kind nowKind
                = now ? now->current() : tockel::TrayHost::Kind::None;
            if (nowKind != tockel::TrayHost::Kind::None)
                showTrayIcon(nowKind);
        });
    }
    connect(host, &tockel::TrayHost::changed, this, &TForm1::trayHostChanged, Qt::UniqueConnection);
    host->setWatching(true);
}

void TForm1::trayHostChanged(tockel::TrayHost::Kind kind)
{
    if (m_tray || m_trayRemoved)
        return;
    if (kind == tockel::TrayHost::Kind::None)
        m_traySettle->stop();
    else
        m_traySettle->start();
}

void TForm1::stopWaitingForTrayHost()
{
    if (m_traySettle)
        m_traySettle->stop();
    if (tockel::TrayHost *host = tockel::seams().trayHost) {
        disconnect(host, &tockel::TrayHost::changed, this, &TForm1::trayHostChanged);
        host->setWatching(false);
    }
}

void TForm1::showTrayIcon(tockel::TrayHost::Kind kind)
{
    if (m_tray || m_trayRemoved)
        return;
    stopWaitingForTrayHost();
    qCInfo(tockel::lcTray, "showing the icon in the %s tray",
        kind == tockel::TrayHost::Kind::StatusNotifier ? "StatusNotifier" : "X11");
    m_tray = new QSystemTrayIcon(applicationIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    m_tray->setToolTip(QStringLiteral("tockel"));
    // StatusNotifier hosts of XFCE, LXQt and MATE show only an exported menu; an XEmbed icon
    // would pop a context menu up itself, on top of bsSkinPopupMenu1, so it gets none.
    if (kind == tockel::TrayHost::Kind::StatusNotifier)
        m_tray->setContextMenu(m_exportedMenu);
    connect(
        m_tray, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            tockel::guarded([this, reason] { WMTrayNotify(reason); });
        },
        Qt::QueuedConnection);
    m_tray->show();
}

void TForm1::RemoveTrayIcon()
{
    m_trayRemoved = true;
    stopWaitingForTrayHost();
    if (m_tray) {
        m_tray->hide();
        delete m_tray;
        m_tray = nullptr;
    }
}

void TForm1::WMTrayNotify(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        showTodayListFromTray();
        break;
    case QSystemTrayIcon::Context:
        bsSkinPopupMenu1->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void TForm1::ActionWallPaperExecute()
{
    // The rendering lets timer ticks in; a change asked for while one is under way is dropped
    // (it would pick the same picture, not yet recorded).
    if (m_changingWallpaper)
        return;
    {
        const QScopedValueRollback<bool> changing(m_changingWallpaper, true);
        const bool activeDesktop = IsActiveDesktopOn();
        TCalendar calendar;
        calendar.RestoreDoneFolder(calendar.ReadWallpaperFolder());
        const QString folder = calendar.ReadWallpaperFolder();
        if (folder != QLatin1String("None")) {
            // PickNextPicture and RenderPicture, going past pictures that cannot be loaded.
            const QString rendered = tockel::renderNextPicture(calendar, folder);
            if (rendered != QLatin1String("not found"))
                tockel::applyRendered(calendar, rendered, activeDesktop);
        }
    }
    LastWallpaperDay = TodayText();
    followAskedWallpaperChange();
}

void TForm1::ChangeWallpaperNow()
{
    if (m_changingWallpaper) {
        m_wallpaperAsked = true;
        return;
    }
    m_wallpaperAsked = false;
    ActionWallPaperExecute();
}

void TForm1::followAskedWallpaperChange()
{
    if (!std::exchange(m_wallpaperAsked, false) || m_exiting)
        return;
    QMetaObject::invokeMethod(ActionWallPaper, &QAction::trigger, Qt::QueuedConnection);
}

void TForm1::refitWallpaperToMonitors()
{
    // A change under way is waited for; the fitting follows it.
    if (m_changingWallpaper) {
        m_monitorsSettle->start();
        return;
    }
    {
        const QScopedValueRollback<bool> changing(m_changingWallpaper, true);
        TCalendar calendar;
        tockel::refitWallpaper(calendar);
    }
    followAskedWallpaperChange();
}

void TForm1::Timer1Timer()
{
    if (TodayText() != LastWallpaperDay)
        ActionWallPaperExecute();
}

void TForm1::Timer2Timer()
{
    ActionWallPaperExecute();
}

void TForm1::Timer3Timer()
{
    Timer3->setEnabled(false);
    // Switched on again after every check, aimed at the start of the next minute: the checks keep
    // their place in the minute however long each one took. Not once "exit" was chosen.
    struct Restart
    {
        TForm1 *form;
        ~Restart()
        {
            if (form->m_exiting)
                return;
            form->Timer3->setInterval(
                tockel::DueMinutes::msecsToNextMinute(tockel::seams().clock->now()));
            form->Timer3->setEnabled(true);
        }
    } restart { this };
    TCalendar calendar;
    calendar.FireDueReminders(*MediaPlayer1, m_dueMinutes, [this] { return m_exiting; });
}

void TForm1::ActionHideExecute()
{
    bsSkinPopupMenu1->close();
}

void TForm1::ActionExitExecute()
{
    RemoveTrayIcon();
    m_exiting = true;
    // exit() ends every running loop at once, open modal windows included; quit() would first ask
    // each window to close, and a window that closes in its own time would hold the program.
    QCoreApplication::exit(0);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

// Today's list, at most one: the opener does nothing while Form2 holds a window.
void TForm1::showTodayListFromTray()
{
    ShowTodayList();
}

// The add dialog frees itself when its modal run ends.
void TForm1::ActionAddRmdExecute()
{
    FormAddNew = new TFormAddNew;
    FormAddNew->exec();
}
void TForm1::ActionReminderReviewExecute()
{
    ShowReminderReview(nullptr);
}

// A fresh dialog each time, modal; no test for one already open, so a second can open on top.
void TForm1::ActionOptionsExecute()
{
    TFormOptions dialog(Timer2);
    dialog.exec();
}

void TForm1::ActionAboutExecute()
{
    TAboutBox dialog;
    dialog.exec();
}
