/*
 * Defines the program-wide values and helper routines of the header. The date texts come from the
 * clock in seams, and autostart goes through the AutoStart store. The sound and SQL routines show
 * their failures with showMessage themselves, so the caller gets only a bool or a result string.
 */
#include "app/TheGlobal.h"

#include "core/Data.h"
#include "platform/AutoStart.h"
#include "platform/BoundedRead.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBoxes.h"
#include "platform/Seams.h"
#include "platform/VersionNote.h"

#include <QCoreApplication>

using namespace tockel;

QString AppFolder;
QString LastWallpaperDay;

QString TodayText()
{
    const QDate today = seams().clock->now().date();
    // No padding here, so 5 March 2024 gives "2024-3-5", unlike TodayDigits.
    return QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day());
}

QString TodayDigits()
{
    const QDate today = seams().clock->now().date();
    // Month and day are padded to two digits with '0', so 5 March 2024 gives "20240305".
    return QStringLiteral("%1%2%3")
        .arg(today.year())
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(today.day(), 2, 10, QLatin1Char('0'));
}

QString GetVersionText()
{
    return versionTextOf(QCoreApplication::applicationFilePath());
}

void AddAutoRun(const QString &name, const QString &data)
{
    AutoStart *store = seams().autoStart;
    if (!store->openKey())
        return;
    // An existing value is kept as it is; only a missing one is written.
    if (!store->valueExists(name))
        store->writeValue(name, data);
}

void RemoveAutoRun(const QString &name)
{
    AutoStart *store = seams().autoStart;
    if (store->openKey())
        store->deleteValue(name);
}

bool IsActiveDesktopOn()
{
    return seams().desktop->isActiveDesktopOn();
}

bool PlaySoundFile(const QString &fileName, MediaPlayer &player)
{
    if (Trim(fileName).isEmpty())
        return false;
    // By the real bytes of the program's folder; a pipe or device goes on to the player, which
    // refuses it with its message.
    const FileState state = fileStateOf(fileName);
    // Every other state is logged and refused before the player is touched.
    if (state != FileState::Regular && state != FileState::Special) {
        qCWarning(
            lcDue, "no sound played: %s is not a file that can be read", qUtf8Printable(fileName));
        return false;
    }
    try {
        player.setFileName(fileName);
        player.open();
        player.play();
        return true;
    } catch (const std::exception &e) {
        showMessage(errorText(e));
        return false;
    }
}

static QString withErrorWord(const std::exception &e)
{
    return errorText(e) + QStringLiteral("\r\n错误");
}

void ExecSql(const QString &statement, QString &result, AdoQuery &query)
{
    // Set first so that a statement that throws reports nothing else; the query is closed before
    // and after, also on failure, so it is left closed either way.
    result = QStringLiteral("Success");
    try {
        query.close();
        query.setSql(statement);
        query.execSql();
        query.close();
    } catch (const std::exception &e) {
        query.close();
        result = withErrorWord(e);
        showMessage(result);
    }
}

void OpenSql(const QString &statement, QString &result, AdoQuery &query)
{
    result = QStringLiteral("Success");
    try {
        query.close();
        query.setSql(statement);
        query.open();
    } catch (const std::exception &e) {
        // On failure both the error and the statement are shown before the query is closed; on
        // success the query stays open for reading.
        result = withErrorWord(e);
        showMessage(result);
        showMessage(statement);
        query.close();
    }
}

QString QuotedStr(const QString &text)
{
    QString doubled = text;
    // "it's" becomes 'it''s', with the inner quote doubled and the whole text wrapped in single
    // quotes.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString Trim(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Every code unit up to U+0020 counts as blank, so tabs, newlines and other control characters
    // are cut too; an all-blank text gives an empty string.
    while (start < end && text.at(start).unicode() <= ' ')
        ++start;
    while (end > start && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(start, end - start);
}
