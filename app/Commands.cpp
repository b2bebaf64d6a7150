/*
 * Maps each outside command onto the main window. Most trigger the same QAction as the menu item,
 * while Today and Wallpaper call the form directly inside guarded. commandWords lists the seven
 * words the command channel accepts. The remaining functions build the text for a desktop with no
 * tray host, and noteMissingTray schedules a single later check that prints it and sends a
 * notification if no host has turned up.
 */
#include "app/Commands.h"

#include "app/test.h"
#include "platform/Notifications.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "platform/TrayHost.h"

#include <QAction>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

namespace tockel {

void runCommand(TForm1 &form, Command command)
{
    switch (command) {
    case Command::None:
        break;
    case Command::Add:
        form.ActionAddRmd->trigger();
        break;
    case Command::Review:
        form.ActionReminderReview->trigger();
        break;
    case Command::Options:
        form.ActionOptions->trigger();
        break;
    case Command::Today:
        // Today copies a left click on the icon by passing Trigger to the form's tray handler;
        // guarded sends any error to the standard error box.
        guarded([&form] { form.WMTrayNotify(QSystemTrayIcon::Trigger); });
        break;
    case Command::Wallpaper:
        guarded([&form] { form.ChangeWallpaperNow(); });
        break;
    case Command::About:
        form.ActionAbout->trigger();
        break;
    case Command::Exit:
        form.ActionExit->trigger();
        break;
    }
}

QStringList commandWords()
{
    QStringList words;
    // None is left out, so the channel is never given an empty word.
    for (Command command : { Command::Add, Command::Review, Command::Options, Command::Today,
             Command::Wallpaper, Command::About, Command::Exit })
        words << commandWord(command);
    return words;
}

QString noTrayText(const QString &programName)
{
    return QStringLiteral(
        "%1: no system tray found; Tockel keeps running without its icon.\n"
        "Reach it from the application menu (Tockel and its actions) or with\n"
        "  %1 --today | --add | --review | --options | --wallpaper | --about | --exit\n")
        .arg(programName);
}

QString noTrayNotificationSummary()
{
    return QStringLiteral("Tockel runs without a tray icon");
}

QString noTrayNotificationBody(const QString &programName, bool menuEntryInstalled)
{
    QString body = QStringLiteral("No system tray was found. Open today's reminders with "
                                  "\"%1 --today\"")
                       .arg(programName);
    if (menuEntryInstalled)
        body += QStringLiteral(", or from Tockel in the application menu");
    return body + QLatin1Char('.');
}

void noteMissingTray(QObject *context, int waitMs, const QString &programName)
{
    // The timer is tied to context, so the lambda never runs if context is destroyed first.
    // programName is captured by value because the caller's string may be gone by then.
    QTimer::singleShot(waitMs, context, [programName] {
        // Asked of the watcher, never of Qt: Qt would settle its kind of tray for good.
        TrayHost *host = seams().trayHost;
        // A missing watcher counts as no tray, so the notice is still given.
        if (host && host->current() != TrayHost::Kind::None)
            return;
        std::fputs(noTrayText(programName).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        if (Notifications *notifications = seams().notifications) {
            // The body names the application menu only when the desktop entry is found in an
            // applications folder.
            const bool menuEntry = !QStandardPaths::locate(
                QStandardPaths::ApplicationsLocation, QStringLiteral("org.tockel.Tockel.desktop"))
                                        .isEmpty();
            notifications->notify(
                noTrayNotificationSummary(), noTrayNotificationBody(programName, menuEntry));
        }
    });
}

} // namespace tockel
