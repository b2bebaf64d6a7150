// The settings file: plain INI text, section and key names matched without regard to case.
// Each instance reads the file once when made; each write updates the file at once.
#pragma once

#include <QString>
#include <memory>

class TIniFile
{
public:
    explicit TIniFile(const QString &path);
    ~TIniFile();

    // The value, or def when the key is absent; a present empty value reads as "".
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Creates the file and section when missing, replaces the value; throws
    // tockel::Error("Unable to write to <path>") when the file cannot be written.
    void WriteString(const QString &section, const QString &key, const QString &value);

private:
    struct Data;
    QString m_path;
    std::unique_ptr<Data> m_data;
};
