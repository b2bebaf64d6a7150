// The user's desktop wallpaper values ("TileWallPaper", "WallPaper", "WallPaperStyle"), kept in the
// section [Control Panel\Desktop] of $XDG_CONFIG_HOME/Tockel/desktop.ini.
//
// The file is the program's INI file (platform/IniFile): names matched without regard to case, and
// in values "\\", "\n" and "\r" stand for a backslash, a line feed and a carriage return, so that
// a path with a line break stays one value.
#pragma once

#include <QString>

namespace tockel {

class DesktopValues
{
public:
    // The user's file by the XDG rules.
    DesktopValues();
    explicit DesktopValues(const QString &file);

    static QString defaultFile();
    QString file() const { return m_file; }

    // Writes one value, creating folder and file as needed; throws
    // tockel::Error("Failed to set data for '<name>' in <file>: <reason>") when it cannot.
    void write(const QString &name, const QString &value);
    // The value, or an empty text when it is not there.
    QString read(const QString &name) const;

private:
    QString m_file;
};

} // namespace tockel
