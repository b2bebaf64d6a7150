-- The reminder database DB1.MDB: five reminder tables, today's snapshot, the picture history and
-- the snoozed reminders.
-- Date-times are text "YYYY-MM-DD HH:MM:SS"; widths are enforced so over-long values fail.

CREATE TABLE TaskAlarm (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  Title     VARCHAR(50)  CHECK (length(Title) <= 50),
  Task      TEXT,
  AlarmTime DATETIME     CHECK (AlarmTime IS NULL OR AlarmTime GLOB
              '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
  voice     VARCHAR(255) CHECK (length(voice) <= 255),
  picture   VARCHAR(255) CHECK (length(picture) <= 255)
);

CREATE TABLE Everyday (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  Title     VARCHAR(50)  CHECK (length(Title) <= 50),
  Task      TEXT,
  AlarmTime DATETIME     CHECK (AlarmTime IS NULL OR AlarmTime GLOB
              '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
  voice     VARCHAR(255) CHECK (length(voice) <= 255),
  picture   VARCHAR(255) CHECK (length(picture) <= 255)
);

CREATE TABLE AlarmTaskWeek (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  Title     VARCHAR(50)  CHECK (length(Title) <= 50),
  Task      TEXT,
  AlarmWeek INTEGER      CHECK (AlarmWeek IS NULL OR typeof(AlarmWeek) = 'integer'),
  AlarmTime DATETIME     CHECK (AlarmTime IS NULL OR AlarmTime GLOB
              '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
  voice     VARCHAR(255) CHECK (length(voice) <= 255),
  picture   VARCHAR(255) CHECK (length(picture) <= 255)
);

CREATE TABLE AlarmTaskMonth (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  Title     VARCHAR(50)  CHECK (length(Title) <= 50),
  Task      TEXT,
  AlarmDay  INTEGER      CHECK (AlarmDay IS NULL OR typeof(AlarmDay) = 'integer'),
  AlarmTime DATETIME     CHECK (AlarmTime IS NULL OR AlarmTime GLOB
              '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
  voice     VARCHAR(255) CHECK (length(voice) <= 255),
  picture   VARCHAR(255) CHECK (length(picture) <= 255)
);

CREATE TABLE AlarmTaskYear (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  Title     VARCHAR(50)  CHECK (length(Title) <= 50),
  Task      TEXT,
  AlarmDate DATETIME     CHECK (AlarmDate IS NULL OR AlarmDate GLOB
              '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
  voice     VARCHAR(255) CHECK (length(voice) <= 255),
  picture   VARCHAR(255) CHECK (length(picture) <= 255)
);

CREATE TABLE today (
  title     VARCHAR(50) CHECK (length(title) <= 50),
  task      TEXT,
  AlarmTime VARCHAR(5)  CHECK (length(AlarmTime) <= 5)
);

CREATE TABLE HveApp (
  filename TEXT
);
CREATE INDEX HveAppFilename ON HveApp (filename);

-- Snoozed reminders: each row is raised once at its AlarmTime and then removed. Kind names the
-- reminder's table and ReminderID its row there; deleting the reminder drops its snoozes.
CREATE TABLE Snooze (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  Kind       VARCHAR(20)  CHECK (length(Kind) <= 20),
  ReminderID INTEGER,
  Title      VARCHAR(50)  CHECK (length(Title) <= 50),
  Task       TEXT,
  AlarmTime  DATETIME     NOT NULL CHECK (AlarmTime GLOB
               '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
  voice      VARCHAR(255) CHECK (length(voice) <= 255),
  picture    VARCHAR(255) CHECK (length(picture) <= 255)
);
CREATE INDEX SnoozeAlarmTime ON Snooze (AlarmTime);
CREATE TRIGGER TaskAlarmDropsSnoozes AFTER DELETE ON TaskAlarm BEGIN
  DELETE FROM Snooze WHERE Kind = 'TaskAlarm' AND ReminderID = old.ID;
END;
CREATE TRIGGER EverydayDropsSnoozes AFTER DELETE ON Everyday BEGIN
  DELETE FROM Snooze WHERE Kind = 'Everyday' AND ReminderID = old.ID;
END;
CREATE TRIGGER AlarmTaskWeekDropsSnoozes AFTER DELETE ON AlarmTaskWeek BEGIN
  DELETE FROM Snooze WHERE Kind = 'AlarmTaskWeek' AND ReminderID = old.ID;
END;
CREATE TRIGGER AlarmTaskMonthDropsSnoozes AFTER DELETE ON AlarmTaskMonth BEGIN
  DELETE FROM Snooze WHERE Kind = 'AlarmTaskMonth' AND ReminderID = old.ID;
END;
CREATE TRIGGER AlarmTaskYearDropsSnoozes AFTER DELETE ON AlarmTaskYear BEGIN
  DELETE FROM Snooze WHERE Kind = 'AlarmTaskYear' AND ReminderID = old.ID;
END;

-- The schema version: the last step of core/Schema.cpp. A file made from this text needs no
-- upgrade; change both together.
PRAGMA user_version = 3;
