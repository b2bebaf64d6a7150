// Applying the rendered wallpaper: through the user's desktop values and the change notice, or
// through the desktop program's own wallpaper setting.
#include "core/CalendarClass.h"
#include "core/WallpaperRender.h"

#include "platform/Desktop.h"
#include "platform/Seams.h"

void TCalendar::SetWallpaperByRegistry(
    const QString &Path, const QString &Tile, const QString &Style)
{
    // The text "false" changes nothing: no value is written and no notice is sent.
    if (Path == QStringLiteral("false"))
        return;
    tockel::Desktop *desktop = tockel::seams().desktop;
    desktop->writeDesktopValue(QStringLiteral("TileWallPaper"), Tile);
    desktop->writeDesktopValue(QStringLiteral("WallPaper"), Path);
    desktop->writeDesktopValue(QStringLiteral("WallPaperStyle"), Style);
    // The notice goes last, after all three values are written.
    desktop->sendWallpaperChange();
}

void tockel::applyRendered(TCalendar &calendar, const QString &rendered, bool activeDesktop)
{
    // The registry way always passes "0" for both the tile and the style value.
    if (activeDesktop)
        calendar.SetWallpaperByActiveDesktop(rendered);
    else
        calendar.SetWallpaperByRegistry(rendered, QStringLiteral("0"), QStringLiteral("0"));
}

void TCalendar::SetWallpaperByActiveDesktop(const QString &Path)
{
    if (Path == QStringLiteral("false"))
        return;
    tockel::seams().desktop->setShellWallpaper(Path);
}
