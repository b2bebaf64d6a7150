/*
 * Finds and deletes the temporaries an interrupted save leaves beside a file. The folder is listed
 * with a wildcard on the base name, each hit must match the exact leftover shape, and only regular
 * files that are not links are removed.
 */
#include "platform/LeftoverFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tockel {

bool isLeftoverSaveName(const QString &candidate, const QString &baseName)
{
    // The temporary's suffix length: for "notes.ini", "notes.ini.a1B2c3" (9+1+6 = 16 characters)
    // matches, but "notes.ini.bak" does not.
    constexpr qsizetype SuffixLength = 6;
    if (baseName.isEmpty() || candidate.size() != baseName.size() + 1 + SuffixLength
        || !candidate.startsWith(baseName) || candidate.at(baseName.size()) != QLatin1Char('.'))
        return false;
    for (qsizetype i = baseName.size() + 1; i < candidate.size(); ++i) {
        const char16_t c = candidate.at(i).unicode();
        const bool alnum
            = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!alnum)
            return false;
    }
    return true;
}

QStringList removeLeftoverSaveFiles(const QString &file)
{
    const QFileInfo info(file);
    const QString baseName = info.fileName();
    QDir folder = info.dir();
    QStringList removed;
    if (baseName.isEmpty() || !folder.exists())
        return removed;
    // The wildcard only narrows the listing and still lets through names like "notes.ini.bak",
    // which the exact check drops; Hidden and System keep files the listing would otherwise skip.
    const QStringList names = folder.entryList(
        { baseName + QStringLiteral(".*") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!isLeftoverSaveName(name, baseName))
            continue;
        const QString path = folder.filePath(name);
        // Never a folder, a link or anything else that only happens to carry such a name.
        const QFileInfo candidate(path);
        if (candidate.isSymLink() || !candidate.isFile())
            continue;
        // A file that cannot be removed is passed over and left out of the result.
        if (QFile::remove(path))
            removed << path;
    }
    return removed;
}

} // namespace tockel
