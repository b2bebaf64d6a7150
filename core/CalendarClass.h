// TCalendar: the short-lived worker that carries the reminder, wallpaper and settings operations.
// A caller creates one, calls one or more operations and lets it go; it keeps no state between
// calls apart from the two skin fields.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace tockel {
class DueMinutes;
class MediaPlayer;
}

class TCalendar
{
public:
    // The settings file "cfg.ini" in the application folder.
    static QString SettingsFile();
    // The skin used when the settings file names none.
    static constexpr const char *DefaultSkinName = "Autumn";

    // Set only by LoadSkinSettings.
    QString SkinFile;
    QString SkinName;

    // Recording: one row into the kind's table; false (never an error) when nothing was written.
    bool AddOnceReminder(const QString &Title, const QString &Task, const QString &Voice,
        const QString &Picture, const QDateTime &AlarmTime);
    bool AddDailyReminder(const QString &Title, const QString &Task, const QString &Voice,
        const QString &Picture, const QDateTime &AlarmTime);
    bool AddWeeklyReminder(const QString &Title, const QString &Task, const QString &Voice,
        const QString &Picture, int Week, const QDateTime &AlarmTime);
    bool AddMonthlyReminder(const QString &Title, const QString &Task, const QString &Day,
        const QString &Voice, const QString &Picture, const QDateTime &AlarmTime);
    bool AddYearlyReminder(const QString &Title, const QString &Task, const QString &Voice,
        const QString &Picture, const QDateTime &AlarmDate);

    // Due reminders.
    bool HasRemindersToday();
    // A check of the current minute, and of any minute that passes while its boxes are open.
    void FireDueReminders(tockel::MediaPlayer &Player);
    // A check of every minute after the last one Minutes recorded, up to now, oldest first. It ends
    // early once Stopped answers true (the program is exiting).
    void FireDueReminders(tockel::MediaPlayer &Player, tockel::DueMinutes &Minutes,
        const std::function<bool()> &Stopped);

    // Settings file "cfg.ini".
    QString ReadWallpaperFolder();
    QString ReadWheelInterval();
    QString ReadAutoRun();
    void LoadSkinSettings();
    // The snooze minutes the reminder box offers, and the one chosen last (5 when none was or the
    // stored value is not one of them).
    static const QList<int> &SnoozeChoices();
    int ReadSnoozeMinutes();
    void WriteSnoozeMinutes(int Minutes);
    // Whether raised reminders also go to the desktop's notifications (on unless "false").
    bool ReadDesktopNotifications();

    // Wallpaper rotation.
    QString PickNextPicture(const QString &Folder);
    void RestoreDoneFolder(const QString &Folder);

    // Wallpaper rendering and applying.
    QString RenderPicture(const QString &PicturePath);
    void SetWallpaperByRegistry(const QString &Path, const QString &Tile, const QString &Style);
    void SetWallpaperByActiveDesktop(const QString &Path);
};
