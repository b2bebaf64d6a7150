// Rendering for the wallpaper action and the alert: RenderPicture with the reason of a failure, and
// the rotation's change that goes past a picture it cannot load.
#pragma once

#include <QString>

#include <string>

class TCalendar;

namespace tockel {

struct WallpaperRender
{
    QString result; // what RenderPicture gives: the rendered file's path or "false"
    bool unloadable = false; // the picture could not be opened or decoded, or is over the budget
    std::string error;
};

// RenderPicture's steps. The decoding, fitting and writing run on a worker thread while this thread
// handles its events; the recording follows on this thread, in order.
WallpaperRender renderWallpaper(const QString &picturePath);

// Renders the picture last rendered again for the monitors as they are now, and applies it; nothing
// when none was rendered. For a monitor added, removed or resized.
void refitWallpaper(TCalendar &calendar);

// One change of the rotation: PickNextPicture, then RenderPicture. A picture that cannot be loaded
// is passed over for the rest of its cycle and the next candidate is tried in the same change.
// Gives the rendered file's path, "false" when nothing could be rendered, or "not found" when the
// folder has nothing to show.
QString renderNextPicture(TCalendar &calendar, const QString &folder);

// Applies a rendered picture with the setter that fits: the desktop program's own setting when one
// draws the desktop (asked before the rendering), else the desktop values and the change notice.
void applyRendered(TCalendar &calendar, const QString &rendered, bool activeDesktop);

} // namespace tockel
