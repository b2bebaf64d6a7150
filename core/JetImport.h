// Converting the Windows program's DB1.MDB (a Jet or ACE database) into Tockel's own database,
// once, at start-up: the reminders and the picture history come over, the original is kept beside
// it.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace tockel::jet {

// The reader child's file name, beside the program.
inline constexpr const char *ReaderName = "tockel-jet-reader";
// The name the original file is kept under (with ".1", ".2" … when that exists already).
inline constexpr const char *BackupSuffix = ".jet-backup";

struct Conversion
{
    enum class Result { NotJet, Converted, Failed };
    Result result = Result::NotJet;
    // Reminders brought over per table, and the picture history's entries.
    QMap<QString, int> rows;
    QString backupPath;
    // What the user should look at (shortened titles, rows the file lost, files not found).
    QStringList attention;
    // Why it failed.
    QString error;
    // The text of the one box shown about it (empty for NotJet).
    QString message;
};

// When databasePath is a Jet or ACE file: reads it with the reader child, writes Tockel's database
// under a temporary name beside it, keeps the original under the backup name and puts the new
// file in its place. Any failure leaves the original as it was and removes the temporary file.
// Windows paths of sounds and pictures are pointed at files of the same name under appFolder.
Conversion convertJetDatabase(
    const QString &databasePath, const QString &readerProgram, const QString &appFolder);

// The start-up step: converts appFolder's DB1.MDB when it is a Jet file and shows one box about it.
void convertJetDatabaseAtStart(const QString &appFolder);

} // namespace tockel::jet
