#include "core/Schema.h"

#include <sqlite3.h>

namespace tockel::schema {

namespace {

// Add a step here for every change of resources/schema.sql, and stamp its version at the end of
// that file. Write the step so that it keeps every row (ALTER TABLE ... ADD COLUMN, CREATE TABLE,
// or a new table filled from the old one, then renamed).
constexpr UpgradeStep Steps[] = {
    // The schema of the first release, stamped.
    { 1, "" },
    // Today's list shows each reminder's time of day.
    { 2, "ALTER TABLE today ADD COLUMN AlarmTime VARCHAR(5) CHECK (length(AlarmTime) <= 5);" },
    // Snoozed reminders, dropped with their reminder.
    { 3,
        "CREATE TABLE IF NOT EXISTS Snooze (\n"
        "  ID         INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "  Kind       VARCHAR(20)  CHECK (length(Kind) <= 20),\n"
        "  ReminderID INTEGER,\n"
        "  Title      VARCHAR(50)  CHECK (length(Title) <= 50),\n"
        "  Task       TEXT,\n"
        "  AlarmTime  DATETIME     NOT NULL CHECK (AlarmTime GLOB\n"
        "               '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] "
        "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),\n"
        "  voice      VARCHAR(255) CHECK (length(voice) <= 255),\n"
        "  picture    VARCHAR(255) CHECK (length(picture) <= 255)\n"
        ");\n"
        "CREATE INDEX IF NOT EXISTS SnoozeAlarmTime ON Snooze (AlarmTime);\n"
        "CREATE TRIGGER IF NOT EXISTS TaskAlarmDropsSnoozes AFTER DELETE ON TaskAlarm BEGIN\n"
        "  DELETE FROM Snooze WHERE Kind = 'TaskAlarm' AND ReminderID = old.ID;\n"
        "END;\n"
        "CREATE TRIGGER IF NOT EXISTS EverydayDropsSnoozes AFTER DELETE ON Everyday BEGIN\n"
        "  DELETE FROM Snooze WHERE Kind = 'Everyday' AND ReminderID = old.ID;\n"
        "END;\n"
        "CREATE TRIGGER IF NOT EXISTS AlarmTaskWeekDropsSnoozes AFTER DELETE ON AlarmTaskWeek "
        "BEGIN\n"
        "  DELETE FROM Snooze WHERE Kind = 'AlarmTaskWeek' AND ReminderID = old.ID;\n"
        "END;\n"
        "CREATE TRIGGER IF NOT EXISTS AlarmTaskMonthDropsSnoozes AFTER DELETE ON AlarmTaskMonth "
        "BEGIN\n"
        "  DELETE FROM Snooze WHERE Kind = 'AlarmTaskMonth' AND ReminderID = old.ID;\n"
        "END;\n"
        "CREATE TRIGGER IF NOT EXISTS AlarmTaskYearDropsSnoozes AFTER DELETE ON AlarmTaskYear "
        "BEGIN\n"
        "  DELETE FROM Snooze WHERE Kind = 'AlarmTaskYear' AND ReminderID = old.ID;\n"
        "END;\n" },
};

QString errorOf(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Runs statements that give no rows; false with the engine's message in error.
bool run(sqlite3 *db, const char *sql, QString &error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? QString::fromUtf8(message) : errorOf(db);
    sqlite3_free(message);
    return false;
}

bool readVersion(sqlite3 *db, int &version, QString &error)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK) {
        error = errorOf(db);
        return false;
    }
    const bool ok = sqlite3_step(statement) == SQLITE_ROW;
    if (ok)
        version = sqlite3_column_int(statement, 0);
    else
        error = errorOf(db);
    sqlite3_finalize(statement);
    return ok;
}

} // namespace

std::span<const UpgradeStep> upgradeSteps()
{
    return Steps;
}

int currentVersion()
{
    return upgradeSteps().back().version;
}

UpgradeResult bringUpToDate(sqlite3 *db, std::span<const UpgradeStep> steps)
{
    UpgradeResult result;
    const int current = steps.empty() ? 0 : steps.back().version;
    if (!readVersion(db, result.from, result.error)) {
        result.outcome = UpgradeResult::Outcome::Failed;
        return result;
    }
    result.to = result.from;
    if (result.from == current)
        return result;
    if (result.from > current) {
        result.outcome = UpgradeResult::Outcome::Newer;
        return result;
    }
    // IMMEDIATE takes the write lock at once (waiting like any statement for a lock held
    // elsewhere), so that no other writer comes between the reading and the steps.
    if (!run(db, "BEGIN IMMEDIATE", result.error)) {
        result.outcome = UpgradeResult::Outcome::Failed;
        return result;
    }
    int version = 0;
    bool ok = readVersion(db, version, result.error);
    for (const UpgradeStep &step : steps) {
        if (!ok || version >= current)
            break;
        if (step.version <= version)
            continue;
        const QByteArray stamp = "PRAGMA user_version=" + QByteArray::number(step.version);
        ok = run(db, step.sql, result.error) && run(db, stamp.constData(), result.error);
        if (ok)
            version = step.version;
    }
    if (ok && version > current) {
        // Another program stamped a newer version meanwhile.
        run(db, "ROLLBACK", result.error);
        result.from = result.to = version;
        result.outcome = UpgradeResult::Outcome::Newer;
        return result;
    }
    if (ok)
        ok = run(db, "COMMIT", result.error);
    if (!ok) {
        QString ignored;
        if (!sqlite3_get_autocommit(db))
            run(db, "ROLLBACK", ignored);
        result.outcome = UpgradeResult::Outcome::Failed;
        return result;
    }
    result.to = version;
    result.outcome = UpgradeResult::Outcome::Upgraded;
    return result;
}

} // namespace tockel::schema
