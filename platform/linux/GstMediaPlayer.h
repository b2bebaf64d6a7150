// The sound player on GStreamer: a playbin for audio only, its audio sink chosen by name.
// GStreamer lives in the sound module beside the program (SoundModule.h), which is loaded, and
// GStreamer started, at the first sound.
#pragma once

#include "platform/MediaPlayer.h"

#include <QTimer>

struct TockelSoundModule;

namespace tockel {

class GstMediaPlayer final : public MediaPlayer
{
public:
    // audioSink: a GStreamer element name ("autoaudiosink"; "fakesink" plays silently).
    explicit GstMediaPlayer(const QString &audioSink = QStringLiteral("autoaudiosink"));
    ~GstMediaPlayer() override;

    void setFileName(const QString &fileName) override { m_fileName = fileName; }
    QString fileName() const override { return m_fileName; }
    void open() override;
    void play() override;
    void stop() override;
    void close() override;
    bool isOpen() const override { return m_pipeline != nullptr; }
    bool isPlaying() const override;

    // Whether GStreamer has been started in this process. It starts at the first open, not with
    // the player: on a user's first run it scans every plugin, which takes seconds.
    static bool systemStarted();

    // The file name of the sound module, looked for in the program's folder.
    static constexpr const char *ModuleName = "tockel-sound.so";

private:
    void pollBus();

    QString m_audioSink;
    QString m_fileName;
    const TockelSoundModule *m_module = nullptr;
    void *m_pipeline = nullptr;
    QTimer m_busPoll;
};

} // namespace tockel
