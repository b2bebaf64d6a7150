// The settings file: plain INI text, section and key names matched without regard to case.
// Each instance reads the file once when made; each write updates the file at once.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class TIniFile
{
public:
    // Reads the file at most once; throws tockel::Error when a pipe, a device or a file larger
    // than a settings file can be stands at the path. A missing or unreadable file reads as empty.
    explicit TIniFile(const QString &path);
    // Settings parsed from text, bound to no file (writes fail).
    static TIniFile fromText(const QByteArray &text);
    TIniFile(TIniFile &&) noexcept;
    ~TIniFile();

    // The value, or def when the key is absent; a present empty value reads as "".
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Creates the file and section when missing, replaces the value; throws
    // tockel::Error("Unable to write to <path>") when the file cannot be written.
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Why the last WriteString failed, as the system said it.
    QString writeError() const { return m_writeError; }

private:
    TIniFile();
    void load(const QByteArray &bytes);

    struct Data;
    QString m_path;
    QString m_writeError;
    std::unique_ptr<Data> m_data;
};
