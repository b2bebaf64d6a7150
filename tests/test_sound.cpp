// Playing a sound: PlaySoundFile on a fake player, and the real GStreamer
// player.
#include "app/TheGlobal.h"
#include "platform/linux/GstMediaPlayer.h"
#include "tests/support/Fakes.h"
#include "tests/support/Reminders.h"

#include <QTest>
#include <memory>

using namespace tockel;
using namespace tockel::test;

// Each slot runs PlaySoundFile against either the recording FakePlayer or the GStreamer player
// with its output discarded, and checks both the player's state and the boxes recorded in
// seams.messages.shown.
class TestSound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void playSoundSkipsBlankAndMissing_data();
    void playSoundSkipsBlankAndMissing();
    void playSoundReportsOpenFailure();
    void gstreamerPlaysAndRefusesJunk();
    void stopSoundInTheBox_data();
    void stopSoundInTheBox();
};

namespace {

// A mono 16-bit wave file of silence, samples long at 8000 Hz.
QByteArray silentWave(int samples)
{
    // Builds the 44-byte header in front of the samples. The RIFF size counts the 36 header bytes
    // after it plus the data, so 4000 samples give 8000 data bytes and a RIFF size of 8036.
    QByteArray wav("RIFF");
    const QByteArray pcm(samples * 2, '\0');
    auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    // The fmt chunk is 16 bytes: format 1 (plain PCM), one channel, 8000 samples a second, 16000
    // bytes a second (8000 × 2 bytes), 2 bytes per sample frame and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    return wav;
}

} // namespace

void TestSound::playSoundSkipsBlankAndMissing_data()
{
    QTest::addColumn<QString>("name");
    // None of these names is a readable file: empty text, only spaces, a path that does not exist,
    // and the root folder, which exists but is not a file. For each, PlaySoundFile must neither
    // call the player nor show a box.
    QTest::addRow("empty") << "";
    QTest::addRow("blanks") << "   ";
    QTest::addRow("missing") << "/no/such/file.wav";
    QTest::addRow("folder") << "/";
}

void TestSound::playSoundSkipsBlankAndMissing()
{
    QFETCH(QString, name);
    FakeSeams seams;
    FakePlayer player;
    PlaySoundFile(name, player);
    QVERIFY(player.calls.isEmpty());
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestSound::playSoundReportsOpenFailure()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // A one-byte file that exists, so PlaySoundFile gets past the checks of the previous test and
    // reaches the player's open.
    const QString file = app.writeFile(QStringLiteral("s.wav"), "x");
    FakePlayer player;
    player.failOpenWith = QStringLiteral("Could not determine type of stream.");
    PlaySoundFile(file, player);
    // The player's own failure text is shown unchanged, and it is the only box.
    QCOMPARE(seams.messages.texts(), QStringList { player.failOpenWith });
    player.failOpenWith.clear();
    PlaySoundFile(file, player);
    // mid(1) drops the entry the failed attempt left, so this checks that the second call opened
    // the file and then played.
    QCOMPARE(player.calls.mid(1),
        (QStringList { QStringLiteral("open(%1)").arg(file), QStringLiteral("play") }));
}

// The real player on GStreamer with a silent sink: a WAV plays, junk gives the
// system's own text.
void TestSound::gstreamerPlaysAndRefusesJunk()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // 4000 samples at 8000 Hz is half a second of sound. The junk file is 5000 identical bytes
    // that do not begin with a RIFF header.
    const QByteArray wav = silentWave(4000);
    const QString good = app.writeFile(QStringLiteral("good.wav"), wav);
    const QString junk = app.writeFile(QStringLiteral("junk.wav"), QByteArray(5000, '\x13'));

    // The sound system starts at the first sound, not with the player.
    GstMediaPlayer player(QStringLiteral("fakesink"));
    // This holds only while no earlier slot in the process has played through GStreamer. QtTest
    // runs the slots in declaration order, so stopSoundInTheBox, which also uses GStreamer, comes
    // later.
    QVERIFY(!GstMediaPlayer::systemStarted());
    PlaySoundFile(good, player);
    QVERIFY(GstMediaPlayer::systemStarted());
    QVERIFY(seams.messages.shown.isEmpty());
    QVERIFY(player.isOpen());
    PlaySoundFile(junk, player);
    // The failed open adds exactly one box and leaves the player closed.
    QCOMPARE(seams.messages.shown.size(), 1);
    QVERIFY2(!seams.messages.shown.at(0).text.isEmpty(), "the failure carries a text");
    QVERIFY(!player.isOpen());
    // A new open after the failure plays again.
    PlaySoundFile(good, player);
    // Still one box: opening the good file after a failure adds none.
    QCOMPARE(seams.messages.shown.size(), 1);
    QVERIFY(player.isOpen());
}

void TestSound::stopSoundInTheBox_data()
{
    QTest::addColumn<bool>("gstreamer");
    QTest::addColumn<bool>("pressStop");
    // Each player is run both with Stop sound pressed inside the box and with the box simply
    // dismissed.
    QTest::addRow("fake player, Stop sound") << false << true;
    QTest::addRow("fake player, OK") << false << false;
    QTest::addRow("GStreamer, Stop sound") << true << true;
    QTest::addRow("GStreamer, OK") << true << false;
}

// The reminder's sound plays while its box is open until Stop sound is pressed; closing the box
// stops it too.
void TestSound::stopSoundInTheBox()
{
    QFETCH(bool, gstreamer);
    QFETCH(bool, pressStop);
    FakeSeams seams;
    AppFolderFixture app;
    // 8000 × 20 samples is twenty seconds, so the sound is still playing while the box is open.
    const QString sound = app.writeFile(QStringLiteral("long.wav"), silentWave(8000 * 20));
    QVERIFY(recordReminder(Daily, QStringLiteral("a"), seams.clock.current, 0, {}, sound));
    std::unique_ptr<MediaPlayer> player = gstreamer
        ? std::unique_ptr<MediaPlayer>(std::make_unique<GstMediaPlayer>(QStringLiteral("fakesink")))
        : std::unique_ptr<MediaPlayer>(std::make_unique<FakePlayer>());
    // playingAtBox starts false, so the check below fails if the box never opened.
    // playingAfterStop starts true, so it fails if Stop sound was never run.
    bool playingAtBox = false;
    bool playingAfterStop = true;
    // Runs while the reminder's box is still open. That is the only moment to see the sound
    // playing and to press the box's single action.
    seams.messages.whileOpen = [&](const MessageRequest &request) {
        playingAtBox = player->isPlaying();
        if (!pressStop)
            return;
        QCOMPARE(request.actions.size(), 1);
        QCOMPARE(request.actions.at(0).text, QStringLiteral("Stop sound"));
        request.actions.at(0).run();
        playingAfterStop = player->isPlaying();
    };
    // The reminder recorded at the fake clock's current time fires here, opening one box and
    // starting its sound.
    TCalendar().FireDueReminders(*player);
    QCOMPARE(seams.messages.shown.size(), 1);
    QVERIFY(playingAtBox);
    if (pressStop)
        QVERIFY(!playingAfterStop);
    // However the box was closed, the sound has stopped, but the player keeps its file open.
    QVERIFY(!player->isPlaying());
    QVERIFY(player->isOpen());
}

QTEST_GUILESS_MAIN(TestSound)
#include "test_sound.moc"
