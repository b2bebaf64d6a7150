/*
 * Keeps desktop wallpaper values as escaped text in one INI section. write first makes the file's
 * missing folders with makeFolder, then opens a TIniFile and writes the escaped value, turning
 * every failure into one Error that names the value, the file and the reason. read opens the file
 * afresh on each call and unescapes what it finds.
 */
#include "platform/linux/DesktopValues.h"

#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tockel {

namespace {

const QString Section = QStringLiteral("Control Panel\\Desktop");

// Each character is looked at once, so "a\b" plus a line feed becomes "a\\b\n" as plain text, and
// unescaped gives the original back.
QString escaped(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone backslash at the end is kept as it is, and an unknown pair such as "\x" gives
        // just "x".
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

// Makes folder and the folders above it that are missing; empty when it is there, else the
// first part that could not be made with the system's reason.
QString makeFolder(const QString &folder)
{
    QStringList missing;
    QString existing = QDir::cleanPath(folder);
    // Walks up to the nearest path that exists; the root is its own parent, so the walk stops
    // there.
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path()) {
        missing.prepend(existing);
        existing = QFileInfo(existing).path();
    }
    if (!QFileInfo(existing).isDir())
        return QStringLiteral("%1 is not a folder").arg(existing);
    for (const QString &part : std::as_const(missing)) {
        // A folder that another process made in the meantime (EEXIST) counts as made.
        if (::mkdir(QFile::encodeName(part).constData(), 0777) != 0 && errno != EEXIST)
            return QStringLiteral("the folder %1 cannot be made: %2")
                .arg(part, qt_error_string(errno));
    }
    return {};
}

} // namespace

DesktopValues::DesktopValues()
    : m_file(defaultFile())
{
}

DesktopValues::DesktopValues(const QString &file)
    : m_file(file)
{
}

QString DesktopValues::defaultFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules require.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Tockel/desktop.ini");
}

void DesktopValues::write(const QString &name, const QString &value)
{
    const auto failure = [&](const QString &reason) {
        return Error(
            QStringLiteral("Failed to set data for '%1' in %2: %3").arg(name, m_file, reason));
    };
    const QString why = makeFolder(QFileInfo(m_file).absolutePath());
    if (!why.isEmpty())
        throw failure(why);
    // Opening and writing are caught apart so that a write failure can report the file's own
    // writeError() text.
    std::optional<TIniFile> ini;
    try {
        ini.emplace(m_file);
    } catch (const Error &e) {
        throw failure(e.message());
    }
    try {
        ini->WriteString(Section, name, escaped(value));
    } catch (const Error &) {
        throw failure(ini->writeError());
    }
}

QString DesktopValues::read(const QString &name) const
{
    // A missing name reads as the empty default, which unescaped leaves empty.
    return unescaped(TIniFile(m_file).ReadString(Section, name, QString()));
}

} // namespace tockel
