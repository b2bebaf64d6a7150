/*
 * Turns the arguments after the program name into one CommandLine: a Run with at most one command,
 * a Help or Version request, or an Invalid line carrying its error. The Options table maps each
 * Command to the word used both as a "--word" option and on the channel to the running copy.
 * commandWord and commandFromWord read the same seven pairs in opposite directions. The usage
 * functions put the program name into fixed lines.
 */
#include "app/CommandLine.h"

#include <array>

namespace tockel {

namespace {

struct Option
{
    Command command;
    const char *word;
};

// Each entry ties a Command to its word. Command::None has no entry, so commandWord(None) gives an
// empty string and no word maps to None.
constexpr std::array<Option, 7> Options = { {
    { Command::Add, "add" },
    { Command::Review, "review" },
    { Command::Options, "options" },
    { Command::Today, "today" },
    { Command::Wallpaper, "wallpaper" },
    { Command::About, "about" },
    { Command::Exit, "exit" },
} };

// Builds the Invalid result that parseCommandLine returns at once, so the first error ends the
// parse.
CommandLine invalid(const QString &error)
{
    CommandLine line;
    line.kind = CommandLine::Kind::Invalid;
    line.error = error;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A session manager restores a program with Qt's "-session <id>"; such a start is a plain
        // one.
        if (argument == QLatin1String("-session")) {
            // A trailing "-session" with no id after it is an error; otherwise the id is stepped
            // over so it is never read as an option.
            if (i + 1 == arguments.size())
                return invalid(QStringLiteral("-session needs a value"));
            ++i;
            continue;
        }
        CommandLine next;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            next.kind = CommandLine::Kind::Help;
        } else if (argument == QLatin1String("--version")) {
            next.kind = CommandLine::Kind::Version;
        } else {
            // Only the "--word" form is looked up: "add" or "-add" gives None and an
            // unknown-argument error, while "--add" gives Command::Add.
            const Command command = argument.startsWith(QLatin1String("--"))
                ? commandFromWord(argument.mid(2))
                : Command::None;
            if (command == Command::None)
                return invalid(QStringLiteral("unknown argument '%1'").arg(argument));
            next.command = command;
        }
        // A second option fails: after "--add --today" the line already holds Add, and after
        // "--help --add" its kind is Help. "-session" pairs are not counted.
        if (line.kind != CommandLine::Kind::Run || line.command != Command::None)
            return invalid(QStringLiteral("one option at a time"));
        line = next;
    }
    // With no arguments this stays the default, kind Run with command None: a plain start.
    return line;
}

QString usageLines(const QString &programName)
{
    return QStringLiteral(
        "Usage: %1 [--add | --review | --options | --today | --wallpaper | --about | --exit]\n"
        "       %1 --help | --version\n")
        .arg(programName);
}

QString usageText(const QString &programName)
{
    return usageLines(programName)
        + QStringLiteral(
            "\n"
            "Without an option Tockel starts in the tray; a second start does nothing.\n"
            "An option is done by the copy that runs on this display, or by a new one:\n"
            "  --add        Add A New Reminder\n"
            "  --review     Reminder Review\n"
            "  --options    Options\n"
            "  --today      Today's Reminders (as a click on the tray icon)\n"
            "  --wallpaper  the next picture of the wallpaper folder now\n"
            "  --about      About\n"
            "  --exit       end the running copy (starts none)\n"
            "  --help       show this text\n"
            "  --version    show the version\n");
}

QString commandWord(Command command)
{
    for (const Option &option : Options) {
        if (option.command == command)
            return QLatin1String(option.word);
    }
    return QString();
}

Command commandFromWord(const QString &word)
{
    for (const Option &option : Options) {
        if (word == QLatin1String(option.word))
            return option.command;
    }
    return Command::None;
}

} // namespace tockel
