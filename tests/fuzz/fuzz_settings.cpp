// libFuzzer target: the settings reader. Any text parses without fault, and a value written into
// such a file reads back as written, while the other values of the file stay as they were.
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

struct Entry
{
    const char *section;
    const char *key;
};

const Entry Entries[] = { { "WallPaper", "DIR" }, { "WallPaper", "Wheel Interval" },
    { "Run", "AutoRun" }, { "Skin", "Skin" }, { "Colors", "Window" } };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const TIniFile parsed = TIniFile::fromText(text);
    QString before[std::size(Entries)];
    for (std::size_t i = 0; i < std::size(Entries); ++i)
        before[i] = parsed.ReadString(QLatin1String(Entries[i].section),
            QLatin1String(Entries[i].key), QStringLiteral("<absent>"));

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cfg.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(text) != text.size())
            __builtin_trap();
    }
    // A value of printable ASCII taken from the input's first bytes.
    QString value;
    for (std::size_t i = 0; i < size && i < 40; ++i)
        value += QLatin1Char(char(0x20 + data[i] % 0x5f));
    TIniFile(path).WriteString(QStringLiteral("Skin"), QStringLiteral("Skin"), value);

    const TIniFile reread(path);
    if (reread.ReadString(QStringLiteral("Skin"), QStringLiteral("Skin"), QString())
        != value.trimmed())
        __builtin_trap(); // the written value did not come back
    for (std::size_t i = 0; i < std::size(Entries); ++i) {
        if (qstrcmp(Entries[i].section, "Skin") == 0)
            continue;
        if (reread.ReadString(QLatin1String(Entries[i].section), QLatin1String(Entries[i].key),
                QStringLiteral("<absent>"))
            != before[i])
            __builtin_trap(); // a write changed another value
    }
    return 0;
}
