// The commands that reach the program from outside its tray: each does what its menu item, or the
// left click on the icon, does. And the one notice for a desktop without a tray.
#pragma once

#include "app/CommandLine.h"

class QObject;
class TForm1;

namespace tockel {

// Runs command on the main window, as its menu item or the left click would; errors go to the
// standard error box. None does nothing.
void runCommand(TForm1 &form, Command command);

// The words the running copy takes on its command channel.
QStringList commandWords();

// The text said when no tray host appeared: how to reach the program without its icon.
QString noTrayText(const QString &programName);

// The notification sent when no tray host appeared: its summary and its text, which names the
// application menu only when the desktop entry is installed.
QString noTrayNotificationSummary();
QString noTrayNotificationBody(const QString &programName, bool menuEntryInstalled);

// Says noTrayText once on standard error, and once in the desktop's notifications, when no tray
// host is there after waitMs; the program goes on either way. Nothing is said once context is
// gone.
void noteMissingTray(QObject *context, int waitMs, const QString &programName);

} // namespace tockel
