// Files left behind by a save that was cut short. A file is saved through a temporary file beside
// it ("<name>.XXXXXX") that then replaces it; a kill at the wrong moment leaves that temporary.
#pragma once

#include <QString>
#include <QStringList>

namespace tockel {

// True for a name of the form "<baseName>." followed by six letters or digits.
bool isLeftoverSaveName(const QString &candidate, const QString &baseName);

// Removes the leftover temporaries of file (regular files only); returns the paths removed.
QStringList removeLeftoverSaveFiles(const QString &file);

} // namespace tockel
