// File names as the system knows them. Qt holds paths as Unicode text, so a folder whose name is
// not valid UTF-8 comes back from Qt with its odd bytes replaced, and that text names no file. The
// program's own folder is known in both forms: its text as Qt gives it, and its bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace tockel {

// The executable's path as bytes, read from the system (empty when unknown).
QByteArray executableBytes();

// The executable's folder as bytes, with a trailing "/", read from the system (empty when unknown).
QByteArray executableFolderBytes();

// Remembers that paths starting with folderText lie in the folder whose name is folderBytes.
void registerFolderBytes(const QString &folderText, const QByteArray &folderBytes);

// The path's bytes for the system calls: a registered folder at its start keeps its real bytes,
// the rest is encoded as Qt encodes file names.
QByteArray localFileName(const QString &path);

} // namespace tockel
