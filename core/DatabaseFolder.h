// A database file reached through a handle on its folder. SQLite refuses full paths longer than
// 512 bytes, and Qt hands it names as UTF-8 text, which cannot carry a folder name that is not
// valid UTF-8. Opening the folder once (by its bytes) and naming the file as
// /proc/self/fd/<folder>/<file> gives SQLite a short ASCII name for the same file.
#pragma once

#include <QByteArray>
#include <QString>

class DatabaseFolder
{
public:
    DatabaseFolder() = default;
    ~DatabaseFolder();
    DatabaseFolder(const DatabaseFolder &) = delete;
    DatabaseFolder &operator=(const DatabaseFolder &) = delete;

    // True when SQLite can be given the path's bytes as they are.
    static bool pathFitsSqlite(const QByteArray &path);

    // Opens the folder part of path (bytes); false when it cannot be opened.
    bool open(const QByteArray &path);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // The URI to hand SQLite (with the mode and the name-keeping file system layer).
    QString uri(const QString &query) const;

private:
    int m_fd = -1;
    QByteArray m_fileName;
};
