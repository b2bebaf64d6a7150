// The settings file readers: each opens "cfg.ini" afresh and keeps nothing.
#include "core/CalendarClass.h"

#include "app/TheGlobal.h"
#include "platform/BoundedRead.h"
#include "platform/IniFile.h"
#include "platform/Log.h"

#include <QFileInfo>

namespace {

// Looked up by the folder's real bytes, so that a settings file in a folder whose name is not
// UTF-8 is found; a pipe or device counts, for the reader to refuse it with its message.
bool settingsExist()
{
    // A regular file or a special one counts as present; any other state makes each reader below
    // return its default without opening the file.
    const tockel::FileState state = tockel::fileStateOf(TCalendar::SettingsFile());
    return state == tockel::FileState::Regular || state == tockel::FileState::Special;
}

bool folderExists(const QString &path)
{
    // An empty path is refused before QFileInfo is asked, and a plain file at that path does not
    // count as a folder.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// An optional sign followed by decimal digits.
bool isWholeNumber(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    // A lone sign or empty text ends here with nothing left to check, so "-" gives false while
    // "-7" gives true.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

QString TCalendar::SettingsFile()
{
    // No separator is added between AppFolder and the name.
    return AppFolder + QStringLiteral("cfg.ini");
}

QString TCalendar::ReadWallpaperFolder()
{
    const QString beside = AppFolder + QStringLiteral("WallPaper");
    if (!settingsExist())
        return folderExists(beside) ? beside : QStringLiteral("None");
    const QString value = TIniFile(TCalendar::SettingsFile())
                              .ReadString(QStringLiteral("WallPaper"), QStringLiteral("DIR"),
                                  QStringLiteral("None"));
    // "system" asks for the folder beside the program; when that folder is missing, the word
    // "system" itself is returned.
    if (value == QLatin1String("system"))
        return folderExists(beside) ? beside : value;
    if (folderExists(value))
        return value;
    // Any other value that is not a folder ends here, the default "None" of a missing key too, and
    // the folder beside is returned even when it does not exist.
    qCInfo(tockel::lcPicture, "the wallpaper folder %s is not there; %s is used",
        qUtf8Printable(value), qUtf8Printable(beside));
    return beside;
}

QString TCalendar::ReadWheelInterval()
{
    if (!settingsExist())
        return QStringLiteral("false");
    const QString value = TIniFile(TCalendar::SettingsFile())
                              .ReadString(QStringLiteral("WallPaper"),
                                  QStringLiteral("Wheel Interval"), QStringLiteral("None"));
    // The number stays text: "30" is returned as "30", while "None" or "30s" give "false".
    return isWholeNumber(value) ? value : QStringLiteral("false");
}

const QList<int> &TCalendar::SnoozeChoices()
{
    // Built once on the first call; the first entry, 5, is the default of every fallback below.
    static const QList<int> choices { 5, 10, 15, 30, 60 };
    return choices;
}

int TCalendar::ReadSnoozeMinutes()
{
    if (!settingsExist())
        return SnoozeChoices().first();
    const QString value
        = TIniFile(TCalendar::SettingsFile())
              .ReadString(QStringLiteral("Alert"), QStringLiteral("Snooze"), QString());
    bool ok = false;
    const int minutes = value.toInt(&ok);
    // A value that parses but is no choice falls back too: "20" gives 5, as does an empty text
    // that fails toInt.
    return ok && SnoozeChoices().contains(minutes) ? minutes : SnoozeChoices().first();
}

void TCalendar::WriteSnoozeMinutes(int Minutes)
{
    // Any number is written unchecked; one outside SnoozeChoices reads back as the default.
    TIniFile(TCalendar::SettingsFile())
        .WriteString(QStringLiteral("Alert"), QStringLiteral("Snooze"), QString::number(Minutes));
}

bool TCalendar::ReadDesktopNotifications()
{
    if (!settingsExist())
        return true;
    // Only the exact text "false" turns notifications off; "False", "0" or an empty value leave
    // them on.
    return TIniFile(TCalendar::SettingsFile())
               .ReadString(
                   QStringLiteral("Alert"), QStringLiteral("Notifications"), QStringLiteral("true"))
        != QLatin1String("false");
}

QString TCalendar::ReadAutoRun()
{
    if (!settingsExist())
        return QStringLiteral("false");
    // The raw text is returned: a missing key gives "None", unlike the "false" given when there is
    // no settings file.
    return TIniFile(TCalendar::SettingsFile())
        .ReadString(QStringLiteral("Run"), QStringLiteral("AutoRun"), QStringLiteral("None"));
}

void TCalendar::LoadSkinSettings()
{
    if (settingsExist()) {
        // SkinName is set only here, so without a settings file it keeps its earlier value while
        // SkinFile names the default skin.
        SkinName = TIniFile(TCalendar::SettingsFile())
                       .ReadString(QStringLiteral("Skin"), QStringLiteral("Skin"),
                           QLatin1String(DefaultSkinName));
        SkinFile = AppFolder + QStringLiteral("skins/") + SkinName + QStringLiteral("/skin.ini");
    } else {
        SkinFile = AppFolder + QStringLiteral("skins/") + QLatin1String(DefaultSkinName)
            + QStringLiteral("/skin.ini");
    }
}
