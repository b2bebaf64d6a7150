// The skins offered to the user, in the order of the options dialog's list; each is a folder
// "skins/<name>/" beside the executable.
#pragma once

#include <QStringList>

const QStringList &skinNames();
