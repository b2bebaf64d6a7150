// The schema version of DB1.MDB, kept in the file's PRAGMA user_version, and the upgrades that
// bring an older file to the version of this program.
//
// A schema change is one entry at the end of upgradeSteps() in Schema.cpp (the next version
// number and its SQL) plus the same change in resources/schema.sql, whose last line stamps the new
// version. A file made from resources/schema.sql then needs no upgrade, and every kept file gets
// the step the first time it is opened.
//
// Version 0 is a file without a stamp: the schema as it stood before versions were kept, which
// every older DB1.MDB has. Version 1 is that same schema, stamped.
#pragma once

#include <QString>

#include <span>

struct sqlite3;

namespace tockel::schema {

struct UpgradeStep
{
    int version; // the version the file has after this step
    const char *sql; // one or more statements; empty for a step that only stamps
};

// The program's steps, oldest first, each one version above the one before.
std::span<const UpgradeStep> upgradeSteps();
// The version of the schema this program writes and reads: the last step's.
int currentVersion();

struct UpgradeResult
{
    enum class Outcome {
        UpToDate, // the file had the current version
        Upgraded, // the missing steps were applied
        Newer, // the file comes from a newer program; left as it is
        Failed // a step failed; the file is as it was before
    };
    Outcome outcome = Outcome::UpToDate;
    int from = 0; // the file's version when opened
    int to = 0; // its version now
    QString error; // the engine's message when a step failed
};

// Reads the file's version and applies the steps it lacks, all in one transaction: a failure in
// any step leaves the file as it was, every row kept. Steps are given for tests; the program uses
// upgradeSteps().
UpgradeResult bringUpToDate(sqlite3 *db, std::span<const UpgradeStep> steps = upgradeSteps());

} // namespace tockel::schema
