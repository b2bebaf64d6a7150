// libFuzzer target: the Exec line of the autostart entry. For any program path, the line is read
// back by the Desktop Entry rules (string escapes, quoting, field codes) and by what the launchers
// then run (env and its arguments, sh -c), and must start exactly that path.
#include "platform/linux/XdgAutoStart.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

[[noreturn]] void fail()
{
    __builtin_trap();
}

// The string value type: \s \n \t \r \\ .
QString unescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i == value.size())
            fail();
        switch (value.at(i).unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            fail();
        }
    }
    return out;
}

bool isReserved(QChar c)
{
    return QStringLiteral(" \t\n\"'\\><~|&;$*?#()`").contains(c);
}

// Splits by the quoting rules; arguments keep their field codes.
QStringList splitArguments(const QString &line)
{
    QStringList args;
    QString current;
    bool inArg = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u' ') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == u'"') {
            for (++i;; ++i) {
                if (i == line.size())
                    fail(); // unterminated quote
                const QChar q = line.at(i);
                if (q == u'"')
                    break;
                if (q == u'\\') {
                    if (++i == line.size())
                        fail();
                    const QChar e = line.at(i);
                    if (e != u'"' && e != u'`' && e != u'$' && e != u'\\')
                        fail();
                    current += e;
                    continue;
                }
                if (q == u'`' || q == u'$')
                    fail(); // must be escaped inside quotes
                current += q;
            }
            continue;
        }
        if (isReserved(c))
            fail(); // a reserved character outside quotes
        current += c;
    }
    if (inArg)
        args << current;
    return args;
}

// Field codes: only "%%" may occur, and it stands for "%".
QString expandFieldCodes(const QString &arg)
{
    QString out;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg.at(i) != u'%') {
            out += arg.at(i);
            continue;
        }
        if (i + 1 == arg.size() || arg.at(i + 1) != u'%')
            fail();
        out += u'%';
        ++i;
    }
    return out;
}

// What runs: the path of the program that the launcher's command ends up starting.
QString programRun(const QStringList &raw)
{
    if (raw.isEmpty())
        fail();
    // Some launchers take the program word as it stands, without expanding "%%".
    if (raw.at(0).contains(u'%'))
        fail();
    QStringList args;
    for (const QString &a : raw)
        args << expandFieldCodes(a);
    if (args.at(0) == u"env") {
        QString folder;
        qsizetype i = 1;
        if (i < args.size() && args.at(i) == u"-C") {
            if (i + 1 >= args.size())
                fail();
            folder = args.at(i + 1);
            i += 2;
        }
        if (i + 1 != args.size())
            fail();
        const QString command = args.at(i);
        if (command.contains(u'=') || command.startsWith(u'-'))
            fail(); // env would take it for a variable or an option
        if (folder.isEmpty())
            return command;
        if (!command.startsWith(QStringLiteral("./")))
            fail();
        return folder + u'/' + command.mid(2);
    }
    if (args.at(0) == u"sh") {
        if (args.size() != 4 || args.at(1) != u"-c" || args.at(2) != QStringLiteral("exec \"$0\""))
            fail();
        return args.at(3);
    }
    if (args.size() != 1)
        fail();
    return args.at(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString tail = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = QStringLiteral("/") + tail;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // A program is a file: no NUL, a name that is not empty, "." or "..".
    if (path.contains(QChar(0)) || name.isEmpty() || name == u"." || name == u"..")
        return 0;
    const QString line = tockel::XdgAutoStart::execLine(path);
    if (line.contains(u'\n') || line.contains(u'\r'))
        fail(); // a second key could follow
    if (programRun(splitArguments(unescapeValue(line))) != path)
        fail();
    return 0;
}
