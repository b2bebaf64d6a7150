-- The reminder database DB1.MDB: five reminder tables, today's snapshot and the picture history.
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

-- The schema version: the last step of core/Schema.cpp. A file made from this text needs no
-- upgrade; change both together.
PRAGMA user_version = 2;
