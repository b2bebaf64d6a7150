/*
 * Implements the recording fakes and the fixture declared in the header. The message-box fake
 * answers each box from queued button and list texts, and the desktop and player fakes log their
 * calls as text. FakeSeams swaps the global seams for its own members in its constructor and puts
 * the saved ones back in its destructor. AppFolderFixture builds a temporary folder holding an
 * SQLite file made from the schema, points the globals AppFolder and DataModule1 at it, and opens
 * a fresh named connection for each rows or exec call.
 */
#include "tests/support/Fakes.h"

#include "app/TheGlobal.h"
#include "core/Data.h"
#include "platform/Error.h"
#include "platform/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <sqlite3.h>

namespace tockel::test {

// Records the request and runs whileOpen first. A queued list entry becomes its index by text, an
// unknown one aborts. Each queued answer then either runs every action of that text, and the loop
// takes the next answer, or becomes the index of the button with that text. Example: answers Stop
// sound, Cancel on a box with buttons OK, Cancel runs the action and returns button 1.
MessageAnswer FakeMessageBoxes::show(const MessageRequest &request)
{
    shown.append(request);
    if (whileOpen)
        whileOpen(request);
    int choice = request.choice;
    if (!request.choices.isEmpty() && !chosen.isEmpty()) {
        const QString entry = chosen.takeFirst();
        choice = int(request.choices.indexOf(entry));
        if (choice < 0)
            qFatal(
                "the box \"%s\" has no entry \"%s\"", qPrintable(request.text), qPrintable(entry));
    }
    for (;;) {
        if (answers.isEmpty())
            return { defaultAnswer(request).button, choice };
        const QString pressed = answers.takeFirst();
        bool acted = false;
        for (const MessageAction &action : request.actions) {
            // An action with no run function does not count; its text is then looked up among the
            // buttons.
            if (action.text == pressed && action.run) {
                action.run();
                acted = true;
            }
        }
        if (acted)
            continue;
        const int button = int(buttonTexts(request).indexOf(pressed));
        if (button < 0)
            qFatal("the box \"%s\" has no button \"%s\"", qPrintable(request.text),
                qPrintable(pressed));
        return { button, choice };
    }
}

QStringList FakeMessageBoxes::buttonTexts(const MessageRequest &request)
{
    QStringList out;
    for (const MessageButton &button : request.buttons)
        out << button.text;
    return out;
}

QStringList FakeMessageBoxes::texts() const
{
    QStringList out;
    for (const auto &r : shown)
        out << r.text;
    return out;
}

void FakeDesktop::writeDesktopValue(const QString &name, const QString &value)
{
    // Throws before logging, so a failed write leaves no entry in calls.
    if (failWrites)
        throw Error(QStringLiteral("Failed to set data for '%1'").arg(name));
    calls << QStringLiteral("write(%1=%2)").arg(name, value);
}

void FakeDesktop::sendWallpaperChange()
{
    calls << QStringLiteral("change()");
}

void FakeDesktop::setShellWallpaper(const QString &path)
{
    calls << QStringLiteral("shell(%1)").arg(path);
}

void FakePlayer::open()
{
    // Closing first logs close only if a file was open; with failOpenWith set, the open is logged,
    // then thrown, and the player stays closed.
    close();
    calls << QStringLiteral("open(%1)").arg(m_fileName);
    if (!failOpenWith.isEmpty())
        throw Error(failOpenWith);
    m_open = true;
}

void FakePlayer::play()
{
    calls << QStringLiteral("play");
    m_playing = true;
}

void FakePlayer::close()
{
    if (m_open)
        calls << QStringLiteral("close");
    m_open = false;
    m_playing = false;
}

struct FakeSeams::Saved
{
    Seams seams;
};

// The whole Seams struct is copied before its pointers are redirected to this object's members, so
// the object must outlive every use of the seams; players keeps raw pointers only, each player
// being owned by the caller's unique_ptr.
FakeSeams::FakeSeams()
    : m_saved(std::make_unique<Saved>())
{
    Seams &s = seams();
    m_saved->seams = s;
    s.clock = &clock;
    s.messages = &messages;
    s.desktop = &desktop;
    s.autoStart = &autoStart;
    s.trayHost = &trayHost;
    s.notifications = &notifications;
    s.createPlayer = [this] {
        auto player = std::make_unique<FakePlayer>();
        players.append(player.get());
        return std::unique_ptr<MediaPlayer>(std::move(player));
    };
}

FakeSeams::~FakeSeams()
{
    seams() = m_saved->seams;
}

QString schemaPath()
{
    return QStringLiteral(TOCKEL_SCHEMA_FILE);
}

AppFolderFixture::AppFolderFixture(bool withDatabase)
{
    // Set first because path() builds on it; the file named DB1.MDB is made by SQLite from the
    // whole schema script.
    AppFolderPath = m_dir.path() + QLatin1Char('/');
    if (withDatabase) {
        QFile schema(schemaPath());
        if (!schema.open(QIODevice::ReadOnly))
            qFatal("cannot read the schema");
        const QByteArray sql = schema.readAll();
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(path(QStringLiteral("DB1.MDB")));
        char *error = nullptr;
        if (sqlite3_open(file.constData(), &db) != SQLITE_OK
            || sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("cannot make the database: %s", error ? error : "open failed");
        sqlite3_close(db);
    }
    AppFolder = AppFolderPath;
    LastWallpaperDay.clear();
    m_module = std::make_unique<TDataModule1>();
    m_module->ADOConnection1.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + AppFolderPath
        + QStringLiteral("DB1.MDB;Persist Security Info=False"));
    DataModule1 = m_module.get();
}

AppFolderFixture::~AppFolderFixture()
{
    // Clears the global only if it still points at this module, since a later fixture may have
    // replaced it.
    if (DataModule1 == m_module.get())
        DataModule1 = nullptr;
    m_module.reset();
    AppFolder.clear();
}

QString AppFolderFixture::writeFile(const QString &name, const QByteArray &content)
{
    const QString full = path(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write a fixture file");
    return full;
}

namespace {

template <class F> void withConnection(const QString &file, F f)
{
    const QString name = QStringLiteral("fixture-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open the fixture database");
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QList<QStringList> AppFolderFixture::rows(const QString &select)
{
    QList<QStringList> out;
    withConnection(path(QStringLiteral("DB1.MDB")), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(select))
            qFatal("fixture select failed: %s", qPrintable(q.lastError().text()));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << row;
        }
    });
    return out;
}

void AppFolderFixture::exec(const QString &statement)
{
    withConnection(path(QStringLiteral("DB1.MDB")), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(statement))
            qFatal("fixture statement failed: %s", qPrintable(q.lastError().text()));
    });
}

} // namespace tockel::test
