#include "platform/VersionNote.h"

#include <QFile>
#include <cstring>
#include <elf.h>
#include <string_view>

namespace tockel {

namespace {

constexpr char NoteName[] = "Tockel"; // owner name of the note, type 1

template <class T> bool readAt(std::string_view data, quint64 offset, T &out)
{
    // The offset is checked first, then the room left after it, so no addition can overflow.
    if (offset > quint64(data.size()) || quint64(data.size()) - offset < sizeof(T))
        return false;
    std::memcpy(&out, data.data() + offset, sizeof(T));
    return true;
}

// Walks the notes of one SHT_NOTE section for ours.
QString findInNotes(std::string_view data, quint64 offset, quint64 size)
{
    const quint64 end = offset + size;
    if (end < offset || end > quint64(data.size()))
        return {};
    quint64 pos = offset;
    while (pos + 12 <= end) {
        quint32 header[3];
        if (!readAt(data, pos, header))
            return {};
        const quint64 nameSize = header[0];
        const quint64 descSize = header[1];
        const quint64 namePos = pos + 12;
        // Name and body are each padded to four bytes. The 7-byte name with its null takes 8, so
        // the body starts at pos+20 and the next note at pos+36.
        const quint64 descPos = namePos + ((nameSize + 3) & ~quint64(3));
        const quint64 next = descPos + ((descSize + 3) & ~quint64(3));
        // A note that runs past the section, or a sum that wraps and does not move forward, ends
        // the walk.
        if (next > end || next <= pos)
            return {};
        if (header[2] == 1 && nameSize == sizeof(NoteName) && descSize == 16
            && std::memcmp(data.data() + namePos, NoteName, sizeof(NoteName)) == 0) {
            quint32 v[4];
            std::memcpy(v, data.data() + descPos, sizeof(v));
            return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
        }
        pos = next;
    }
    return {};
}

template <class Ehdr, class Shdr> QString findVersion(std::string_view data)
{
    Ehdr eh;
    // A header with a different section entry size is refused, because each entry is read as one
    // Shdr.
    if (!readAt(data, 0, eh) || eh.e_shentsize != sizeof(Shdr))
        return {};
    for (quint64 i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        if (!readAt(data, eh.e_shoff + i * sizeof(Shdr), sh))
            return {};
        if (sh.sh_type != SHT_NOTE)
            continue;
        const QString found = findInNotes(data, sh.sh_offset, sh.sh_size);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

QString versionTextOf(const QString &path)
{
    static const QString none = QStringLiteral("0.0.0.0");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return none;
    const QByteArray bytes = file.readAll();
    const std::string_view data(bytes.constData(), size_t(bytes.size()));
    if (data.size() < EI_NIDENT || std::memcmp(data.data(), ELFMAG, SELFMAG) != 0)
        return none;
    QString found;
    if (data[EI_CLASS] == ELFCLASS64)
        found = findVersion<Elf64_Ehdr, Elf64_Shdr>(data);
    else if (data[EI_CLASS] == ELFCLASS32)
        found = findVersion<Elf32_Ehdr, Elf32_Shdr>(data);
    return found.isEmpty() ? none : found;
}

} // namespace tockel
