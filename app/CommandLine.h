// The command line: a command for the running copy (or for the copy this start becomes), or a
// question answered at once. Read before anything else starts.
#pragma once

#include <QString>
#include <QStringList>

namespace tockel {

// What the tray menu or the left click would do, asked for from outside.
enum class Command { None, Add, Review, Options, Today, Wallpaper, About, Exit };

struct CommandLine
{
    enum class Kind { Run, Help, Version, Invalid };
    Kind kind = Kind::Run;
    Command command = Command::None;
    // For Invalid: what was wrong, in a line.
    QString error;
};

// Parses the arguments after the program's own name.
CommandLine parseCommandLine(const QStringList &arguments);

// The usage text, naming the program as it was started: the two usage lines, and the full text
// with what each option does.
QString usageLines(const QString &programName);
QString usageText(const QString &programName);

// The word that names a command on the channel to the running copy ("add", "today", ...), and back;
// commandFromWord gives None for a word that names no command.
QString commandWord(Command command);
Command commandFromWord(const QString &word);

} // namespace tockel
