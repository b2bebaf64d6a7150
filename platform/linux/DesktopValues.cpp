#include "platform/linux/DesktopValues.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace tockel {

namespace {

const QString Section = QStringLiteral("[Control Panel\\Desktop]");

QString escaped(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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

bool isSectionLine(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

bool isOurSection(const QString &line)
{
    return line.trimmed().compare(Section, Qt::CaseInsensitive) == 0;
}

// The name of a "Name=value" line, or an empty text.
QString nameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq <= 0 ? QString() : line.left(eq).trimmed();
}

// The file's lines; false when it exists but cannot be read.
bool readLines(const QString &file, QStringList &lines)
{
    lines.clear();
    QFile in(file);
    if (!in.exists())
        return true;
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(in.readAll());
    lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return true;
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
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Tockel/desktop.ini");
}

void DesktopValues::write(const QString &name, const QString &value)
{
    const Error failure(QStringLiteral("Failed to set data for '%1'").arg(name));
    QStringList lines;
    if (!readLines(m_file, lines) || !QDir().mkpath(QFileInfo(m_file).absolutePath()))
        throw failure;

    const QString entry = name + QLatin1Char('=') + escaped(value);
    qsizetype sectionAt = -1;
    qsizetype sectionEnd = lines.size();
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isSectionLine(lines.at(i))) {
            if (sectionAt >= 0) {
                sectionEnd = i;
                break;
            }
            if (isOurSection(lines.at(i)))
                sectionAt = i;
            continue;
        }
        if (sectionAt >= 0 && nameOf(lines.at(i)).compare(name, Qt::CaseInsensitive) == 0) {
            lines[i] = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        if (sectionAt < 0) {
            lines << Section << entry;
        } else {
            // After the section's last value, before any blank lines that end it.
            qsizetype at = sectionEnd;
            while (at > sectionAt + 1 && lines.at(at - 1).trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }

    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly)
        || out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0
        || !out.commit())
        throw failure;
}

QString DesktopValues::read(const QString &name) const
{
    QStringList lines;
    if (!readLines(m_file, lines))
        return {};
    bool inSection = false;
    for (const QString &line : lines) {
        if (isSectionLine(line)) {
            inSection = isOurSection(line);
            continue;
        }
        if (inSection && nameOf(line).compare(name, Qt::CaseInsensitive) == 0)
            return unescaped(line.mid(line.indexOf(QLatin1Char('=')) + 1));
    }
    return {};
}

} // namespace tockel
