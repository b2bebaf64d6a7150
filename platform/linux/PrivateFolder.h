// Folders only this user controls: the place of the instance lock and of the autostart link.
#pragma once

#include <QByteArray>
#include <QString>

namespace tockel {

// Empty when path is a real folder (not a link) that this user owns, that nobody else may write
// to and whose name survives Qt's text form; else the reason it is not.
QString whyNotPrivate(const QByteArray &path);

// The folder name inside parent, made with mode 0700 when missing (parent too, as needed) and
// narrowed to 0700 when it is this user's. Empty, with *why set, when it is not private then, or
// when parent is a folder another user could rearrange.
QByteArray makePrivateFolder(const QByteArray &parent, const QByteArray &name, QString *why);

// The path with the reason of the last failed system call.
QString systemFailure(const QByteArray &path);

} // namespace tockel
