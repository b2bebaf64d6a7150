// TForm1: the hidden main window. It owns the tray icon, the popup menu, the three timers that
// drive the program, the wallpaper action and the media player on which every sound plays.
#pragma once

#include "core/DueMinutes.h"
#include "platform/TTimer.h"
#include "platform/TrayHost.h"

#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
namespace tockel {
class MediaPlayer;
}

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Creation: AppFolder, the connection string, then the start-up sequence.
    void FormCreate();
    // The start-up sequence: tray icon, one wallpaper change, the timers, the autorun setting, and
    // the start-up sound and today's list when reminders fall on today. An escaping error ends it
    // at its step.
    void StartUp();
    // The start-up sequence after the tray icon waits for the event loop (the program sets it;
    // tests that drive the sequence step by step leave it off).
    void setStartWorkAfterIcon(bool on) { m_startWorkAfterIcon = on; }
    // Runs work through the event queue once the start-up sequence has run (or inside today's
    // list, when the sequence opens it).
    void runAfterStartUp(std::function<void()> work);

    // The tray icon; added once at start-up (as soon as a tray host is there), removed on exit.
    // Started before the panel, it waits for a host; Qt chooses its kind of tray for good at the
    // first icon, so the icon is made only once a host is there.
    void AddTrayIcon();
    void RemoveTrayIcon();
    // A mouse message over the tray icon: the left button opens today's list, the right one the
    // menu. The icon's clicks arrive here through the event queue, so a tray host's call returns at
    // once.
    void WMTrayNotify(QSystemTrayIcon::ActivationReason reason);

    void ActionWallPaperExecute();
    // The "wallpaper" command: the next picture now. Asked for while a change or a fitting is
    // under way, it is done once that ends, instead of being dropped as a timer's tick is.
    void ChangeWallpaperNow();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void ActionHideExecute();
    void ActionExitExecute();
    void ActionAddRmdExecute();
    void ActionOptionsExecute();
    void ActionReminderReviewExecute();
    void ActionAboutExecute();

    std::unique_ptr<tockel::MediaPlayer> MediaPlayer1;
    tockel::TTimer *Timer1 = nullptr;
    tockel::TTimer *Timer2 = nullptr;
    tockel::TTimer *Timer3 = nullptr;

    QAction *ActionExit = nullptr;
    QAction *ActionHide = nullptr;
    QAction *ActionWallPaper = nullptr;
    QAction *ActionAddRmd = nullptr;
    QAction *ActionOptions = nullptr;
    QAction *ActionReminderReview = nullptr;
    QAction *ActionAbout = nullptr;
    QMenu *bsSkinPopupMenu1 = nullptr;

    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The menu handed to StatusNotifier hosts, which draw it themselves: the items of
    // bsSkinPopupMenu1, each running its action through the event queue.
    QMenu *exportedMenu() const { return m_exportedMenu; }
    // True once "exit" was chosen, also when that happened before the main loop started.
    bool exiting() const { return m_exiting; }
    // How long a tray host that has just appeared is given before the icon is made (1 s).
    void setTraySettleInterval(int ms) { m_traySettleMs = ms; }

protected:
    // FormClose: a close request only hides the window; the program goes on.
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createMenu();
    void createExportedMenu();
    void trayHostChanged(tockel::TrayHost::Kind kind);
    void stopWaitingForTrayHost();
    void showTrayIcon(tockel::TrayHost::Kind kind);
    void showTodayListFromTray();
    void refitWallpaperToMonitors();
    // The start-up sequence from the wallpaper change on.
    void startUpAfterIcon();
    // Posts the work runAfterStartUp held back.
    void releaseWorkAfterStartUp();

    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_exportedMenu = nullptr;
    // A host that has just appeared is given a moment before the icon is made, so that a panel
    // that is both kinds of host has registered both (Qt then takes the StatusNotifier one).
    QTimer *m_traySettle = nullptr;
    int m_traySettleMs = 1000;
    bool m_trayRemoved = false;
    bool m_exiting = false;
    bool m_startWorkAfterIcon = false;
    bool m_startWorkQueued = false;
    std::vector<std::function<void()>> m_afterStartUp;
    // The minutes Timer3's checks have covered.
    tockel::DueMinutes m_dueMinutes;
    bool m_changingWallpaper = false;
    bool m_wallpaperAsked = false;
    // Posts the change a "wallpaper" command asked for during the one that just ended.
    void followAskedWallpaperChange();
    // Monitor changes come in bursts (added, then placed): the picture is fitted again once they
    // settle.
    QTimer *m_monitorsSettle = nullptr;
};

extern TForm1 *Form1;

// The executable's folder with a trailing "/".
QString executableFolder();
