// Reading a file named by a path without ever blocking on it and with a bound on its size: a named
// pipe, a device or a socket put where a settings file, a sound or the database should be is
// refused instead of opened (opening a pipe blocks until a writer comes; reading /dev/zero never
// ends).
#pragma once

#include <QByteArray>
#include <QString>

namespace tockel {

// Settings files (cfg.ini, skin.ini, the desktop values) hold a few lines; 4 MiB is far beyond any
// real one and small enough to read whole.
inline constexpr qint64 SettingsFileLimit = 4 * 1024 * 1024;

enum class FileState {
    Regular, // a regular file (or a link to one)
    Missing, // nothing at the path
    Folder, // a folder: it cannot block, but it is no file either
    Special, // a pipe, device or socket
    Unreadable, // there, but it cannot be looked at or opened for reading
};

// What lies at the path (links followed), found with stat alone: nothing is opened, so the answer
// never waits.
FileState fileStateOf(const QString &path);

struct BoundedReadResult
{
    FileState state = FileState::Missing;
    bool tooLarge = false; // a regular file with more than the limit's bytes
    QByteArray bytes; // the whole file when it was read
    bool ok() const { return state == FileState::Regular && !tooLarge; }
};

// Reads a regular file whole, at most limit bytes. The type is checked before the open and again
// on the open descriptor, so a file swapped for a pipe in between is refused too.
BoundedReadResult readBoundedFile(const QString &path, qint64 limit);

// The clear message for a failed read: "<path> is not a regular file", "... is larger than ...".
QString boundedReadError(const QString &path, const BoundedReadResult &result, qint64 limit);

// Throws tockel::Error with a clear message when the path holds something that is not a regular
// file; for files handed by name to other libraries (sound, database) that would block on them.
void requireRegularFileOrMissing(const QString &path);

} // namespace tockel
