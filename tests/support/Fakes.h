// Recording fakes for the seams, and a temporary application folder with a real database.
#pragma once

#include "platform/AutoStart.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBoxes.h"
#include "platform/Notifications.h"
#include "platform/TrayHost.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TDataModule1;

namespace tockel::test {

class FakeClock : public Clock
{
public:
    QDateTime current = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0));
    QDateTime now() const override { return current; }
};

class FakeMessageBoxes : public MessageBoxes
{
public:
    QList<MessageRequest> shown;
    // The texts of the buttons pressed, in turn; the default button (OK) once they run out. The
    // text of an action ("Stop sound") runs it and the box stays for the next answer.
    QStringList answers;
    // The entries chosen in the lists of the boxes that have one, in turn, by text; the
    // preselected entry once they run out.
    QStringList chosen;
    // Runs while the "modal" box is open, before it answers.
    std::function<void(const MessageRequest &)> whileOpen;

    MessageAnswer show(const MessageRequest &request) override;
    QStringList texts() const;
    // The texts of a box's buttons, left to right.
    static QStringList buttonTexts(const MessageRequest &request);
    void clear() { shown.clear(); }
};

class FakeDesktop : public Desktop
{
public:
    QSize screen { 1024, 768 };
    bool activeDesktop = false;
    // Every call, as "name(args)", in order.
    QStringList calls;
    bool failWrites = false;

    // The monitors; one of the screen's size when empty.
    QList<Monitor> monitorList;
    // What watchMonitors was given; a test calls it as the desktop would.
    std::function<void()> monitorsChanged;

    QSize screenSize() override { return screen; }
    QList<Monitor> monitors() override
    {
        return monitorList.isEmpty() ? Desktop::monitors() : monitorList;
    }
    void watchMonitors(std::function<void()> changed) override { monitorsChanged = changed; }
    bool isActiveDesktopOn() override { return activeDesktop; }
    void writeDesktopValue(const QString &name, const QString &value) override;
    void sendWallpaperChange() override;
    void setShellWallpaper(const QString &path) override;
};

class FakePlayer : public MediaPlayer
{
public:
    // Every call, as "open(file)", "play", "stop", "close".
    QStringList calls;
    QString failOpenWith; // open throws this text when set

    void setFileName(const QString &fileName) override { m_fileName = fileName; }
    QString fileName() const override { return m_fileName; }
    void open() override;
    void play() override;
    void stop() override
    {
        calls << QStringLiteral("stop");
        m_playing = false;
    }
    void close() override;
    bool isOpen() const override { return m_open; }
    bool isPlaying() const override { return m_playing; }

private:
    QString m_fileName;
    bool m_open = false;
    bool m_playing = false;
};

class FakeAutoStart : public AutoStart
{
public:
    bool keyOpens = true;
    QMap<QString, QString> values;
    bool openKey() override { return keyOpens; }
    bool valueExists(const QString &name) override { return values.contains(name); }
    void writeValue(const QString &name, const QString &path) override { values[name] = path; }
    void deleteValue(const QString &name) override { values.remove(name); }
};

// A tray host that comes and goes when the test says so.
class FakeTrayHost : public TrayHost
{
public:
    Kind kind = Kind::None;
    bool watching = false;
    int asked = 0; // calls of current()

    Kind current() override
    {
        ++asked;
        return kind;
    }
    void setWatching(bool on) override { watching = on; }
    // The host appears, goes or changes kind; watchers hear of it.
    void become(Kind newKind)
    {
        kind = newKind;
        if (watching)
            Q_EMIT changed(newKind);
    }
};

// A notification service that records each notification as "summary|body".
class FakeNotifications : public Notifications
{
public:
    QStringList sent;
    void notify(const QString &summary, const QString &body) override
    {
        sent << summary + QLatin1Char('|') + body;
    }
};

// Installs the fakes as the seams for the life of the object, and restores what was there.
class FakeSeams
{
public:
    FakeSeams();
    ~FakeSeams();
    FakeClock clock;
    FakeMessageBoxes messages;
    FakeDesktop desktop;
    FakeAutoStart autoStart;
    FakeTrayHost trayHost;
    FakeNotifications notifications;
    // The players that createPlayer handed out, newest last (owned by their users).
    QList<FakePlayer *> players;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// A temporary application folder: DB1.MDB made from the shipped schema, AppFolder pointing at it,
// and a data module whose connection names that file.
class AppFolderFixture
{
public:
    explicit AppFolderFixture(bool withDatabase = true);
    ~AppFolderFixture();

    QString folder() const { return AppFolderPath; } // ends with "/"
    QString path(const QString &name) const { return AppFolderPath + name; }
    // Writes a file (creating folders), returns its path.
    QString writeFile(const QString &name, const QByteArray &content);
    // Runs one statement on a separate connection; for setting up and checking rows.
    QList<QStringList> rows(const QString &select);
    void exec(const QString &statement);

    TDataModule1 *dataModule() const { return m_module.get(); }

private:
    QTemporaryDir m_dir;
    QString AppFolderPath;
    std::unique_ptr<TDataModule1> m_module;
};

// Path of the schema file the build ships.
QString schemaPath();

} // namespace tockel::test
