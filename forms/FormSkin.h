// The skin every window loads: the one the settings name, as TCalendar reads it.
#pragma once

#include <QString>

// LoadSkinSettings on a new TCalendar; its SkinFile.
QString skinFileFromSettings();
