#include "platform/IniFile.h"

#include "platform/BoundedRead.h"
#include "platform/Error.h"

#include <QFile>
#include <QSaveFile>
// Texts are kept as UTF-8 bytes; names compare without regard to ASCII case (CSimpleIniA).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <string>

struct TIniFile::Data
{
    // UTF-8, no multi-line values. Keys given more than once are all kept, so that a read gives
    // the first one, as the profile readers of the settings format do.
    CSimpleIniA ini { true, true, false };
};

TIniFile::TIniFile(const QString &path)
    : m_path(path)
    , m_data(std::make_unique<Data>())
{
    const tockel::BoundedReadResult read = tockel::readBoundedFile(path, tockel::SettingsFileLimit);
    // A pipe, a device or an absurdly large file in place of the settings is refused with a
    // message; a file that is missing or cannot be opened reads as empty.
    if (read.tooLarge || read.state == tockel::FileState::Special)
        throw tockel::Error(tockel::boundedReadError(path, read, tockel::SettingsFileLimit));
    if (read.ok())
        load(read.bytes);
}

TIniFile TIniFile::fromText(const QByteArray &text)
{
    TIniFile ini;
    ini.load(text);
    return ini;
}

TIniFile::TIniFile()
    : m_data(std::make_unique<Data>())
{
}

TIniFile::TIniFile(TIniFile &&) noexcept = default;

void TIniFile::load(const QByteArray &bytes)
{
    // Text the parser refuses reads as an empty file: every key gives its default.
    if (m_data->ini.LoadData(bytes.constData(), size_t(bytes.size())) < 0)
        m_data->ini.Reset();
}

TIniFile::~TIniFile() = default;

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const char *value = m_data->ini.GetValue(s.constData(), k.constData(), nullptr);
    return value ? QString::fromUtf8(value) : def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray s = section.toUtf8();
    QByteArray k = key.toUtf8();
    // An existing key keeps the spelling the file gives it. (A copy: the replacing write below
    // frees the stored name.)
    CSimpleIniA::TNamesDepend keys;
    m_data->ini.GetAllKeys(s.constData(), keys);
    for (const CSimpleIniA::Entry &entry : keys) {
        if (key.compare(QString::fromUtf8(entry.pItem), Qt::CaseInsensitive) == 0) {
            k = QByteArray(entry.pItem);
            break;
        }
    }
    // A line break in a value would start a new entry; INI values are single lines.
    QString line = value;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray v = line.toUtf8();
    // A write replaces every copy of the key with the one new value.
    const SI_Error rc
        = m_data->ini.SetValue(s.constData(), k.constData(), v.constData(), nullptr, true);
    std::string text;
    if (rc < 0 || m_data->ini.Save(text) < 0) {
        m_writeError = QStringLiteral("the settings cannot be put into text");
        throw tockel::Error(QStringLiteral("Unable to write to %1").arg(m_path));
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        m_writeError = file.errorString();
        throw tockel::Error(QStringLiteral("Unable to write to %1").arg(m_path));
    }
}
