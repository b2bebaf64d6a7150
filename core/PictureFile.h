// Rendering a picture file into the wallpaper bitmap file, on the calling thread or on a worker
// thread while the calling thread keeps handling its events.
#pragma once

#include "core/Picture.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace tockel {

struct PictureFileResult
{
    enum class Outcome {
        Written, // the fitted bitmap is in the temporary file, ready to take the target's place
        Unloadable, // the picture could not be opened or decoded, or is over the budget
        NotWritten, // the bitmap could not be written
        Stopped // ended early on request
    };
    Outcome outcome = Outcome::Unloadable;
    std::string error;
    picture::Report report;
    QByteArray temporary; // beside the target: its name followed by "." and six characters
};

// Opens the picture (its name as the file system has it: no pipe or device is waited on), decodes
// and fits it to the screen, and writes the bitmap, flushed to the disk, to a new temporary file
// beside target. Safe on any thread; stop, when set by another thread, ends it early.
PictureFileResult renderPictureFile(const QByteArray &picture, picture::Format format,
    int screenWidth, int screenHeight, const QString &target,
    const std::atomic<bool> *stop = nullptr);

// The same on a worker thread, while this thread goes on handling its events in a local loop: the
// tray, its menu and the timers stay live during a long rendering. Renderings run one at a time;
// one asked for from a handler inside that loop waits for the one before. When the application is
// told to exit meanwhile, the rendering is stopped and the result is Stopped.
PictureFileResult renderPictureFileInBackground(const QByteArray &picture, picture::Format format,
    int screenWidth, int screenHeight, const QString &target);

// Puts a written result's temporary file in the target's place in one step (a reader never sees a
// partial file); false, with the temporary removed, when it cannot. Each rendering puts its own
// file in place just before it is recorded and applied, so renderings that overlap (one inside the
// loop of another) still apply each its own picture.
bool placeRenderedFile(PictureFileResult &result, const QString &target);

} // namespace tockel
