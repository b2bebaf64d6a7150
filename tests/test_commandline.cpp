// The command line: its parsing, the usage text, the words on the channel, and each command run on
// the main window as its menu item or the left click would.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/test.h"
#include "forms/Unit1.h"
#include "platform/TrayHost.h"
#include "support/Fakes.h"
#include "support/MalformedPictures.h"
#include "support/ModalHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tockel;
using namespace tockel::test;

// Registers the two enums with QMetaType so that they can serve as QTest columns and be read back
// with QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(tockel::CommandLine::Kind)
Q_DECLARE_METATYPE(tockel::Command)

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void usageNamesTheProgramAndEveryOption();
    void wordsGoBothWays();
    void runCommandOpensItsWindow_data();
    void runCommandOpensItsWindow();
    void runTodayWhileTheListIsOpenDoesNothing();
    void runWallpaperShowsTheNextPicture_data();
    void runWallpaperShowsTheNextPicture();
    // After the wallpaper cases: the exit it runs ends every event loop of this process, the
    // rendering's too.
    void runExitEndsTheProgram();
    void noTrayTextNamesTheCommands();
    void noTrayNotification_data();
    void noTrayNotification();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Kind>("kind");
    QTest::addColumn<Command>("command");
    using K = CommandLine::Kind;
    QTest::addRow("no argument") << QStringList {} << K::Run << Command::None;
    QTest::addRow("--add") << QStringList { "--add" } << K::Run << Command::Add;
    QTest::addRow("--review") << QStringList { "--review" } << K::Run << Command::Review;
    QTest::addRow("--options") << QStringList { "--options" } << K::Run << Command::Options;
    QTest::addRow("--today") << QStringList { "--today" } << K::Run << Command::Today;
    QTest::addRow("--wallpaper") << QStringList { "--wallpaper" } << K::Run << Command::Wallpaper;
    QTest::addRow("--about") << QStringList { "--about" } << K::Run << Command::About;
    QTest::addRow("--exit") << QStringList { "--exit" } << K::Run << Command::Exit;
    QTest::addRow("--help") << QStringList { "--help" } << K::Help << Command::None;
    QTest::addRow("-h") << QStringList { "-h" } << K::Help << Command::None;
    QTest::addRow("--version") << QStringList { "--version" } << K::Version << Command::None;
    // -session consumes the next argument as its value, so "10abc" is not rejected as a bare word,
    // and a command may still follow the pair.
    QTest::addRow("session restore")
        << QStringList { "-session", "10abc" } << K::Run << Command::None;
    QTest::addRow("session restore with a command")
        << QStringList { "-session", "10abc", "--today" } << K::Run << Command::Today;
    // With -session last there is no value for it to consume, so the line is Invalid rather than
    // Run.
    QTest::addRow("session without its value")
        << QStringList { "-session" } << K::Invalid << Command::None;
    QTest::addRow("unknown option") << QStringList { "--some" } << K::Invalid << Command::None;
    QTest::addRow("bare word") << QStringList { "add" } << K::Invalid << Command::None;
    QTest::addRow("single dash") << QStringList { "-add" } << K::Invalid << Command::None;
    QTest::addRow("other case") << QStringList { "--Add" } << K::Invalid << Command::None;
    QTest::addRow("with a value") << QStringList { "--add=now" } << K::Invalid << Command::None;
    QTest::addRow("two dashes alone") << QStringList { "--" } << K::Invalid << Command::None;
    QTest::addRow("empty argument") << QStringList { "" } << K::Invalid << Command::None;
    // At most one option is allowed per line. A second one makes the whole line Invalid and drops
    // the command already read, even when it repeats the first or follows --help.
    QTest::addRow("two commands") << QStringList { "--add", "--exit" } << K::Invalid
                                  << Command::None;
    QTest::addRow("a command twice")
        << QStringList { "--add", "--add" } << K::Invalid << Command::None;
    QTest::addRow("help and a command")
        << QStringList { "--help", "--add" } << K::Invalid << Command::None;
    QTest::addRow("a known one, then an unknown one")
        << QStringList { "--today", "--some" } << K::Invalid << Command::None;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Kind, kind);
    QFETCH(Command, command);
    // Only the emptiness of error is checked here, not its wording.
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.kind, kind);
    QCOMPARE(line.command, command);
    // An invalid line says what was wrong; a valid one says nothing.
    QCOMPARE(line.error.isEmpty(), kind != CommandLine::Kind::Invalid);
}

void TestCommandLine::usageNamesTheProgramAndEveryOption()
{
    const QString usage = usageText(QStringLiteral("tockel"));
    const QString lines = usageLines(QStringLiteral("tockel"));
    // The short form begins with the name that was passed in, so "tockel" here is just the
    // argument echoed back.
    QVERIFY(lines.startsWith(QLatin1String("Usage: tockel ")));
    // A fixed count of newline characters pins the short form's size, so adding or removing a
    // usage line fails here.
    QCOMPARE(lines.count(QLatin1Char('\n')), 2);
    // The full text opens with the short form, so the two cannot drift apart.
    QVERIFY(usage.startsWith(lines));
    // Every command word, plus help and version, must appear as --word in the short form and as a
    // two-space indented --word entry in the full text.
    for (const QString &word : commandWords() + QStringList { "help", "version" }) {
        QVERIFY2(lines.contains(QLatin1String("--") + word), qPrintable(word));
        QVERIFY2(usage.contains(QLatin1String("  --") + word), qPrintable(word));
    }
}

void TestCommandLine::wordsGoBothWays()
{
    const QStringList words = commandWords();
    // Both the list and its order are pinned; the channel test's Words list holds the same seven
    // words.
    QCOMPARE(
        words, (QStringList { "add", "review", "options", "today", "wallpaper", "about", "exit" }));
    // Each word must make a full round trip: word to Command and back to the same word, while
    // "--word" on the command line parses to that same Command.
    for (const QString &word : words) {
        const Command command = commandFromWord(word);
        QVERIFY(command != Command::None);
        QCOMPARE(commandWord(command), word);
        // The option on the command line is the word with two dashes.
        QCOMPARE(parseCommandLine({ QLatin1String("--") + word }).command, command);
    }
    // "help" is an option but not a command word, so it maps to None, as the empty word does; None
    // in turn has no word.
    QCOMPARE(commandFromWord(QStringLiteral("help")), Command::None);
    QCOMPARE(commandFromWord(QString()), Command::None);
    QVERIFY(commandWord(Command::None).isEmpty());
}

// Wallpaper and exit open no window of their own and are tested separately below.
void TestCommandLine::runCommandOpensItsWindow_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("title");
    QTest::addRow("add") << Command::Add << "Add A New Reminder";
    QTest::addRow("review") << Command::Review << "Reminder Review";
    QTest::addRow("options") << Command::Options << "Options";
    QTest::addRow("today") << Command::Today << "Today Reminder";
    QTest::addRow("about") << Command::About << "About";
}

// Each command opens its window modally, as the menu item or the left click does, and returns
// once it is closed.
void TestCommandLine::runCommandOpensItsWindow()
{
    QFETCH(Command, command);
    QFETCH(QString, title);
    // FakeSeams records message boxes, desktop calls and notifications instead of performing them.
    // AppFolderFixture supplies the application folder and database that the form uses.
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    QString seen;
    // The callback gets each modal once it is shown. It records the title, then closes the window
    // so that runCommand's modal wait can return.
    whenModalShown([&](QWidget *modal) {
        seen = modal->windowTitle();
        // Today's list is closed by reject, and its hide animation is jumped to the end so that
        // hiding finishes without real waiting. Any other window is simply closed.
        if (auto *list = qobject_cast<TForm2 *>(modal)) {
            list->reject();
            if (QPropertyAnimation *animation = list->hideAnimation())
                animation->setCurrentTime(animation->duration());
        } else {
            modal->close();
        }
    });
    runCommand(form, command);
    QCOMPARE(seen, title);
    // Afterwards no modal is left, the global Form2 is cleared, the form is not exiting, and no
    // message box was shown.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!Form2);
    QVERIFY(!form.exiting());
    QVERIFY(seams.messages.shown.isEmpty());
}

// As a click on the icon: while today's list is open, --today opens no second one.
void TestCommandLine::runTodayWhileTheListIsOpenDoesNothing()
{
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    int lists = 0;
    whenModalShown([&](QWidget *modal) {
        auto *list = qobject_cast<TForm2 *>(modal);
        QVERIFY(list);
        // This is a nested Today while the first list is modal; counting visible TForm2 top-levels
        // right after it shows whether a second list appeared.
        runCommand(form, Command::Today);
        for (QWidget *w : QApplication::topLevelWidgets())
            lists += qobject_cast<TForm2 *>(w) && w->isVisible() ? 1 : 0;
        // Form2 must still point at the first list.
        QCOMPARE(Form2, list);
        list->reject();
        if (QPropertyAnimation *animation = list->hideAnimation())
            animation->setCurrentTime(animation->duration());
    });
    // The outer call opens the list, and the callback runs inside its modal wait. The count is
    // therefore taken once: 1 if the nested call opened nothing, 2 if it opened another list.
    runCommand(form, Command::Today);
    QCOMPARE(lists, 1);
    QVERIFY(!Form2);
}

void TestCommandLine::runExitEndsTheProgram()
{
    FakeSeams seams;
    AppFolderFixture app;
    TForm1 form;
    // Command::None does nothing: it opens no window and does not start exiting.
    runCommand(form, Command::None);
    QVERIFY(!form.exiting());
    int rc = -1;
    // Exit is queued so that it runs inside exec() below.
    QTimer::singleShot(0, [&] { runCommand(form, Command::Exit); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); }); // a guard, should exit not end it
    rc = QCoreApplication::exec();
    // A result of 0 comes from Exit ending the loop; 7 would mean only the guard timer ended it.
    QCOMPARE(rc, 0);
    QVERIFY(form.exiting());
    // Exiting also removes the tray icon.
    QVERIFY(!form.trayIcon());
}

void TestCommandLine::runWallpaperShowsTheNextPicture_data()
{
    QTest::addColumn<bool>("duringAChange");
    QTest::addRow("nothing under way") << false;
    QTest::addRow("asked while a change renders") << true;
}

// --wallpaper shows the next picture at once; asked for while a change is under way, it is done
// after that change rather than dropped as a rotation tick is.
void TestCommandLine::runWallpaperShowsTheNextPicture()
{
    QFETCH(bool, duringAChange);
    FakeSeams seams;
    AppFolderFixture app;
    // Large enough that the change waits for the rendering in an event loop.
    QStringList pictures;
    // Each file is a 3000x2000 24-bit BMP written sparse, so it has its full size on disk without
    // the data being written.
    for (const char *name : { "WallPaper/a.bmp", "WallPaper/b.bmp" }) {
        pictures << app.writeFile(QLatin1String(name), QByteArray());
        QVERIFY(
            writeSparse(pictures.last(), bmpHeader(3000, 2000, 24), bmpFileSize(3000, 2000, 24)));
    }
    TForm1 form;
    // The sorted file names in HveApp stand for the pictures applied so far: one after one change,
    // both after two.
    auto shown = [&app] {
        QStringList files;
        for (const QStringList &row : app.rows(QStringLiteral("select filename from HveApp")))
            files << row.first();
        files.sort();
        return files;
    };
    if (!duringAChange) {
        // With nothing under way, the change is made at once: one picture is recorded and the fake
        // desktop sees one change() call.
        runCommand(form, Command::Wallpaper);
        QCOMPARE(shown().size(), 1);
        QCOMPARE(seams.desktop.calls.count(QStringLiteral("change()")), 1);
        return;
    }
    qsizetype appliedWhenAsked = -1;
    // This single-shot needs an event loop to run, and the rotation's change provides one while it
    // waits for the rendering.
    QTimer::singleShot(0, &form, [&] {
        appliedWhenAsked = seams.desktop.calls.size();
        runCommand(form, Command::Wallpaper);
    });
    // Timer2Timer is called directly to start the rotation's change.
    form.Timer2Timer();
    // Asked for inside the rotation's change, before it applied anything; that change is done
    // alone, and the asked one follows from the event loop with the other picture.
    QCOMPARE(appliedWhenAsked, 0);
    QCOMPARE(shown().size(), 1);
    // QTRY keeps the event loop running until the deferred change has applied the other picture,
    // so both sorted paths match the list written above.
    QTRY_COMPARE(shown(), pictures);
    // There must be one change() call per picture. The short wait and the recount then show that
    // no third picture was added.
    QCOMPARE(seams.desktop.calls.count(QStringLiteral("change()")), 2);
    QTest::qWait(50);
    QCOMPARE(shown().size(), 2);
}

void TestCommandLine::noTrayTextNamesTheCommands()
{
    const QString text = noTrayText(QStringLiteral("tockel"));
    // The text begins with the given program name and a colon, and it names every command as
    // --word.
    QVERIFY(text.startsWith(QLatin1String("tockel: ")));
    for (const QString &word : commandWords())
        QVERIFY2(text.contains(QLatin1String("--") + word), qPrintable(word));
}

void TestCommandLine::noTrayNotification_data()
{
    QTest::addColumn<int>("host"); // TrayHost::Kind after the wait
    QTest::addColumn<bool>("menuEntry");
    QTest::addColumn<QStringList>("sent");
    // Each expected entry is the summary and the body joined by "|". The body mentions the
    // application menu only when the desktop entry exists.
    const QString summary = noTrayNotificationSummary();
    QTest::addRow("no tray, no menu entry")
        << int(TrayHost::Kind::None) << false
        << QStringList { summary
               + "|No system tray was found. Open today's reminders with "
                 "\"tockel --today\"." };
    QTest::addRow("no tray, menu entry installed")
        << int(TrayHost::Kind::None) << true
        << QStringList { summary
               + "|No system tray was found. Open today's reminders with "
                 "\"tockel --today\", or from Tockel in the application menu." };
    // When a tray host turns up during the wait, nothing is sent.
    QTest::addRow("a tray came") << int(TrayHost::Kind::XEmbed) << true << QStringList {};
}

// One notification after the wait for a tray host, naming the menu entry only where it is.
void TestCommandLine::noTrayNotification()
{
    QFETCH(int, host);
    QFETCH(bool, menuEntry);
    QFETCH(QStringList, sent);
    FakeSeams seams;
    QTemporaryDir data;
    // Both variables are saved, then pointed into the temporary folder, so that only a desktop
    // entry written here can be found; DATA_DIRS names a subfolder that is never created.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path() + QStringLiteral("/none")));
    if (menuEntry) {
        QDir().mkpath(data.path() + QStringLiteral("/applications"));
        // This is the entry file whose presence switches the notice to the wording that mentions
        // the menu.
        QFile entry(data.path() + QStringLiteral("/applications/org.tockel.Tockel.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Tockel\nExec=tockel\n");
    }
    // The fake tray host reports this kind when the notice checks it after the wait.
    seams.trayHost.kind = TrayHost::Kind(host);
    QObject context;
    // The wait passed here is 1, below the 2 of the marker timer, so the notice is due first.
    noteMissingTray(&context, 1, QStringLiteral("tockel"));
    // The notice runs from the event loop; a second timer queued after it marks its end.
    bool done = false;
    QTimer::singleShot(2, &context, [&done] { done = true; });
    QTRY_VERIFY(done);
    // The environment is restored before the comparison, so a failing QCOMPARE still leaves it as
    // it was found. A null saved value means the variable had been unset, so it is removed again.
    for (const auto &[name, value] :
        { std::pair { "XDG_DATA_HOME", savedData }, std::pair { "XDG_DATA_DIRS", savedDirs } }) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QCOMPARE(seams.notifications.sent, sent);
}

QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
