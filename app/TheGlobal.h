// Common routines and program-wide values: dates as text, the version text, the autostart entry,
// the desktop-shell test, sound playing, and the statement routines of the data module.
#pragma once

#include <QString>

class AdoQuery;
namespace tockel {
class MediaPlayer;
}

// The executable's folder with a trailing "/"; every file of the program lies in it.
extern QString AppFolder;
// TodayText of the day on which the wallpaper action last completed; empty until then.
extern QString LastWallpaperDay;

// Today as year-month-day without leading zeros ("2024-3-5").
QString TodayText();
// Today as eight digits ("20240305").
QString TodayDigits();
// The executable's file version as four dotted numbers; "0.0.0.0" when it carries none.
QString GetVersionText();

void AddAutoRun(const QString &name, const QString &data);
void RemoveAutoRun(const QString &name);
bool IsActiveDesktopOn();
// True when the sound started playing.
bool PlaySoundFile(const QString &fileName, tockel::MediaPlayer &player);

// Run one statement / open one selection; the result is "Success" or the error text, which has
// already been shown.
void ExecSql(const QString &statement, QString &result, AdoQuery &query);
void OpenSql(const QString &statement, QString &result, AdoQuery &query);

// The text as an SQL text literal: in single quotes, each single quote inside doubled.
QString QuotedStr(const QString &text);
// The text without leading and trailing blanks and control characters.
QString Trim(const QString &text);
