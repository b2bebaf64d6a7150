// The program's logging categories. Warnings (a failure that shows no box, with its reason) are on
// by default; the rest is turned on with QT_LOGGING_RULES, e.g. "tockel.*.debug=true". The lines go
// to stderr.
#pragma once

#include <QLoggingCategory>

namespace tockel {

// The due check and the raising of reminders.
Q_DECLARE_LOGGING_CATEGORY(lcDue)
// The wallpaper rotation and the rendering of pictures.
Q_DECLARE_LOGGING_CATEGORY(lcPicture)
// Applying the wallpaper: desktop values, desktop programs, the root window.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
// Finding a tray host and showing the icon.
Q_DECLARE_LOGGING_CATEGORY(lcTray)
// The database: opening it, its schema version, refused writes.
Q_DECLARE_LOGGING_CATEGORY(lcDb)
// Commands handed over from later starts.
Q_DECLARE_LOGGING_CATEGORY(lcCommand)

} // namespace tockel
